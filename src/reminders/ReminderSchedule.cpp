/*
 * Turns stored reminders into dated occurrences and writes them to CalendarReminders. The
 * ReminderSchedule functions compute one step of a recurrence: the same day next month, or the nth
 * weekday of next month. TReminderExpander reads an account's reminders, walks each from its start
 * date through its end date with occurrenceDates, and passes all occurrences to write, which
 * replaces or appends rows in one transaction and then announces the table. A failing reminder
 * still has what was produced before the failure written, and its error is rethrown afterwards.
 * installStoreRule hooks checkReminderRow onto a reminders view so that posting a row with a bad
 * week number raises an error.
 */
#include "ReminderSchedule.h"

#include "BooksSession.h"
#include "Dates.h"
#include "LedgroveError.h"
#include "Query.h"
#include "TableView.h"

#include <exception>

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
    // The first such weekday of the month, then n - 1 weeks on; a fifth week past the month's end
    // goes back one week, giving the last such weekday. In March 2025, whose 1st is a Saturday
    // (7), the fifth Tuesday (3) lands on April 1 and becomes March 25, while the fifth Monday (2)
    // is March 31.
    QDate e = first.addDays((weekday - weekdayOf(first) + 7) % 7 + qint64(n - 1) * 7);
    if (e.year() != year || e.month() != month)
        e = e.addDays(-7);
    return e;
}

QDate NextReminderDate(int indicator, int weekNumber, const QDate& date) {
    int year = date.year();
    // The step is always to the month after date, December wrapping to January of the next year.
    int month = date.month() + 1;
    if (month > 12) {
        month = 1;
        ++year;
    }
    switch (indicator) {
    case 0:
    case 1: {
        // Indicators 0 and 1 keep the day of the month, clamped to the target month: January 31
        // gives February 28 in a common year, and since each step starts from the last result, the
        // one after is March 28.
        const int days = QDate(year, month, 1).daysInMonth();
        return QDate(year, month, std::min(date.day(), days));
    }
    case 2:
        // Outside 1 to 5 the computed day could fall in this month or another
        // one, and an expansion built on it might never end.
        if (!isValidWeekNumber(weekNumber))
            throw LedgroveError(QStringLiteral("Invalid RmWeekNumber"));
        // The weekday is taken from date itself, so every occurrence keeps the weekday of the
        // reminder's start date.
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

TReminderExpander::TReminderExpander(BooksSession& session) : m_session(session) {}

void TReminderExpander::AddToCalendarShown(TableView& view, int account) {
    TableView* reminders = &view;
    // Storing a reminder still being edited first, so the expansion sees it,
    // and showing the account's first reminder afterwards.
    if (!reminders->isOpen())
        reminders->open();
    reminders->checkBrowseMode();
    reminders->setIndexName(QStringLiteral("Index_1"));
    reminders->refresh();
    reminders->first();
    // The expansion reads through its own query, not this view, so the view is only stored,
    // reordered and positioned here.
    AddToCalendar(account);
}

void TReminderExpander::AddToCalendar(int account, const QDate& keepUntil) {
    // The reminders in Index_1 order, read before anything is written.
    Query q(m_session.database(), QStringLiteral("qReminders"),
            QStringLiteral("SELECT RmAccount, RmDate, RmEndDate, RmDescription, RmAmount, RmDateIndicator, "
                           "RmWeekNumber FROM Reminders WHERE RmAccount = :Acct ORDER BY RmAccount, RmDate, rowid"));
    q.setParam(QStringLiteral("Acct"), account);
    q.open();
    // Every row is copied into list before any write; each Occurrence points into list, so list
    // must stay unchanged until write returns.
    std::vector<TReminder> list;
    list.reserve(size_t(q.rowCount()));
    for (q.first(); !q.eof(); q.next()) {
        TReminder r;
        r.account = int(q.asInt(QStringLiteral("RmAccount")));
        r.date = q.asDate(QStringLiteral("RmDate"));
        r.endDate = q.asDate(QStringLiteral("RmEndDate"));
        r.description = q.asString(QStringLiteral("RmDescription"));
        r.amount = q.asCurrency(QStringLiteral("RmAmount"));
        r.dateIndicator = int(q.asInt(QStringLiteral("RmDateIndicator")));
        r.weekNumber = int(q.asInt(QStringLiteral("RmWeekNumber")));
        list.push_back(r);
    }

    std::vector<Occurrence> rows;
    std::exception_ptr failure;
    std::vector<QDate> dates;
    for (const TReminder& r : list) {
        dates.clear();
        // On an error the dates produced before it are still collected, the remaining reminders
        // are skipped, and the error is rethrown only after write has stored the earlier rows.
        try {
            occurrenceDates(r, dates);
        } catch (const LedgroveError&) {
            failure = std::current_exception();
        }
        for (const QDate& d : dates)
            if (!keepUntil.isValid() || d <= keepUntil)
                rows.push_back({&r, d});
        if (failure)
            break;
    }
    // A nonzero account makes write delete all of that account's existing rows first, so the table
    // then holds exactly this expansion.
    write(account, rows);
    if (failure)
        std::rethrow_exception(failure);
}

void TReminderExpander::occurrenceDates(const TReminder& reminder, std::vector<QDate>& dates) {
    QDate d = reminder.date;
    // A reminder without a valid end date, or starting after it, gives no dates; each date is
    // pushed before the next one is computed.
    while (d.isValid() && reminder.endDate.isValid() && d <= reminder.endDate) {
        dates.push_back(d);
        // For indicator 2 the start date is already pushed when this throws, so callers still
        // write that one occurrence.
        if (reminder.dateIndicator == 2 && !ReminderSchedule::isValidWeekNumber(reminder.weekNumber))
            throw LedgroveError(
                QStringLiteral("Invalid RmWeekNumber %1 in the reminder \"%2\" of %3: RmWeekNumber must be 1 to 5 "
                               "when RmDateIndicator is 2.")
                    .arg(reminder.weekNumber)
                    .arg(reminder.description, Dates::format(reminder.date)));
        d = ReminderSchedule::NextReminderDate(reminder.dateIndicator, reminder.weekNumber, d);
    }
}

void TReminderExpander::ExpandReminder(const TReminder& reminder) {
    std::vector<QDate> dates;
    std::exception_ptr failure;
    try {
        occurrenceDates(reminder, dates);
    } catch (const LedgroveError&) {
        failure = std::current_exception();
    }
    std::vector<Occurrence> rows;
    for (const QDate& d : dates)
        rows.push_back({&reminder, d});
    // Account 0 skips the delete, so this reminder's rows are added to the rows already stored.
    write(0, rows);
    if (failure)
        std::rethrow_exception(failure);
}

void TReminderExpander::write(int account, const std::vector<Occurrence>& rows) {
    Database& db = m_session.database();
    // The file is attached before the transaction begins: nothing may be
    // attached or detached inside one.
    db.query(QStringLiteral("SELECT 1 FROM CalendarReminders LIMIT 0"));
    db.exec(QStringLiteral("BEGIN"));
    // The delete and the inserts commit together; any exception rolls back, a failing ROLLBACK is
    // swallowed so the first error is the one rethrown, and the table is announced only after a
    // commit.
    try {
        if (account != 0)
            db.exec(QStringLiteral("DELETE FROM CalendarReminders WHERE RmAccount = :Acct"),
                    {{QStringLiteral("Acct"), account}});
        // Each occurrence becomes one row with its reminder's account, description (NULL when
        // empty), amount and its own date.
        for (const Occurrence& o : rows)
            db.exec(QStringLiteral("INSERT INTO CalendarReminders (RmAccount, RmDescription, RmAmount, RmDate) "
                                   "VALUES (:Acct, :Desc, :Amount, :Date)"),
                    {{QStringLiteral("Acct"), o.reminder->account},
                     {QStringLiteral("Desc"),
                      o.reminder->description.isEmpty() ? QVariant() : QVariant(o.reminder->description)},
                     {QStringLiteral("Amount"), QVariant::fromValue(o.reminder->amount)},
                     {QStringLiteral("Date"), o.date}});
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (const LedgroveError&) {
        }
        throw;
    }
    m_session.announceTableWritten(QStringLiteral("CalendarReminders"));
}

void TReminderExpander::checkReminderRow(const TableView& reminders) {
    if (reminders.asInt(QStringLiteral("RmDateIndicator")) != 2)
        return;
    // Only indicator 2 needs a week number; a NULL value is tested apart from the range check.
    const bool empty = reminders.isNull(QStringLiteral("RmWeekNumber"));
    const qint64 n = reminders.asInt(QStringLiteral("RmWeekNumber"));
    if (empty || n < ReminderSchedule::MinWeekNumber || n > ReminderSchedule::MaxWeekNumber)
        throw LedgroveError(QStringLiteral("Field 'RmWeekNumber' must be 1 to 5 when RmDateIndicator is 2"));
}

void TReminderExpander::installStoreRule(TableView& reminders) {
    TableView* view = &reminders;
    const char* installed = "ledgroveWeekNumberRule";
    // The dynamic property marks the view as having the rule, so repeated calls never connect
    // checkReminderRow twice; the view is also the connection's context, so the connection ends
    // with it.
    if (view->property(installed).toBool())
        return;
    view->setProperty(installed, true);
    QObject::connect(view, &TableView::beforePost, view, [view] { checkReminderRow(*view); });
}
