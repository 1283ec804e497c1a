#include "ReminderSchedule.h"

#include "Dates.h"
#include "LedgroveError.h"
#include "TDataModule2.h"
#include "TableView.h"

namespace ReminderSchedule {

int weekdayOf(const QDate& date) {
    // QDate counts Monday = 1 ... Sunday = 7.
    return date.dayOfWeek() % 7 + 1;
}

bool isValidWeekNumber(int weekNumber) {
    return weekNumber >= MinWeekNumber && weekNumber <= MaxWeekNumber;
}

QDate NthWeekdayOfMonth(int year, int month, int n, int weekday) {
    const QDate first(year, month, 1);
    QDate e = first.addDays((weekday - weekdayOf(first) + 7) % 7 + qint64(n - 1) * 7);
    if (e.year() != year || e.month() != month)
        e = e.addDays(-7);
    return e;
}

QDate NextReminderDate(int indicator, int weekNumber, const QDate& date) {
    int year = date.year();
    int month = date.month() + 1;
    if (month > 12) {
        month = 1;
        ++year;
    }
    switch (indicator) {
    case 0:
    case 1: {
        const int days = QDate(year, month, 1).daysInMonth();
        return QDate(year, month, std::min(date.day(), days));
    }
    case 2:
        // Outside 1 to 5 the computed day could fall in this month or another
        // one, and an expansion built on it might never end.
        if (!isValidWeekNumber(weekNumber))
            throw LedgroveError(QStringLiteral("Invalid RmWeekNumber"));
        return NthWeekdayOfMonth(year, month, weekNumber, weekdayOf(date));
    default:
        throw LedgroveError(QStringLiteral("Invalid RmDateIndicator"));
    }
}

} // namespace ReminderSchedule

TReminder TReminder::fromView(const TableView& view) {
    TReminder r;
    r.account = int(view.asInt(QStringLiteral("RmAccount")));
    r.date = view.asDate(QStringLiteral("RmDate"));
    r.endDate = view.asDate(QStringLiteral("RmEndDate"));
    r.description = view.value(QStringLiteral("RmDescription")).toString();
    r.amount = view.asCurrency(QStringLiteral("RmAmount"));
    r.dateIndicator = int(view.asInt(QStringLiteral("RmDateIndicator")));
    r.weekNumber = int(view.asInt(QStringLiteral("RmWeekNumber")));
    return r;
}

TReminderExpander::TReminderExpander(TDataModule2& dm) : m_dm(dm) {}

void TReminderExpander::AddToCalendar(int account) {
    TableView* reminders = m_dm.nxReminders;
    TableView* calendar = m_dm.nxCalendarReminders;

    m_dm.nxQuery1.close();
    m_dm.nxQuery1.setSql(QStringLiteral("DELETE FROM CalendarReminders WHERE RmAccount = :Acct"));
    m_dm.nxQuery1.setParam(QStringLiteral("Acct"), account);
    m_dm.nxQuery1.exec();

    // Storing a reminder still being edited first, so the expansion sees it.
    if (reminders->isOpen())
        reminders->checkBrowseMode();
    calendar->close();
    calendar->open();
    // The account's reminders in date order, read from the table: the
    // Reminders view shows the current account, which need not be this one.
    const SqlResult rows = m_dm.database().query(
        QStringLiteral("SELECT RmAccount, RmDate, RmEndDate, RmDescription, RmAmount, RmDateIndicator, RmWeekNumber "
                       "FROM Reminders WHERE RmAccount = :Acct ORDER BY RmDate, rowid"),
        {{QStringLiteral("Acct"), account}});
    for (const SqlRow& row : rows.rows) {
        TReminder r;
        r.account = int(row.at(0).toLongLong());
        r.date = Dates::fromIso(row.at(1).toString());
        r.endDate = Dates::fromIso(row.at(2).toString());
        r.description = row.at(3).toString();
        r.amount = Currency::fromRaw(row.at(4).toLongLong());
        r.dateIndicator = int(row.at(5).toLongLong());
        r.weekNumber = int(row.at(6).toLongLong());
        ExpandReminder(r);
    }
    // The Reminders view, when it shows this account, in date order from the first.
    if (reminders->isOpen() && !reminders->isEditing() && reminders->linkValue().isValid() &&
        reminders->linkValue().toLongLong() == account) {
        reminders->setIndexName(QStringLiteral("Index_1"));
        reminders->refresh();
        if (!reminders->isEmpty())
            reminders->first();
    }
}

void TReminderExpander::ExpandReminder(const TReminder& reminder) {
    TableView* calendar = m_dm.nxCalendarReminders;
    if (!calendar->isOpen())
        calendar->open();
    QDate d = reminder.date;
    while (d.isValid() && reminder.endDate.isValid() && d <= reminder.endDate) {
        calendar->append();
        calendar->setValue(QStringLiteral("RmAccount"), reminder.account);
        calendar->setValue(QStringLiteral("RmDescription"),
                           reminder.description.isEmpty() ? QVariant() : QVariant(reminder.description));
        calendar->setValue(QStringLiteral("RmAmount"), QVariant::fromValue(reminder.amount));
        calendar->setValue(QStringLiteral("RmDate"), d);
        calendar->post();
        if (reminder.dateIndicator == 2 && !ReminderSchedule::isValidWeekNumber(reminder.weekNumber))
            throw LedgroveError(
                QStringLiteral("Invalid RmWeekNumber %1 in the reminder \"%2\" of %3: RmWeekNumber must be 1 to 5 "
                               "when RmDateIndicator is 2.")
                    .arg(reminder.weekNumber)
                    .arg(reminder.description, Dates::format(reminder.date)));
        d = ReminderSchedule::NextReminderDate(reminder.dateIndicator, reminder.weekNumber, d);
    }
}

void TReminderExpander::checkReminderRow(const TableView& reminders) {
    if (reminders.asInt(QStringLiteral("RmDateIndicator")) != 2)
        return;
    const bool empty = reminders.isNull(QStringLiteral("RmWeekNumber"));
    const qint64 n = reminders.asInt(QStringLiteral("RmWeekNumber"));
    if (empty || n < ReminderSchedule::MinWeekNumber || n > ReminderSchedule::MaxWeekNumber)
        throw LedgroveError(QStringLiteral("Field 'RmWeekNumber' must be 1 to 5 when RmDateIndicator is 2"));
}

void TReminderExpander::installStoreRule(TDataModule2& dm) {
    TableView* view = dm.nxReminders;
    const char* installed = "ledgroveWeekNumberRule";
    if (view->property(installed).toBool())
        return;
    view->setProperty(installed, true);
    QObject::connect(view, &TableView::beforePost, view, [view] { checkReminderRow(*view); });
}
