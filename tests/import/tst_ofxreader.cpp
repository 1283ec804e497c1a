/*
 * Exercises the OFX reader at three levels: its date and entity helpers, whole-text posting
 * through postOFXText, and file reading through BankFileText::read, which must run before the text
 * is parsed. The helpers in the anonymous namespace hide the progress object and keep only the
 * posted count. Each test builds a fresh TestBooks, adds and selects one account, imports, and
 * compares storedRows with what should have posted. The selection must come first, because
 * importText posts into whatever account is current. Several tests import the same input twice to
 * show that rows already stored are not posted again.
 */
#include "BankFileText.h"
#include "ImportTestSupport.h"
#include "LedgroveError.h"
#include "OFXImport.h"
#include "Progress.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Posts into the account that books currently has selected, so callers must select one first; the
// skipped list in the summary is dropped and only the Posted count is returned.
int importText(TestBooks& books, const QString& text) {
    SilentProgress progress;
    return postOFXText(books, currentAccount(books), text, progress).Posted;
}

// Any error raised while reading the file propagates to the caller, which missingFile relies on.
int importFile(TestBooks& books, const QString& path) {
    return importText(books, BankFileText::read(path));
}

// Wraps the inner tags in one STMTTRN inside BANKTRANLIST and OFX, so block("<FITID>A") gives
// "<OFX><BANKTRANLIST>\n<STMTTRN>\n<FITID>A\n</STMTTRN>\n</OFX>\n"; inner text can close and
// reopen STMTTRN to add more blocks.
QString block(const QString& inner) {
    return QStringLiteral("<OFX><BANKTRANLIST>\n<STMTTRN>\n") + inner + QStringLiteral("\n</STMTTRN>\n</OFX>\n");
}

} // namespace

// Qt Test runs each private slot as a test, feeding it the rows that its same-named _data slot
// adds, read back with QFETCH.
class TestOFXReader : public QObject {
    Q_OBJECT
private slots:
    // Fixes the default QLocale so every test runs under the same locale whatever the machine is
    // set to.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A valid expected date means the text must parse to it; an invalid QDate marks the text as
    // one that must be refused. Only the leading YYYYMMDD counts: blanks are trimmed, and time,
    // fraction, bracketed zone or words after a blank are ignored.
    void parseDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date"); // invalid: the text is refused
        QTest::newRow("date only") << "20240115" << QDate(2024, 1, 15);
        QTest::newRow("time, fraction and zone") << "20240115120000.000[-5:EST]" << QDate(2024, 1, 15);
        QTest::newRow("zone without fraction") << "20240115235959[+10:AEST]" << QDate(2024, 1, 15);
        QTest::newRow("blanks around") << "  20240229  " << QDate(2024, 2, 29);
        QTest::newRow("text after a blank") << "20240115 extra" << QDate(2024, 1, 15);
        // 23:00 at offset -12 would be the next day in UTC, but the date is read as written.
        QTest::newRow("offset is not applied") << "20231231230000[-12:X]" << QDate(2023, 12, 31);
        QTest::newRow("dashes") << "2024-01-15" << QDate();
        QTest::newRow("too short") << "2024011" << QDate();
        // February 2012 had 29 days, so the 31st must be refused rather than rolled into March.
        QTest::newRow("impossible day") << "20120231" << QDate();
        // The first eight characters read as year 2011, month 20, day 00, so the text is refused
        // even though more digits follow.
        QTest::newRow("month 20") << "201120000000" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("letters") << "2024O115" << QDate();
    }
    // In the refusal case, the error message must quote the text exactly as given, untrimmed.
    void parseDate() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        if (date.isValid()) {
            QCOMPARE(ParseOFXDate(text), date);
            return;
        }
        try {
            ParseOFXDate(text);
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot parse OFX date: \"%1\"").arg(text));
        }
    }

    // Only the five named entities are decoded. Decoding &amp; first turns "&amp;lt;" into "&lt;"
    // and then into "<". Unknown entities and a bare ampersand pass through unchanged.
    void unescape_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::newRow("all five") << "&amp;&apos;&lt;&gt;&quot;"
                                  << "&'<>\"";
        QTest::newRow("amp first makes &amp;lt; a <") << "A &amp;lt; B"
                                                      << "A < B";
        QTest::newRow("unknown entity stays") << "R&eacute;sum&eacute;"
                                              << "R&eacute;sum&eacute;";
        QTest::newRow("bare ampersand") << "AT&T"
                                        << "AT&T";
    }
    void unescape() {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(UnescapeOFXText(text), plain);
    }

    // Files that hold the same one transaction, written in different ways.
    void coffeeBlock_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("SGML, no closing tags") << "sgml_no_closing_tags.ofx";
        QTest::newRow("XML on one line") << "xml_one_line.ofx";
        QTest::newRow("lower-case tags") << "lowercase_tags.ofx";
        QTest::newRow("values on the line after their tag") << "value_on_next_line.ofx";
    }
    // Every spelling must give identical fields. The negative amount -42.10 is stored as a credit
    // of 42.10 with an empty debit.
    void coffeeBlock() {
        QFETCH(QString, file);
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        QCOMPARE(importFile(books, fixture(QStringLiteral("ofx"), file)), 1);
        const auto rows = storedRows(books, acc);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].date, QDate(2024, 1, 15));
        QCOMPARE(rows[0].credit, money("42.10"));
        QCOMPARE(rows[0].debit, Currency());
        QCOMPARE(rows[0].amount, money("-42.10"));
        QCOMPARE(rows[0].payee, QStringLiteral("COFFEE & CO"));
        QCOMPARE(rows[0].status, QStringLiteral("C"));
        QCOMPARE(rows[0].fitId, QStringLiteral("20240115001"));
        // The hash is built from the account id as text and the FITID, with three empty parts, so
        // re-importing the same identifier into the same account is recognised as already posted.
        QCOMPARE(rows[0].hash, MakeTransactionHash(QString::number(acc), QStringLiteral("20240115001"), {}, {}, {}));
        // The same file again posts nothing.
        QCOMPARE(importFile(books, fixture(QStringLiteral("ofx"), file)), 0);
        QCOMPARE(storedRows(books, acc).size(), 1);
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    // Each row states how many blocks should post, plus the payee and amount of the first posted
    // row. A block needs a non-empty FITID and a readable date to post. NAME is used as the payee
    // over MEMO in either order.
    void blocks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("payee");  // of the first posted row
        QTest::addColumn<QString>("amount"); // of the first posted row
        QTest::newRow("memo only: memo is the payee")
            << block("<DTPOSTED>20240115<TRNAMT>-1.00<FITID>A<MEMO>FROM MEMO") << 1 << "FROM MEMO"
            << "-1.00";
        QTest::newRow("name before memo")
            << block("<DTPOSTED>20240115<TRNAMT>1<FITID>A<NAME>NAME<MEMO>MEMO") << 1 << "NAME"
            << "1.00";
        QTest::newRow("memo before name")
            << block("<DTPOSTED>20240115<TRNAMT>1<FITID>A<MEMO>MEMO<NAME>NAME") << 1 << "NAME"
            << "1.00";
        // When a tag repeats within a block, the later value replaces the earlier one, so the
        // amount is 2.
        QTest::newRow("later tag overwrites")
            << block("<DTPOSTED>20240115<TRNAMT>1<TRNAMT>2<FITID>A<NAME>X") << 1 << "X"
            << "2.00";
        QTest::newRow("decimal comma") << block("<DTPOSTED>20240115<TRNAMT>-1,50<FITID>A<NAME>X") << 1 << "X"
                                       << "-1.50";
        QTest::newRow("amount not a number is skipped")
            << block("<DTPOSTED>20240115<TRNAMT>N/A<FITID>A<NAME>X") << 0 << ""
            << "";
        // The comma here could be a thousands separator or a decimal comma, so the block is
        // skipped rather than read as 1.000 or 1000.
        QTest::newRow("grouped amount is skipped, not misread")
            << block("<DTPOSTED>20240115<TRNAMT>1,000.00<FITID>A<NAME>X") << 0 << ""
            << "";
        QTest::newRow("amount with plus sign") << block("<DTPOSTED>20240115<TRNAMT>+12.5<FITID>A<NAME>X") << 1 << "X"
                                               << "12.50";
        QTest::newRow("empty FITID") << block("<DTPOSTED>20240115<TRNAMT>1<FITID></FITID><NAME>X") << 0 << ""
                                     << "";
        QTest::newRow("no date") << block("<TRNAMT>1<FITID>A<NAME>X") << 0 << ""
                                 << "";
        QTest::newRow("tags outside a block are ignored")
            << QStringLiteral("<OFX><FITID>A<DTPOSTED>20240115<TRNAMT>1</OFX>") << 0 << ""
            << "";
        QTest::newRow("entities in name")
            << block("<DTPOSTED>20240115<TRNAMT>1<FITID>A<NAME>A&amp;B &lt;C&gt;") << 1 << "A&B <C>"
            << "1.00";
        // "<NAME\n>" is not taken as a tag, so the first NAME value stands.
        QTest::newRow("tag broken over two lines is not a tag")
            << block("<DTPOSTED>20240115<TRNAMT>1<FITID>A<NAME>KEEP</NAME><NAME\n>LOST") << 1 << "KEEP"
            << "1.00";
        // CRLF and LF inside a value become single spaces, and the newline before the closing tag
        // is trimmed away.
        QTest::newRow("multi-line value reads as one line")
            << block("<DTPOSTED>20240115<TRNAMT>1<FITID>A<NAME>FIRST\r\nSECOND\n</NAME>") << 1 << "FIRST SECOND"
            << "1.00";
        // Counted, not just seen: the register held none of them before.
        QTest::newRow("in-file repeated identifier and amount posts both")
            << block("<DTPOSTED>20240115<TRNAMT>1<FITID>A<NAME>ONE</STMTTRN><STMTTRN><DTPOSTED>20240116"
                     "<TRNAMT>1.00<FITID>A<NAME>TWO")
            << 2 << "ONE"
            << "1.00";
        // Neither the repeated identifier nor a differing amount stops the second block from
        // posting when both come from the same file.
        QTest::newRow("identifier repeated with another amount posts both")
            << block("<DTPOSTED>20240115<TRNAMT>1<FITID>A<NAME>ONE</STMTTRN><STMTTRN><DTPOSTED>20240116"
                     "<TRNAMT>2<FITID>A<NAME>TWO")
            << 2 << "ONE"
            << "1.00";
        // Only a STMTTRN close or open ends a block; other closing tags are skipped over.
        QTest::newRow("closing tag of unknown aggregate is ignored")
            << block("<DTPOSTED>20240115<TRNAMT>1<FITID>A<NAME>X</BANKTRANLIST>") << 1 << "X"
            << "1.00";
    }
    void blocks() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, payee);
        QFETCH(QString, amount);
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        QCOMPARE(importText(books, text), count);
        const auto rows = storedRows(books, acc);
        QCOMPARE(rows.size(), count);
        if (count > 0) {
            QCOMPARE(rows[0].payee, payee);
            // money takes a char pointer; the temporary from toLatin1 lives until the end of the
            // full expression, so constData stays valid for the call.
            QCOMPARE(rows[0].amount, money(amount.toLatin1().constData()));
        }
    }

    // Payees are listed in the order the rows are stored. A new STMTTRN opening ends the block
    // before it, and a file cut off mid-block keeps the complete blocks before the cut. Every
    // encoding must decode to the same accented and euro-sign text.
    void fixtureFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("payees");
        QTest::newRow("blocks without identifier or readable date are dropped")
            << "dropped_blocks_without_fitid_or_date.ofx" << QStringList{"THE ONE THAT POSTS"};
        QTest::newRow("a second STMTTRN completes the first")
            << "second_stmttrn_before_close.ofx" << QStringList{"FIRST BLOCK", "SECOND BLOCK"};
        QTest::newRow("truncated in a block: the complete ones before it")
            << "truncated_mid_block.ofx" << QStringList{"COMPLETE ONE", "COMPLETE TWO"};
        // fromUtf8 because the source literal holds UTF-8 bytes.
        const QString cafe = QString::fromUtf8("CAFÉ € PARIS");
        QTest::newRow("Windows-1252 without byte-order mark") << "windows1252_no_bom.ofx" << QStringList{cafe};
        QTest::newRow("UTF-8 without byte-order mark") << "utf8_no_bom.ofx" << QStringList{cafe};
        QTest::newRow("UTF-8 with byte-order mark") << "utf8_bom.ofx" << QStringList{cafe};
        QTest::newRow("UTF-16 with byte-order mark") << "utf16le_bom.ofx" << QStringList{cafe};
    }
    // The whole payee list is compared, so both the number and the order of the stored rows
    // matter.
    void fixtureFiles() {
        QFETCH(QString, file);
        QFETCH(QStringList, payees);
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        QCOMPARE(importFile(books, fixture(QStringLiteral("ofx"), file)), payees.size());
        QStringList stored;
        for (const StoredRow& r : storedRows(books, acc))
            stored << r.payee;
        QCOMPARE(stored, payees);
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    // Raw bytes are written to a file as given, so the reader sees them before any decoding.
    void badFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QByteArray junk(64 * 1024, '\0');
        // A fixed seed gives the same junk bytes on every run, so any failure repeats.
        QRandomGenerator rng(20240115);
        for (char& c : junk)
            c = char(rng.bounded(256));
        QTest::newRow("empty file") << QByteArray() << 0;
        QTest::newRow("binary junk") << junk << 0;
        QTest::newRow("10 MB on one line without tags") << QByteArray(10 * 1024 * 1024, 'x') << 0;
        // One block whose NAME runs to 10 MiB must still post, so the value's length alone does
        // not drop it.
        QByteArray longLine = "<OFX><STMTTRN><DTPOSTED>20240115<TRNAMT>1<FITID>LONG<NAME>";
        longLine += QByteArray(10 * 1024 * 1024, 'N');
        longLine += "</STMTTRN>";
        QTest::newRow("10 MB on one line, one block") << longLine << 1;
        QTest::newRow("only a lone <") << QByteArray("<") << 0;
        // The explicit length keeps the embedded NUL bytes, which a plain char-pointer constructor
        // would stop at.
        QTest::newRow("NUL bytes and stray tags") << QByteArray("<<\0<STMTTRN>\0<FITID>\0<</>", 22) << 0;
    }
    void badFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        // The directory and the file written into it are removed when dir goes out of scope.
        QTemporaryDir dir;
        QCOMPARE(importFile(books, writeFile(dir.path(), QStringLiteral("bad.ofx"), bytes)), count);
        QCOMPARE(storedRows(books, acc).size(), count);
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    void amountsBeyondAnyBank() {
        // Amounts no bank sends (they would overflow the account's total) are
        // skipped and listed with their block's line, as the CSV reader lists
        // its rows; the blocks around them are posted.
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        const QStringList huge{QStringLiteral("99999999999999.99"), QStringLiteral("-1000000000000.00"),
                               QStringLiteral("1000000000000.00"), QStringLiteral("99999999999999999999999")};
        // The 999999999999.99 block is the largest amount expected to post.
        QString text = QStringLiteral("<OFX><BANKTRANLIST>\n<STMTTRN><DTPOSTED>20240114<TRNAMT>999999999999.99"
                                      "<FITID>MAX<NAME>LARGEST</STMTTRN>\n");
        for (int i = 0; i < huge.size(); ++i)
            text += QStringLiteral("<STMTTRN><DTPOSTED>20240115<TRNAMT>%1<FITID>H%2<NAME>HUGE</STMTTRN>\n")
                        .arg(huge.at(i))
                        .arg(i);
        text += QStringLiteral("<STMTTRN><DTPOSTED>20240116<TRNAMT>-5.00<FITID>AFTER<NAME>SHOP</STMTTRN>\n"
                               "</BANKTRANLIST></OFX>\n");
        SilentProgress progress;
        const TImportSummary s = postOFXText(books, acc, text, progress);
        // Only the MAX block and the AFTER block post.
        QCOMPARE(s.Posted, 2);
        QCOMPARE(s.Skipped.size(), huge.size());
        for (int i = 0; i < huge.size(); ++i) {
            QCOMPARE(s.Skipped[i].Line, 3 + i);
            QCOMPARE(s.Skipped[i].Reason, QStringLiteral("amount unreadable"));
            // The detail joins the FITID, the raw date text and the raw amount text, e.g. "H0,
            // 20240115, 99999999999999.99".
            QCOMPARE(s.Skipped[i].Detail, QStringLiteral("H%1, 20240115, %2").arg(i).arg(huge.at(i)));
        }
        // ImportSummaryLines renders each skip as an indented "line N: reason (detail)".
        QVERIFY(ImportSummaryLines(s).contains(
            QStringLiteral("  line 3: amount unreadable (H0, 20240115, 99999999999999.99)")));
        const auto rows = storedRows(books, acc);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].amount, money("999999999999.99"));
        QCOMPARE(rows[1].amount, money("-5.00"));
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    void missingFile() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        // The name is assumed not to exist in the temp folder; the error must name the path and
        // say no such file.
        const QString path = QDir::tempPath() + QStringLiteral("/no-such-statement.ofx");
        try {
            importFile(books, path);
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().contains(path) && e.message().contains(QStringLiteral("No such file")),
                     qPrintable(e.message()));
        }
        // The failed read must leave the register empty.
        QCOMPARE(storedRows(books, acc).size(), 0);
    }

    // Real statements from other tools' test suites, when the folder is beside
    // the repository (never copied into it). Each posts the blocks its counts
    // file gives with a non-empty identifier and date, but for the two whose
    // only such block has a date that does not exist.
    void realFiles() {
        // The folder is found relative to the test data folder that LEDGROVE_TEST_DATA names.
        const QDir dir(QStringLiteral(LEDGROVE_TEST_DATA "/../../../shared/realworld/ofx"));
        if (!dir.exists())
            QSKIP("no real-world statements beside the repository");
        QHash<QString, int> expected;
        // The counts file sits one level above the statements. Its first line is a header, skipped
        // by mid(1); each row gives the file name in its first cell and the count in its last.
        QFile counts(dir.filePath(QStringLiteral("../OFX_COUNTS.tsv")));
        QVERIFY(counts.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(counts.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines.mid(1)) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            expected.insert(cells.first(), cells.last().toInt());
        }
        expected[QStringLiteral("jseutter_ofxparse__date_missing.ofx")] = 0;  // 20120231
        expected[QStringLiteral("jseutter_ofxparse__decimal_error.ofx")] = 0; // month 20
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        // Stops an existing but empty folder from passing without checking anything.
        QVERIFY(!files.isEmpty());
        for (const QFileInfo& f : files) {
            TestBooks books;
            const int acc = books.addAccount(QStringLiteral("Checking"));
            books.select(acc);
            const int count = importFile(books, f.filePath());
            // Every statement in the folder must have a row in the counts file; the failure
            // message names the file.
            QVERIFY2(expected.contains(f.fileName()), qPrintable(f.fileName()));
            QCOMPARE(count, expected.value(f.fileName()));
            QCOMPARE(storedRows(books, acc).size(), count);
            // A second import of the same statement must post nothing.
            QCOMPARE(importFile(books, f.filePath()), 0);
            VERIFY_BOOKS_CONSISTENT(books, acc);
        }
    }
};

// The moc include below is needed because a Q_OBJECT class is defined in this .cpp file.
LEDGROVE_TEST_MAIN(TestOFXReader)
#include "tst_ofxreader.moc"
