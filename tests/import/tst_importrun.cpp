// One import run as both faces use it: statements that overlap, identical
// rows of one file, the bank's words, amounts with currency tokens, the
// unsigned file, and the bounds on what a file may cost.
#include "CSVImport.h"
#include "Clock.h"
#include "ImportCommon.h"
#include "ImportRun.h"
#include "ImportTestSupport.h"
#include "LedgroveError.h"
#include "OFXImport.h"
#include "Progress.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers as a script gives them; an unexpected question fails the test.
struct ScriptedAnswers final : ImportAnswers {
    // The column mapping handed back for every CSV import; ImportBooks fills it with Date, Amount
    // and Description, and single tests add TransIDCol or NoteCol before importing.
    TCSVMap map;
    // Returned together with map by csvChoice; tests set Decimal and Delimiter here, and the
    // indicator column with its debit and credit values, before an import reads them.
    TCSVSettings settings;
    std::optional<bool> unsignedAnswer; // nothing: the question must not come
    // Counts every call to importUnsigned, including the ones that throw. indicatorColumn expects
    // 2 after two imports of the same unsigned file, one question per import.
    int unsignedAsked = 0;
    TIndicatorColumn lastIndicator;

    // Fails the running test through QTest::qFail and then declines. An import in these tests must
    // never need to ask which account ID of a file to take.
    std::optional<QString> accountIdToImport(const QList<QPair<QString, int>>&) override {
        QTest::qFail("unexpected question about account IDs", __FILE__, __LINE__);
        return std::nullopt;
    }
    // Ignores the file's bytes and returns the current map and settings each time. Changing them
    // between two imports therefore changes how the next import reads the same file.
    std::optional<std::pair<TCSVMap, TCSVSettings>> csvChoice(const QByteArray&) override {
        return std::make_pair(map, settings);
    }
    void csvSplit(const TCSVLayout&, const TCSVMap&, const TCSVSettings&) override {}
    // With no scripted answer, throws the same LedgroveError that UnsignedFileMessage builds for
    // the found column. indicatorColumn catches that error to read the suggested --indicator text;
    // with an answer set, the import goes on or stops as told.
    bool importUnsigned(const TIndicatorColumn& found) override {
        ++unsignedAsked;
        lastIndicator = found;
        if (!unsignedAnswer)
            throw LedgroveError(UnsignedFileMessage(found));
        return *unsignedAnswer;
    }
};

// The mapping for the header that csv() writes, so any file built by csv() or statement() can be
// read without asking for columns.
TCSVMap dateAmountMemo() {
    TCSVMap m;
    m.DateCol = QStringLiteral("Date");
    m.AmountCol = QStringLiteral("Amount");
    m.MemoCol = QStringLiteral("Description");
    return m;
}

// Fresh books for one test: a single account named Checking, selected, a temporary directory for
// statement files, and the scripted answers. Each test builds its own, so nothing carries over
// between tests or data rows.
struct ImportBooks {
    TestBooks books;
    QTemporaryDir files;
    // Holds the id that addAccount returns; every import and every check uses it.
    int account = 0;
    ScriptedAnswers answers;
    // The account is selected right after it is created, and the mapping is set before any import
    // can ask csvChoice for it.
    ImportBooks() {
        account = books.addAccount(QStringLiteral("Checking"));
        books.select(account);
        answers.map = dateAmountMemo();
    }
    // Writes the bytes to a file of the given name under the temporary directory, then runs a
    // whole import into the account with a progress that reports nothing. The name's suffix
    // matters: formatFromFileName shows that ".ofx" and ".csv" choose the format, and other names
    // are read by content.
    ImportOutcome import(const QString& name, const QByteArray& bytes) {
        SilentProgress progress;
        return RunImport(books.dm().session(), account, writeFile(files.path(), name, bytes), nullptr, answers,
                         progress);
    }
    // The balance stored for the account, compared against money() values and sums.
    Currency balance() { return books.storedBalance(account); }
};

// "Date,Amount,Description" and one line per row.
QByteArray csv(const QStringList& rows) {
    // Each row becomes one line, and a newline also follows the last one: {"x","y"} gives
    // "Date,Amount,Description\nx\ny\n".
    return (QStringLiteral("Date,Amount,Description\n") + rows.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// One OFX transaction dated 20240115 for -12.50. The text given is spliced in right after the
// identifier value "F1", so ofxBlock("<NAME>SHOP") yields
// "...<FITID>F1<NAME>SHOP</STMTTRN></OFX>", and the identifier stays "F1".
QByteArray ofxBlock(const QString& inner) {
    return QStringLiteral("<OFX><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240115<TRNAMT>-12.50<FITID>F1%1</STMTTRN></OFX>")
        .arg(inner)
        .toUtf8();
}

// A statement file from lines "date,amount,..." by its name: "*.ofx" takes
// "date,amount,identifier" (an OFX statement), "ids.csv" takes
// "date,amount,description,identifier" (a CSV file with an identifier
// column, "Id"), any other "*.csv" takes "date,amount,description".
QByteArray statement(const QString& name, const QStringList& lines) {
    // An OFX name is checked first, so "month.ofx" never reaches the CSV branches below.
    if (name.endsWith(QLatin1String(".ofx"))) {
        QString text = QStringLiteral("<OFX><BANKTRANLIST>\n");
        for (const QString& line : lines) {
            const QStringList c = line.split(QLatin1Char(','));
            // Each line is split on commas; the date loses its dashes, and the third field serves
            // as both identifier and part of the name. "2024-01-03,-4.50,A1" becomes DTPOSTED
            // 20240103, TRNAMT -4.50, FITID A1, NAME "BANK A1".
            text += QStringLiteral("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>%1<TRNAMT>%2<FITID>%3<NAME>BANK %3</STMTTRN>\n")
                        .arg(QString(c.at(0)).remove(QLatin1Char('-')), c.at(1), c.at(2));
        }
        return (text + QStringLiteral("</BANKTRANLIST></OFX>\n")).toUtf8();
    }
    // Only this exact name gets the Id column. confirmation sets TransIDCol to "Id" for every
    // file, but only this header contains it.
    if (name == QLatin1String("ids.csv"))
        return (QStringLiteral("Date,Amount,Description,Id\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n'))
            .toUtf8();
    // Any other name, "*.csv" included, falls back to the plain three-column file.
    return csv(lines);
}

// The account's rows as "date|amount|status|identifier", in register order.
QStringList registerLines(TestBooks& books, int account) {
    // One line per stored row, built from storedRows. A row without an identifier ends in a bare
    // separator, as in "2024-01-03|-4.50|C|".
    QStringList out;
    for (const StoredRow& r : storedRows(books, account))
        out << QStringList{r.date.toString(Qt::ISODate), r.amount.formatPlain(), r.status, r.fitId}.join(
            QLatin1Char('|'));
    return out;
}

// Reads one column of the account's register rows ordered by rowid and returns the value from the
// last row, or "(no row)" when the account has none. The column name is written into the SQL text,
// while the account is bound as :A.
QString memoOf(TestBooks& books, int account, const QString& column = QStringLiteral("CrMemo")) {
    const SqlResult r = books.dm().database().query(
        QStringLiteral("SELECT %1 FROM CheckRegister WHERE CrAcct = :A ORDER BY rowid").arg(column),
        {{QStringLiteral("A"), account}});
    return r.rows.isEmpty() ? QStringLiteral("(no row)") : r.rows.last().at(0).toString();
}

// True when the register view has a CrBankPayee field. Tests check that column only when it
// exists, and otherwise look for the bank's payee in CrMemo.
bool hasBankPayeeColumn(TestBooks& books) {
    return books.dm().nxCkReg->fieldIndex(QStringLiteral("CrBankPayee")) >= 0;
}

} // namespace

class TestImportRun : public QObject {
    Q_OBJECT
private slots:
    // Statements downloaded month by month overlap: each import posts what
    // the books do not hold yet, and never lets one bank row stand for another.
    void overlappingStatements_data() {
        // Each data row describes two CSV imports into fresh books; an empty first list means the
        // books start empty and only the second import runs.
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<int>("posted");      // by the second import
        QTest::addColumn<int>("matched");     // by the second import
        QTest::addColumn<int>("keptApart");   // by the second import
        QTest::addColumn<QString>("balance"); // after both
        // a and b share an amount and lie two days apart; the last data row moves a five days
        // instead.
        const QString a = QStringLiteral("2024-01-01,-4.50,COFFEE A");
        const QString b = QStringLiteral("2024-01-03,-4.50,COFFEE B");
        const QString card = QStringLiteral("2018-12-09,-2.90,ONLINE TICKET");
        // The second file repeats a and adds b: a is matched, b is posted, and the balance is 2 ×
        // -4.50 = -9.00.
        QTest::newRow("a then b holding a") << QStringList{a} << QStringList{a, b} << 1 << 1 << 0 << "-9.00";
        // Three equal rows of one file into empty books all post. The summary counts the 2 rows
        // beyond the first as kept separate, and the balance is 3 × -2.90 = -8.70.
        QTest::newRow("three identical rows into empty books")
            << QStringList{} << QStringList{card, card, card} << 3 << 0 << 2 << "-8.70";
        // The same three rows a second time are all matched, so nothing posts and the balance
        // stays -8.70.
        QTest::newRow("three identical rows again")
            << QStringList{card, card, card} << QStringList{card, card, card} << 0 << 3 << 0 << "-8.70";
        // One row is already held, so one of the three matches and the other two post as separate
        // rows; the total is again three rows and -8.70.
        QTest::newRow("a later file overlapping by one of the three")
            << QStringList{card} << QStringList{card, card, card} << 2 << 1 << 2 << "-8.70";
        QTest::newRow("the same amount five days on is its own row")
            << QStringList{a} << QStringList{QStringLiteral("2024-01-06,-4.50,COFFEE A")} << 1 << 0 << 0 << "-9.00";
    }
    // Both files are CSV, and every data row expects Confirmed to stay 0. CSV rows found again by
    // a later CSV count as Matched.
    void overlappingStatements() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(int, posted);
        QFETCH(int, matched);
        QFETCH(int, keptApart);
        QFETCH(QString, balance);
        ImportBooks f;
        // The first import runs only when the data row supplies one, and it must report Ran.
        if (!first.isEmpty())
            QVERIFY(f.import(QStringLiteral("a.csv"), csv(first)).Ran);
        const ImportOutcome o = f.import(QStringLiteral("b.csv"), csv(second));
        QCOMPARE(o.Summary.Posted, posted);
        QCOMPARE(o.Summary.Matched, matched);
        QCOMPARE(o.Summary.Confirmed, 0);
        QCOMPARE(o.Summary.KeptSeparate, keptApart);
        // The expected balance comes from the table's text, parsed by money() from Latin-1 bytes.
        QCOMPARE(f.balance(), money(balance.toLatin1().constData()));
        VERIFY_BOOKS_CONSISTENT(f.books, f.account);
        // The summary text is checked only when rows were kept apart, because the line "kept as
        // separate rows: N" is looked for only then.
        if (keptApart > 0)
            QVERIFY(ImportSummaryLines(o.Summary)
                        .join(QLatin1Char('\n'))
                        .contains(QStringLiteral("kept as separate rows: %1").arg(keptApart)));
    }

    // A long statement with repeated small amounts, imported in two halves
    // that overlap, then whole: exactly its rows, once.
    void bigFileInOverlappingHalves() {
        // 3000 rows with three amounts and three payees, so equal amounts recur on the same day
        // and on nearby days.
        QStringList rows;
        Currency sum;
        const char* amounts[] = {"-4.50", "-2.90", "-12.00"};
        const char* payees[] = {"COFFEE", "TICKET", "LUNCH"};
        for (int i = 0; i < 3000; ++i) {
            // Several identical rows a day, and the same amount on nearby days.
            const QDate d = QDate(2023, 1, 1).addDays(i / 7);
            // Picks the amount: i=0 gives k=0 (-4.50), i=1 gives 7 % 3 = 1 (-2.90), i=5 gives (35
            // + 1) % 3 = 0. The payee index (i / 2) % 3 changes on its own schedule, so equal
            // amounts carry different payees.
            const int k = (i * 7 + i / 5) % 3;
            rows << QStringLiteral("%1,%2,%3")
                        .arg(d.toString(Qt::ISODate), QLatin1String(amounts[k]), QLatin1String(payees[(i / 2) % 3]));
            // The expected balance is the sum of all 3000 amounts, each counted once.
            sum += money(amounts[k]);
        }
        ImportBooks f;
        // Rows 0 to 1799 go into empty books and all 1800 post.
        QCOMPARE(f.import(QStringLiteral("first.csv"), csv(rows.mid(0, 1800))).Summary.Posted, 1800);
        // Rows 1200 to 2999 overlap the first file on rows 1200 to 1799: 600 rows must match and
        // the remaining 1200 post.
        const ImportOutcome second = f.import(QStringLiteral("second.csv"), csv(rows.mid(1200)));
        QCOMPARE(second.Summary.Posted, 1200);
        QCOMPARE(second.Summary.Matched, 600);
        // The whole file holds nothing new: all 3000 rows match, and the register still holds
        // exactly 3000 rows.
        const ImportOutcome whole = f.import(QStringLiteral("whole.csv"), csv(rows));
        QCOMPARE(whole.Summary.Posted, 0);
        QCOMPARE(whole.Summary.Matched, 3000);
        QCOMPARE(storedRows(f.books, f.account).size(), 3000);
        QCOMPARE(f.balance(), sum);
        VERIFY_BOOKS_CONSISTENT(f.books, f.account);
    }

    // Which rows a later import confirms. The clock stands at 2024-01-20, so
    // the second import first promotes the first one's rows dated before
    // 2024-01-15 to cleared, and the later ones stay pending. Rows typed by
    // hand are typed into the register before both imports.
    void confirmation_data() {
        // Each entry is "date|amount|status" and is entered into the register before the first
        // import.
        QTest::addColumn<QStringList>("typed"); // "date|amount|status"
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<int>("posted");        // by the second import
        QTest::addColumn<int>("confirmed");     // by the second import
        QTest::addColumn<int>("matched");       // by the second import
        QTest::addColumn<QStringList>("books"); // after both, "date|amount|status|identifier"
        // Used where a data row has no typed rows or no first file; a first file with no rows is
        // skipped by the test.
        const QStringList none;
        // Inside this method, csv names a file name, so the csv() helper is not reachable here;
        // statement() builds every file instead.
        const QString csv = QStringLiteral("statement.csv"), ofx = QStringLiteral("month.ofx"),
                      ids = QStringLiteral("ids.csv");

        // Three CSV rows are confirmed by A1 to A3, taking identifiers and status C; A4 is new and
        // posts. All four end cleared, including the CSV row dated 2024-01-16, which is after the
        // promotion cutoff.
        QTest::newRow("CSV of the first half, then the month's OFX")
            << none << csv
            << QStringList{"2024-01-03,-4.50,COFFEE", "2024-01-08,-20.00,FUEL", "2024-01-16,-12.00,LUNCH"} << ofx
            << QStringList{"2024-01-03,-4.50,A1", "2024-01-08,-20.00,A2", "2024-01-16,-12.00,A3",
                           "2024-01-25,100.00,A4"}
            << 1 << 3 << 0
            << QStringList{"2024-01-03|-4.50|C|A1", "2024-01-08|-20.00|C|A2", "2024-01-16|-12.00|C|A3",
                           "2024-01-25|100.00|C|A4"};
        // The OFX row dated 2024-01-08 confirms the CSV row of 2024-01-03. The stored row keeps
        // the CSV date and takes B1.
        QTest::newRow("the bank dates it five days later")
            << none << csv << QStringList{"2024-01-03,-4.50,COFFEE"} << ofx << QStringList{"2024-01-08,-4.50,B1"} << 0
            << 1 << 0 << QStringList{"2024-01-03|-4.50|C|B1"};
        // 2024-01-03 against 2024-01-09, and 2024-01-16 against 2024-01-22, are six days apart, so
        // both OFX rows post. The CSV row before 2024-01-15 is still promoted to C; the later one
        // stays P.
        QTest::newRow("six days away: not confirmed")
            << none << csv << QStringList{"2024-01-03,-4.50,COFFEE", "2024-01-16,-7.00,BOOKS"} << ofx
            << QStringList{"2024-01-09,-4.50,C1", "2024-01-22,-7.00,C2"} << 2 << 0 << 0
            << QStringList{"2024-01-03|-4.50|C|", "2024-01-09|-4.50|C|C1", "2024-01-16|-7.00|P|",
                           "2024-01-22|-7.00|C|C2"};
        // Same day and same size, but the signs differ: the OFX deposit posts beside the pending
        // payment.
        QTest::newRow("money in does not confirm money out")
            << none << csv << QStringList{"2024-01-16,-4.50,COFFEE"} << ofx << QStringList{"2024-01-16,4.50,D1"} << 1
            << 0 << 0 << QStringList{"2024-01-16|-4.50|P|", "2024-01-16|4.50|C|D1"};
        // The OFX lists E2 before E1. Each still confirms the pending row nearest its own date,
        // the 19th and the 16th, and no row is used twice.
        QTest::newRow("equal amounts: the nearest pending row, each once")
            << none << csv << QStringList{"2024-01-16,-4.50,COFFEE A", "2024-01-19,-4.50,COFFEE B"} << ofx
            << QStringList{"2024-01-19,-4.50,E2", "2024-01-16,-4.50,E1"} << 0 << 2 << 0
            << QStringList{"2024-01-16|-4.50|C|E1", "2024-01-19|-4.50|C|E2"};
        // Two OFX rows meet one pending row: F1 confirms it, and F2 posts as a new cleared row.
        QTest::newRow("a pending row is confirmed once")
            << none << csv << QStringList{"2024-01-16,-4.50,COFFEE"} << ofx
            << QStringList{"2024-01-16,-4.50,F1", "2024-01-17,-4.50,F2"} << 1 << 1 << 0
            << QStringList{"2024-01-16|-4.50|C|F1", "2024-01-17|-4.50|C|F2"};
        // Two identical CSV rows take G1 and G2; with no third pending row left, G3 posts.
        QTest::newRow("identical rows of the CSV, each confirmed by its own")
            << none << csv << QStringList{"2024-01-16,-2.90,TICKET", "2024-01-16,-2.90,TICKET"} << ofx
            << QStringList{"2024-01-16,-2.90,G1", "2024-01-16,-2.90,G2", "2024-01-16,-2.90,G3"} << 1 << 2 << 0
            << QStringList{"2024-01-16|-2.90|C|G1", "2024-01-16|-2.90|C|G2", "2024-01-16|-2.90|C|G3"};
        // The later CSV matches only the row it repeats. The one-day-later row of equal amount
        // posts, as does the bakery row; all stay P because they are dated after 2024-01-15.
        QTest::newRow("two overlapping CSV statements keep a repeated amount")
            << none << csv << QStringList{"2024-01-16,-4.50,COFFEE A"} << QStringLiteral("later.csv")
            << QStringList{"2024-01-16,-4.50,COFFEE A", "2024-01-17,-4.50,COFFEE B", "2024-01-18,-6.00,BAKERY"} << 2
            << 0 << 1 << QStringList{"2024-01-16|-4.50|P|", "2024-01-17|-4.50|P|", "2024-01-18|-6.00|P|"};
        // The first CSV row confirms the typed cleared row, which keeps its date 2024-01-17. The
        // later CSV then matches that row once and posts 2024-01-18 as pending.
        QTest::newRow("a typed row the CSV confirmed, then overlapping CSV statements")
            << QStringList{"2024-01-17|-4.50|C"} << csv << QStringList{"2024-01-16,-4.50,COFFEE A"}
            << QStringLiteral("later.csv") << QStringList{"2024-01-16,-4.50,COFFEE A", "2024-01-18,-4.50,COFFEE B"} << 1
            << 0 << 1 << QStringList{"2024-01-17|-4.50|C|", "2024-01-18|-4.50|P|"};
        // A CSV file with an identifier column confirms like the OFX: the pending row takes C and
        // T1.
        QTest::newRow("a CSV file with identifiers confirms")
            << none << csv << QStringList{"2024-01-16,-4.50,COFFEE"} << ids << QStringList{"2024-01-17,-4.50,COFFEE,T1"}
            << 0 << 1 << 0 << QStringList{"2024-01-16|-4.50|C|T1"};
        // T1 matches its own row by identifier. T2, one day from a row already found by T1, posts
        // instead of confirming; both rows stay P.
        QTest::newRow("rows found by identifier are not confirmed by another")
            << none << ids << QStringList{"2024-01-16,-4.50,COFFEE,T1"} << ids
            << QStringList{"2024-01-18,-4.50,COFFEE,T2", "2024-01-16,-4.50,COFFEE,T1"} << 1 << 0 << 1
            << QStringList{"2024-01-16|-4.50|P|T1", "2024-01-18|-4.50|P|T2"};
        // The reverse order: a CSV row does not confirm a cleared OFX row, so it posts a pending
        // row next to it.
        QTest::newRow("the month's OFX, then a CSV of its first half (not confirmed)")
            << none << ofx << QStringList{"2024-01-16,-4.50,H1"} << csv << QStringList{"2024-01-16,-4.50,COFFEE"} << 1
            << 0 << 0 << QStringList{"2024-01-16|-4.50|C|H1", "2024-01-16|-4.50|P|"};
        // With no first file, a hand-typed cleared row two days before the OFX row takes K1 and
        // keeps C.
        QTest::newRow("a cleared row typed by hand takes the identifier")
            << QStringList{"2024-01-12|-30.00|C"} << QString() << none << ofx << QStringList{"2024-01-14,-30.00,K1"}
            << 0 << 1 << 0 << QStringList{"2024-01-12|-30.00|C|K1"};
        // Confirming a reconciled row adds the identifier without changing R.
        QTest::newRow("a reconciled row typed by hand stays reconciled")
            << QStringList{"2024-01-12|-30.00|R"} << QString() << none << ofx << QStringList{"2024-01-14,-30.00,K1"}
            << 0 << 1 << 0 << QStringList{"2024-01-12|-30.00|R|K1"};
        // A CSV row confirms a typed pending row: P becomes C, and no identifier is added because
        // the file has none.
        QTest::newRow("a pending row typed by hand is confirmed by a CSV row")
            << QStringList{"2024-01-16|-8.00|P"} << QString() << none << csv << QStringList{"2024-01-17,-8.00,SHOP"}
            << 0 << 1 << 0 << QStringList{"2024-01-16|-8.00|C|"};
        // The first CSV confirms the typed row; the OFX confirms it again and only adds L1.
        QTest::newRow("a typed row the CSV confirmed, confirmed by the OFX")
            << QStringList{"2024-01-12|-30.00|C"} << csv << QStringList{"2024-01-13,-30.00,RENT"} << ofx
            << QStringList{"2024-01-13,-30.00,L1"} << 0 << 1 << 0 << QStringList{"2024-01-12|-30.00|C|L1"};
        // A typed row with an empty status is never matched or confirmed, so the OFX row posts
        // beside it.
        QTest::newRow("a row typed without status is never matched")
            << QStringList{"2024-01-16|-8.00|"} << QString() << none << ofx << QStringList{"2024-01-16,-8.00,M1"} << 1
            << 0 << 0 << QStringList{"2024-01-16|-8.00||", "2024-01-16|-8.00|C|M1"};
    }
    void confirmation() {
        QFETCH(QStringList, typed);
        QFETCH(QString, firstName);
        QFETCH(QStringList, first);
        QFETCH(QString, secondName);
        QFETCH(QStringList, second);
        QFETCH(int, posted);
        QFETCH(int, confirmed);
        QFETCH(int, matched);
        QFETCH(QStringList, books);
        ImportBooks f;
        // The clock is pinned before any import, so the cutoff described above is computed from
        // 2024-01-20.
        Clock::pin(QDate(2024, 1, 20));
        // Set for every data row; only the file named "ids.csv" has a column with this name.
        f.answers.map.TransIDCol = QStringLiteral("Id");
        TableView* reg = f.books.dm().nxCkReg;
        // Negative amounts go into CrAmountCredit and positive ones into CrAmountDebit, always as
        // absolute values: "-30.00" writes "30.00" as a credit. The status is taken verbatim and
        // may be empty.
        for (const QString& row : typed) {
            const QStringList c = row.split(QLatin1Char('|'));
            const Currency amount = money(c.at(1).toLatin1().constData());
            reg->append();
            reg->setValue(QStringLiteral("CrDate"), QDate::fromString(c.at(0), Qt::ISODate));
            reg->setText(amount.isNegative() ? QStringLiteral("CrAmountCredit") : QStringLiteral("CrAmountDebit"),
                         amount.abs().formatPlain());
            reg->setValue(QStringLiteral("CrPayee"), QStringLiteral("TYPED"));
            reg->setValue(QStringLiteral("CrClearedStat"), c.at(2));
            reg->post();
        }
        // A first file is imported only when rows are given; firstName is then an empty QString
        // that is never used.
        if (!first.isEmpty())
            QVERIFY(f.import(firstName, statement(firstName, first)).Ran);
        const ImportOutcome o = f.import(secondName, statement(secondName, second));
        QCOMPARE(registerLines(f.books, f.account), books);
        QCOMPARE(o.Summary.Posted, posted);
        QCOMPARE(o.Summary.Confirmed, confirmed);
        QCOMPARE(o.Summary.Matched, matched);
        VERIFY_BOOKS_CONSISTENT(f.books, f.account);
        // The second file again adds nothing and changes nothing.
        const ImportOutcome again = f.import(secondName, statement(secondName, second));
        QCOMPARE(again.Summary.Posted, 0);
        QCOMPARE(again.Summary.Confirmed, 0);
        QCOMPARE(again.Summary.Matched, second.size());
        QCOMPARE(registerLines(f.books, f.account), books);
        VERIFY_BOOKS_CONSISTENT(f.books, f.account);
    }

    // The bank's memo stays beside the payee; a mapping that renames the
    // payee leaves it alone, and the payee the bank sent is kept.
    void ofxMemo_data() {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("memo");
        // NAME becomes the payee and MEMO the memo, whatever the tag order, as the next row
        // checks.
        QTest::newRow("name and memo") << "<NAME>130722 CB****6516<MEMO>AUCHAN VELIZY"
                                       << "130722 CB****6516"
                                       << "AUCHAN VELIZY";
        QTest::newRow("memo before name") << "<MEMO>AUCHAN VELIZY<NAME>130722 CB****6516"
                                          << "130722 CB****6516"
                                          << "AUCHAN VELIZY";
        // With no NAME, the memo becomes the payee and the stored memo is empty.
        QTest::newRow("memo only becomes the payee") << "<MEMO>AUCHAN VELIZY"
                                                     << "AUCHAN VELIZY"
                                                     << "";
        // A memo equal to the name is not stored a second time.
        QTest::newRow("memo equal to name") << "<NAME>AUCHAN<MEMO>AUCHAN"
                                            << "AUCHAN"
                                            << "";
        // The entity in the memo is decoded before storing.
        QTest::newRow("escaped memo") << "<NAME>X<MEMO>A &amp; B"
                                      << "X"
                                      << "A & B";
        // 99 letters then a character outside the basic plane: cut before it.
        QTest::newRow("long memo cut at a character")
            << QStringLiteral("<NAME>X<MEMO>") + QString(99, QLatin1Char('m')) + QString::fromUtf8("\U0001F600 tail")
            << "X" << QString(99, QLatin1Char('m'));
    }
    // Each data row imports one transaction, then reads CrPayee and CrMemo from the last register
    // row.
    void ofxMemo() {
        QFETCH(QString, tags);
        QFETCH(QString, payee);
        QFETCH(QString, memo);
        ImportBooks f;
        QCOMPARE(f.import(QStringLiteral("s.ofx"), ofxBlock(tags)).Summary.Posted, 1);
        QCOMPARE(memoOf(f.books, f.account, QStringLiteral("CrPayee")), payee);
        QCOMPARE(memoOf(f.books, f.account), memo);
    }

    // The name added for the account occurs inside the bank's NAME, and the test expects the
    // stored payee "Card", while the memo keeps the bank's MEMO.
    void renamedPayeeKeepsTheBanksWords() {
        ImportBooks f;
        f.books.addName(f.account, QStringLiteral("CB****6516"), QStringLiteral("Card"), QStringLiteral("FOOD"));
        QCOMPARE(f.import(QStringLiteral("s.ofx"), ofxBlock(QStringLiteral("<NAME>130722 CB****6516<MEMO>AUCHAN")))
                     .Summary.Posted,
                 1);
        QCOMPARE(memoOf(f.books, f.account, QStringLiteral("CrPayee")), QStringLiteral("Card"));
        QCOMPARE(memoOf(f.books, f.account), QStringLiteral("AUCHAN"));
        // The full bank NAME is checked only when the register has a CrBankPayee column.
        if (hasBankPayeeColumn(f.books))
            QCOMPARE(memoOf(f.books, f.account, QStringLiteral("CrBankPayee")), QStringLiteral("130722 CB****6516"));
        // Without a memo of its own, the row keeps the bank's payee there.
        ImportBooks g;
        g.books.addName(g.account, QStringLiteral("CB****6516"), QStringLiteral("Card"));
        QCOMPARE(g.import(QStringLiteral("s.ofx"), ofxBlock(QStringLiteral("<NAME>130722 CB****6516"))).Summary.Posted,
                 1);
        QCOMPARE(memoOf(g.books, g.account,
                        hasBankPayeeColumn(g.books) ? QStringLiteral("CrBankPayee") : QStringLiteral("CrMemo")),
                 QStringLiteral("130722 CB****6516"));
    }

    // A CSV file's second text column, mapped as the note, is the row's memo.
    void csvNoteColumn() {
        // NoteCol maps the fourth column. The first row's note contains literal quotes inside an
        // unquoted field and must be stored unchanged; the second row's empty note gives an empty
        // memo.
        ImportBooks f;
        f.answers.map.NoteCol = QStringLiteral("Purpose");
        const QByteArray file = "Date,Amount,Description,Purpose\n"
                                "2024-01-05,-30.00,ACME GMBH,Invoice 4711 \"spring\"\n"
                                "2024-01-06,-5.00,ACME GMBH,\n";
        QCOMPARE(f.import(QStringLiteral("n.csv"), file).Summary.Posted, 2);
        const SqlResult r =
            f.books.dm().database().query(QStringLiteral("SELECT CrPayee, CrMemo FROM CheckRegister ORDER BY CrDate"));
        QCOMPARE(r.rows.size(), 2);
        QCOMPARE(r.rows[0].at(0).toString(), QStringLiteral("ACME GMBH"));
        QCOMPARE(r.rows[0].at(1).toString(), QStringLiteral("Invoice 4711 \"spring\""));
        QVERIFY(r.rows[1].at(1).toString().isEmpty());
    }

    // Amounts with a currency token, read through a whole import under every
    // desktop region: the file's own decimal mark decides, never the desktop's.
    void currencyTokens_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("expected");
        // The amounts are in the row labels below. The dirham values carry three decimals and must
        // parse to 4.75 and -4.75.
        const QString dirham = QString::fromUtf8("\u062F.\u0625\u200F4.750");
        const QString dirhamAfter = QString::fromUtf8("-4.750\u00A0\u062F.\u0625");
        const QString chf = QStringLiteral("CHF 1'234.50");
        const QString euro = QString::fromUtf8("1\u202F234,56 \u20AC");
        const QString euroBlank = QString::fromUtf8("-1 234,56 \u20AC");
        const QString arabicMark = QString::fromUtf8("\u061C-12.00\u061C");
        // Every amount is tried under four default locales, 24 rows in all. "C" uses QLocale::c()
        // because QLocale("C") is not requested by name.
        for (const char* loc : {"en_US", "de_DE", "fr_FR", "C"}) {
            // Names each row "<locale> <case>", so a failure shows which desktop region broke it.
            const auto row = [&](const char* what, const QString& amount, const char* decimal, const char* expected) {
                QTest::addRow("%s %s", loc, what) << QString::fromLatin1(loc) << amount << QString::fromLatin1(decimal)
                                                  << QString::fromLatin1(expected);
            };
            row("dirham prefix with a right-to-left mark", dirham, ".", "4.75");
            row("dirham suffix", dirhamAfter, ".", "-4.75");
            // An empty Decimal leaves the mark to the file: the franc case reads 1234.50, and the
            // euro case takes its comma as the decimal mark for 1234.56.
            row("franc code and apostrophes", chf, "", "1234.50");
            row("euro suffix, narrow blank groups", euro, "", "1234.56");
            row("euro suffix, blank groups", euroBlank, ",", "-1234.56");
            row("arabic letter marks", arabicMark, ".", "-12.00");
        }
    }
    void currencyTokens() {
        QFETCH(QString, locale);
        QFETCH(QString, amount);
        QFETCH(QString, decimal);
        QFETCH(QString, expected);
        // The default locale is saved first and restored right after the import, before any
        // QCOMPARE can return early, so later tests run under the usual default.
        const QLocale before;
        QLocale::setDefault(locale == QLatin1String("C") ? QLocale::c() : QLocale(locale));
        ImportBooks f;
        f.answers.settings.Decimal = decimal;
        // A semicolon separates fields because the amounts contain commas and apostrophes.
        f.answers.settings.Delimiter = QStringLiteral(";");
        const QByteArray file =
            (QStringLiteral("Date;Amount;Description\n2024-01-05;") + amount + QStringLiteral(";SHOP\n")).toUtf8();
        const ImportOutcome o = f.import(QStringLiteral("t.csv"), file);
        QLocale::setDefault(before);
        // No row may be skipped, and exactly one is posted with the expected balance.
        QCOMPARE(o.Summary.Skipped.size(), 0);
        QCOMPARE(o.Summary.Posted, 1);
        QCOMPARE(f.balance(), money(expected.toLatin1().constData()));
    }

    // Unsigned amounts beside a debit/credit column: the file is refused
    // unless the face says to go on; with the indicator set it is signed.
    void indicatorColumn_data() {
        QTest::addColumn<QByteArray>("file");
        // The three texts together give the expected hint, e.g. --indicator "CreditDebet=D/C".
        QTest::addColumn<QString>("column"); // empty: none is found
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        QTest::newRow("D and C") << QByteArray("Date,Amount,Description,CreditDebet\n2024-01-01,827.75,X,D\n"
                                               "2024-01-01,827.75,Y,C\n2024-01-02,2500,Z,D\n")
                                 << "CreditDebet"
                                 << "D"
                                 << "C";
        QTest::newRow("credit first, words") << QByteArray("Date,Amount,Description,Type\n2024-01-01,5,X,credit\n"
                                                           "2024-01-02,7,Y,debit\n")
                                             << "Type"
                                             << "debit"
                                             << "credit";
        QTest::newRow("Af and Bij") << QByteArray("Date,Amount,Description,Af Bij\n2024-01-01,5,X,Af\n"
                                                  "2024-01-02,7,Y,Bij\n")
                                    << "Af Bij"
                                    << "Af"
                                    << "Bij";
        // The header repeated on the last line must not disturb detection; the amounts are quoted
        // because they contain thousands commas.
        QTest::newRow("a header repeated at the end")
            << QByteArray("Date,Amount,Description,Transaction Type\n2015-06-12,\"1,000.00\",X,debit\n"
                          "2015-06-13,\"2,000.00\",Y,credit\nDate,Amount,Description,Transaction Type\n")
            << "Transaction Type"
            << "debit"
            << "credit";
        // Some amounts already carry a sign, so no indicator is reported and no question is
        // raised; the scripted answers would throw if one were.
        QTest::newRow("signed amounts") << QByteArray("Date,Amount,Description,CD\n2024-01-01,-5,X,D\n"
                                                      "2024-01-02,7,Y,C\n")
                                        << ""
                                        << ""
                                        << "";
        // Two distinct values in a column that are not debit/credit words are not treated as an
        // indicator, and the import proceeds without a question.
        QTest::newRow("two card numbers are no indicator")
            << QByteArray("Date,Amount,Description,Card\n2024-01-01,5,X,**** 1234\n2024-01-02,7,Y,**** 4567\n") << ""
            << ""
            << "";
        QTest::newRow("two merchants are no indicator")
            << QByteArray("Date,Amount,Description,Shop\n2024-01-01,5,X,Mobil\n2024-01-02,7,Y,Shell\n") << ""
            << ""
            << "";
    }
    void indicatorColumn() {
        QFETCH(QByteArray, file);
        QFETCH(QString, column);
        QFETCH(QString, debit);
        QFETCH(QString, credit);
        ImportBooks f;
        // Refused: nothing posted, the column and its values named.
        try {
            f.import(QStringLiteral("u.csv"), file);
            QVERIFY2(column.isEmpty(), "an unsigned file with an indicator column was imported");
        } catch (const LedgroveError& e) {
            QVERIFY2(!column.isEmpty(), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("--indicator \"%1=%2/%3\"").arg(column, debit, credit)));
            QCOMPARE(storedRows(f.books, f.account).size(), 0);
        }
        // Files without an indicator have nothing more to test.
        if (column.isEmpty())
            return;
        // With the indicator, the amounts are signed.
        f.answers.settings.IndicatorCol = column;
        f.answers.settings.IndicatorDebit = debit;
        f.answers.settings.IndicatorCredit = credit;
        const ImportOutcome o = f.import(QStringLiteral("u.csv"), file);
        QVERIFY(o.Summary.Posted > 0);
        bool anyNegative = false;
        for (const StoredRow& r : storedRows(f.books, f.account))
            anyNegative = anyNegative || r.amount.isNegative();
        QVERIFY(anyNegative);
        // The face's "go on" imports the file as it stands; "stop" posts nothing.
        ImportBooks g;
        g.answers.unsignedAnswer = false;
        QVERIFY(!g.import(QStringLiteral("u.csv"), file).Ran);
        QCOMPARE(storedRows(g.books, g.account).size(), 0);
        g.answers.unsignedAnswer = true;
        QVERIFY(g.import(QStringLiteral("u.csv"), file).Ran);
        QCOMPARE(g.answers.unsignedAsked, 2);
        QVERIFY(!storedRows(g.books, g.account).isEmpty());
    }

    void formatFromContent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ofx");
        QTest::newRow("SGML header") << QByteArray("OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX>") << true;
        QTest::newRow("XML header") << QByteArray("<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>\n<OFX>") << true;
        QTest::newRow("no header, lower case tag") << QByteArray("\r\n\r\n<ofx>\r\n<BANKMSGSRSV1>") << true;
        // The length 12 is given because the bytes contain NULs, where a plain C string would end
        // at the first one. They begin with a little-endian UTF-16 BOM.
        QTest::newRow("UTF-16 with BOM") << QByteArray("\xFF\xFE<\0O\0F\0X\0>\0", 12) << true;
        QTest::newRow("CSV") << QByteArray("Date,Amount,Description\n2024-01-01,1,X\n") << false;
        QTest::newRow("CSV mentioning OFX in a cell")
            << QByteArray("Date,Amount,Memo\n2024-01-01,1,OFX export\n") << false;
        // 8192 spaces push the tag past the bytes that detection looks at, so the content is not
        // taken for OFX.
        QTest::newRow("tag beyond the first kilobytes") << QByteArray(8192, ' ') + QByteArray("<OFX>") << false;
    }
    void formatFromContent() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ofx);
        // fromContent returns a format rather than a pointer, so the test compares its name: "OFX"
        // for a statement, anything else for CSV.
        QCOMPARE(BankFormat::fromContent(bytes).name == QLatin1String("OFX"), ofx);
    }

    // fromFileName returns null when the suffix names no format. The last suffix decides, case
    // does not matter, and ".qfx" counts as OFX.
    void formatFromFileName_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format"); // empty: the name says nothing
        QTest::newRow("ofx") << "/tmp/statement.ofx"
                             << "OFX";
        QTest::newRow("qfx upper case") << "C:/Downloads/STATEMENT.QFX"
                                        << "OFX";
        QTest::newRow("csv mixed case") << "export.Csv"
                                        << "CSV";
        QTest::newRow("dots in the name") << "bank.ofx.csv"
                                          << "CSV";
        QTest::newRow("other suffix") << "statement.sgml"
                                      << "";
        QTest::newRow("no suffix") << "statement"
                                   << "";
    }
    void formatFromFileName() {
        QFETCH(QString, file);
        QFETCH(QString, format);
        const BankFormat* f = BankFormat::fromFileName(file);
        // A null result compares as an empty string, matching the empty expected format.
        QCOMPARE(f ? f->name : QString(), format);
    }

    // What the window and the command line say of the formats.
    void formatTexts() {
        // named finds "ofx" and "CSV" regardless of case, and returns null for a name it does not
        // know, as "qif" shows.
        const BankFormat& ofx = *BankFormat::named(QStringLiteral("ofx"));
        const BankFormat& csv = *BankFormat::named(QStringLiteral("CSV"));
        QVERIFY(!BankFormat::named(QStringLiteral("qif")));
        QCOMPARE(ofx.dialogTitle(), QStringLiteral("Select OFX or QFX File"));
        QCOMPARE(ofx.fileFilter(), QStringLiteral("OFX/QFX Files (*.ofx *.qfx *.OFX *.QFX);;All Files (*)"));
        QCOMPARE(csv.dialogTitle(), QStringLiteral("Select CSV File"));
        QCOMPARE(csv.fileFilter(), QStringLiteral("CSV Files (*.csv *.CSV);;All Files (*)"));
        QCOMPARE(BankFormat::nameList(), QStringLiteral("ofx or csv"));
        QCOMPARE(BankFormat::suffixList(), QStringLiteral("OFX, QFX or CSV"));
        QCOMPARE(BankFormat::labelList(), QStringLiteral("OFX/QFX or CSV"));
        // The bank's own rows are cleared; a CSV export's are pending until confirmed.
        QCOMPARE(ofx.status, QStringLiteral("C"));
        QCOMPARE(csv.status, QStringLiteral("P"));
    }

    // A statement named after no format is read as its bytes say.
    void unusualNameIsReadByContent() {
        // ".sgml" names no format, so the OFX content decides, and o.Format reports the format
        // chosen.
        ImportBooks f;
        const ImportOutcome o = f.import(QStringLiteral("statement.sgml"), ofxBlock(QStringLiteral("<NAME>SHOP")));
        QCOMPARE(o.Format->name, QStringLiteral("OFX"));
        QCOMPARE(o.Summary.Posted, 1);
    }

    // resize makes a file one byte over kMaxStatementBytes without writing data. ReadStatementFile
    // must throw, and its message must name the file and the "100 MB" limit.
    void hugeFileRefusedBeforeReading() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/huge.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(kMaxStatementBytes + 1)); // sparse: nothing written
        f.close();
        try {
            ReadStatementFile(path);
            QFAIL("a file over the limit was read");
        } catch (const LedgroveError& e) {
            QVERIFY(e.message().contains(QStringLiteral("huge.csv")));
            QVERIFY(e.message().contains(QStringLiteral("100 MB")));
        }
    }

    // Listings stay readable whatever the file holds.
    void longListsAreCut() {
        TImportSummary s;
        // 25 skipped rows with line numbers 2 to 26, all with the same reason.
        for (int i = 0; i < 25; ++i)
            s.Skipped.append({i + 2, QStringLiteral("date unreadable"), QStringLiteral("x")});
        const QStringList lines = ImportSummaryLines(s);
        // Only 20 of them are listed, followed by "  and 5 more"; the "Skipped: 25" line still
        // gives the full count.
        QCOMPARE(lines.filter(QStringLiteral("date unreadable")).size(), 20);
        QVERIFY(lines.contains(QStringLiteral("  and 5 more")));
        QVERIFY(lines.contains(QStringLiteral("Skipped: 25")));

        QList<QPair<QString, int>> ids;
        // 30 account IDs "0" to "29", each with one transaction.
        for (int i = 0; i < 30; ++i)
            ids.append({QString::number(i), 1});
        const QString listed = ListAccountIds(ids);
        // IDs 0 to 19 are listed, "20" is not, and the text ends with the 10 left over.
        QVERIFY(listed.contains(QStringLiteral("19 (1 transaction(s))")));
        QVERIFY(!listed.contains(QStringLiteral("20 (1")));
        QVERIFY(listed.endsWith(QStringLiteral("and 10 more")));
    }

    // Many statements in one file: their IDs are counted in one pass.
    void manyStatementsCountedOnce() {
        // 20000 statements, each with its own account ID and a single transaction, in one OFX
        // file.
        QByteArray file = "<OFX>";
        const int n = 20000;
        for (int i = 0; i < n; ++i)
            file += QStringLiteral("<STMTRS><BANKACCTFROM><ACCTID>%1</BANKACCTFROM><STMTTRN><DTPOSTED>20240101"
                                   "<TRNAMT>-1<FITID>%1</STMTTRN></STMTRS>")
                        .arg(i)
                        .toLatin1();
        file += "</OFX>";
        // The second argument to ReadOFXBytes is passed as 1 and is not varied here.
        const TStatementRecords read = ReadOFXBytes(file, 1);
        const QList<QPair<QString, int>> ids = StatementAccountIds(read);
        // One pair per distinct account ID, with the count of its transactions; the last pair is
        // the last ID in the file, "19999" with 1.
        QCOMPARE(ids.size(), n);
        QCOMPARE(ids.last(), (QPair<QString, int>(QString::number(n - 1), 1)));
    }
};

LEDGROVE_TEST_MAIN(TestImportRun)
#include "tst_importrun.moc"
