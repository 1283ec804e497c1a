// reminders, reminders add/delete/expand, calendar: the reminders, their
// occurrences and the month calendar with its projected balances, as text.
#include "CliRegistry.h"

#include "BooksSession.h"
#include "CalendarMonth.h"
#include "Clock.h"
#include "Currency.h"
#include "Dates.h"
#include "ReminderSchedule.h"
#include "TableView.h"

#include <QRegularExpression>

namespace {

// The rule of a reminder as a user reads it.
QString ruleText(const QVariant& indicator, const QVariant& week, const QDate& date) {
    // Only indicator 2 is a weekday rule; every other stored value reads as monthly.
    if (indicator.toInt() != 2)
        return QStringLiteral("monthly");
    // Week numbers 1 to 5 index the ordinals directly, with 5 meaning "last"; any other number
    // shows "?". Week 2 with a first date on a Tuesday gives "2nd Tuesday", and an invalid date
    // leaves the weekday part empty.
    static const char* const ordinals[] = {"?", "1st", "2nd", "3rd", "4th", "last"};
    const int n = week.toInt();
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(ordinals[n >= 1 && n <= 5 ? n : 0]),
                                       date.isValid() ? QLocale::c().dayName(date.dayOfWeek()) : QString());
}

int listReminders(CliContext& ctx) {
    ctx.parser().addPositionalArgument(QStringLiteral("[ACCOUNT]"),
                                       QStringLiteral("Only this account's reminders (number or name)."));
    ctx.addOutputOption();
    // ACCOUNT is optional here; a false result from parse ends the command with status 0.
    if (!ctx.parse(0, 1))
        return 0;
    // -1 means no account filter: the query's ":Acc < 0" test is then true for every row.
    const int account = ctx.positional().isEmpty() ? -1 : ctx.selectAccount(ctx.positional().first());
    // The LEFT JOIN keeps reminders whose account row is gone; rows sort by account number, then
    // date, then rowid.
    const SqlResult r = ctx.books().database().query(
        QStringLiteral("SELECT r.rowid, r.RmAccount, a.AccName, r.RmDate, r.RmDescription, r.RmAmount, "
                       "r.RmDateIndicator, r.RmWeekNumber, r.RmEndDate FROM Reminders r "
                       "LEFT JOIN Accounts a ON a.AccNumber = r.RmAccount "
                       "WHERE :Acc < 0 OR r.RmAccount = :Acc ORDER BY r.RmAccount, r.RmDate, r.rowid"),
        {{QStringLiteral("Acc"), account}});
    CliTable table{{QStringLiteral("ID"), QStringLiteral("Account"), QStringLiteral("Date"),
                    QStringLiteral("Description"), QStringLiteral("Amount"), QStringLiteral("Rule"),
                    QStringLiteral("Until")},
                   {}};
    // A null stored date stays an empty cell instead of being parsed.
    auto date = [](const QVariant& v) { return v.isNull() ? QVariant() : QVariant(Dates::fromIso(v.toString())); };
    for (const SqlRow& row : r.rows)
        table.rows.push_back(
            {row[0].toLongLong(), row[2].isNull() ? row[1].toString() : row[2].toString(), date(row[3]),
             row[4].toString(),
             row[5].isNull() ? QVariant() : QVariant::fromValue(Currency::fromRaw(row[5].toLongLong())),
             ruleText(row[6], row[7], Dates::fromIso(row[3].toString())), date(row[8])});
    ctx.printTable(table);
    return 0;
}

int addReminder(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    p.addOption({QStringLiteral("date"), QStringLiteral("The first occurrence (required)."), QStringLiteral("DATE")});
    p.addOption({QStringLiteral("amount"),
                 QStringLiteral("Each occurrence's amount; negative for a payment (required)."),
                 QStringLiteral("AMOUNT")});
    p.addOption({QStringLiteral("description"), QStringLiteral("The text shown on the calendar (required)."),
                 QStringLiteral("TEXT")});
    p.addOption({QStringLiteral("monthly"), QStringLiteral("Every month on the date's day (the default).")});
    p.addOption({QStringLiteral("week"),
                 QStringLiteral("Every month on the K-th (1-4, 5 = last) weekday of the date instead."),
                 QStringLiteral("K")});
    p.addOption({QStringLiteral("weekday"),
                 QStringLiteral("With --week: the weekday, 1 = Sunday ... 7 = Saturday; must be the date's."),
                 QStringLiteral("N")});
    p.addOption(
        {QStringLiteral("count"), QStringLiteral("How many occurrences (sets the end date)."), QStringLiteral("N")});
    p.addOption(
        {QStringLiteral("end"), QStringLiteral("The last day an occurrence may fall on."), QStringLiteral("DATE")});
    if (!ctx.parse(1, 1))
        return 0;
    // All three options are checked for presence before any value is parsed, so the first missing
    // one is reported by name.
    for (const char* required : {"date", "amount", "description"})
        if (!ctx.isSet(QString::fromLatin1(required)))
            throw CliUsageError(QStringLiteral("--%1 is required").arg(QString::fromLatin1(required)));
    const QDate first = ctx.dateOption(QStringLiteral("date"));
    const Currency amount = CliContext::parseAmount(ctx.option(QStringLiteral("amount")));
    // Reads the named option as a whole number in low..high inclusive; text that is not a number
    // or falls outside the range ends the command with a usage error that quotes the given text.
    auto whole = [&](const QString& name, int low, int high) {
        bool ok = false;
        const int n = ctx.option(name).toInt(&ok);
        if (!ok || n < low || n > high)
            throw CliUsageError(QStringLiteral("--%1 must be a number from %2 to %3, not '%4'")
                                    .arg(name)
                                    .arg(low)
                                    .arg(high)
                                    .arg(ctx.option(name)));
        return n;
    };
    // --monthly only rules out --week; leaving both off also gives the monthly rule.
    if (ctx.isSet(QStringLiteral("monthly")) && ctx.isSet(QStringLiteral("week")))
        throw CliUsageError(QStringLiteral("give --monthly or --week, not both"));
    if (ctx.isSet(QStringLiteral("weekday")) && !ctx.isSet(QStringLiteral("week")))
        throw CliUsageError(QStringLiteral("--weekday goes with --week"));
    // Indicator 2 stores the weekday rule and 0 the monthly one, matching what ruleText reads
    // back; the week number stays 0 for a monthly reminder.
    const int indicator = ctx.isSet(QStringLiteral("week")) ? 2 : 0;
    const int week = indicator == 2 ? whole(QStringLiteral("week"), 1, 5) : 0;
    if (ctx.isSet(QStringLiteral("weekday"))) {
        // The rule repeats the weekday of the first occurrence; a different one would not be kept.
        const int weekday = whole(QStringLiteral("weekday"), 1, 7);
        // --weekday must equal ReminderSchedule::weekdayOf(first); the error shows the number that
        // function gives and the date's weekday name.
        if (weekday != ReminderSchedule::weekdayOf(first))
            throw CliUsageError(QStringLiteral("--weekday %1 is not the weekday of %2 (%3 = %4)")
                                    .arg(weekday)
                                    .arg(first.toString(Qt::ISODate))
                                    .arg(ReminderSchedule::weekdayOf(first))
                                    .arg(QLocale::c().dayName(first.dayOfWeek())));
    }
    if (ctx.isSet(QStringLiteral("count")) && ctx.isSet(QStringLiteral("end")))
        throw CliUsageError(QStringLiteral("give --count or --end, not both"));
    // Later steps treat an invalid end as no end date at all.
    QDate end = ctx.dateOption(QStringLiteral("end"));
    if (ctx.isSet(QStringLiteral("count"))) {
        // --count N becomes the date of the Nth occurrence: NextReminderDate is applied N-1 times
        // from the first date, so a count of 1 ends on the first date and a count of 3 ends on the
        // second occurrence after it.
        const int count = whole(QStringLiteral("count"), 1, 1200);
        end = first;
        for (int i = 1; i < count; ++i)
            end = ReminderSchedule::NextReminderDate(indicator, week, end);
    }

    const int account = ctx.selectAccount(ctx.positional().first());
    BooksSession& session = ctx.books();
    // The store rule is installed on the Reminders view before the new row is appended and posted.
    TReminderExpander::installStoreRule(ctx.view(QStringLiteral("Reminders")));
    // The reminders view follows the current account, as in the window.
    ctx.view(QStringLiteral("Accounts")).locate(QStringLiteral("AccNumber"), account);
    TableView* reminders = &ctx.view(QStringLiteral("Reminders"));
    if (!reminders->isOpen())
        reminders->open();
    // The new row is filled field by field and then posted; if any step throws, cancel drops the
    // pending row before the error goes on, so no half-filled reminder stays in the view.
    reminders->append();
    try {
        reminders->setValue(QStringLiteral("RmAccount"), account);
        reminders->setValue(QStringLiteral("RmDate"), first);
        reminders->setValue(QStringLiteral("RmDescription"), ctx.option(QStringLiteral("description")));
        reminders->setValue(QStringLiteral("RmAmount"), QVariant::fromValue(amount));
        reminders->setValue(QStringLiteral("RmDateIndicator"), indicator);
        // RmWeekNumber is set only for the weekday rule; a monthly reminder leaves it unset.
        if (indicator == 2)
            reminders->setValue(QStringLiteral("RmWeekNumber"), week);
        // RmEndDate is written only when --end or --count produced an end.
        if (end.isValid())
            reminders->setValue(QStringLiteral("RmEndDate"), end);
        reminders->post();
    } catch (...) {
        reminders->cancel();
        throw;
    }
    // The ID printed is the rowid of the view's current row after post, the same ID that
    // "reminders" lists and "reminders delete" takes.
    const qint64 id = reminders->rowIdAt(reminders->currentRow());
    ctx.out() << "Reminder " << id << " added";
    // The "until" part appears only for an end on or after the first date.
    if (end.isValid() && end >= first)
        ctx.out() << ", until " << end.toString(Qt::ISODate);
    ctx.out() << ". 'ledgrove-cli reminders expand' puts it on the calendar.\n";
    if (!end.isValid())
        ctx.err() << "Note: without --count or --end the reminder has no end date and puts nothing on the calendar.\n";
    return 0;
}

int deleteReminder(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ID"), QStringLiteral("The reminder's ID, as 'reminders' lists it."));
    p.addOption({QStringLiteral("yes"), QStringLiteral("Delete without asking (required).")});
    if (!ctx.parse(1, 1))
        return 0;
    // The confirmation check runs before the ID is parsed or the books are read.
    ctx.requireYes();
    bool ok = false;
    const qint64 id = ctx.positional().first().toLongLong(&ok);
    if (!ok)
        throw CliUsageError(QStringLiteral("ID must be a number, not '%1'").arg(ctx.positional().first()));
    BooksSession& session = ctx.books();
    // Looking up the owner confirms the reminder exists and gives the account whose view must be
    // current for the reminder to be found in it.
    const SqlResult owner = session.database().query(
        QStringLiteral("SELECT RmAccount FROM Reminders WHERE rowid = :Id"), {{QStringLiteral("Id"), id}});
    if (owner.rows.isEmpty())
        throw LedgroveError(QStringLiteral("No reminder %1.").arg(id));
    // Locating the owner account makes the Reminders view follow it, so the search below walks
    // only that account's reminders.
    ctx.view(QStringLiteral("Accounts")).locate(QStringLiteral("AccNumber"), owner.rows[0][0]);
    TableView* reminders = &ctx.view(QStringLiteral("Reminders"));
    if (!reminders->isOpen())
        reminders->open();
    // The row is matched by rowid and deleted through the view, and the command then ends; the
    // direct DELETE below runs only when no row matches.
    for (int row = 0; row < reminders->rowCount(); ++row)
        if (reminders->rowIdAt(row) == id) {
            reminders->moveTo(row);
            reminders->remove();
            ctx.out() << "Reminder " << id
                      << " deleted. Its occurrences stay on the calendar until "
                         "'ledgrove-cli reminders expand'.\n";
            return 0;
        }
    // A reminder whose account no longer exists is not in any account's view.
    session.database().exec(QStringLiteral("DELETE FROM Reminders WHERE rowid = :Id"), {{QStringLiteral("Id"), id}});
    ctx.out() << "Reminder " << id << " deleted.\n";
    return 0;
}

int expandReminders(CliContext& ctx) {
    ctx.parser().addOption(
        {QStringLiteral("to"), QStringLiteral("Keep no occurrence after DATE."), QStringLiteral("DATE")});
    if (!ctx.parse())
        return 0;
    // The same --to date bounds every account's expansion.
    const QDate to = ctx.dateOption(QStringLiteral("to"));
    BooksSession& session = ctx.books();
    const SqlResult accounts =
        session.database().query(QStringLiteral("SELECT AccNumber FROM Accounts ORDER BY AccNumber"));
    TReminderExpander expander(session);
    // Each account is expanded in account-number order, using the same expander.
    for (const SqlRow& a : accounts.rows)
        expander.AddToCalendar(a[0].toInt(), to);
    // The count covers every row in CalendarReminders, not only the rows this run added.
    const SqlResult count = session.database().query(QStringLiteral("SELECT COUNT(*) FROM CalendarReminders"));
    ctx.out() << count.rows[0][0].toLongLong() << " occurrence(s) on the calendar.\n";
    return 0;
}

// calendar --below: the days from today through the same day N months on
// whose balance, as the calendar shows it, is below the account's minimum.
int listDaysBelow(CliContext& ctx, int account, int months) {
    BooksSession& session = ctx.books();
    const QDate today = Clock::today();
    // QDate::addMonths moves to the last day of a shorter month, so one month on from the 31st
    // ends on the 30th in a 30-day month.
    const QDate last = today.addMonths(months);
    const std::optional<Currency> minimum = CalendarMonth::minimumOf(session.database(), account);
    // Only the table format gets the sentences around the list; csv, json and other formats get
    // just the rows.
    const bool table = ctx.outputFormat() == QLatin1String("table");
    if (!minimum) {
        // Nothing can be below; scripts get an empty list, a person the way to set one.
        ctx.err() << "Account " << account
                  << " has no minimum balance; set one with 'ledgrove-cli accounts edit ACCOUNT --minimum AMOUNT'.\n";
        // Outside the table format, an empty list with the three headers is printed so a script
        // reads no days.
        if (!table)
            ctx.printTable({{QStringLiteral("Date"), QStringLiteral("Balance"), QStringLiteral("Below by")}, {}});
        return 0;
    }
    const QList<TLowBalanceDay> days = CalendarMonth::daysBelowMinimum(session.database(), account, today, last);
    // In the table format, an empty result prints one sentence and no table; otherwise a count
    // line comes before the rows.
    if (table) {
        if (days.isEmpty()) {
            ctx.out() << "No day from " << today.toString(Qt::ISODate) << " through " << last.toString(Qt::ISODate)
                      << " is projected below the minimum balance of " << minimum->formatPlain() << ".\n";
            return 0;
        }
        ctx.out() << days.size() << " day(s) from " << today.toString(Qt::ISODate) << " through "
                  << last.toString(Qt::ISODate) << " projected below the minimum balance of " << minimum->formatPlain()
                  << ":\n";
    }
    CliTable rows{{QStringLiteral("Date"), QStringLiteral("Balance"), QStringLiteral("Below by")}, {}};
    for (const TLowBalanceDay& d : days)
        rows.rows.push_back({d.Date, QVariant::fromValue(d.Balance), QVariant::fromValue(*minimum - d.Balance)});
    ctx.printTable(rows);
    return 0;
}

int showCalendar(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    p.addOption({QStringLiteral("month"), QStringLiteral("The month to show (default: this month)."),
                 QStringLiteral("YYYY-MM")});
    p.addOption({QStringLiteral("below"),
                 QStringLiteral("List the days from today on whose projected balance is below the account's minimum "
                                "balance, one line per day (--output csv or json for scripts).")});
    p.addOption({QStringLiteral("months"), QStringLiteral("With --below: how many months ahead to look (default 3)."),
                 QStringLiteral("N")});
    if (!ctx.parse(1, 1))
        return 0;
    // --months without --below and --below together with --month are both usage errors, checked
    // before either mode runs.
    if (ctx.isSet(QStringLiteral("months")) && !ctx.isSet(QStringLiteral("below")))
        throw CliUsageError(QStringLiteral("--months goes with --below"));
    if (ctx.isSet(QStringLiteral("below")) && ctx.isSet(QStringLiteral("month")))
        throw CliUsageError(QStringLiteral("give --month or --below, not both"));
    if (ctx.isSet(QStringLiteral("below"))) {
        int months = 3;
        if (ctx.isSet(QStringLiteral("months"))) {
            bool ok = false;
            // Surrounding spaces are trimmed before the number is read; the accepted range is 1 to
            // 1200 months.
            months = ctx.option(QStringLiteral("months")).trimmed().toInt(&ok);
            if (!ok || months < 1 || months > 1200)
                throw CliUsageError(QStringLiteral("--months must be a number from 1 to 1200, not '%1'")
                                        .arg(ctx.option(QStringLiteral("months"))));
        }
        return listDaysBelow(ctx, ctx.selectAccount(ctx.positional().first()), months);
    }
    QDate month = Clock::today();
    if (ctx.isSet(QStringLiteral("month"))) {
        const QString text = ctx.option(QStringLiteral("month"));
        static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}$"));
        // The pattern fixes the shape as four digits, a dash and two digits; appending "-01" lets
        // QDate reject an out-of-range month such as 13, which the check below reports.
        month = form.match(text).hasMatch() ? QDate::fromString(text + QStringLiteral("-01"), Qt::ISODate) : QDate();
        if (!month.isValid())
            throw CliUsageError(QStringLiteral("--month must be YYYY-MM, not '%1'").arg(text));
    }
    const int account = ctx.selectAccount(ctx.positional().first());
    CalendarMonth calendar(ctx.books().database(), account);
    // The title, carried balance and day cells are read from the calendar only after BuildMonth
    // has run for the chosen month.
    calendar.BuildMonth(month);
    QTextStream& out = ctx.out();
    out << CalendarMonth::monthTitle(QDate(calendar.FYear, calendar.FMonth, 1)) << "\n";
    out << "Carried balance: " << calendar.CarriedBalance.formatPlain() << "\n";
    const QDate today = Clock::today();
    // Cells are numbered 1 through CellCount; a cell whose date falls in another month is skipped,
    // so only the chosen month's days print.
    for (int index = 1; index <= CalendarMonth::CellCount; ++index) {
        const TCalendarDay& day = calendar.CalendarDays(index);
        if (day.DayDate.month() != calendar.FMonth)
            continue;
        // Days after today are marked projected; Minimum is read only when isBelowMinimum is true
        // for the cell.
        out << day.DayDate.toString(Qt::ISODate) << "  " << day.DayDate.toString(QStringLiteral("ddd")) << "  "
            << day.DayBalance.formatPlain().rightJustified(14) << (day.DayDate > today ? "  projected" : "")
            << (calendar.isBelowMinimum(index)
                    ? QStringLiteral("  below the minimum of ") + calendar.Minimum->formatPlain()
                    : QString())
            << '\n';
        // Register lines print before reminder lines, each one indented and passed through
        // terminalSafe.
        for (const QString& line : day.EntryLines)
            out << "    " << terminalSafe(line) << '\n';
        for (const QString& line : day.ReminderLines)
            out << "    " << terminalSafe(line) << '\n';
    }
    return 0;
}

} // namespace

void addReminderCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("reminders"), QStringLiteral("List the reminders."), listReminders});
    // Subcommands are registered under names with a space, such as "reminders add", beside the
    // plain "reminders" listing.
    registry.add(
        {QStringLiteral("reminders add"), QStringLiteral("Add a monthly reminder to an account."), addReminder});
    registry.add({QStringLiteral("reminders delete"), QStringLiteral("Delete a reminder."), deleteReminder});
    registry.add({QStringLiteral("reminders expand"),
                  QStringLiteral("Put every reminder's occurrences on the calendar (Add To Calendar)."),
                  expandReminders});
    registry.add({QStringLiteral("calendar"),
                  QStringLiteral("Show a month's balance per day with its register rows and reminders."),
                  showCalendar});
}
