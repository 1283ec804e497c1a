/*
 * Tests SearchAllTransactions, which scans the register of every account for a text. A row matches
 * on text in its payee or major category, on a whole date in the locale's form, or on an amount of
 * either sign within 0.001. The matches are written to SearchResults, which is read through
 * dm.nxSearchResults. ParseSearchAmount is checked on its own, for each locale's way of writing an
 * amount. A Progress object receives reports during the scan, and a false return from update stops
 * it, keeping what was found. SearchBooks is shared because searching leaves the register
 * unchanged.
 */
#include "TransactionSearch.h"

#include "EnteredRows.h"
#include "Progress.h"

#include <QTest>
#include <memory>

namespace {

// Rows of three accounts, one of them deleted afterwards:
//   Checking 2025-01-10 Grocery Store     FOOD -12.50
//   Savings  2025-02-11 Paycheck          INC   12.50
//   Checking 2025-03-12 Store 12.50 refund MISC -3.00
//   Checking 2025-04-13 Hardware          HOME -12.5009
//   Closed   2025-05-14 Old bank fee      FEES  -7.00   (account deleted)
//   Checking 2025-06-01 Rent 1/10         HOME -900.00
//   Savings  2025-06-02 100% Juice        FOOD  -4.00
struct SearchBooks {
    TestBooks books;
    int checking = 0;
    int savings = 0;
    SearchBooks() {
        checking = books.addAccount(QStringLiteral("Checking"));
        savings = books.addAccount(QStringLiteral("Savings"));
        // Closed is used only for its row, and its account is then deleted.
        const int closed = books.addAccount(QStringLiteral("Closed"));
        enterAmount(books, checking, QDate(2025, 1, 10), Currency::fromCents(-1250), "Grocery Store", "FOOD");
        enterAmount(books, savings, QDate(2025, 2, 11), Currency::fromCents(1250), "Paycheck", "INC");
        enterAmount(books, checking, QDate(2025, 3, 12), Currency::fromCents(-300), "Store 12.50 refund", "MISC");
        // Entered through fromRaw, this amount differs from 12.50 by less than 0.001.
        enterAmount(books, checking, QDate(2025, 4, 13), Currency::fromRaw(-125009), "Hardware", "HOME");
        enterAmount(books, closed, QDate(2025, 5, 14), Currency::fromCents(-700), "Old bank fee", "FEES");
        enterAmount(books, checking, QDate(2025, 6, 1), Currency::fromCents(-90000), "Rent 1/10", "HOME");
        enterAmount(books, savings, QDate(2025, 6, 2), Currency::fromCents(-400), "100% Juice", "FOOD");
        // Only the account is deleted. Its register row stays, so that row's search result has an
        // empty account name.
        books.dm().database().exec(QStringLiteral("DELETE FROM Accounts WHERE AccNumber = :a"),
                                   {{QStringLiteral("a"), closed}});
        // The views are refreshed after the direct SQL delete.
        books.refreshViews();
        books.select(checking);
    }
};

// The stored results as "payee (account name)", in their order.
QStringList results(TDataModule2& dm) {
    // Payee and AcctName are read by field index from each stored result row, in order.
    QStringList found;
    TableView* v = dm.nxSearchResults;
    for (int row = 0; row < v->rowCount(); ++row)
        found << QStringLiteral("%1 (%2)").arg(v->valueAt(row, v->fieldIndex(QStringLiteral("CrPayee"))).toString(),
                                               v->valueAt(row, v->fieldIndex(QStringLiteral("AcctName"))).toString());
    return found;
}

// Stops the scan at the first progress report.
class StopAtOnce final : public Progress {
public:
    void start(const QString&, qint64) override {}
    // Returning false on the first report stops the scan.
    bool update(qint64, qint64) override { return false; }
    void end() override {}
};

} // namespace

class TestTransactionSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_books = std::make_unique<SearchBooks>(); }
    void cleanupTestCase() { m_books.reset(); }
    void parseSearchAmount_data();
    void parseSearchAmount();
    void search_data();
    void search();
    void caseIgnoredBeyondAscii_data();
    void caseIgnoredBeyondAscii();
    void resultRowHoldsTheRegisterRow();
    void aNewSearchReplacesTheResults();
    void cancelKeepsWhatWasFound();

private:
    // One set of books for the table of searches: a search never changes the register.
    std::unique_ptr<SearchBooks> m_books;
};

void TestTransactionSearch::parseSearchAmount_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // An unparsable text yields 0.0.
    QTest::newRow("plain") << us << "12.50" << 12.5;
    // Blanks and the currency sign are stripped.
    QTest::newRow("blanks and dollar") << us << "  $12.5 " << 12.5;
    QTest::newRow("minus") << us << "-12.50" << -12.5;
    // Parentheses give a negative amount.
    QTest::newRow("parentheses") << us << "(12.50)" << -12.5;
    QTest::newRow("thousands") << us << "$1,234.56" << 1234.56;
    QTest::newRow("not a number") << us << "GROC" << 0.0;
    // The locale decides the decimal and group separators.
    QTest::newRow("de decimal comma") << de << "12,50" << 12.5;
    QTest::newRow("de thousands") << de << "1.234,56" << 1234.56;
}

void TestTransactionSearch::parseSearchAmount() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(double, amount);
    QCOMPARE(ParseSearchAmount(text, locale), amount);
}

void TestTransactionSearch::search_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString grocery = QStringLiteral("Grocery Store (Checking)");
    const QString paycheck = QStringLiteral("Paycheck (Savings)");
    const QString store = QStringLiteral("Store 12.50 refund (Checking)");
    const QString hardware = QStringLiteral("Hardware (Checking)");
    const QString fee = QStringLiteral("Old bank fee ()");
    const QString rent = QStringLiteral("Rent 1/10 (Checking)");
    const QString juice = QStringLiteral("100% Juice (Savings)");
    // A blank text, or one with only control characters, finds nothing.
    QTest::newRow("blank") << us << "   " << QStringList{};
    QTest::newRow("control characters only") << us << "\t\x01" << QStringList{};
    // Grocery (-12.50) and Paycheck (12.50) match by amount of either sign. Store matches by its
    // payee text. Hardware (12.5009) matches within 0.001.
    QTest::newRow("12.50: both signs, the text, and within 0.001")
        << us << "12.50" << QStringList{grocery, paycheck, store, hardware};
    // No payee holds "$12.50", so Store drops out, while the parsed amount still matches.
    QTest::newRow("$12.50 is the amount only") << us << "$12.50" << QStringList{grocery, paycheck, hardware};
    QTest::newRow("-12.50 finds both signs") << us << "-12.50" << QStringList{grocery, paycheck, hardware};
    QTest::newRow("12.5") << us << "12.5" << QStringList{grocery, paycheck, store, hardware};
    QTest::newRow("case ignored in payee") << us << "GROC" << QStringList{grocery};
    // Case is ignored. "rE" is in Grocery, Store, Hardware and Rent.
    QTest::newRow("case ignored past a first letter that leads nowhere")
        << us << "rE" << QStringList{grocery, store, hardware, rent};
    QTest::newRow("major category") << us << "food" << QStringList{grocery, juice};
    QTest::newRow("whole date, and as payee text") << us << "1/10/2025" << QStringList{grocery};
    // "1/10" is not a whole date, so it matches only Rent's payee text.
    QTest::newRow("part of a date is payee text only") << us << "1/10" << QStringList{rent};
    // "FEE" matches the payee and the FEES category of the row of the deleted account.
    QTest::newRow("deleted account has no name") << us << "FEE" << QStringList{fee};
    // "%" matches only itself.
    QTest::newRow("percent is a plain character") << us << "%" << QStringList{juice};
    QTest::newRow("SQL words are text") << us << "'; DELETE FROM CheckRegister; --" << QStringList{};
    // Even though ParseSearchAmount reads "(12.50)" as -12.5, the search does not match it as an
    // amount, nor does it match "1,234.56".
    QTest::newRow("parentheses are text only") << us << "(12.50)" << QStringList{};
    QTest::newRow("grouped number is text only") << us << "1,234.56" << QStringList{};
    QTest::newRow("de amount with comma")
        << QLocale(QLocale::German, QLocale::Germany) << "12,50" << QStringList{grocery, paycheck, hardware};
    // Dates are read in the form of the given locale.
    QTest::newRow("de date") << QLocale(QLocale::German, QLocale::Germany) << "10.01.2025" << QStringList{grocery};
    QTest::newRow("fr date") << QLocale(QLocale::French, QLocale::France) << "11/02/2025" << QStringList{paycheck};
    QTest::newRow("C date") << QLocale::c() << "2025-04-13" << QStringList{hardware};
}

void TestTransactionSearch::search() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    SearchBooks& b = *m_books;
    SilentProgress progress;
    // The return value is the number of rows found.
    QCOMPARE(SearchAllTransactions(b.books.dm().session(), text, progress, locale), found.size());
    QVERIFY(b.books.dm().nxSearchResults->isOpen());
    QCOMPARE(results(b.books.dm()), found);
    // The register keeps its seven rows after every search.
    QCOMPARE(b.books.rowCount(QStringLiteral("CheckRegister")), 7);
}

// Case is ignored beyond ASCII, while accented and plain letters stay different.
void TestTransactionSearch::caseIgnoredBeyondAscii_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("accented, lower case") << QString::fromUtf8("café") << QStringList{QString::fromUtf8("CAFÉ MÜLLER")};
    QTest::newRow("accented, upper case")
        << QString::fromUtf8("ÉCOLE") << QStringList{QString::fromUtf8("école d'été")};
    QTest::newRow("ASCII text in an accented payee") << "mÜll" << QStringList{QString::fromUtf8("CAFÉ MÜLLER")};
    QTest::newRow("an accent is not its plain letter") << "cafe" << QStringList{"cafe au lait"};
    QTest::newRow("Greek") << QString::fromUtf8("ΑΘΉΝΑ") << QStringList{QString::fromUtf8("Αθήνα taverna")};
    // "_" matches only itself.
    QTest::newRow("underscore is a plain character") << "_" << QStringList{"snake_case"};
}

void TestTransactionSearch::caseIgnoredBeyondAscii() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    for (const char* payee : {"CAFÉ MÜLLER", "école d'été", "Αθήνα taverna", "snake_case", "cafe au lait"})
        enterAmount(books, account, QDate(2025, 1, 10), Currency::fromCents(-100), payee, "FOOD");
    SilentProgress progress;
    QCOMPARE(SearchAllTransactions(books.dm().session(), text, progress), found.size());
    QStringList payees;
    // section keeps the payee part before " (".
    for (const QString& r : results(books.dm()))
        payees << r.section(QStringLiteral(" ("), 0, 0);
    QCOMPARE(payees, found);
}

void TestTransactionSearch::resultRowHoldsTheRegisterRow() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    // The last argument is stored as the row's Hash.
    books.addRow(account, QDate(2025, 3, 4), Currency::fromCents(-4242), QStringLiteral("Bakery"), QString(), QString(),
                 QStringLiteral("0123456789abcdef0123456789abcdef"));
    // The major category is set by SQL on the register's one row.
    books.dm().database().exec(QStringLiteral("UPDATE CheckRegister SET CrChartMajorID = 'FOOD'"));
    SilentProgress progress;
    QCOMPARE(SearchAllTransactions(books.dm().session(), QStringLiteral("bak"), progress), 1);
    TableView* v = books.dm().nxSearchResults;
    v->first();
    QCOMPARE(v->asString(QStringLiteral("Hash")), QStringLiteral("0123456789abcdef0123456789abcdef"));
    // The result row carries the register row's Hash, account, account name, date, amount and
    // major category.
    QCOMPARE(v->asInt(QStringLiteral("CrAcct")), account);
    QCOMPARE(v->asString(QStringLiteral("AcctName")), QStringLiteral("Checking"));
    QCOMPARE(v->asDate(QStringLiteral("CrDate")), QDate(2025, 3, 4));
    QCOMPARE(v->asCurrency(QStringLiteral("CrTransAmount")), Currency::fromCents(-4242));
    QCOMPARE(v->asString(QStringLiteral("CrChartMajorID")), QStringLiteral("FOOD"));
}

void TestTransactionSearch::aNewSearchReplacesTheResults() {
    SearchBooks& b = *m_books;
    SilentProgress progress;
    SearchAllTransactions(b.books.dm().session(), QStringLiteral("store"), progress);
    // "store" is in two payees.
    QCOMPARE(b.books.rowCount(QStringLiteral("SearchResults")), 2);
    // Rows of every account, in the register's stored order, whatever account is current.
    b.books.select(b.savings);
    // Every row's payee holds an "e", so all seven rows are found. The first is Grocery Store
    // (Checking), even though Savings is current.
    SearchAllTransactions(b.books.dm().session(), QStringLiteral("e"), progress);
    QCOMPARE(b.books.rowCount(QStringLiteral("SearchResults")), 7);
    QCOMPARE(results(b.books.dm()).first(), QStringLiteral("Grocery Store (Checking)"));
    // An empty text leaves the results empty.
    SearchAllTransactions(b.books.dm().session(), QString(), progress);
    QCOMPARE(b.books.rowCount(QStringLiteral("SearchResults")), 0);
}

void TestTransactionSearch::cancelKeepsWhatWasFound() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    // A recursive CTE enters 40000 rows into one account, each with a payee "Row i".
    books.dm().database().exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                       "INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrTransAmount) "
                       "SELECT :a, '2025-01-01', 'Row ' || i, -10000 FROM n"),
        {{QStringLiteral("a"), account}});
    StopAtOnce stop;
    const int found = SearchAllTransactions(books.dm().session(), QStringLiteral("row"), stop);
    // The stop comes after some matches and before the end of the scan. The count returned equals
    // the rows stored in SearchResults, so rows found before the stop are kept.
    QVERIFY(found > 0 && found < 40000);
    QCOMPARE(books.rowCount(QStringLiteral("SearchResults")), found);
}

QTEST_GUILESS_MAIN(TestTransactionSearch)
#include "tst_transactionsearch.moc"
