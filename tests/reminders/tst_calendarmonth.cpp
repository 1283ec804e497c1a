/*
 * Tests CalendarMonth, which lays a month out as a grid of cells starting on the Sunday on or
 * before the 1st and gives each cell its date, a day balance, lines for register rows and
 * reminders, and an HTML text. Fixtures write accounts and rows through TestBooks or straight into
 * CheckRegister and CalendarReminders, select the account to show, then build the month;
 * BuildMonth fills balances and lines, while FillMonth alone is enough for dates. Up to today a
 * cell shows the register balance at the end of its day; after today it carries the previous cell
 * forward by that day's register change plus its reminders, starting from CarriedBalance.
 * Clock::pin sets today, and the default locale decides how amounts and dates are written.
 */
#include "CalendarMonth.h"

#include "Clock.h"
#include "TestBooks.h"

#include <QTest>

namespace {

// Writes a reminder occurrence straight into CalendarReminders; negative amounts are payments due
// and positive ones money expected, as the Refund below adds 25.00 on 18 June.
void addOccurrence(TestBooks& books, int account, const QDate& date, const QString& description, Currency amount) {
    books.dm().database().exec(QStringLiteral("INSERT INTO CalendarReminders (RmAccount, RmDate, RmDescription, "
                                              "RmAmount) VALUES (:a, :d, :t, :m)"),
                               {{QStringLiteral("a"), account},
                                {QStringLiteral("d"), date},
                                {QStringLiteral("t"), description},
                                {QStringLiteral("m"), QVariant::fromValue(amount)}});
}

// A register row with both amounts as given (the builders write one of them).
void addRawRow(TestBooks& books, int account, const QDate& date, const QString& payee, Currency debit,
               Currency credit) {
    // CrTransAmount is debit minus credit, so a row with 100.00 debit and 3.00 credit changes the
    // balance by 97.00.
    books.dm().database().exec(
        QStringLiteral("INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrAmountDebit, CrAmountCredit, "
                       "CrTransAmount) VALUES (:a, :d, :p, :dr, :cr, :t)"),
        {{QStringLiteral("a"), account},
         {QStringLiteral("d"), date},
         {QStringLiteral("p"), payee},
         {QStringLiteral("dr"), QVariant::fromValue(debit)},
         {QStringLiteral("cr"), QVariant::fromValue(credit)},
         {QStringLiteral("t"), QVariant::fromValue(debit - credit)}});
}

Currency money(double units) {
    return Currency::fromDouble(units);
}

// Cells are numbered from 1, so 0 marks a date not on the grid.
int indexOf(const CalendarMonth& m, const QDate& date) {
    for (int i = 1; i <= CalendarMonth::CellCount; ++i)
        if (m.FCalDate(i) == date)
            return i;
    return 0;
}

// Checking (opening balance 1,000.00) with register rows and occurrences in
// June 2025, and a Savings account whose rows must never show. Today is 15 June.
struct JuneBooks {
    TestBooks books;
    int checking = 0;
    int savings = 0;
    // Checking carries 1,000.00 plus the 40.00 of 20 May, 1,040.00, into 1 June. The 10 June Phone
    // reminder falls before today, and Savings' row and reminder belong to another account;
    // selecting Checking last makes it the account the month reads.
    JuneBooks() {
        checking = books.addAccount(QStringLiteral("Checking"), money(1000));
        savings = books.addAccount(QStringLiteral("Savings"), money(5000));
        books.addRow(checking, QDate(2025, 5, 20), money(40), QStringLiteral("Before the grid"));
        books.addRow(checking, QDate(2025, 6, 2), money(500), QStringLiteral("Deposit Payroll"));
        books.addRow(checking, QDate(2025, 6, 10), money(-200), QStringLiteral("Electric Company"));
        books.addRow(checking, QDate(2025, 6, 20), money(-50), QStringLiteral("Future Shop"));
        books.addRow(savings, QDate(2025, 6, 3), money(-999), QStringLiteral("Other account"));
        addOccurrence(books, checking, QDate(2025, 6, 10), QStringLiteral("Phone"), money(-75));
        addOccurrence(books, checking, QDate(2025, 6, 18), QStringLiteral("Rent"), money(-100));
        addOccurrence(books, checking, QDate(2025, 6, 18), QStringLiteral("Refund"), money(25));
        addOccurrence(books, checking, QDate(2025, 7, 1), QStringLiteral("Gym"), money(-30));
        addOccurrence(books, savings, QDate(2025, 6, 18), QStringLiteral("Other"), money(-1));
        books.select(checking);
    }
};

} // namespace

class TestCalendarMonth : public QObject {
    Q_OBJECT
private slots:
    void cellDates_data();
    void cellDates();
    void dayBalances_data();
    void dayBalances();
    void dayBalancesAgreeWithDaySums_data();
    void dayBalancesAgreeWithDaySums();
    void dayLines();
    void cellText();
    void depositColour_data();
    void depositColour();
    void emptyRegisterShowsOpeningBalance();
    void cellKinds_data();
    void cellKinds();
    void carriedBalance_data();
    void carriedBalance();
    void postDatedRows_data();
    void postDatedRows();
    void titles();
};

// June 2025 begins on a Sunday, so cell 1 is 1 June, cell 31 is 1 July and cell 42, forty-one days
// on, is 12 July. March 2025 begins on a Saturday, so its grid opens on 23 February, reaches 1
// March at cell 7 and 5 April at cell 42; 1 and 31 March give the same grid. February 2026 starts
// on Sunday with 28 days, so 1 March is cell 29.
void TestCalendarMonth::cellDates_data() {
    QTest::addColumn<QDate>("x");
    QTest::addColumn<int>("index");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("June 2025 starts on a Sunday") << QDate(2025, 6, 15) << 1 << QDate(2025, 6, 1);
    QTest::newRow("June 2025 cell 31") << QDate(2025, 6, 15) << 31 << QDate(2025, 7, 1);
    QTest::newRow("June 2025 cell 42") << QDate(2025, 6, 15) << 42 << QDate(2025, 7, 12);
    QTest::newRow("March 2025 cell 1") << QDate(2025, 3, 1) << 1 << QDate(2025, 2, 23);
    QTest::newRow("March 2025 cell 7") << QDate(2025, 3, 31) << 7 << QDate(2025, 3, 1);
    QTest::newRow("March 2025 cell 42") << QDate(2025, 3, 31) << 42 << QDate(2025, 4, 5);
    QTest::newRow("February 2026, 28 days from Sunday") << QDate(2026, 2, 10) << 29 << QDate(2026, 3, 1);
}

void TestCalendarMonth::cellDates() {
    QFETCH(QDate, x);
    QFETCH(int, index);
    QFETCH(QDate, expected);
    TestBooks books;
    CalendarMonth m(books.dm().database(), *books.dm().nxAccounts);
    // FillMonth alone sets the dates and the year and month, both taken from x.
    m.FillMonth(x);
    QCOMPARE(m.FCalDate(index), expected);
    QCOMPARE(m.CalendarDays(index).DayDate, expected);
    QCOMPARE(int(m.FYear), x.year());
    QCOMPARE(int(m.FMonth), x.month());
    // Qt's dayOfWeek gives 7 for Sunday.
    QCOMPARE(m.FCalDate(1).dayOfWeek(), 7);
    // cellIndex takes a week row counted from 1 and a weekday column from 0: cell 31 is row 5,
    // column 2, and (5 − 1) × 7 + 2 + 1 = 31.
    QCOMPARE(CalendarMonth::cellIndex((index - 1) / 7 + 1, (index - 1) % 7), index);
}

// Traced from JuneBooks: 1,040.00 on 1 June; +500 on 2 June gives 1,540.00; −200 on 10 June gives
// 1,340.00, the past Phone reminder ignored. After today the 18 June reminders add −100 + 25 for
// 1,265.00, the Future Shop row −50 for 1,215.00, and the Gym reminder on 1 July −30 for 1,185.00,
// which lasts to the last cell.
void TestCalendarMonth::dayBalances_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("balance");
    QTest::newRow("1 June, before any June row") << QDate(2025, 6, 1) << "1,040.00";
    QTest::newRow("deposit on 2 June") << QDate(2025, 6, 2) << "1,540.00";
    QTest::newRow("past reminder on 10 June is not counted") << QDate(2025, 6, 10) << "1,340.00";
    QTest::newRow("today") << QDate(2025, 6, 15) << "1,340.00";
    QTest::newRow("first projected day") << QDate(2025, 6, 16) << "1,340.00";
    QTest::newRow("two reminders on 18 June") << QDate(2025, 6, 18) << "1,265.00";
    QTest::newRow("row entered ahead of its date counts on its day") << QDate(2025, 6, 20) << "1,215.00";
    QTest::newRow("reminder on an outside day") << QDate(2025, 7, 1) << "1,185.00";
    QTest::newRow("last cell") << QDate(2025, 7, 12) << "1,185.00";
}

void TestCalendarMonth::dayBalances() {
    QFETCH(QDate, day);
    QFETCH(QString, balance);
    JuneBooks f;
    CalendarMonth m(f.books.dm().database(), *f.books.dm().nxAccounts);
    m.BuildMonth(Clock::today());
    QCOMPARE(m.CalendarDays(indexOf(m, day)).DayBalance.format(), balance);
}

// today decides how many cells are projected: none for September, from 22 June, from 2 June, or
// every cell for May.
void TestCalendarMonth::dayBalancesAgreeWithDaySums_data() {
    QTest::addColumn<QDate>("today");
    QTest::newRow("every cell in the past") << QDate(2025, 9, 1);
    QTest::newRow("today inside the grid") << QDate(2025, 6, 21);
    QTest::newRow("today on the first cell") << QDate(2025, 6, 1);
    QTest::newRow("every cell projected") << QDate(2025, 5, 1);
}

// Each cell against the balance of its own day summed over the whole
// register, with rows on the grid's edges, on the days just outside it,
// several on one day and rows with both amounts.
void TestCalendarMonth::dayBalancesAgreeWithDaySums() {
    QFETCH(QDate, today);
    TestBooks books;
    // Today is pinned before building, since the split between actual and projected cells depends
    // on it.
    Clock::pin(today);
    const int account = books.addAccount(QStringLiteral("Checking"), money(1000));
    const int other = books.addAccount(QStringLiteral("Other"), money(50));
    // Positive amounts go in as debit and negative ones as credit; the rows sit just outside the
    // grid (31 May, 13 July), on its first and last cells, twice on 1 and 21 June, and well away
    // on both sides.
    const std::pair<QDate, double> rows[] = {
        {QDate(2024, 12, 31), 7},  {QDate(2025, 5, 31), -11}, {QDate(2025, 6, 1), 13},   {QDate(2025, 6, 1), -17},
        {QDate(2025, 6, 14), 19},  {QDate(2025, 6, 21), -23}, {QDate(2025, 6, 21), -29}, {QDate(2025, 6, 30), 31},
        {QDate(2025, 7, 12), -37}, {QDate(2025, 7, 13), 41},  {QDate(2026, 1, 1), 43}};
    for (const auto& [date, amount] : rows)
        addRawRow(books, account, date, QStringLiteral("Row"), amount > 0 ? money(amount) : Currency(),
                  amount < 0 ? money(-amount) : Currency());
    // A net +97.00 on 14 June; the Other account's 500.00 row and 900.00 reminder must not count.
    addRawRow(books, account, QDate(2025, 6, 14), QStringLiteral("Both"), money(100), money(3));
    addRawRow(books, other, QDate(2025, 6, 14), QStringLiteral("Elsewhere"), money(500), Currency());
    addOccurrence(books, account, QDate(2025, 6, 1), QStringLiteral("Due"), money(-5));
    addOccurrence(books, account, QDate(2025, 6, 25), QStringLiteral("Due"), money(-6));
    addOccurrence(books, account, QDate(2025, 6, 25), QStringLiteral("Due"), money(-7));
    addOccurrence(books, account, QDate(2025, 7, 12), QStringLiteral("Due"), money(-8));
    addOccurrence(books, other, QDate(2025, 6, 25), QStringLiteral("Elsewhere"), money(-900));
    books.select(account);

    CalendarMonth m(books.dm().database(), *books.dm().nxAccounts);
    // The June 2025 grid runs from 1 June to 12 July whatever today is.
    m.BuildMonth(QDate(2025, 6, 15));
    // Reference model: a cell dated today or earlier equals BalanceAsOf its day; a later cell adds
    // to the cell before it the day's register change, BalanceAsOf(d) minus BalanceAsOf(d − 1),
    // plus RemindersTotalOn(d). A projected first cell starts from CarriedBalance.
    Currency expected = m.CarriedBalance;
    for (int i = 1; i <= CalendarMonth::CellCount; ++i) {
        const QDate d = m.FCalDate(i);
        expected = d <= today ? m.BalanceAsOf(d)
                              : expected + (m.BalanceAsOf(d) - m.BalanceAsOf(d.addDays(-1))) + m.RemindersTotalOn(d);
        QVERIFY2(
            m.CalendarDays(i).DayBalance == expected,
            qPrintable(QStringLiteral("%1: %2, expected %3")
                           .arg(d.toString(Qt::ISODate), m.CalendarDays(i).DayBalance.format(), expected.format())));
    }
}

void TestCalendarMonth::dayLines() {
    JuneBooks f;
    // Two extra 4 June rows: one with both amounts, one with neither.
    addRawRow(f.books, f.checking, QDate(2025, 6, 4), QStringLiteral("Both amounts"), money(12.5), money(3));
    addRawRow(f.books, f.checking, QDate(2025, 6, 4), QStringLiteral("Nothing"), Currency(), Currency());
    CalendarMonth m(f.books.dm().database(), *f.books.dm().nxAccounts);
    m.BuildMonth(Clock::today());
    // Entry lines cut the payee to 12 characters, add two spaces and the amount without its sign:
    // "Deposit Payroll" becomes "Deposit Payr" and the −200.00 row shows 200.00.
    QCOMPARE(m.CalendarDays(2).EntryLines, QStringList{"Deposit Payr  500.00"});
    // A row with both amounts gives a line for each, the debit's first; a row with neither gives
    // none.
    QCOMPARE(m.CalendarDays(4).EntryLines, (QStringList{"Both amounts  12.50", "Both amounts  3.00"}));
    QCOMPARE(m.CalendarDays(10).EntryLines, QStringList{"Electric Com  200.00"});
    // Reminder amounts in the locale's currency form: parentheses for negative ones in en_US.
    QCOMPARE(m.CalendarDays(10).ReminderLines, QStringList{"Rm: Phone  ($75.00)"});
    QCOMPARE(m.CalendarDays(18).ReminderLines, (QStringList{"Rm: Rent  ($100.00)", "Rm: Refund  $25.00"}));
    QCOMPARE(m.CalendarDays(20).EntryLines, QStringList{"Future Shop  50.00"});
    // Cell 3, 3 June, has only a Savings row and reminder-free, so it stays empty.
    QCOMPARE(m.CalendarDays(3).EntryLines, QStringList());
    QCOMPARE(m.CalendarDays(3).ReminderLines, QStringList());
    // Reminders on days outside the month still show: cell 31 is 1 July.
    QCOMPARE(m.CalendarDays(31).ReminderLines, QStringList{"Rm: Gym  ($30.00)"});

    // The next build clears what the cells held.
    m.BuildMonth(QDate(2025, 8, 1));
    // The August grid, 27 July to 6 September, holds no rows or reminders, so any line left here
    // could only come from the June build.
    for (int i = 1; i <= CalendarMonth::CellCount; ++i) {
        QVERIFY(m.CalendarDays(i).EntryLines.isEmpty());
        QVERIFY(m.CalendarDays(i).ReminderLines.isEmpty());
    }
}

void TestCalendarMonth::cellText() {
    JuneBooks f;
    // A payment reminder and a −12.00 Shop row join the payroll deposit on 2 June.
    addOccurrence(f.books, f.checking, QDate(2025, 6, 2), QStringLiteral("Fees <& co>"), money(-1234.5));
    f.books.addRow(f.checking, QDate(2025, 6, 2), money(-12), QStringLiteral("Shop"));
    CalendarMonth m(f.books.dm().database(), *f.books.dm().nxAccounts);
    m.BuildMonth(Clock::today());
    // The balance paragraph is blue and bold after a non-breaking space: 1,040 + 500 − 12 =
    // 1,528.00, the past reminder not counted. Each line is a small right-aligned paragraph, every
    // one after the first preceded by <BR>, green for the deposit, black for Shop and red for the
    // reminder, whose description is HTML-escaped.
    QCOMPARE(
        m.CellText(2),
        QStringLiteral("<P align=\"right\"><FONT color=\"#3399FF\"><B>&nbsp;1,528.00</B></FONT></P>"
                       "<P align=\"right\"><FONT size=\"1\" color=\"green\">Deposit Payr  500.00</FONT>"
                       "<BR><P align=\"right\"><FONT size=\"1\" color=\"black\">Shop  12.00</FONT>"
                       "<BR><P align=\"right\"><FONT color=\"red\">Rm: Fees &lt;&amp; co&gt;  ($1,234.50)</FONT>"));
    // A day with no lines gives the balance paragraph alone; 3 June still shows 1,528.00.
    QCOMPARE(m.CellText(3),
             QStringLiteral("<P align=\"right\"><FONT color=\"#3399FF\"><B>&nbsp;1,528.00</B></FONT></P>"));
    // Day numbers come from the cell's own date, so cell 31 reads 1.
    QCOMPARE(m.dayNumberText(2), QStringLiteral("2"));
    QCOMPARE(m.dayNumberText(31), QStringLiteral("1"));
}

// Green only when "Deposit", in that case, appears within the first 12 characters of the payee,
// the same 12 the line shows.
void TestCalendarMonth::depositColour_data() {
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("colour");
    QTest::newRow("begins with Deposit") << "Deposit from work"
                                         << "green";
    QTest::newRow("Deposit within 12 characters") << "ATM Deposit"
                                                  << "green";
    QTest::newRow("Deposit after the 12th character") << "Payroll Direct Deposit"
                                                      << "black";
    QTest::newRow("other case") << "deposit"
                                << "black";
}

void TestCalendarMonth::depositColour() {
    QFETCH(QString, payee);
    QFETCH(QString, colour);
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    books.addRow(account, QDate(2025, 6, 3), money(10), payee);
    CalendarMonth m(books.dm().database(), *books.dm().nxAccounts);
    m.BuildMonth(Clock::today());
    // The expected line uses the payee cut to 12 characters; cell 3 is 3 June in the June 2025
    // grid.
    QVERIFY2(m.CellText(3).contains(QStringLiteral("color=\"%1\">%2  10.00</FONT>").arg(colour, payee.left(12))),
             qPrintable(m.CellText(3)));
}

// With no register rows every cell starts from the opening 321.09; the 20 June reminder, after
// today, brings cells 20 to 42 down to 300.00.
void TestCalendarMonth::emptyRegisterShowsOpeningBalance() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"), money(321.09));
    addOccurrence(books, account, QDate(2025, 6, 20), QStringLiteral("Rent"), money(-21.09));
    books.select(account);
    CalendarMonth m(books.dm().database(), *books.dm().nxAccounts);
    m.BuildMonth(Clock::today());
    QCOMPARE(m.CalendarDays(1).DayBalance, money(321.09));
    QCOMPARE(m.CalendarDays(15).DayBalance, money(321.09));
    QCOMPARE(m.CalendarDays(19).DayBalance, money(321.09));
    QCOMPARE(m.CalendarDays(20).DayBalance, money(300));
    QCOMPARE(m.CalendarDays(42).DayBalance, money(300));
}

// The Today kind applies only inside the shown month: 1 July falls on a trailing cell of the June
// grid and stays Outside.
void TestCalendarMonth::cellKinds_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("kind");
    const int outside = int(CalendarMonth::CellKind::Outside);
    const int todayKind = int(CalendarMonth::CellKind::Today);
    const int normal = int(CalendarMonth::CellKind::Normal);
    QTest::newRow("today in the month") << QDate(2025, 6, 15) << QDate(2025, 6, 15) << todayKind;
    QTest::newRow("another day of the month") << QDate(2025, 6, 15) << QDate(2025, 6, 16) << normal;
    QTest::newRow("trailing day") << QDate(2025, 6, 15) << QDate(2025, 7, 2) << outside;
    QTest::newRow("today on a trailing day stays grey") << QDate(2025, 7, 1) << QDate(2025, 7, 1) << outside;
}

void TestCalendarMonth::cellKinds() {
    QFETCH(QDate, today);
    QFETCH(QDate, day);
    QFETCH(int, kind);
    TestBooks books;
    Clock::pin(today);
    CalendarMonth m(books.dm().database(), *books.dm().nxAccounts);
    m.BuildMonth(QDate(2025, 6, 1));
    QCOMPARE(int(m.cellKind(indexOf(m, day))), kind);
}

void TestCalendarMonth::carriedBalance_data() {
    // Today is 10 March 2025; the month on show is March, then "Next" (N) and
    // "Prior" (P) are pressed. The carried balance is the one at the end of
    // the day before the new grid's first cell.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QDate>("firstCell");
    QTest::addColumn<QString>("carried");
    QTest::addColumn<QString>("firstBalance");
    // April's grid starts on Sunday 30 March, so 1,000 − 1 is carried and the first cell adds −2
    // for 997.00. May's starts on 27 April: 1,000 − 1 − 2 − 4 − 8 = 985, then −16 for 969. June's
    // starts on 1 June: 985 − 16 − 32 − 64 − 128 = 745, then −256 for 489. Going back to May gives
    // the forward figures again.
    QTest::newRow("March to April carries 29 March") << "N" << QDate(2025, 3, 30) << "999.00"
                                                     << "997.00";
    QTest::newRow("April to May carries 26 April") << "NN" << QDate(2025, 4, 27) << "985.00"
                                                   << "969.00";
    QTest::newRow("May to June carries 31 May, not 24 May") << "NNN" << QDate(2025, 6, 1) << "745.00"
                                                            << "489.00";
    QTest::newRow("back from June to May gives May again") << "NNNP" << QDate(2025, 4, 27) << "985.00"
                                                           << "969.00";
}

void TestCalendarMonth::carriedBalance() {
    QFETCH(QString, moves);
    QFETCH(QDate, firstCell);
    QFETCH(QString, carried);
    QFETCH(QString, firstBalance);
    TestBooks books;
    Clock::pin(QDate(2025, 3, 10));
    const int account = books.addAccount(QStringLiteral("Checking"), money(1000));
    // Each reminder is a different power of two, so a carried total shows exactly which reminders
    // were counted.
    const std::pair<QDate, double> dues[] = {
        {QDate(2025, 3, 29), -1},  {QDate(2025, 3, 30), -2},   {QDate(2025, 4, 5), -4},
        {QDate(2025, 4, 26), -8},  {QDate(2025, 4, 27), -16},  {QDate(2025, 5, 24), -32},
        {QDate(2025, 5, 25), -64}, {QDate(2025, 5, 31), -128}, {QDate(2025, 6, 1), -256}};
    for (const auto& [date, amount] : dues)
        addOccurrence(books, account, date, QStringLiteral("Due"), money(amount));
    books.select(account);

    CalendarMonth m(books.dm().database(), *books.dm().nxAccounts);
    m.BuildMonth(Clock::today());
    for (QChar move : moves) {
        // Each move rebuilds from the 1st of the month after or before the one shown, using FYear
        // and FMonth from the last build.
        QDate next = QDate(m.FYear, m.FMonth, 1).addMonths(move == QLatin1Char('N') ? 1 : -1);
        m.BuildMonth(next);
    }
    QCOMPARE(m.FCalDate(1), firstCell);
    QCOMPARE(m.CarriedBalance.format(), carried);
    QCOMPARE(m.CalendarDays(1).DayBalance.format(), firstBalance);
}

void TestCalendarMonth::postDatedRows_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("balance");
    // Balances follow the default locale: de_DE groups with '.' and writes decimals after ','.
    const std::pair<const char*, const char*> locales[] = {{"en_US", "en_US"}, {"de_DE", "de_DE"}};
    for (const auto& [name, code] : locales) {
        const bool german = QByteArray(code) == "de_DE";
        // 1,000 + 309.57 = 1,309.57 on 14 June, today; the refund +19.99 gives 1,329.56 on the
        // 15th; the bakery −7.80 gives 1,321.76 on the 21st; the rent reminder −450 gives 871.76
        // on the 28th, unchanged to 12 July.
        QTest::addRow("%s, today", name) << code << QDate(2025, 6, 14) << (german ? "1.309,57" : "1,309.57");
        QTest::addRow("%s, refund entered for the 15th", name)
            << code << QDate(2025, 6, 15) << (german ? "1.329,56" : "1,329.56");
        QTest::addRow("%s, payment entered for the 21st", name)
            << code << QDate(2025, 6, 21) << (german ? "1.321,76" : "1,321.76");
        QTest::addRow("%s, rent reminder on the 28th", name)
            << code << QDate(2025, 6, 28) << (german ? "871,76" : "871.76");
        QTest::addRow("%s, July carries it on", name) << code << QDate(2025, 7, 12) << (german ? "871,76" : "871.76");
    }
}

// Rows entered ahead of their date (a refund on the 15th, a payment on the
// 21st, today the 14th) count on their day, in the cell and in every later one.
void TestCalendarMonth::postDatedRows() {
    QFETCH(QString, locale);
    QFETCH(QDate, day);
    QFETCH(QString, balance);
    TestBooks books;
    // The locale is set before the books and the month are built.
    QLocale::setDefault(QLocale(locale));
    Clock::pin(QDate(2025, 6, 14));
    const int account = books.addAccount(QStringLiteral("Checking"), money(1000));
    books.addRow(account, QDate(2025, 6, 2), money(309.57), QStringLiteral("Deposit Payroll"));
    books.addRow(account, QDate(2025, 6, 15), money(19.99), QStringLiteral("Refund"));
    books.addRow(account, QDate(2025, 6, 21), money(-7.80), QStringLiteral("Bakery"));
    addOccurrence(books, account, QDate(2025, 6, 28), QStringLiteral("Rent"), money(-450));
    books.select(account);
    CalendarMonth m(books.dm().database(), *books.dm().nxAccounts);
    m.BuildMonth(Clock::today());
    const int i = indexOf(m, day);
    QCOMPARE(m.CalendarDays(i).DayBalance.format(), balance);
    // The cell's HTML prints the same locale-formatted balance.
    QVERIFY2(m.CellText(i).contains(QStringLiteral("&nbsp;") + balance + QStringLiteral("</B>")),
             qPrintable(m.CellText(i)));
    // A month wholly after today starts from the same projection.
    m.BuildMonth(QDate(2025, 8, 1));
    // August's grid opens on 27 July, so the balance carried from 26 July is the June projection,
    // 871.76.
    QCOMPARE(m.CarriedBalance, money(871.76));
    // Restores the en_US default whose forms titles and the other tests expect.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestCalendarMonth::titles() {
    TestBooks books;
    QCOMPARE(CalendarMonth::monthTitle(QDate(2025, 3, 17)), QStringLiteral("March 2025"));
    QStringList names;
    // Column 0 is Sunday, matching a grid that starts on Sunday.
    for (int c = 0; c < 7; ++c)
        names << CalendarMonth::weekdayTitle(c);
    QCOMPARE(names, (QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
    // fromRaw takes units of 1/10000: 12345678 is 1,234.5678, rounded to $1,234.57. −50 is −0.0050
    // and rounds away from zero to ($0.01), negatives in parentheses; −49 rounds to zero and
    // prints $0.00 with no parentheses.
    QCOMPARE(CalendarMonth::reminderAmountText(Currency::fromRaw(12345678)), QStringLiteral("$1,234.57"));
    QCOMPARE(CalendarMonth::reminderAmountText(Currency::fromRaw(-50)), QStringLiteral("($0.01)"));
    QCOMPARE(CalendarMonth::reminderAmountText(Currency::fromRaw(-49)), QStringLiteral("$0.00"));
}

// Runs under a core application with no GUI; the month is tested apart from any widget.
QTEST_GUILESS_MAIN(TestCalendarMonth)
#include "tst_calendarmonth.moc"
