// The bank's own balance in its statement files: read from OFX LEDGERBAL and
// AVAILBAL and from a CSV balance column, compared with the books after each
// import, and kept one row per account and day.
#include "CSVImport.h"
#include "ImportCommon.h"
#include "ImportRun.h"
#include "ImportTestSupport.h"
#include "LedgroveError.h"
#include "OFXImport.h"
#include "Progress.h"
#include "StatementBalanceCheck.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the user's answers: every account ID in a file is imported, any CSV gets the map
// below with default settings, the split step does nothing, and unsigned amounts are accepted.
struct Answers final : ImportAnswers {
    // Left empty unless a test fills it before a CSV import; csvChoice hands it back whatever the
    // file's bytes.
    TCSVMap map;
    std::optional<QString> accountIdToImport(const QList<QPair<QString, int>>&) override { return kAllAccountIds; }
    std::optional<std::pair<TCSVMap, TCSVSettings>> csvChoice(const QByteArray&) override {
        return std::make_pair(map, TCSVSettings());
    }
    void csvSplit(const TCSVLayout&, const TCSVMap&, const TCSVSettings&) override {}
    bool importUnsigned(const TIndicatorColumn&) override { return true; }
};

// One statement of account 1234 with the given aggregates after its two
// transactions (-42.10 on 2026-11-28, +100.00 on 2026-11-30).
QByteArray ofxStatement(const QString& balances, const QString& acctId = QStringLiteral("1234")) {
    // The multi-argument arg fills %1 and %2 in one pass, so the aggregates land after
    // BANKTRANLIST and the account ID in ACCTID. A percent sign inside the aggregates is not
    // substituted again.
    return QStringLiteral("OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<BANKMSGSRSV1><STMTTRNRS><STMTRS>\n"
                          "<BANKACCTFROM><BANKID>1<ACCTID>%2<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
                          "<BANKTRANLIST>\n"
                          "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261128<TRNAMT>-42.10<FITID>A1<NAME>GROCER</STMTTRN>\n"
                          "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20261130<TRNAMT>100.00<FITID>A2<NAME>PAY</STMTTRN>\n"
                          "</BANKTRANLIST>\n%1\n</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n")
        .arg(balances, acctId)
        .toUtf8();
}

// Each test gets fresh books with one account named Checking, already selected, and a temporary
// directory for the files it imports.
struct Fixture {
    TestBooks books;
    QTemporaryDir files;
    // Imports go into this account. A test that switches accounts must also call books.select, as
    // keptPerAccountAndDay does.
    int account = 0;
    Answers answers;
    // With no argument the opening balance is a default Currency, which the CSV test below treats
    // as 0.00.
    explicit Fixture(Currency opening = {}) {
        account = books.addAccount(QStringLiteral("Checking"), opening);
        books.select(account);
    }
    // Writes the bytes under the given name in the temporary directory, then imports that file
    // into the fixture's account with the fixed answers and no progress output.
    ImportOutcome import(const QString& name, const QByteArray& bytes) {
        SilentProgress progress;
        return RunImport(books.dm().session(), account, writeFile(files.path(), name, bytes), nullptr, answers,
                         progress);
    }
    // A row typed into the register, as the user does.
    void type(const QDate& day, const QString& credit, const QString& payee) {
        // The credit text is typed as the user would type it, so a caller must already format it
        // for the current locale.
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue(QStringLiteral("CrDate"), day);
        reg->setText(QStringLiteral("CrAmountCredit"), credit);
        reg->setText(QStringLiteral("CrPayee"), payee);
        reg->post();
    }
    // An empty where clause counts every kept row. The stored amounts are ten-thousandths: 57.90
    // is kept as 579000 and 40.00 as 400000.
    int keptBalances(const QString& where = QString()) {
        return books.rowCount(QStringLiteral("StatementBalances"), where);
    }
};

} // namespace

class TestStatementBalances : public QObject {
    Q_OBJECT
private slots:
    // Rows that expect no balance leave the date, ledger and available columns empty, and the test
    // stops after checking the count.
    void ofxBalances_data() {
        QTest::addColumn<QString>("aggregates");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("ledger");
        QTest::addColumn<QString>("available"); // empty: none
        const QDate dec1(2026, 12, 1);
        // DTASOF may carry a time and a time zone; only its day, 1 December, is kept.
        QTest::newRow("SGML, elements unclosed, with AVAILBAL")
            << "<LEDGERBAL><BALAMT>1234.56<DTASOF>20261201120000.000[-5:EST]</LEDGERBAL>"
               "<AVAILBAL><BALAMT>1200.00<DTASOF>20261201</AVAILBAL>"
            << 1 << dec1 << "1234.56"
            << "1200.00";
        QTest::newRow("XML, every tag closed")
            << "<LEDGERBAL><BALAMT>-42.10</BALAMT><DTASOF>20261201</DTASOF></LEDGERBAL>" << 1 << dec1 << "-42.10"
            << "";
        // Neither aggregate is closed, yet both are read, and the bare amount 50 compares equal to
        // 50.00.
        QTest::newRow("aggregates left open too")
            << "<LEDGERBAL><BALAMT>57.90<DTASOF>20261201<AVAILBAL><BALAMT>50<DTASOF>20261201" << 1 << dec1 << "57.90"
            << "50.00";
        // Tags are matched without regard to case, and whitespace around the value, line breaks
        // included, is ignored.
        QTest::newRow("lower-case tags, value on the next line")
            << "<ledgerbal><balamt>\n10.00\n<dtasof>20261201</ledgerbal>" << 1 << dec1 << "10.00"
            << "";
        QTest::newRow("comments between the fields")
            << "<LEDGERBAL> <!-- ledger --> <BALAMT>200.29 <!-- $200.29 --> <DTASOF>20261201 <!-- date --></LEDGERBAL>"
            << 1 << dec1 << "200.29"
            << "";
        // The rows from here on expect no balance: there is no LEDGERBAL, the date is not in
        // YYYYMMDD form, the amount is not a number, or the value sits only in a BALLIST.
        QTest::newRow("no LEDGERBAL") << "" << 0 << QDate() << ""
                                      << "";
        // An AVAILBAL without a LEDGERBAL gives no balance at all; the available amount is only
        // kept beside a ledger amount.
        QTest::newRow("AVAILBAL alone") << "<AVAILBAL><BALAMT>5.00<DTASOF>20261201</AVAILBAL>" << 0 << QDate() << ""
                                        << "";
        QTest::newRow("date unreadable") << "<LEDGERBAL><BALAMT>5.00<DTASOF>2026-12-01</LEDGERBAL>" << 0 << QDate()
                                         << ""
                                         << "";
        QTest::newRow("amount unreadable")
            << "<LEDGERBAL><BALAMT>five<DTASOF>20261201</LEDGERBAL>" << 0 << QDate() << ""
            << "";
        QTest::newRow("balance list is not the ledger balance")
            << "<BALLIST><BAL><NAME>Bonus<BALTYPE>DOLLAR<VALUE>5.00<DTASOF>20261201</BAL></BALLIST>" << 0 << QDate()
            << ""
            << "";
    }
    // Every row also checks that the two transactions are still read, however broken the
    // aggregates after them are.
    void ofxBalances() {
        QFETCH(QString, aggregates);
        QFETCH(int, count);
        QFETCH(QDate, date);
        QFETCH(QString, ledger);
        QFETCH(QString, available);
        const TStatementRecords s = ReadOFXBytes(ofxStatement(aggregates), 7);
        QCOMPARE(s.Records.size(), 2); // the transactions read as before
        QCOMPARE(s.Balances.size(), count);
        if (count == 0)
            return;
        QCOMPARE(s.Balances[0].AccountId, QStringLiteral("1234"));
        QCOMPARE(s.Balances[0].Date, date);
        QCOMPARE(s.Balances[0].Ledger, money(ledger.toLatin1().constData()));
        // Available is set exactly when the row names an AVAILBAL amount; an empty expected string
        // means it must be absent.
        QCOMPARE(s.Balances[0].Available.has_value(), !available.isEmpty());
        if (!available.isEmpty())
            QCOMPARE(*s.Balances[0].Available, money(available.toLatin1().constData()));
    }

    void severalStatementsKeepTheirOwn() {
        // Two accounts' statements in one file: each balance keeps its ID,
        // and picking one ID keeps its balance alone.
        QByteArray bytes = ofxStatement("<LEDGERBAL><BALAMT>1.00<DTASOF>20261201</LEDGERBAL>", "A");
        // The second document follows the first's closing tag, header and all, and its statement
        // is still read.
        bytes += ofxStatement("<LEDGERBAL><BALAMT>2.00<DTASOF>20261202</LEDGERBAL>", "B");
        TStatementRecords s = ReadOFXBytes(bytes, 7);
        QCOMPARE(s.Balances.size(), 2);
        // Both imported into one account: each is compared, oldest first.
        QVector<TStatementBalance> compared = BalancesToCompare(s);
        QCOMPARE(compared.size(), 2);
        // A is dated 1 December and B 2 December, so A comes first in the result.
        QCOMPARE(compared[0].AccountId, QStringLiteral("A"));
        QCOMPARE(compared[1].Ledger, money("2.00"));
        // KeepAccountId trims s in place, leaving only account B's balance.
        KeepAccountId(s, QStringLiteral("B"));
        QCOMPARE(s.Balances.size(), 1);
        compared = BalancesToCompare(s);
        QCOMPARE(compared.size(), 1);
        QCOMPARE(compared[0].Ledger, money("2.00"));
        // A statement without rows beside one with rows: the one read counts.
        const QByteArray withoutRows =
            "<OFX><STMTRS><BANKACCTFROM><ACCTID>C</BANKACCTFROM><BANKTRANLIST></BANKTRANLIST>"
            "<LEDGERBAL><BALAMT>3.00<DTASOF>20261203</LEDGERBAL></STMTRS></OFX>";
        // Both balances are read, but C's statement has no rows while A's does, so only A's 1.00
        // is compared.
        bytes = ofxStatement("<LEDGERBAL><BALAMT>1.00<DTASOF>20261201</LEDGERBAL>", "A") + withoutRows;
        s = ReadOFXBytes(bytes, 7);
        QCOMPARE(s.Balances.size(), 2);
        compared = BalancesToCompare(s);
        QCOMPARE(compared.size(), 1);
        QCOMPARE(compared[0].Ledger, money("1.00"));
        // A file without any rows: its balances count when they are of one
        // account ID, and none when nothing tells which one is the account's.
        s = ReadOFXBytes(withoutRows, 7);
        QCOMPARE(BalancesToCompare(s).size(), 1);
        // The copy is renamed to D, leaving withoutRows unchanged. With two rowless statements of
        // different IDs, nothing says which one belongs to the account.
        s = ReadOFXBytes(withoutRows + QByteArray(withoutRows).replace("<ACCTID>C", "<ACCTID>D"), 7);
        QCOMPARE(s.Balances.size(), 2);
        QVERIFY(BalancesToCompare(s).isEmpty());
    }

    // One import that brings several balances for the account: each is kept
    // and compared on its own day, and the summary says so for each.
    void severalBalancesComparedEach_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines"); // the summary's lines about balances, in order
        QTest::addColumn<int>("kept");
        // Opening 100.00. November: -42.10 on the 28th, the bank says 57.90 on
        // the 30th. December: +100.00 on the 15th, the bank says 160.00 on
        // the 31st where the books hold 157.90.
        const QByteArray november = "<STMTRS><BANKACCTFROM><ACCTID>%1</BANKACCTFROM><BANKTRANLIST>"
                                    "<STMTTRN><DTPOSTED>20261128<TRNAMT>-42.10<FITID>N1<NAME>GROCER</STMTTRN>"
                                    "</BANKTRANLIST><LEDGERBAL><BALAMT>57.90<DTASOF>20261130</LEDGERBAL></STMTRS>";
        const QByteArray december = "<STMTRS><BANKACCTFROM><ACCTID>%1</BANKACCTFROM><BANKTRANLIST>"
                                    "<STMTTRN><DTPOSTED>20261215<TRNAMT>100.00<FITID>D1<NAME>PAY</STMTTRN>"
                                    "</BANKTRANLIST><LEDGERBAL><BALAMT>160.00<DTASOF>20261231</LEDGERBAL></STMTRS>";
        // Every statement goes into one STMTTRNRS inside one OFX document, under a header without
        // a DATA line.
        auto file = [](const QByteArrayList& statements) {
            return "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS>" + statements.join() +
                   "</STMTTRNRS></BANKMSGSRSV1></OFX>\n";
        };
        // The statement is taken by value, so replacing %1 leaves the november and december
        // templates intact for the next row.
        auto of = [](QByteArray statement, const char* id) { return statement.replace("%1", id); };
        QTest::newRow("two statements of one account ID")
            << file({of(november, "1234"), of(december, "1234")})
            << QStringList{"Balances stated by the bank: 2, of which 1 agree",
                           "Agrees with the bank's balance of 57.90 on 11/30/2026",
                           "Differs from the bank's balance of 160.00 on 12/31/2026 by 2.10",
                           "The books' balance on 12/31/2026: 157.90"}
            << 2;
        // The same lines as the row before: the summary sorts the balances by date, not by their
        // order in the file.
        QTest::newRow("newest first in the file")
            << file({of(december, "1234"), of(november, "1234")})
            << QStringList{"Balances stated by the bank: 2, of which 1 agree",
                           "Agrees with the bank's balance of 57.90 on 11/30/2026",
                           "Differs from the bank's balance of 160.00 on "
                           "12/31/2026 by 2.10",
                           "The books' balance on 12/31/2026: 157.90"}
            << 2;
        // When the balances come from different account IDs, each line is prefixed with its ID.
        QTest::newRow("two account IDs imported together name theirs")
            << file({of(november, "OLD-1"), of(december, "NEW-2")})
            << QStringList{"Balances stated by the bank: 2, of which 1 agree",
                           "Account ID OLD-1: Agrees with the bank's balance of 57.90 on 11/30/2026",
                           "Account ID NEW-2: Differs from the bank's balance of 160.00 on 12/31/2026 by 2.10",
                           "The books' balance on 12/31/2026: 157.90"}
            << 2;
        // A single balance gets no count line, and since it agrees, no line with the books'
        // balance either.
        QTest::newRow("one statement: one line as before")
            << file({of(november, "1234")}) << QStringList{"Agrees with the bank's balance of 57.90 on 11/30/2026"}
            << 1;
    }
    void severalBalancesComparedEach() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        QFETCH(int, kept);
        Fixture f(money("100.00"));
        const ImportOutcome o = f.import(QStringLiteral("s.ofx"), file);
        QCOMPARE(o.Summary.Balances.size(), kept);
        // Summary.Balance is the newest of the kept balances; the next line checks that its date
        // is the last one's.
        QVERIFY(o.Summary.Balance);
        QCOMPARE(o.Summary.Balance->Date, o.Summary.Balances.last().Date); // the newest on its own
        QStringList said = ImportSummaryLines(o.Summary);
        // Skips the leading lines about row counts, up to the first line about balances, so only
        // the balance lines are compared.
        while (!said.isEmpty() && !said.first().contains(QStringLiteral("bank's balance")) &&
               !said.first().startsWith(QStringLiteral("Balances stated")))
            said.removeFirst(); // the counts of rows
        QCOMPARE(said, lines);
        QCOMPARE(f.keptBalances(), kept);
        // 57.90 is stored as 579000 ten-thousandths.
        QCOMPARE(f.keptBalances(QStringLiteral("sbDate = '2026-11-30' AND sbBalance = 579000")), 1);
    }

    // The balance is taken from the newest day's latest row. With oldest first that is the last
    // such row in the file; with newest first it is the first.
    void csvBalance_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QDate>("date"); // invalid: no balance
        QTest::addColumn<QString>("balance");
        QTest::newRow("oldest first") << "2026-11-28,-42.10,A,57.90\n2026-11-30,100.00,B,157.90\n"
                                      << QDate(2026, 11, 30) << "157.90";
        QTest::newRow("newest first") << "2026-11-30,100.00,B,157.90\n2026-11-28,-42.10,A,57.90\n"
                                      << QDate(2026, 11, 30) << "157.90";
        QTest::newRow("oldest first, two on the last day: the later in the file")
            << "2026-11-28,-42.10,A,57.90\n2026-11-30,100.00,B,157.90\n2026-11-30,-7.90,C,150.00\n"
            << QDate(2026, 11, 30) << "150.00";
        // Mirrors the row before, in reverse order: C is still the later transaction of 30
        // November, so 150.00 is the balance.
        QTest::newRow("newest first, two on the last day: the first in the file")
            << "2026-11-30,-7.90,C,150.00\n2026-11-30,100.00,B,157.90\n2026-11-28,-42.10,A,57.90\n"
            << QDate(2026, 11, 30) << "150.00";
        // Quoted so that the grouping comma is not read as a field separator; the currency text
        // and grouping are dropped, leaving 1234.56.
        QTest::newRow("thousands and a currency") << "2026-11-30,-1.00,A,\"EUR 1,234.56\"\n"
                                                  << QDate(2026, 11, 30) << "1234.56";
        // The newest day's cell is empty, and the reader does not fall back to the older row's
        // 57.90, so no balance results.
        QTest::newRow("the last row's cell empty") << "2026-11-28,-42.10,A,57.90\n2026-11-30,100.00,B,\n"
                                                   << QDate() << "";
        // A row whose date cell does not parse is skipped, so the Total row's 999.00 is never
        // taken.
        QTest::newRow("a row without a date does not count") << "2026-11-30,100.00,B,157.90\nTotal,,,999.00\n"
                                                             << QDate(2026, 11, 30) << "157.90";
    }
    // Date order ymd matches the ISO dates in the rows. The date column is passed to SplitCSV
    // apart from the rest of the map.
    void csvBalance() {
        QFETCH(QString, rows);
        QFETCH(QDate, date);
        QFETCH(QString, balance);
        TCSVMap map;
        map.DateCol = QStringLiteral("Date");
        map.AmountCol = QStringLiteral("Amount");
        map.MemoCol = QStringLiteral("Text");
        map.BalanceCol = QStringLiteral("Balance");
        TCSVSettings settings;
        settings.DateOrder = QStringLiteral("ymd");
        const TCSVLayout layout = SplitCSV(QStringLiteral("Date,Amount,Text,Balance\n") + rows, settings, map.DateCol);
        const TStatementRecords s = ReadCSVRecords(layout.File, map, 7, settings);
        if (!date.isValid()) {
            QVERIFY(s.Balances.isEmpty());
            return;
        }
        QCOMPARE(s.Balances.size(), 1);
        QCOMPARE(s.Balances[0].Date, date);
        QCOMPARE(s.Balances[0].Ledger, money(balance.toLatin1().constData()));
        // Without the key the column is just another column.
        map.BalanceCol.clear();
        QVERIFY(ReadCSVRecords(layout.File, map, 7, settings).Balances.isEmpty());
    }

    // After each import the books' balance of the bank's day (beginning
    // balance plus the rows dated on or before it, not the rows after) is set
    // beside the bank's, in the user's own forms.
    void comparedAfterImport_data() {
        // Worked numbers: 10.00 - 42.10 + 100.00 = 67.90. Each difference is shown unsigned in the
        // locale's own format, for example 67.90 - 62.10 = 5.80, 1073.70 - 67.90 = 1005.80, and
        // 67.90 + 1234.50 = 1302.40.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("bankBalance");
        QTest::addColumn<QString>("line");
        // Opening 10.00, the file's rows -42.10 and +100.00: the books hold
        // 67.90 on 1 December, whatever is typed for later days.
        QTest::newRow("en_US agrees") << "en_US"
                                      << "67.90"
                                      << "Agrees with the bank's balance of 67.90 on 12/1/2026";
        QTest::newRow("en_US differs, grouped")
            << "en_US"
            << "1073.70"
            << "Differs from the bank's balance of 1,073.70 on 12/1/2026 by 1,005.80";
        QTest::newRow("de_DE differs by 5.80") << "de_DE"
                                               << "62.10"
                                               << "Differs from the bank's balance of 62,10 on 01.12.2026 by 5,80";
        QTest::newRow("fr_FR agrees") << "fr_FR"
                                      << "67.90"
                                      << "Agrees with the bank's balance of 67,90 on 01/12/2026";
        // fr_FR groups digits with U+202F, a narrow no-break space, hence the escapes.
        QTest::newRow("fr_FR differs, grouped")
            << "fr_FR"
            << "-1234.50"
            << QStringLiteral("Differs from the bank's balance of -1\u202f234,50 on 01/12/2026 by 1\u202f302,40");
        // In the C locale the date is shown in ISO form and the amounts carry no grouping.
        QTest::newRow("C differs") << "C"
                                   << "73.70"
                                   << "Differs from the bank's balance of 73.70 on 2026-12-01 by 5.80";
    }
    void comparedAfterImport() {
        QFETCH(QString, locale);
        QFETCH(QString, bankBalance);
        QFETCH(QString, line);
        Fixture f(money("10.00"));
        // Set before typing, so that the locale's decimal point is used in the typed 5.00.
        QLocale::setDefault(QLocale(locale));
        // Typed after the bank's day: not in its balance.
        f.type(QDate(2026, 12, 2), QStringLiteral("5.00").replace(QLatin1Char('.'), QLocale().decimalPoint()),
               QStringLiteral("LATER"));
        // This import runs under the tested locale, which is only switched back after it.
        const ImportOutcome o = f.import(
            QStringLiteral("s.ofx"),
            ofxStatement(QStringLiteral("<LEDGERBAL><BALAMT>%1<DTASOF>20261201</LEDGERBAL>").arg(bankBalance)));
        // Only the import and ImportSummaryLines run under the tested locale; the money values
        // compared here are built under en_US.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(o.Summary.Balance);
        QCOMPARE(o.Summary.Balance->Books, money("67.90"));
        QCOMPARE(o.Summary.Balance->Bank, money(bankBalance.toLatin1().constData()));
        QLocale::setDefault(QLocale(locale));
        const QStringList lines = ImportSummaryLines(o.Summary);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('\n'))));
        // The line giving the books' own balance appears only when the two balances differ.
        QCOMPARE(lines.filter(QStringLiteral("The books' balance")).size(), o.Summary.Balance->agrees() ? 0 : 1);
        // The kept row records the account, the bank's day, the source OFX and the bank's amount
        // in raw units.
        QCOMPARE(f.keptBalances(QStringLiteral("sbAcct = %1 AND sbDate = '2026-12-01' AND sbSource = 'OFX' AND "
                                               "sbBalance = %2")
                                    .arg(f.account)
                                    .arg(money(bankBalance.toLatin1().constData()).raw())),
                 1);
    }

    // Both rows are still posted, but with no LEDGERBAL nothing is compared, said or kept.
    void withoutABalanceNothingIsSaid() {
        Fixture f;
        const ImportOutcome o = f.import(QStringLiteral("s.ofx"), ofxStatement(QString()));
        QCOMPARE(o.Summary.Posted, 2);
        QVERIFY(!o.Summary.Balance);
        QVERIFY(ImportSummaryLines(o.Summary).filter(QStringLiteral("bank's balance")).isEmpty());
        QCOMPARE(f.keptBalances(), 0);
    }

    // The map names the balance column Saldo, so the check follows the mapping and not a fixed
    // column name.
    void csvImportComparesItsBalanceColumn() {
        Fixture f;
        f.answers.map.DateCol = QStringLiteral("Date");
        f.answers.map.AmountCol = QStringLiteral("Amount");
        f.answers.map.MemoCol = QStringLiteral("Text");
        f.answers.map.BalanceCol = QStringLiteral("Saldo");
        // A bank that lists the newest row first, with a running balance
        // that starts from 1,000.00 before these rows.
        const QByteArray file = "Date,Amount,Text,Saldo\n"
                                "2026-11-30,-2.90,TICKET,952.10\n"
                                "2026-11-30,-2.90,TICKET,955.00\n"
                                "2026-11-29,-45.00,GROCER,957.90\n";
        // The books' side is 0.00 - 2.90 - 2.90 - 45.00 = -50.80. The bank's 952.10 comes from the
        // first line, the latest row of 30 November in a file that lists the newest first, and
        // 952.10 + 50.80 gives the difference of 1,002.90.
        ImportOutcome o = f.import(QStringLiteral("s.csv"), file);
        QVERIFY(o.Summary.Balance);
        // The books start at 0.00, not at the bank's 1,000.00.
        QCOMPARE(o.Summary.Balance->Bank, money("952.10"));
        QCOMPARE(o.Summary.Balance->Books, money("-50.80"));
        QCOMPARE(BalanceCheckText(*o.Summary.Balance),
                 QStringLiteral("Differs from the bank's balance of 952.10 on 11/30/2026 by 1,002.90"));
        // The opening balance set right, the same file again agrees; one
        // kept row for the day, now of this import.
        f.books.dm().database().exec(QStringLiteral("UPDATE Accounts SET AccBegBal = 10029000"));
        // AccBegBal 10029000 is 1,002.90 in raw units; recompute is called after the direct
        // UPDATE, and -50.80 + 1,002.90 = 952.10, so the second import agrees.
        f.books.recompute(f.account);
        o = f.import(QStringLiteral("s.csv"), file);
        // No rows are posted the second time, since every row is already in the books. The balance
        // is still compared.
        QCOMPARE(o.Summary.Posted, 0);
        QVERIFY(o.Summary.Balance->agrees());
        // Still one row: the day's kept balance is replaced by this import's, not added beside it.
        QCOMPARE(f.keptBalances(), 1);
        QCOMPARE(f.keptBalances(QStringLiteral("sbSource = 'CSV' AND sbBalance = 9521000")), 1);
    }

    // The note and balance columns must survive a save and load for the account; the comparison
    // relies on TCSVMap equality.
    void mappingKeepsItsNoteAndBalanceColumns() {
        Fixture f;
        TCSVMap map;
        map.DateCol = QStringLiteral("Date");
        map.AmountCol = QStringLiteral("Amount");
        map.NoteCol = QStringLiteral("Purpose");
        map.BalanceCol = QStringLiteral("Kontostand");
        SaveCSVMapping(f.books.dm().session(), f.account, map);
        QCOMPARE(LoadCSVMapping(f.books.dm().session(), f.account), map);
    }

    // The books start at 0.00 and the file's rows give 57.90 on both days. If any import of the
    // same FITIDs posted them twice, its agreement check would fail.
    void keptPerAccountAndDay() {
        Fixture f;
        const int other = f.books.addAccount(QStringLiteral("Savings"));
        const QString dec1 = QStringLiteral("<LEDGERBAL><BALAMT>57.90<DTASOF>20261201</LEDGERBAL>");
        const QString dec2 = QStringLiteral("<LEDGERBAL><BALAMT>57.90<DTASOF>20261202</LEDGERBAL>"
                                            "<AVAILBAL><BALAMT>40.00<DTASOF>20261202</AVAILBAL>");
        QVERIFY(f.import(QStringLiteral("a.ofx"), ofxStatement(dec1)).Summary.Balance->agrees());
        // The same day imported again leaves a single kept row for it.
        QVERIFY(f.import(QStringLiteral("a.ofx"), ofxStatement(dec1)).Summary.Balance->agrees());
        QCOMPARE(f.keptBalances(), 1);
        // A new day adds a row, and its available amount of 40.00 is kept as 400000.
        QVERIFY(f.import(QStringLiteral("b.ofx"), ofxStatement(dec2)).Summary.Balance->agrees());
        QCOMPARE(f.keptBalances(), 2);
        QCOMPARE(f.keptBalances(QStringLiteral("sbDate = '2026-12-02' AND sbAvailable = 400000")), 1);
        // Both the fixture's account and the selection move to Savings, so the next import and its
        // kept row belong there.
        f.account = other;
        f.books.select(other);
        QVERIFY(f.import(QStringLiteral("a.ofx"), ofxStatement(dec1)).Summary.Balance->agrees());
        QCOMPARE(f.keptBalances(QStringLiteral("sbAcct = %1").arg(other)), 1);
        // Rows are kept per account and day: Checking holds two, Savings one.
        QCOMPARE(f.keptBalances(), 3);
    }
};

LEDGROVE_TEST_MAIN(TestStatementBalances)
#include "tst_statementbalances.moc"
