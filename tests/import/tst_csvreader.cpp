/*
 * Tests the CSV statement reader: splitting one line into cells, breaking text into a header line
 * and rows, the block-based row store, header lookup, date parsing, and posting parsed files into
 * test books. Each data-driven slot pairs a `_data` table with a checker that fetches its columns
 * by name. The helpers in the anonymous namespace build a date, memo and amount mapping, post a
 * file into the selected account, and render stored rows as one string so a whole result compares
 * in a single QCOMPARE. `initTestCase` fixes the default locale to US English, and every test that
 * switches locale sets it back before it compares anything.
 */
#include "CSVImport.h"
#include "ImportCommon.h"
#include "ImportTestSupport.h"
#include "LedgroveError.h"
#include "Progress.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The mapping most tests use names only the date, memo and amount columns. Debit, credit, category
// and identifier columns stay empty, which means unmapped.
TCSVMap amountMap() {
    TCSVMap m;
    m.DateCol = QStringLiteral("Date");
    m.MemoCol = QStringLiteral("Description");
    m.AmountCol = QStringLiteral("Amount");
    return m;
}

// Posts into whichever account is currently selected, so every caller selects its account first. A
// `LedgroveError` from `postCSVRows` is not caught here; it reaches the test.
void importCSV(TestBooks& books, const TCSVFile& file, const TCSVMap& map) {
    SilentProgress progress;
    postCSVRows(books, currentAccount(books), file, map, progress);
}

// Renders the stored rows of `acc` as "PAYEE=amount" joined by ';'. For example, two rows give
// "RENT=-25.00;REFUND=25.00". No rows gives an empty string, which is how the file tables say that
// nothing was posted.
QString payees(TestBooks& books, int acc) {
    QStringList out;
    for (const StoredRow& r : storedRows(books, acc))
        out << r.payee + QLatin1Char('=') + r.amount.formatPlain();
    return out.join(QLatin1Char(';'));
}

} // namespace

class TestCSVReader : public QObject {
    Q_OBJECT
private slots:
    // Month-first dates such as "01/15/2024" read correctly only under this locale, so the
    // expected dates hold on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void splitLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
        // Cells are never trimmed: blanks around a comma stay part of the cells on either side.
        QTest::newRow("blanks belong to cells") << " a , b" << QStringList{" a ", " b"};
        // An empty line has no cells at all, while "," has two. A comma always closes one cell and
        // opens another, even when both are empty.
        QTest::newRow("empty line has no cells") << "" << QStringList{};
        QTest::newRow("trailing comma adds an empty cell") << "a," << QStringList{"a", ""};
        QTest::newRow("two commas") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("lone comma") << "," << QStringList{"", ""};
        QTest::newRow("quoted comma") << "\"SMITH, JOHN\",1" << QStringList{"SMITH, JOHN", "1"};
        // Inside quotes, a doubled quote stands for one quote character and does not end the
        // quoted part.
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",x" << QStringList{"say \"hi\"", "x"};
        QTest::newRow("empty quoted cell") << "\"\",x" << QStringList{"", "x"};
        // Text that follows a closing quote is appended to the cell rather than dropped: "ab" then
        // cd gives abcd.
        QTest::newRow("text after closing quote stays") << "\"ab\"cd,e" << QStringList{"abcd", "e"};
        QTest::newRow("quote inside an unquoted cell is text") << "ab\"c,d" << QStringList{"ab\"c", "d"};
        // A quote opens quoting only as the first character of a cell. After a blank, it is plain
        // text, so the comma inside still splits the cell.
        QTest::newRow("blank before a quote: not quoted") << " \"a,b\"" << QStringList{" \"a", "b\""};
        // When a quote never closes, it is kept as a character and the commas after it split cells
        // as usual.
        QTest::newRow("quote never closed is a character")
            << "x,\"open, still,open" << QStringList{"x", "\"open", " still", "open"};
        QTest::newRow("lone quote") << "\"" << QStringList{"\""};
        QTest::newRow("closed quote, then one never closed") << "\"a,b\",\"c,d" << QStringList{"a,b", "\"c", "d"};
    }
    void splitLine() {
        QFETCH(QString, line);
        QFETCH(QStringList, cells);
        QCOMPARE(SplitCSVLine(line), cells);
    }

    // One line break is CR LF, CR alone or LF alone, and LF followed by CR counts as two. The
    // first line gives the headers and every later line is a row, empty lines included. A break at
    // the very end adds no row, so the first case has one row.
    void lines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<int>("rows");
        QTest::newRow("CR LF, break at the end") << "h1,h2\r\na,b\r\n" << QStringList{"h1", "h2"} << 1;
        QTest::newRow("CR only") << "h\ra\rb" << QStringList{"h"} << 2;
        // "h\n\na\n" gives two rows, an empty one and "a"; the final LF adds nothing.
        QTest::newRow("LF, empty line inside") << "h\n\na\n" << QStringList{"h"} << 2;
        QTest::newRow("LF CR is two breaks") << "h\n\ra" << QStringList{"h"} << 2;
        QTest::newRow("nothing") << "" << QStringList{} << 0;
        // When the first line is empty, the headers are empty and "h" becomes the first data row.
        QTest::newRow("empty first line") << "\nh\na" << QStringList{} << 2;
        // Each line is split on its own, so an open quote does not carry a cell over to the next
        // line.
        QTest::newRow("quoted cell does not span lines") << "h\n\"a\nb\"" << QStringList{"h"} << 2;
    }
    void lines() {
        QFETCH(QString, text);
        QFETCH(QStringList, headers);
        QFETCH(int, rows);
        const TCSVFile f = ParseCSVText(text);
        QCOMPARE(f.Headers, headers);
        QCOMPARE(int(f.Rows.size()), rows);
    }

    // Rows are held in blocks; every row reads back as it went in, across
    // block boundaries, with text beyond Latin-1, empty cells and empty
    // lines; blocks let go read as empty and leave the later rows whole.
    void rowsHeldCompactly() {
        // Builds 2500 rows so that several blocks fill. Each row with i % 97 == 5 is left empty.
        // Every other row has 1 to 4 cells (i % 4 + 1); cell 1 is an empty string and the rest
        // carry text outside Latin-1, including a character beyond the Basic Multilingual Plane.
        QVector<QStringList> wanted;
        TCSVRows rows;
        for (int i = 0; i < 2500; ++i) {
            QStringList cells;
            if (i % 97 != 5)
                for (int c = 0; c <= i % 4; ++c)
                    cells << (c == 1 ? QString() : QStringLiteral("r%1c%2 \u00e9\U0001F600\u200F").arg(i).arg(c));
            wanted << cells;
            rows << cells;
        }
        QCOMPARE(rows.size(), wanted.size());
        qsizetype r = 0;
        for (const QStringList& row : rows) {
            QCOMPARE(row, wanted.at(r));
            QCOMPARE(rows.cellCount(r), wanted.at(r).size());
            // Indexes −1 and past the last cell must read as an empty string, as
            // `QStringList::value` does for `wanted`.
            for (int c = -1; c <= 5; ++c)
                QCOMPARE(rows.cell(r, c), wanted.at(r).value(c));
            ++r;
        }
        QCOMPARE(r, wanted.size());
        // Only whole blocks lying entirely before the index are released. With blocks of 1024,
        // 2000 frees rows 0..1023 and keeps the block that holds row 2000.
        rows.releaseBefore(2000); // the block of 1024..2047 is still being read
        QVERIFY(rows.at(0).isEmpty() && rows.at(1023).isEmpty());
        QCOMPARE(rows.at(1024), wanted.at(1024));
        // 2048 is the first row of the next block, so the whole block 1024..2047 is now released.
        // Its rows read as empty with zero cells.
        rows.releaseBefore(2048);
        QVERIFY(rows.at(2047).isEmpty() && rows.cell(2047, 0).isEmpty() && rows.cellCount(2047) == 0);
        QCOMPARE(rows.at(2048), wanted.at(2048));
        QCOMPARE(rows.last(), wanted.last());
        // Releasing blocks leaves the row count unchanged, so later row indexes stay valid.
        QCOMPARE(rows.size(), wanted.size());
    }

    // Reading records while letting go of the rows behind gives what reading
    // a copy does, over many blocks of rows.
    void recordsWhileLettingGo() {
        // Each of the 3000 memos is quoted and holds a comma and a non-ASCII letter, so splitting
        // and decoding are exercised in every block. Amounts are −(i % 50).25.
        QString text = QStringLiteral("Date,Amount,Description\n");
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("2024-01-%1,-%2.25,\"SHOP %3, \u00c4\"\n").arg(1 + i % 28).arg(i % 50).arg(i);
        TCSVFile file = ParseCSVText(text);
        const TStatementRecords kept = ReadCSVRecords(file, amountMap(), 1, TCSVSettings());
        // The moved-from file lets the reader release rows it has passed. Its records must match
        // those read from the untouched lvalue in every payee, hash, amount and date.
        const TStatementRecords consumed = ReadCSVRecords(std::move(file), amountMap(), 1, TCSVSettings());
        QCOMPARE(kept.Records.size(), 3000);
        QCOMPARE(consumed.Records.size(), 3000);
        for (int i = 0; i < 3000; ++i)
            QVERIFY2(kept.Records[i].Payee == consumed.Records[i].Payee &&
                         kept.Records[i].Hash == consumed.Records[i].Hash &&
                         kept.Records[i].TransAmount == consumed.Records[i].TransAmount &&
                         kept.Records[i].TxDate == consumed.Records[i].TxDate,
                     qPrintable(QString::number(i)));
        QCOMPARE(consumed.Records[2999].Payee, QStringLiteral("SHOP 2999, \u00c4"));
        // Row 2999 has 2999 % 50 = 49, so its amount is −49.25. `raw()` counts ten-thousandths,
        // which gives −4925 × 100.
        QCOMPARE(consumed.Records[2999].TransAmount.raw(), -4925LL * 100); // -49.25
    }

    // The lookup ignores case for ASCII letters only and returns the first match, so "memo" finds
    // index 1 rather than index 3. Blanks count as characters, and an empty name finds nothing,
    // giving −1.
    void findHeader_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("exact") << "Amount" << 2;
        QTest::newRow("other case") << "date" << 0;
        QTest::newRow("first of two") << "memo" << 1;
        QTest::newRow("empty name") << "" << -1;
        QTest::newRow("absent") << "Category" << -1;
        QTest::newRow("blanks count") << "Amount " << -1;
        QTest::newRow("only ASCII letters fold") << QString::fromUtf8("DÉBIT") << -1;
    }
    void findHeader() {
        QFETCH(QString, name);
        QFETCH(int, index);
        const QStringList headers{"Date", "Memo", "Amount", "MEMO", QString::fromUtf8("Débit")};
        QCOMPARE(FindHeaderIndex(headers, name), index);
    }

    // Under the US locale, dates are month/day/year; a dashed form is read on a second attempt and
    // a time after the date is ignored. A leading blank makes the bare parser fail, yet the file
    // table below expects a blank-led date to post through the import.
    void date_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("short format") << "01/15/2024" << QDate(2024, 1, 15);
        QTest::newRow("no leading zeros") << "1/5/2024" << QDate(2024, 1, 5);
        QTest::newRow("dashes read on the second try") << "01-15-2024" << QDate(2024, 1, 15);
        QTest::newRow("time after the date") << "01/15/2024 08:30" << QDate(2024, 1, 15);
        QTest::newRow("leading blank") << " 01/15/2024" << QDate();
        QTest::newRow("day and month swapped") << "15/01/2024" << QDate();
        QTest::newRow("words") << "04 Nov 2009" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("negative year") << "1/15/-2024" << QDate();
    }
    // A date written as year-month-day is that day whatever the region;
    // an impossible one is no date.
    void isoDateInEveryRegion_data() {
        // "C" and day-first regions such as en_GB are included, so a region-dependent reading of
        // 2017-01-05 as 1 May would fail here.
        QTest::addColumn<QString>("locale");
        for (const char* l : {"en_US", "de_DE", "fr_FR", "C", "nl_NL", "sv_SE", "en_GB"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }
    void isoDateInEveryRegion() {
        QFETCH(QString, locale);
        // The locale is restored before any QCOMPARE because a failing QCOMPARE returns from the
        // slot, which would otherwise leave this locale set for the tests that follow.
        QLocale::setDefault(QLocale(locale));
        const QDate iso = ParseCSVDate(QStringLiteral("2017-01-05"));
        const QDate withTime = ParseCSVDate(QStringLiteral("2024-12-31 23:59"));
        const QDate impossible = ParseCSVDate(QStringLiteral("2024-02-30"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(iso, QDate(2017, 1, 5));
        QCOMPARE(withTime, QDate(2024, 12, 31));
        QCOMPARE(impossible, QDate());
    }
    void date() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(ParseCSVDate(text), date);
    }

    // The one-row fixture posts as pending. Its negative amount −4.50 is stored as a credit of
    // 4.50 with an empty debit. With no FITID, the hash is built from the account number, the date
    // text as written, the amount text and the payee.
    void coffeeShop() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        importCSV(books, LoadCSVFile(fixture(QStringLiteral("csv"), QStringLiteral("date_description_amount.csv"))),
                  amountMap());
        const auto rows = storedRows(books, acc);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].date, QDate(2024, 1, 15));
        QCOMPARE(rows[0].credit, money("4.50"));
        QCOMPARE(rows[0].debit, Currency());
        QCOMPARE(rows[0].amount, money("-4.50"));
        QCOMPARE(rows[0].payee, QStringLiteral("COFFEE SHOP"));
        QCOMPARE(rows[0].status, QStringLiteral("P"));
        QCOMPARE(rows[0].fitId, QString());
        QCOMPARE(rows[0].hash, MakeTransactionHash(QString::number(acc), QString(), QStringLiteral("01/15/2024"),
                                                   QStringLiteral("-4.50"), QStringLiteral("COFFEE SHOP")));
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    // The mapping string is split on '|' into eight fields in the order noted in the comment
    // beside it, and an empty field leaves that column unmapped. The rows column uses the `payees`
    // format; an empty error column means no exception is expected.
    void files_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("mapping"); // date|amount|debit|credit|memo|category|fitid|transid
        QTest::addColumn<QString>("rows");    // payee=amount;...
        QTest::addColumn<QString>("error");
        const QString basic = QStringLiteral("Date|Amount|||Description|||");
        // With both columns mapped, a non-zero debit posts negative and a credit positive. A zero
        // debit gives way to the credit in the same row.
        QTest::newRow("debit wins over credit, a zero debit yields") << "debit_credit_columns.csv"
                                                                     << "Date||Debit|Credit|Memo|||"
                                                                     << "RENT=-25.00;REFUND=25.00;SALARY=1200.00"
                                                                     << "";
        QTest::newRow("quoted cells") << "quoted_commas.csv" << basic
                                      << "SMITH, JOHN \"JJ\"=-10.00;QUOTED, DATE=-1234.50"
                                      << "";
        QTest::newRow("header only") << "header_only.csv" << basic << ""
                                     << "";
        // The row whose quote never closes still posts, with the quote kept in its payee. The rows
        // around it are unaffected.
        QTest::newRow("quote never closed: no partial row")
            << "unclosed_quote.csv" << basic << "GOOD ROW=-1.00;\"NEVER CLOSED=-2.00;AFTER=-3.00"
            << "";
        QTest::newRow("short and empty rows read missing cells as empty") << "short_rows.csv"
                                                                          << "Date|Amount|||Description|Category||"
                                                                          << "SHORT ROW=-1.00;=0.00;FULL ROW=-3.00"
                                                                          << "";
        // An amount that cannot be read drops only its own row. The row after it, "NEVER READ", is
        // still posted.
        QTest::newRow("bad amount skips its row only")
            << "bad_amount_third_row.csv" << basic << "FIRST=-1.00;SECOND=-2.00;NEVER READ=-4.00"
            << "";
        QTest::newRow("CR line ends") << "cr_only_line_ends.csv" << basic << "OLD MAC ONE=-1.00;OLD MAC TWO=-2.00"
                                      << "";
        QTest::newRow("mapped name in another case") << "date_description_amount.csv"
                                                     << "date|AMOUNT|||description|||"
                                                     << "COFFEE SHOP=-4.50"
                                                     << "";
        // A mapped date header that is absent from the file behaves like an empty one: the same
        // error is raised and nothing is posted.
        QTest::newRow("date column not among the headers") << "date_description_amount.csv"
                                                           << "Posted|Amount|||Description|||"
                                                           << ""
                                                           << "Date column is not mapped.";
        QTest::newRow("date column empty") << "date_description_amount.csv"
                                           << "|Amount|||Description|||"
                                           << ""
                                           << "Date column is not mapped.";
        QTest::newRow("dates: dashed, timed and blank-led read")
            << "date_forms.csv" << basic << "DASHED=-1.00;WITH TIME=-2.00;LEADING SPACE=-3.00"
            << "";
    }
    void files() {
        QFETCH(QString, file);
        QFETCH(QString, mapping);
        QFETCH(QString, rows);
        QFETCH(QString, error);
        const QStringList m = mapping.split(QLatin1Char('|'));
        // The ninth member is left value-initialised.
        const TCSVMap map{m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], {}};
        TestBooks books;
        // The opening balance of 5.00 makes the consistency check cover a non-zero starting
        // balance.
        const int acc = books.addAccount(QStringLiteral("Checking"), money("5.00"));
        books.select(acc);
        QString raised;
        try {
            // Errors from loading or posting are caught together. `raised` stays empty when there
            // is none and is compared with the expected text.
            importCSV(books, LoadCSVFile(fixture(QStringLiteral("csv"), file)), map);
        } catch (const LedgroveError& e) {
            raised = e.message();
        }
        QCOMPARE(raised, error);
        QCOMPARE(payees(books, acc), rows);
        for (const StoredRow& r : storedRows(books, acc))
            QCOMPARE(r.status, QStringLiteral("P"));
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    // A row with a FITID hashes from the account and the FITID alone. A row with only a TransID
    // uses that value in the same place. A row with neither falls back to date, amount and payee
    // text.
    void identifiersAndDuplicates() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        TCSVMap map = amountMap();
        map.FITIDCol = QStringLiteral("FITID");
        map.TransIDCol = QStringLiteral("TransID");
        const TCSVFile file = LoadCSVFile(fixture(QStringLiteral("csv"), QStringLiteral("fitid_transid_columns.csv")));
        importCSV(books, file, map);
        const auto rows = storedRows(books, acc);
        QCOMPARE(rows.size(), 3);
        const QString a = QString::number(acc);
        QHash<QString, QPair<QString, QString>> byPayee;
        for (const StoredRow& r : rows)
            byPayee.insert(r.payee, {r.fitId, r.hash});
        QCOMPARE(byPayee.value(QStringLiteral("HAS FITID")).first, QStringLiteral("F1"));
        QCOMPARE(byPayee.value(QStringLiteral("HAS FITID")).second, MakeTransactionHash(a, "F1", {}, {}, {}));
        QCOMPARE(byPayee.value(QStringLiteral("HAS TRANSID")).first, QStringLiteral("T2"));
        QCOMPARE(byPayee.value(QStringLiteral("HAS TRANSID")).second, MakeTransactionHash(a, "T2", {}, {}, {}));
        QCOMPARE(byPayee.value(QStringLiteral("NEITHER")).second,
                 MakeTransactionHash(a, {}, QStringLiteral("01/15/2024"), QStringLiteral("-3.00"),
                                     QStringLiteral("NEITHER")));
        // The same file again: every row is a duplicate.
        importCSV(books, file, map);
        QCOMPARE(storedRows(books, acc).size(), 3);
        // A changed memo gives a row without identifier another fingerprint: it
        // is a new row; the pending row of the same amount came from the bank
        // and is matched by its own fingerprint alone.
        TCSVFile changed;
        changed.Headers = file.Headers;
        changed.RowLines = file.RowLines;
        // Copies every row and changes only the third (r == 2), giving it a new memo. The
        // identifier rows stay identical, so they are duplicates again.
        for (qsizetype r = 0; r < file.Rows.size(); ++r) {
            QStringList row = file.Rows.at(r);
            if (r == 2)
                row[1] = QStringLiteral("NEITHER, RENAMED");
            changed.Rows << row;
        }
        importCSV(books, changed, map);
        const auto after = storedRows(books, acc);
        // Four rows: the original three, plus the renamed row, which is posted as a new pending
        // row under its own hash.
        QCOMPARE(after.size(), 4);
        const QString renamed = MakeTransactionHash(a, {}, QStringLiteral("01/15/2024"), QStringLiteral("-3.00"),
                                                    QStringLiteral("NEITHER, RENAMED"));
        int posted = 0;
        for (const StoredRow& r : after)
            posted +=
                r.hash == renamed && r.status == QLatin1String("P") && r.payee == QLatin1String("NEITHER, RENAMED");
        QCOMPARE(posted, 1);
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    // Mappings are stored per account. An account with none loads a default `TCSVMap`. Saving
    // again overwrites in place, so the table keeps one row, and another account still sees
    // nothing.
    void mappingStore() {
        TestBooks books;
        const int a = books.addAccount(QStringLiteral("A"));
        const int b = books.addAccount(QStringLiteral("B"));
        books.select(a);
        QCOMPARE(LoadCSVMapping(books.dm().session(), currentAccount(books)), TCSVMap());
        TCSVMap m;
        m.DateCol = QStringLiteral("Transaction Date Posted To The Account"); // longer than the column
        m.AmountDebitCol = QStringLiteral("Debit");
        m.AmountCreditCol = QStringLiteral("Credit");
        m.MemoCol = QStringLiteral("Memo");
        SaveCSVMapping(books.dm().session(), currentAccount(books), m); // amount and category unmapped
        QCOMPARE(LoadCSVMapping(books.dm().session(), currentAccount(books)), m);
        m.TransIDCol = QStringLiteral("Ref");
        SaveCSVMapping(books.dm().session(), currentAccount(books), m);
        QCOMPARE(LoadCSVMapping(books.dm().session(), currentAccount(books)), m);
        QCOMPARE(books.rowCount(QStringLiteral("CSVMapping")), 1);
        books.select(b);
        QCOMPARE(LoadCSVMapping(books.dm().session(), currentAccount(books)), TCSVMap());
    }

    void unreadableFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        // 64 KiB of bytes from a fixed seed (42), so a failure can be repeated exactly.
        QByteArray junk(64 * 1024, '\0');
        QRandomGenerator rng(42);
        for (char& c : junk)
            c = char(rng.bounded(256));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary junk") << junk;
        // A single data line of more than 10 MB, whose memo cell is one run of 'x'.
        QTest::newRow("10 MB single line") << QByteArray("Date,Description,Amount\n01/15/2024,") +
                                                  QByteArray(10 * 1024 * 1024, 'x') + QByteArray(",-1.00");
    }
    void unreadableFiles() {
        QFETCH(QByteArray, bytes);
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        QTemporaryDir dir;
        try {
            // A `LedgroveError` is allowed. The test only requires that anything posted is pending
            // and that the books stay consistent.
            importCSV(books, LoadCSVFile(writeFile(dir.path(), QStringLiteral("bad.csv"), bytes)), amountMap());
        } catch (const LedgroveError&) {
            // "Date column is not mapped." or an amount that cannot be read
        }
        for (const StoredRow& r : storedRows(books, acc))
            QCOMPARE(r.status, QStringLiteral("P"));
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    void missingFile() {
        // The error message must include both the path and the system's reason text.
        const QString path = QDir::tempPath() + QStringLiteral("/no-such-statement.csv");
        try {
            LoadCSVFile(path);
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().contains(path) && e.message().contains(QStringLiteral("No such file")),
                     qPrintable(e.message()));
        }
    }

    // Real bank CSV files, when the folder is beside the repository (never
    // copied into it): every one is read and imported without a crash or a
    // partial row; the two the reader can map post every dated row.
    void realFiles() {
        const QDir dir(QStringLiteral(LEDGROVE_TEST_DATA "/../../../shared/realworld/csv"));
        if (!dir.exists())
            QSKIP("no real-world statements beside the repository");
        // For each recognised file: the mapping to use, the locale its dates and amounts need, and
        // how many rows must post.
        struct Known {
            TCSVMap map;
            const char* locale;
            int posted;
        };
        const QHash<QString, Known> known = {
            {"Metasaura_ofxstatement-lloyds__sample-statement.csv",
             {{"Transaction Date", {}, "Debit Amount", "Credit Amount", "Transaction Description", {}, {}, {}},
              "en_GB",
              12}},
            {"reubano_csv2ofx__pcmastercard.csv",
             {{"Date", "Amount", {}, {}, "Merchant Name", {}, {}, {}, {}}, "en_US", 2}}};
        for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name)) {
            TestBooks books;
            const TCSVFile file = LoadCSVFile(f.filePath());
            const int acc = books.addAccount(QStringLiteral("Checking"));
            books.select(acc);
            const QStringList h = file.Headers;
            const bool isKnown = known.contains(f.fileName());
            const Known k = known.value(f.fileName());
            // An unknown file is tried with header 0 as date, header 2 as amount and header 1 as
            // memo. `value()` returns an empty string when there are fewer headers, which leaves
            // that column unmapped.
            if (isKnown)
                QLocale::setDefault(QLocale(QString::fromLatin1(k.locale)));
            QString error;
            try {
                importCSV(books, file,
                          isKnown ? k.map : TCSVMap{h.value(0), h.value(2), {}, {}, h.value(1), {}, {}, {}, {}});
            } catch (const LedgroveError& e) {
                error = e.message();
            }
            // Restored before any comparison, so a failing check cannot leave a bank's locale set
            // for the next file.
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
            // Unknown files may raise errors. Only the two known files must import cleanly, with
            // an exact count of posted rows.
            if (isKnown) {
                QCOMPARE(error, QString());
                QCOMPARE(int(storedRows(books, acc).size()), k.posted);
            }
            VERIFY_BOOKS_CONSISTENT(books, acc);
        }
    }
};

LEDGROVE_TEST_MAIN(TestCSVReader)
#include "tst_csvreader.moc"
