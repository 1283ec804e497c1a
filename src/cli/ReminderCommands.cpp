// reminders expand, calendar: the reminders' occurrences and the month
// calendar with its projected balances, as text.
#include "CliRegistry.h"

#include "CalendarMonth.h"
#include "Clock.h"
#include "Currency.h"
#include "ReminderSchedule.h"
#include "TDataModule2.h"

#include <QRegularExpression>

namespace {

int expandReminders(CliContext& ctx) {
    ctx.parser().addOption(
        {QStringLiteral("to"), QStringLiteral("Keep no occurrence after DATE."), QStringLiteral("DATE")});
    if (!ctx.parse())
        return 0;
    const QDate to = ctx.dateOption(QStringLiteral("to"));
    TDataModule2& dm = ctx.books();
    const SqlResult accounts = dm.database().query(QStringLiteral("SELECT AccNumber FROM Accounts ORDER BY AccNumber"));
    TReminderExpander expander(dm);
    for (const SqlRow& a : accounts.rows) {
        const int account = a[0].toInt();
        expander.AddToCalendar(account);
        if (to.isValid())
            dm.database().exec(QStringLiteral("DELETE FROM CalendarReminders WHERE RmAccount = :Acc AND RmDate > :To"),
                               {{QStringLiteral("Acc"), account}, {QStringLiteral("To"), to}});
    }
    const SqlResult count = dm.database().query(QStringLiteral("SELECT COUNT(*) FROM CalendarReminders"));
    ctx.out() << count.rows[0][0].toLongLong() << " occurrence(s) on the calendar.\n";
    return 0;
}

int showCalendar(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    p.addOption({QStringLiteral("month"), QStringLiteral("The month to show (default: this month)."),
                 QStringLiteral("YYYY-MM")});
    if (!ctx.parse(1, 1))
        return 0;
    QDate month = Clock::today();
    if (ctx.isSet(QStringLiteral("month"))) {
        const QString text = ctx.option(QStringLiteral("month"));
        static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}$"));
        month = form.match(text).hasMatch() ? QDate::fromString(text + QStringLiteral("-01"), Qt::ISODate) : QDate();
        if (!month.isValid())
            throw CliUsageError(QStringLiteral("--month must be YYYY-MM, not '%1'").arg(text));
    }
    const int account = ctx.selectAccount(ctx.positional().first());
    CalendarMonth calendar(ctx.books(), account);
    calendar.BuildMonth(month);
    QTextStream& out = ctx.out();
    out << CalendarMonth::monthTitle(QDate(calendar.FYear, calendar.FMonth, 1)) << "\n";
    out << "Carried balance: " << calendar.CarriedBalance.formatPlain() << "\n";
    const QDate today = Clock::today();
    for (int index = 1; index <= CalendarMonth::CellCount; ++index) {
        const TCalendarDay& day = calendar.CalendarDays(index);
        if (day.DayDate.month() != calendar.FMonth)
            continue;
        out << day.DayDate.toString(Qt::ISODate) << "  " << day.DayDate.toString(QStringLiteral("ddd"))
            << "  " << day.DayBalance.formatPlain().rightJustified(14)
            << (day.DayDate > today ? "  projected" : "") << '\n';
        for (const QString& line : day.EntryLines)
            out << "    " << line << '\n';
        for (const QString& line : day.ReminderLines)
            out << "    " << line << '\n';
    }
    return 0;
}

} // namespace

void addReminderCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("reminders expand"),
                  QStringLiteral("Put every reminder's occurrences on the calendar (Add To Calendar)."),
                  expandReminders});
    registry.add({QStringLiteral("calendar"),
                  QStringLiteral("Show a month's balance per day with its register rows and reminders."), showCalendar});
}
