// One import run as both faces use it: statements that overlap, identical
// rows of one file, the bank's words, amounts with currency tokens, the
// unsigned file, and the bounds on what a file may cost.
#include "CSVImport.h"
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
    TCSVMap map;
    TCSVSettings settings;
    std::optional<bool> unsignedAnswer; // nothing: the question must not come
    int unsignedAsked = 0;
    TIndicatorColumn lastIndicator;

    std::optional<QString> accountIdToImport(const QList<QPair<QString, int>>&) override {
        QTest::qFail("unexpected question about account IDs", __FILE__, __LINE__);
        return std::nullopt;
    }
    std::optional<std::pair<TCSVMap, TCSVSettings>> csvChoice(const QByteArray&) override {
        return std::make_pair(map, settings);
    }
    void csvSplit(const TCSVLayout&, const TCSVMap&, const TCSVSettings&) override {}
    bool importUnsigned(const TIndicatorColumn& found) override {
        ++unsignedAsked;
        lastIndicator = found;
        if (!unsignedAnswer)
            throw LedgroveError(UnsignedFileMessage(found));
        return *unsignedAnswer;
    }
};

TCSVMap dateAmountMemo() {
    TCSVMap m;
    m.DateCol = QStringLiteral("Date");
    m.AmountCol = QStringLiteral("Amount");
    m.MemoCol = QStringLiteral("Description");
    return m;
}

struct ImportBooks {
    TestBooks books;
    QTemporaryDir files;
    int account = 0;
    ScriptedAnswers answers;
    ImportBooks() {
        account = books.addAccount(QStringLiteral("Checking"));
        books.select(account);
        answers.map = dateAmountMemo();
    }
    ImportOutcome import(const QString& name, const QByteArray& bytes) {
        SilentProgress progress;
        return RunImport(books.dm(), account, writeFile(files.path(), name, bytes), std::nullopt, answers, progress);
    }
    Currency balance() { return books.storedBalance(account); }
};

// "Date,Amount,Description" and one line per row.
QByteArray csv(const QStringList& rows) {
    return (QStringLiteral("Date,Amount,Description\n") + rows.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QByteArray ofxBlock(const QString& inner) {
    return QStringLiteral("<OFX><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240115<TRNAMT>-12.50<FITID>F1%1</STMTTRN></OFX>")
        .arg(inner)
        .toUtf8();
}

QString memoOf(TestBooks& books, int account, const QString& column = QStringLiteral("CrMemo")) {
    const SqlResult r = books.dm().database().query(
        QStringLiteral("SELECT %1 FROM CheckRegister WHERE CrAcct = :A ORDER BY rowid").arg(column),
        {{QStringLiteral("A"), account}});
    return r.rows.isEmpty() ? QStringLiteral("(no row)") : r.rows.last().at(0).toString();
}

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
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<int>("posted");      // by the second import
        QTest::addColumn<int>("matched");     // by the second import
        QTest::addColumn<int>("keptApart");   // by the second import
        QTest::addColumn<QString>("balance"); // after both
        const QString a = QStringLiteral("2024-01-01,-4.50,COFFEE A");
        const QString b = QStringLiteral("2024-01-03,-4.50,COFFEE B");
        const QString card = QStringLiteral("2018-12-09,-2.90,ONLINE TICKET");
        QTest::newRow("a then b holding a") << QStringList{a} << QStringList{a, b} << 1 << 1 << 0 << "-9.00";
        QTest::newRow("three identical rows into empty books")
            << QStringList{} << QStringList{card, card, card} << 3 << 0 << 2 << "-8.70";
        QTest::newRow("three identical rows again")
            << QStringList{card, card, card} << QStringList{card, card, card} << 0 << 3 << 0 << "-8.70";
        QTest::newRow("a later file overlapping by one of the three")
            << QStringList{card} << QStringList{card, card, card} << 2 << 1 << 2 << "-8.70";
        QTest::newRow("the same amount five days on is its own row")
            << QStringList{a} << QStringList{QStringLiteral("2024-01-06,-4.50,COFFEE A")} << 1 << 0 << 0 << "-9.00";
    }
    void overlappingStatements() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(int, posted);
        QFETCH(int, matched);
        QFETCH(int, keptApart);
        QFETCH(QString, balance);
        ImportBooks f;
        if (!first.isEmpty())
            QVERIFY(f.import(QStringLiteral("a.csv"), csv(first)).Ran);
        const ImportOutcome o = f.import(QStringLiteral("b.csv"), csv(second));
        QCOMPARE(o.Summary.Posted, posted);
        QCOMPARE(o.Summary.Matched, matched);
        QCOMPARE(o.Summary.Confirmed, 0);
        QCOMPARE(o.Summary.KeptSeparate, keptApart);
        QCOMPARE(f.balance(), money(balance.toLatin1().constData()));
        VERIFY_BOOKS_CONSISTENT(f.books, f.account);
        if (keptApart > 0)
            QVERIFY(ImportSummaryLines(o.Summary)
                        .join(QLatin1Char('\n'))
                        .contains(QStringLiteral("kept as separate rows: %1").arg(keptApart)));
    }

    // A long statement with repeated small amounts, imported in two halves
    // that overlap, then whole: exactly its rows, once.
    void bigFileInOverlappingHalves() {
        QStringList rows;
        Currency sum;
        const char* amounts[] = {"-4.50", "-2.90", "-12.00"};
        const char* payees[] = {"COFFEE", "TICKET", "LUNCH"};
        for (int i = 0; i < 3000; ++i) {
            // Several identical rows a day, and the same amount on nearby days.
            const QDate d = QDate(2023, 1, 1).addDays(i / 7);
            const int k = (i * 7 + i / 5) % 3;
            rows << QStringLiteral("%1,%2,%3")
                        .arg(d.toString(Qt::ISODate), QLatin1String(amounts[k]), QLatin1String(payees[(i / 2) % 3]));
            sum += money(amounts[k]);
        }
        ImportBooks f;
        QCOMPARE(f.import(QStringLiteral("first.csv"), csv(rows.mid(0, 1800))).Summary.Posted, 1800);
        const ImportOutcome second = f.import(QStringLiteral("second.csv"), csv(rows.mid(1200)));
        QCOMPARE(second.Summary.Posted, 1200);
        QCOMPARE(second.Summary.Matched, 600);
        const ImportOutcome whole = f.import(QStringLiteral("whole.csv"), csv(rows));
        QCOMPARE(whole.Summary.Posted, 0);
        QCOMPARE(whole.Summary.Matched, 3000);
        QCOMPARE(storedRows(f.books, f.account).size(), 3000);
        QCOMPARE(f.balance(), sum);
        VERIFY_BOOKS_CONSISTENT(f.books, f.account);
    }

    // Only a row typed by hand is confirmed by a bank row.
    void typedRowsAreConfirmedBankRowsAreNot() {
        ImportBooks f;
        f.books.addRow(f.account, QDate(2024, 1, 2), money("-4.50"), QStringLiteral("typed"), QStringLiteral("C"));
        f.books.recompute(f.account);
        QCOMPARE(
            f.import(QStringLiteral("a.csv"), csv({QStringLiteral("2024-01-01,-4.50,COFFEE A")})).Summary.Confirmed, 1);
        const ImportOutcome o =
            f.import(QStringLiteral("b.csv"),
                     csv({QStringLiteral("2024-01-01,-4.50,COFFEE A"), QStringLiteral("2024-01-03,-4.50,COFFEE B")}));
        QCOMPARE(o.Summary.Matched, 1);
        QCOMPARE(o.Summary.Posted, 1);
        QCOMPARE(f.balance(), money("-9.00"));
        VERIFY_BOOKS_CONSISTENT(f.books, f.account);
    }

    // The bank's memo stays beside the payee; a mapping that renames the
    // payee leaves it alone, and the payee the bank sent is kept.
    void ofxMemo_data() {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("memo");
        QTest::newRow("name and memo") << "<NAME>130722 CB****6516<MEMO>AUCHAN VELIZY"
                                       << "130722 CB****6516"
                                       << "AUCHAN VELIZY";
        QTest::newRow("memo before name") << "<MEMO>AUCHAN VELIZY<NAME>130722 CB****6516"
                                          << "130722 CB****6516"
                                          << "AUCHAN VELIZY";
        QTest::newRow("memo only becomes the payee") << "<MEMO>AUCHAN VELIZY"
                                                     << "AUCHAN VELIZY"
                                                     << "";
        QTest::newRow("memo equal to name") << "<NAME>AUCHAN<MEMO>AUCHAN"
                                            << "AUCHAN"
                                            << "";
        QTest::newRow("escaped memo") << "<NAME>X<MEMO>A &amp; B"
                                      << "X"
                                      << "A & B";
        // 99 letters then a character outside the basic plane: cut before it.
        QTest::newRow("long memo cut at a character")
            << QStringLiteral("<NAME>X<MEMO>") + QString(99, QLatin1Char('m')) + QString::fromUtf8("\U0001F600 tail")
            << "X" << QString(99, QLatin1Char('m'));
    }
    void ofxMemo() {
        QFETCH(QString, tags);
        QFETCH(QString, payee);
        QFETCH(QString, memo);
        ImportBooks f;
        QCOMPARE(f.import(QStringLiteral("s.ofx"), ofxBlock(tags)).Summary.Posted, 1);
        QCOMPARE(memoOf(f.books, f.account, QStringLiteral("CrPayee")), payee);
        QCOMPARE(memoOf(f.books, f.account), memo);
    }

    void renamedPayeeKeepsTheBanksWords() {
        ImportBooks f;
        f.books.addName(f.account, QStringLiteral("CB****6516"), QStringLiteral("Card"), QStringLiteral("FOOD"));
        QCOMPARE(f.import(QStringLiteral("s.ofx"), ofxBlock(QStringLiteral("<NAME>130722 CB****6516<MEMO>AUCHAN")))
                     .Summary.Posted,
                 1);
        QCOMPARE(memoOf(f.books, f.account, QStringLiteral("CrPayee")), QStringLiteral("Card"));
        QCOMPARE(memoOf(f.books, f.account), QStringLiteral("AUCHAN"));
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
        const QString dirham = QString::fromUtf8("\u062F.\u0625\u200F4.750");
        const QString dirhamAfter = QString::fromUtf8("-4.750\u00A0\u062F.\u0625");
        const QString chf = QStringLiteral("CHF 1'234.50");
        const QString euro = QString::fromUtf8("1\u202F234,56 \u20AC");
        const QString euroBlank = QString::fromUtf8("-1 234,56 \u20AC");
        const QString arabicMark = QString::fromUtf8("\u061C-12.00\u061C");
        for (const char* loc : {"en_US", "de_DE", "fr_FR", "C"}) {
            const auto row = [&](const char* what, const QString& amount, const char* decimal, const char* expected) {
                QTest::addRow("%s %s", loc, what) << QString::fromLatin1(loc) << amount << QString::fromLatin1(decimal)
                                                  << QString::fromLatin1(expected);
            };
            row("dirham prefix with a right-to-left mark", dirham, ".", "4.75");
            row("dirham suffix", dirhamAfter, ".", "-4.75");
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
        const QLocale before;
        QLocale::setDefault(locale == QLatin1String("C") ? QLocale::c() : QLocale(locale));
        ImportBooks f;
        f.answers.settings.Decimal = decimal;
        f.answers.settings.Delimiter = QStringLiteral(";");
        const QByteArray file =
            (QStringLiteral("Date;Amount;Description\n2024-01-05;") + amount + QStringLiteral(";SHOP\n")).toUtf8();
        const ImportOutcome o = f.import(QStringLiteral("t.csv"), file);
        QLocale::setDefault(before);
        QCOMPARE(o.Summary.Skipped.size(), 0);
        QCOMPARE(o.Summary.Posted, 1);
        QCOMPARE(f.balance(), money(expected.toLatin1().constData()));
    }

    // Unsigned amounts beside a debit/credit column: the file is refused
    // unless the face says to go on; with the indicator set it is signed.
    void indicatorColumn_data() {
        QTest::addColumn<QByteArray>("file");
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
        QTest::newRow("a header repeated at the end")
            << QByteArray("Date,Amount,Description,Transaction Type\n2015-06-12,\"1,000.00\",X,debit\n"
                          "2015-06-13,\"2,000.00\",Y,credit\nDate,Amount,Description,Transaction Type\n")
            << "Transaction Type" << "debit" << "credit";
        QTest::newRow("signed amounts") << QByteArray("Date,Amount,Description,CD\n2024-01-01,-5,X,D\n"
                                                      "2024-01-02,7,Y,C\n")
                                        << ""
                                        << ""
                                        << "";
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
        QTest::newRow("UTF-16 with BOM") << QByteArray("\xFF\xFE<\0O\0F\0X\0>\0", 12) << true;
        QTest::newRow("CSV") << QByteArray("Date,Amount,Description\n2024-01-01,1,X\n") << false;
        QTest::newRow("CSV mentioning OFX in a cell")
            << QByteArray("Date,Amount,Memo\n2024-01-01,1,OFX export\n") << false;
        QTest::newRow("tag beyond the first kilobytes") << QByteArray(8192, ' ') + QByteArray("<OFX>") << false;
    }
    void formatFromContent() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ofx);
        QCOMPARE(FormatFromContent(bytes) == ImportFormat::OFX, ofx);
    }

    // A statement named after no format is read as its bytes say.
    void unusualNameIsReadByContent() {
        ImportBooks f;
        const ImportOutcome o = f.import(QStringLiteral("statement.sgml"), ofxBlock(QStringLiteral("<NAME>SHOP")));
        QCOMPARE(o.Format, ImportFormat::OFX);
        QCOMPARE(o.Summary.Posted, 1);
    }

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
        for (int i = 0; i < 25; ++i)
            s.Skipped.append({i + 2, QStringLiteral("date unreadable"), QStringLiteral("x")});
        const QStringList lines = ImportSummaryLines(s);
        QCOMPARE(lines.filter(QStringLiteral("date unreadable")).size(), 20);
        QVERIFY(lines.contains(QStringLiteral("  and 5 more")));
        QVERIFY(lines.contains(QStringLiteral("Skipped: 25")));

        QList<QPair<QString, int>> ids;
        for (int i = 0; i < 30; ++i)
            ids.append({QString::number(i), 1});
        const QString listed = ListAccountIds(ids);
        QVERIFY(listed.contains(QStringLiteral("19 (1 transaction(s))")));
        QVERIFY(!listed.contains(QStringLiteral("20 (1")));
        QVERIFY(listed.endsWith(QStringLiteral("and 10 more")));
    }

    // Many statements in one file: their IDs are counted in one pass.
    void manyStatementsCountedOnce() {
        QByteArray file = "<OFX>";
        const int n = 20000;
        for (int i = 0; i < n; ++i)
            file += QStringLiteral("<STMTRS><BANKACCTFROM><ACCTID>%1</BANKACCTFROM><STMTTRN><DTPOSTED>20240101"
                                   "<TRNAMT>-1<FITID>%1</STMTTRN></STMTRS>")
                        .arg(i)
                        .toLatin1();
        file += "</OFX>";
        const TStatementRecords read = ReadOFXBytes(file, 1);
        const QList<QPair<QString, int>> ids = StatementAccountIds(read);
        QCOMPARE(ids.size(), n);
        QCOMPARE(ids.last(), (QPair<QString, int>(QString::number(n - 1), 1)));
    }
};

LEDGROVE_TEST_MAIN(TestImportRun)
#include "tst_importrun.moc"
