/*
 * Tests how reminders of one account expand into dated rows of CalendarReminders, and the weekday
 * helper that rule 2 relies on. The helpers write Reminders and CalendarReminders rows straight
 * through SQL. They then run the expander for one account and read the occurrences back in a fixed
 * order, so each case compares plain string lists. Cases cover the date rules, the end date, stale
 * rows and other accounts, errors partway through, a pending edit, and the store rule that guards
 * RmWeekNumber when rule 2 is used.
 */
#include "ReminderSchedule.h"

#include "LedgroveError.h"
#include "TestBooks.h"

#include <QTest>

namespace {

// A reminder written straight to the table, as an older data folder or SQL
// could hold it (no store rule).
void addReminder(TestBooks& books, int account, const QDate& date, const QDate& end, const QVariant& indicator,
                 const QVariant& weekNumber, const QString& description = QStringLiteral("Rent"),
                 Currency amount = Currency::fromCents(-120050)) {
    // RmTimes 3, RmType 4 and RmJoint 1 are fixed non-null values, so a test can prove that
    // expansion leaves them out. An invalid end date is written as SQL NULL.
    books.dm().database().exec(
        QStringLiteral(
            "INSERT INTO Reminders (RmAccount, RmDate, RmDescription, RmEndDate, RmTimes, RmType, "
            "RmAmount, RmJoint, RmDateIndicator, RmWeekNumber) VALUES (:a, :d, :t, :e, 3, 4, :m, 1, :i, :w)"),
        {{QStringLiteral("a"), account},
         {QStringLiteral("d"), date},
         {QStringLiteral("t"), description},
         {QStringLiteral("e"), end.isValid() ? QVariant(end) : QVariant()},
         {QStringLiteral("m"), QVariant::fromValue(amount)},
         {QStringLiteral("i"), indicator},
         {QStringLiteral("w"), weekNumber}});
}

// The raw amount 10000 is what the occurrences helper later formats as "1.00", as the
// spared-account test expects.
void addOccurrence(TestBooks& books, int account, const QDate& date, const QString& description) {
    books.dm().database().exec(
        QStringLiteral("INSERT INTO CalendarReminders (RmAccount, RmDate, RmDescription, "
                       "RmAmount) VALUES (:a, :d, :t, 10000)"),
        {{QStringLiteral("a"), account}, {QStringLiteral("d"), date}, {QStringLiteral("t"), description}});
}

// "date|description|amount|account" of every occurrence, in date order.
QStringList occurrences(TestBooks& books, const QString& where = QString()) {
    QStringList out;
    // A non-empty filter is prefixed with WHERE. Rows sort by account, then date, then rowid, so
    // rows on the same date keep their insert order.
    const SqlResult r = books.dm().database().query(
        QStringLiteral("SELECT RmDate, RmDescription, RmAmount, RmAccount FROM CalendarReminders %1 "
                       "ORDER BY RmAccount, RmDate, rowid")
            .arg(where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where));
    // Amounts are read back as raw integers and formatted with Currency, so -120050 cents shows as
    // "-1200.50".
    for (const SqlRow& row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toString(), row[1].toString(), Currency::fromRaw(row[2].toLongLong()).formatPlain(),
                        row[3].toString());
    return out;
}

// Returns only the dates of one account, as ISO strings, so a row left over from another account
// can't mask a result.
QStringList datesOf(TestBooks& books, int account) {
    QStringList out;
    const SqlResult r = books.dm().database().query(
        QStringLiteral("SELECT RmDate FROM CalendarReminders WHERE RmAccount = :a ORDER BY RmDate, rowid"),
        {{QStringLiteral("a"), account}});
    for (const SqlRow& row : r.rows)
        out << row[0].toString();
    return out;
}

// The refresh lets an open reminders view see rows that the helpers inserted through SQL behind
// its back.
void expand(TestBooks& books, int account) {
    books.select(account);
    if (books.dm().nxReminders->isOpen())
        books.dm().nxReminders->refresh();
    TReminderExpander(books.dm().session()).AddToCalendar(account);
}

// Runs the command and returns the error text, empty when it succeeded.
QString expandCatching(TestBooks& books, int account) {
    try {
        expand(books, account);
    } catch (const LedgroveError& e) {
        // Only LedgroveError is turned into text. Any other exception still fails the test.
        return e.message();
    }
    return {};
}

} // namespace

// Each test slot that has a _data slot runs once per row that slot adds, and each run builds a
// fresh TestBooks.
class TestReminderSchedule : public QObject {
    Q_OBJECT
private slots:
    void nthWeekdayOfMonth_data();
    void nthWeekdayOfMonth();
    void expansion_data();
    void expansion();
    void copiesOnlyAccountDescriptionAmountAndDate();
    void repeatedCommandGivesSameRowsAndSparesOtherAccounts();
    void accountWithoutRemindersLosesItsOccurrences();
    void failingReminderKeepsEarlierRowsAndSkipsLaterReminders();
    void pendingEditIsStoredBeforeExpansion();
    void storeRuleOnWeekNumber_data();
    void storeRuleOnWeekNumber();
};

// Worked case: 1 Feb 2025 is a Saturday, so its Tuesdays are the 4th, 11th, 18th and 25th.
void TestReminderSchedule::nthWeekdayOfMonth_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QDate>("expected");
    // Weekdays: 1 = Sunday ... 7 = Saturday.
    QTest::newRow("1st Sunday on the 1st") << 2025 << 6 << 1 << 1 << QDate(2025, 6, 1);
    QTest::newRow("1st Saturday") << 2025 << 6 << 1 << 7 << QDate(2025, 6, 7);
    // The first Tuesday is the 4th, and 4 + 7 = 11.
    QTest::newRow("2nd Tuesday") << 2025 << 2 << 2 << 3 << QDate(2025, 2, 11);
    QTest::newRow("4th Friday") << 2025 << 2 << 4 << 6 << QDate(2025, 2, 28);
    // April 2025 starts on a Tuesday, so its Tuesdays are the 1st, 8th, 15th, 22nd and 29th, and a
    // fifth one exists.
    QTest::newRow("5th Tuesday exists") << 2025 << 4 << 5 << 3 << QDate(2025, 4, 29);
    // February 2025 has only four Tuesdays, so asking for the fifth gives the last one, the 25th.
    QTest::newRow("5th Tuesday falls back to 4th") << 2025 << 2 << 5 << 3 << QDate(2025, 2, 25);
    // December 2024 starts on a Sunday and has only four Saturdays, so this is a fallback case
    // too, ending on the 28th.
    QTest::newRow("5th Saturday in December") << 2024 << 12 << 5 << 7 << QDate(2024, 12, 28);
}

void TestReminderSchedule::nthWeekdayOfMonth() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, n);
    QFETCH(int, weekday);
    QFETCH(QDate, expected);
    QCOMPARE(ReminderSchedule::NthWeekdayOfMonth(year, month, n, weekday), expected);
}

void TestReminderSchedule::expansion_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QVariant>("indicator");
    QTest::addColumn<QVariant>("weekNumber");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("error"); // substring of the error, empty for none

    // A null QVariant is bound as SQL NULL for either rule column.
    const QVariant none;
    // Each date follows the previous occurrence, so once 31 Jan is clamped to 28 Feb, the 28th
    // carries on into later months.
    QTest::newRow("31 Jan rule 0 carries 28 down")
        << QDate(2025, 1, 31) << QDate(2025, 5, 31) << QVariant(0) << none
        << QStringList{"2025-01-31", "2025-02-28", "2025-03-28", "2025-04-28", "2025-05-28"} << QString();
    // In the leap year 2024, 31 Jan clamps to 29 Feb, and the 29th carries on.
    QTest::newRow("31 Jan rule 1 leap year")
        << QDate(2024, 1, 31) << QDate(2024, 4, 30) << QVariant(1) << none
        << QStringList{"2024-01-31", "2024-02-29", "2024-03-29", "2024-04-29"} << QString();
    // The end date is inclusive: an occurrence on the end date is written.
    QTest::newRow("end date on a month-end occurrence") << QDate(2025, 1, 31) << QDate(2025, 2, 28) << QVariant(0)
                                                        << none << QStringList{"2025-01-31", "2025-02-28"} << QString();
    QTest::newRow("end date equal to the first date")
        << QDate(2025, 3, 15) << QDate(2025, 3, 15) << QVariant(0) << none << QStringList{"2025-03-15"} << QString();
    QTest::newRow("across the year end") << QDate(2024, 12, 31) << QDate(2025, 2, 28) << QVariant(0) << none
                                         << QStringList{"2024-12-31", "2025-01-31", "2025-02-28"} << QString();
    // A NULL RmDateIndicator expands like rule 0.
    QTest::newRow("empty rule counts as 0") << QDate(2025, 1, 10) << QDate(2025, 3, 10) << none << none
                                            << QStringList{"2025-01-10", "2025-02-10", "2025-03-10"} << QString();
    // The weekday comes from the start date: 14 Jan 2025 is a Tuesday. Its second Tuesdays are 11
    // Feb, 11 Mar and 8 Apr.
    QTest::newRow("2nd Tuesday") << QDate(2025, 1, 14) << QDate(2025, 4, 30) << QVariant(2) << QVariant(2)
                                 << QStringList{"2025-01-14", "2025-02-11", "2025-03-11", "2025-04-08"} << QString();
    // 28 Jan 2025 is the fourth Tuesday. February, March and May have only four Tuesdays and fall
    // back to their last one, while April has a 29th.
    QTest::newRow("5th Tuesday, the last where there are four")
        << QDate(2025, 1, 28) << QDate(2025, 5, 31) << QVariant(2) << QVariant(5)
        << QStringList{"2025-01-28", "2025-02-25", "2025-03-25", "2025-04-29", "2025-05-27"} << QString();
    // The stored date is written as is, even though 30 Jan 2025 is the fifth Thursday. Later dates
    // use week 2 of Thursday: 13 Feb, 13 Mar and 10 Apr.
    QTest::newRow("rule 2 first occurrence off the rule")
        << QDate(2025, 1, 30) << QDate(2025, 4, 30) << QVariant(2) << QVariant(2)
        << QStringList{"2025-01-30", "2025-02-13", "2025-03-13", "2025-04-10"} << QString();
    // With no end date, nothing is written and there is no error. The stale 2020 row is still
    // gone.
    QTest::newRow("empty end date") << QDate(2025, 1, 15) << QDate() << QVariant(0) << none << QStringList{}
                                    << QString();
    QTest::newRow("end date before the first date")
        << QDate(2025, 3, 15) << QDate(2025, 3, 14) << QVariant(0) << none << QStringList{} << QString();
    // The first occurrence is written before the rule is checked, so it stays behind the error.
    QTest::newRow("rule 3 writes the first occurrence, then stops")
        << QDate(2025, 1, 10) << QDate(2025, 6, 1) << QVariant(3) << none << QStringList{"2025-01-10"}
        << QStringLiteral("Invalid RmDateIndicator");
    QTest::newRow("rule -1 stops") << QDate(2025, 1, 10) << QDate(2025, 6, 1) << QVariant(-1) << none
                                   << QStringList{"2025-01-10"} << QStringLiteral("Invalid RmDateIndicator");
    // The message names the description and gives the start date as month/day/year.
    for (int n : {0, -1, 6})
        QTest::addRow("week number %d ends with a message naming the reminder", n)
            << QDate(2025, 1, 14) << QDate(2025, 6, 30) << QVariant(2) << QVariant(n) << QStringList{"2025-01-14"}
            << QStringLiteral("Invalid RmWeekNumber %1 in the reminder \"Rent\" of 1/14/2025").arg(n);
    // Under rule 2, a NULL week number fails like an out-of-range one.
    QTest::newRow("empty week number under rule 2 ends")
        << QDate(2025, 1, 14) << QDate(2025, 6, 30) << QVariant(2) << none << QStringList{"2025-01-14"}
        << QStringLiteral("RmWeekNumber");
    // Rule 0 never reads RmWeekNumber, so 9 causes no error.
    QTest::newRow("week number ignored by rule 0")
        << QDate(2025, 1, 14) << QDate(2025, 3, 31) << QVariant(0) << QVariant(9)
        << QStringList{"2025-01-14", "2025-02-14", "2025-03-14"} << QString();
}

void TestReminderSchedule::expansion() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QVariant, indicator);
    QFETCH(QVariant, weekNumber);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);

    // The second account means expansion runs while other accounts exist. The stale 2020 row
    // appears in no expected list, so expansion must delete it.
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    books.addAccount(QStringLiteral("Savings"));
    addOccurrence(books, account, QDate(2020, 1, 1), QStringLiteral("stale"));
    addReminder(books, account, start, end, indicator, weekNumber);

    // An expected error is matched as a substring. QVERIFY2 prints the actual text when it doesn't
    // match.
    const QString message = expandCatching(books, account);
    if (error.isEmpty())
        QCOMPARE(message, QString());
    else
        QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(datesOf(books, account), expected);
    VERIFY_PROMPTS(books.prompts());
}

void TestReminderSchedule::copiesOnlyAccountDescriptionAmountAndDate() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    // Here 250000 cents is expected to format as 2500.00. The end date one month later gives
    // exactly two occurrences.
    addReminder(books, account, QDate(2025, 1, 5), QDate(2025, 2, 5), 0, 0, QStringLiteral("Salary"),
                Currency::fromCents(250000));
    expand(books, account);
    QCOMPARE(occurrences(books), (QStringList{QStringLiteral("2025-01-05|Salary|2500.00|%1").arg(account),
                                              QStringLiteral("2025-02-05|Salary|2500.00|%1").arg(account)}));
    // Both rows must have NULL in every column that expansion doesn't copy, though the reminder
    // holds values there.
    QCOMPARE(books.rowCount(QStringLiteral("CalendarReminders"),
                            QStringLiteral("RmEndDate IS NULL AND RmTimes IS NULL AND RmType IS NULL AND RmJoint IS "
                                           "NULL AND RmDateIndicator IS NULL AND RmWeekNumber IS NULL")),
             2);
}

void TestReminderSchedule::repeatedCommandGivesSameRowsAndSparesOtherAccounts() {
    TestBooks books;
    const int checking = books.addAccount(QStringLiteral("Checking"));
    const int savings = books.addAccount(QStringLiteral("Savings"));
    addOccurrence(books, savings, QDate(2025, 2, 1), QStringLiteral("Interest"));
    // Stored out of date order: the expansion walks them by date.
    addReminder(books, checking, QDate(2025, 2, 3), QDate(2025, 3, 31), 0, 0, QStringLiteral("Phone"));
    // 7 Jan 2025 is the first Tuesday, so week 1 gives 4 Feb next. Merged with Phone's 3 Feb and 3
    // Mar, this gives the four dates checked below.
    addReminder(books, checking, QDate(2025, 1, 7), QDate(2025, 2, 28), 2, 1, QStringLiteral("Club"));
    addReminder(books, savings, QDate(2025, 1, 1), QDate(2025, 12, 31), 0, 0, QStringLiteral("Not expanded"));

    expand(books, checking);
    const QStringList first = occurrences(books);
    // Running again must give the same list, so the account's rows are replaced rather than added
    // to.
    expand(books, checking);
    QCOMPARE(occurrences(books), first);
    QCOMPARE(occurrences(books, QStringLiteral("RmAccount = %1").arg(checking)).size(), 4);
    QCOMPARE(datesOf(books, checking), (QStringList{"2025-01-07", "2025-02-03", "2025-02-04", "2025-03-03"}));
    // The Savings reminder isn't expanded, and its existing Interest row survives untouched.
    QCOMPARE(occurrences(books, QStringLiteral("RmAccount = %1").arg(savings)),
             QStringList{QStringLiteral("2025-02-01|Interest|1.00|%1").arg(savings)});
}

void TestReminderSchedule::accountWithoutRemindersLosesItsOccurrences() {
    TestBooks books;
    const int checking = books.addAccount(QStringLiteral("Checking"));
    const int savings = books.addAccount(QStringLiteral("Savings"));
    addOccurrence(books, checking, QDate(2025, 1, 1), QStringLiteral("old"));
    addOccurrence(books, checking, QDate(2025, 2, 1), QStringLiteral("old"));
    addOccurrence(books, savings, QDate(2025, 1, 1), QStringLiteral("kept"));
    // With no reminders, expansion still deletes the account's old rows, while the Savings row
    // stays.
    expand(books, checking);
    QCOMPARE(datesOf(books, checking), QStringList());
    QCOMPARE(datesOf(books, savings), QStringList{"2025-01-01"});
}

void TestReminderSchedule::failingReminderKeepsEarlierRowsAndSkipsLaterReminders() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    addReminder(books, account, QDate(2025, 1, 5), QDate(2025, 2, 5), 0, 0, QStringLiteral("First"));
    // Rule 7 is invalid. Reminders are taken in start-date order, so First is fully written,
    // Broken writes 20 Jan and then throws, and Never is not reached.
    addReminder(books, account, QDate(2025, 1, 20), QDate(2025, 4, 20), 7, 0, QStringLiteral("Broken"));
    addReminder(books, account, QDate(2025, 3, 1), QDate(2025, 4, 1), 0, 0, QStringLiteral("Never"));
    QCOMPARE(expandCatching(books, account), QStringLiteral("Invalid RmDateIndicator"));
    // The rows are sorted by date, so Broken's 20 Jan row falls between First's two rows.
    QCOMPARE(occurrences(books), (QStringList{QStringLiteral("2025-01-05|First|-1200.50|%1").arg(account),
                                              QStringLiteral("2025-01-20|Broken|-1200.50|%1").arg(account),
                                              QStringLiteral("2025-02-05|First|-1200.50|%1").arg(account)}));
}

void TestReminderSchedule::pendingEditIsStoredBeforeExpansion() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    addReminder(books, account, QDate(2025, 1, 5), QDate(2025, 1, 31), 0, 0);
    books.select(account);
    TableView* reminders = books.dm().nxReminders;
    reminders->refresh();
    // Setting a field puts the view into editing without storing the change.
    reminders->setText(QStringLiteral("RmAmount"), QStringLiteral("-99.95"));
    QVERIFY(reminders->isEditing());
    // The shown-view entry point must post the pending edit first, so the occurrence carries
    // -99.95 and not the stored -1200.50.
    TReminderExpander(books.dm().session()).AddToCalendarShown(*books.dm().nxReminders, account);
    QVERIFY(!reminders->isEditing());
    QCOMPARE(occurrences(books), QStringList{QStringLiteral("2025-01-05|Rent|-99.95|%1").arg(account)});
}

void TestReminderSchedule::storeRuleOnWeekNumber_data() {
    QTest::addColumn<QVariant>("indicator");
    QTest::addColumn<QVariant>("weekNumber");
    QTest::addColumn<bool>("refused");
    // Under rule 2, week numbers 0, -1, 6 and NULL are refused, and 1 and 5 mark the accepted
    // bounds.
    for (int n : {0, -1, 6})
        QTest::addRow("rule 2, week %d", n) << QVariant(2) << QVariant(n) << true;
    QTest::newRow("rule 2, empty week") << QVariant(2) << QVariant() << true;
    QTest::newRow("rule 2, week 1") << QVariant(2) << QVariant(1) << false;
    QTest::newRow("rule 2, week 5") << QVariant(2) << QVariant(5) << false;
    // Rule 0 and an empty rule don't check the week number, so any value passes.
    QTest::newRow("rule 0, week 9 is ignored") << QVariant(0) << QVariant(9) << false;
    QTest::newRow("empty rule, empty week") << QVariant() << QVariant() << false;
}

void TestReminderSchedule::storeRuleOnWeekNumber() {
    QFETCH(QVariant, indicator);
    QFETCH(QVariant, weekNumber);
    QFETCH(bool, refused);

    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    books.select(account);
    TReminderExpander::installStoreRule(*books.dm().nxReminders);
    TReminderExpander::installStoreRule(*books.dm().nxReminders); // once is enough
    TableView* reminders = books.dm().nxReminders;
    reminders->append();
    reminders->setValue(QStringLiteral("RmDate"), QDate(2025, 1, 14));
    reminders->setValue(QStringLiteral("RmDateIndicator"), indicator);
    reminders->setValue(QStringLiteral("RmWeekNumber"), weekNumber);
    QString message;
    try {
        // The store rule runs on post and reports a refusal as a LedgroveError.
        reminders->post();
    } catch (const LedgroveError& e) {
        message = e.message();
    }
    if (refused) {
        QCOMPARE(message, QStringLiteral("Field 'RmWeekNumber' must be 1 to 5 when RmDateIndicator is 2"));
        // A refused post keeps the row in editing and writes nothing to the table.
        QVERIFY(reminders->isEditing());
        QCOMPARE(books.rowCount(QStringLiteral("Reminders")), 0);
    } else {
        QCOMPARE(message, QString());
        QCOMPARE(books.rowCount(QStringLiteral("Reminders"), QStringLiteral("RmAccount = %1").arg(account)), 1);
    }
}

// This builds a main without a GUI application. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestReminderSchedule)
#include "tst_reminderschedule.moc"
