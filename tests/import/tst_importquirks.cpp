// Bank files as real banks write them, and the faults they used to cause:
// each reader is tried on bytes alone where it can be, the poster through the
// register view as the user fills it.
#include "CSVImport.h"
#include "CSVSettings.h"
#include "ImportCommon.h"
#include "ImportPoster.h"
#include "ImportTestSupport.h"
#include "MoneyReader.h"
#include "OFXImport.h"
#include "Progress.h"

#include <QFile>
#include <QTest>

namespace {

// "PAYEE=amount@yyyy-MM-dd;..." of a reader's records.
QString describe(const TStatementRecords& s) {
    // Records are joined in the order the reader emits them, so the expected strings also pin that
    // order.
    QStringList out;
    for (const TTransactionRecord& r : s.Records)
        out << r.Payee + QLatin1Char('=') + r.TransAmount.formatPlain() + QLatin1Char('@') +
                   r.TxDate.toString(Qt::ISODate);
    return out.join(QLatin1Char(';'));
}

// Reading is repeated under each default locale, "C" included, to show results do not depend on
// QLocale's default.
const QStringList kLocales{QStringLiteral("en_US"), QStringLiteral("de_DE"), QStringLiteral("fr_FR"),
                           QStringLiteral("C")};

// The destructor restores en_US, not the previous default, so the tests assume en_US was the
// default before each guard.
struct LocaleGuard {
    explicit LocaleGuard(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~LocaleGuard() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

} // namespace

class TestImportQuirks : public QObject {
    Q_OBJECT
private slots:
    // OFX amounts are read with a point or a comma as decimal mark in every locale; "+1500" reads
    // as 1500.00, and text or an empty amount makes the record skipped instead of posted.
    void ofxAmountsWhateverTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("trnamt");
        QTest::addColumn<QString>("amount"); // empty: skipped as unreadable
        for (const QString& l : kLocales) {
            const QByteArray n = l.toLatin1();
            QTest::newRow((n + " point").constData()) << l << "-42.10"
                                                      << "-42.10";
            QTest::newRow((n + " comma").constData()) << l << "-42,10"
                                                      << "-42.10";
            QTest::newRow((n + " plus, no decimals").constData()) << l << "+1500"
                                                                  << "1500.00";
            QTest::newRow((n + " not a number").constData()) << l << "abc"
                                                             << "";
            QTest::newRow((n + " empty").constData()) << l << ""
                                                      << "";
        }
    }
    void ofxAmountsWhateverTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, trnamt);
        QFETCH(QString, amount);
        LocaleGuard guard(locale);
        const TStatementRecords s = ReadOFXText(
            QStringLiteral(
                "<OFX>\n<STMTTRN>\n<DTPOSTED>20240115\n<TRNAMT>%1\n<FITID>X1\n<NAME>SHOP\n</STMTTRN>\n</OFX>")
                .arg(trnamt),
            1);
        if (amount.isEmpty()) {
            QCOMPARE(s.Records.size(), 0);
            QCOMPARE(s.Skipped.size(), 1);
            QCOMPARE(s.Skipped[0].Line, 2);
            QCOMPARE(s.Skipped[0].Reason, QStringLiteral("amount unreadable"));
            QVERIFY(s.Skipped[0].Detail.contains(QStringLiteral("X1")));
        } else {
            QCOMPARE(s.Records.size(), 1);
            QCOMPARE(s.Records[0].TransAmount, money(amount.toLatin1().constData()));
        }
    }

    // CDATA keeps markup characters literally and the surrounding blanks are trimmed. Each empty
    // case has its own EmptyReason: not OFX, a bank error (with &amp; decoded), no record with a
    // valid date (one lacks DTPOSTED, one has "x"), and an empty transaction list.
    void ofxCdataAndEmptyFiles_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("emptyReason");
        QTest::newRow("cdata payee")
            << "<OFX><STMTTRN><DTPOSTED>20240115</DTPOSTED><TRNAMT>-3.00</TRNAMT><FITID>C1</FITID>"
               "<NAME><![CDATA[  CAFE <B> & CO ]]></NAME></STMTTRN></OFX>"
            << "CAFE <B> & CO=-3.00@2024-01-15"
            << "";
        QTest::newRow("not an ofx file") << "Date,Amount\n01/15/2024,1.00\n"
                                         << ""
                                         << "not an OFX statement";
        QTest::newRow("bank error")
            << "<OFX><STMTTRNRS><STATUS><CODE>2000<SEVERITY>ERROR<MESSAGE>General error &amp; more</STATUS>"
               "</STMTTRNRS></OFX>"
            << ""
            << "the bank reported an error: General error & more";
        QTest::newRow("no dates") << "<OFX><STMTTRN><TRNAMT>1<FITID>A</STMTTRN><STMTTRN><DTPOSTED>x<TRNAMT>1<FITID>B"
                                     "</STMTTRN></OFX>"
                                  << ""
                                  << "no transaction has a date";
        QTest::newRow("empty list") << "<OFX><STATUS><CODE>0<MESSAGE>OK</STATUS><BANKTRANLIST></BANKTRANLIST></OFX>"
                                    << ""
                                    << "the statement lists no transactions";
    }
    void ofxCdataAndEmptyFiles() {
        QFETCH(QString, text);
        QFETCH(QString, records);
        QFETCH(QString, emptyReason);
        const TStatementRecords s = ReadOFXText(text, 1);
        QCOMPARE(describe(s), records);
        QCOMPARE(s.EmptyReason, emptyReason);
    }

    // Two statements, account 111 with one record and 222 with two, end up in one record list.
    void ofxSeveralAccounts() {
        const QString stmt = QStringLiteral("<STMTRS><BANKACCTFROM><ACCTID>%1</BANKACCTFROM><BANKTRANLIST>%2"
                                            "</BANKTRANLIST></STMTRS>");
        const QString trn = QStringLiteral("<STMTTRN><DTPOSTED>20240115<TRNAMT>-1.00<FITID>%1<NAME>%1</STMTTRN>");
        TStatementRecords s = ReadOFXText(
            QStringLiteral("<OFX>") + stmt.arg(QStringLiteral("111"), trn.arg(QStringLiteral("A"))) +
                stmt.arg(QStringLiteral("222"), trn.arg(QStringLiteral("B")) + trn.arg(QStringLiteral("C"))) +
                QStringLiteral("</OFX>"),
            1);
        // Pairs come in file order, each with that account's record count.
        const QList<QPair<QString, int>> ids = StatementAccountIds(s);
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids[0], qMakePair(QStringLiteral("111"), 1));
        QCOMPARE(ids[1], qMakePair(QStringLiteral("222"), 2));
        // Drops every record not belonging to account 222.
        KeepAccountId(s, QStringLiteral("222"));
        QCOMPARE(describe(s), QStringLiteral("B=-1.00@2024-01-15;C=-1.00@2024-01-15"));
    }

    // The decimal column names the decimal mark, and the other mark may group thousands. Currency
    // signs and codes, blanks, apostrophes, non-breaking spaces and direction marks are dropped,
    // and parentheses make the amount negative. With the wrong mark the text is unreadable rather
    // than misread: "-4,50" read with '.' gives no value instead of -450.
    void bankAmounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("amount"); // empty: unreadable
        QTest::newRow("decimal comma") << "-4,50"
                                       << ","
                                       << "-4.50";
        QTest::newRow("grouped decimal comma") << "1.234,56"
                                               << ","
                                               << "1234.56";
        QTest::newRow("grouped decimal point") << "1,234.56"
                                               << "."
                                               << "1234.56";
        QTest::newRow("dollar after sign, blank") << "- $220.00"
                                                  << "."
                                                  << "-220.00";
        QTest::newRow("plus and dollar") << "+ $1,150.00"
                                         << "."
                                         << "1150.00";
        QTest::newRow("dollar before sign") << "$-12.00"
                                            << "."
                                            << "-12.00";
        QTest::newRow("euro sign after") << "-4,50 €"
                                         << ","
                                         << "-4.50";
        QTest::newRow("code before") << "EUR 12,00"
                                     << ","
                                     << "12.00";
        QTest::newRow("apostrophe thousands") << "11'373.94"
                                              << "."
                                              << "11373.94";
        QTest::newRow("non-breaking space thousands") << QString::fromUtf8("1\u00a0234,50") << ","
                                                      << "1234.50";
        QTest::newRow("direction marks") << QString::fromUtf8("\u200e-7.25\u200f") << "."
                                         << "-7.25";
        QTest::newRow("parentheses") << "(1,234.50)"
                                     << "."
                                     << "-1234.50";
        QTest::newRow("lakh grouping") << "1,00,000.00"
                                       << "."
                                       << "100000.00";
        // With ',' as decimal mark, a point followed by three digits is grouping, so "2.500" is
        // 2500.00.
        QTest::newRow("grouped, no decimals") << "2.500"
                                              << ","
                                              << "2500.00";
        // The wrong decimal mark: unreadable rather than a wrong amount.
        QTest::newRow("decimal comma read with a point") << "-4,50"
                                                         << "."
                                                         << "";
        QTest::newRow("grouped decimal comma read with a point") << "-1.234,56"
                                                                 << "."
                                                                 << "";
        QTest::newRow("grouped decimal point read with a comma") << "1,234.56"
                                                                 << ","
                                                                 << "";
        QTest::newRow("trailing minus") << "12.00-"
                                        << "."
                                        << "";
        QTest::newRow("two decimal marks") << "1,2,3"
                                           << ","
                                           << "";
        QTest::newRow("no digits") << "EUR"
                                   << "."
                                   << "";
        QTest::newRow("two signs") << "--5"
                                   << "."
                                   << "";
        QTest::newRow("blanks around") << "  4.5 "
                                       << "."
                                       << "4.50";
        QTest::newRow("plus sign") << "+3"
                                   << "."
                                   << "3.00";
        // The amount keeps four decimals, and here the fifth rounds up to 0.0001.
        QTest::newRow("fifth decimal rounds") << "0.00005"
                                              << "."
                                              << "0.0001";
        QTest::newRow("two decimal points") << "1.2.3"
                                            << "."
                                            << "";
        QTest::newRow("sign only") << "-"
                                   << "."
                                   << "";
        QTest::newRow("empty parentheses") << "()"
                                           << "."
                                           << "";
        // 999,999,999,999.99 is the largest magnitude accepted; -1,000,000,000,000.00 is one cent
        // beyond it and is rejected, as is a 20-digit number.
        QTest::newRow("largest") << "999,999,999,999.99"
                                 << "."
                                 << "999999999999.99";
        QTest::newRow("a cent beyond the largest") << "-1.000.000.000.000,00"
                                                   << ","
                                                   << "";
        QTest::newRow("more digits than money holds") << "99999999999999999999"
                                                      << "."
                                                      << "";
    }
    void bankAmounts() {
        QFETCH(QString, text);
        QFETCH(QString, decimal);
        QFETCH(QString, amount);
        // Every data row has a non-empty decimal column, so at(0) is in range.
        const std::optional<Currency> v = MoneyReader::readBank(text, decimal.at(0));
        if (amount.isEmpty())
            QVERIFY(!v.has_value());
        else
            QCOMPARE(v.value_or(Currency::fromRaw(-1)), money(amount.toLatin1().constData()));
    }

    // The order string says which part comes first. Two-digit years read as 20xx ("24" is 2024),
    // English month names are accepted, and a time after 'T' or a blank is ignored. A month of 15
    // under "mdy", a balance word or an empty cell gives a null QDate.
    void bankDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QDate>("date");
        QTest::newRow("dmy dots") << "15.01.2024"
                                  << "dmy" << QDate(2024, 1, 15);
        QTest::newRow("dmy no zeros, two-digit year") << "5/1/24"
                                                      << "dmy" << QDate(2024, 1, 5);
        QTest::newRow("mdy dashes") << "01-15-2024"
                                    << "mdy" << QDate(2024, 1, 15);
        QTest::newRow("ymd with time after T") << "2024-01-15T08:30:00"
                                               << "ymd" << QDate(2024, 1, 15);
        QTest::newRow("month name") << "04 Nov 2009"
                                    << "dmy" << QDate(2009, 11, 4);
        QTest::newRow("full month name and time") << "4 November 2009 8:05"
                                                  << "dmy" << QDate(2009, 11, 4);
        QTest::newRow("mdy with time") << "01/15/2024 08:30"
                                       << "mdy" << QDate(2024, 1, 15);
        QTest::newRow("ymd without separators") << "20240115"
                                                << "ymd" << QDate(2024, 1, 15);
        QTest::newRow("wrong order") << "15/01/2024"
                                     << "mdy" << QDate();
        QTest::newRow("saldo line") << "Saldo"
                                    << "dmy" << QDate();
        QTest::newRow("empty") << ""
                               << "dmy" << QDate();
    }
    void bankDates() {
        QFETCH(QString, text);
        QFETCH(QString, order);
        QFETCH(QDate, date);
        QCOMPARE(ParseBankDate(text, order), date);
    }

    // Whole files through the settings, on bytes alone.
    void csvFiles_data() {
        // Mapping and settings are packed as '|'-separated fields and split below. An empty date
        // order lets the reader take the order from the dates themselves.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("mapping");  // date|amount|memo
        QTest::addColumn<QString>("settings"); // order|indicator column|debit|credit
        QTest::addColumn<QString>("records");
        QTest::addColumn<int>("skipped");
        QTest::newRow("semicolons, decimal comma, preamble, trailing balance line")
            << "semicolon_decimal_comma_preamble.csv"
            << "Buchungstag|Betrag|Verwendungszweck"
            << "dmy|||"
            << "KAFFEE=-4.50@2024-01-15;MIETE=-1234.56@2024-01-16;GEHALT=2500.00@2024-01-17" << 1;
        QTest::newRow("day before month") << "day_month_dates.csv"
                                          << "Date|Amount|Payee"
                                          << "dmy|||"
                                          << "DAY FIRST=-1.00@2024-02-03;THIRTEENTH=-2.00@2024-02-13" << 0;
        // Without a date order the dates themselves show theirs, in every region.
        QTest::newRow("day before month, no order given")
            << "day_month_dates.csv"
            << "Date|Amount|Payee"
            << "|||"
            << "DAY FIRST=-1.00@2024-02-03;THIRTEENTH=-2.00@2024-02-13" << 0;
        QTest::newRow("preamble, no order given")
            << "semicolon_decimal_comma_preamble.csv"
            << "Buchungstag|Betrag|Verwendungszweck"
            << "|||"
            << "KAFFEE=-4.50@2024-01-15;MIETE=-1234.56@2024-01-16;GEHALT=2500.00@2024-01-17" << 1;
        // Amounts in the file carry no sign: "D" in the CreditDebet column makes one negative and
        // "C" keeps it positive.
        QTest::newRow("unsigned amounts with an indicator")
            << "unsigned_with_indicator.csv"
            << "Datum|Bedrag|Omschrijving"
            << "ymd|CreditDebet|D|C"
            << "SALARIS=1500.00@2024-01-15;HUUR=-850.00@2024-01-16" << 0;
    }
    void csvFiles() {
        QFETCH(QString, file);
        QFETCH(QString, mapping);
        QFETCH(QString, settings);
        QFETCH(QString, records);
        QFETCH(int, skipped);
        const QStringList m = mapping.split(QLatin1Char('|'));
        const QStringList st = settings.split(QLatin1Char('|'));
        TCSVMap map;
        map.DateCol = m[0];
        map.AmountCol = m[1];
        map.MemoCol = m[2];
        TCSVSettings s;
        s.DateOrder = st[0];
        s.IndicatorCol = st[1];
        s.IndicatorDebit = st[2];
        s.IndicatorCredit = st[3];
        for (const QString& l : kLocales) {
            LocaleGuard guard(l);
            // The file is reread inside each locale, so every step from decoding to records runs
            // under that default.
            const QByteArray bytes = bytesOf(fixture(QStringLiteral("csv"), file));
            // SplitCSV looks for the header using the mapped date column name, which lets it step
            // past preamble lines.
            const TCSVLayout layout = SplitCSV(DecodeCSVBytes(bytes, QString()), s, map.DateCol);
            const TStatementRecords r = ReadCSVRecords(layout.File, map, 1, s);
            QCOMPARE(describe(r), records);
            QCOMPARE(r.Skipped.size(), skipped);
        }
    }

    void csvLayout() {
        const TCSVLayout l = SplitCSV(QStringLiteral("Title\n\nKonto;1\nDate;Amount;Memo\n1.1.2024;1,00;A\n"), {},
                                      QStringLiteral("date"));
        QCOMPARE(l.Delimiter, QLatin1Char(';'));
        QCOMPARE(l.HeaderLine, 4);
        QCOMPARE(l.File.Headers, (QStringList{"Date", "Amount", "Memo"}));
        QCOMPARE(l.RowLines, QVector<int>{5});
        QCOMPARE(l.File.RowLines, QVector<int>{5});
        TCSVSettings none;
        // HeaderLine -1 means the file has no header: the first line is data and the columns get
        // the names "Column 1", "Column 2" and so on.
        none.HeaderLine = -1;
        const TCSVLayout n = SplitCSV(QStringLiteral("1/2/2024\t5.00\tX\n"), none, QString());
        QCOMPARE(n.Delimiter, QLatin1Char('\t'));
        QCOMPARE(n.File.Headers, (QStringList{"Column 1", "Column 2", "Column 3"}));
        QCOMPARE(n.File.Rows.size(), 1);
    }

    // The header line of a file whose mapped names are not known yet.
    void guessedHeaderLine_data() {
        QTest::addColumn<QString>("text");
        // With no known column names, the header is guessed from the text alone. A preamble with
        // more cells than the table, a trailing delimiter or a title line do not fool it, and a
        // file without any dates still takes its first line as header.
        QTest::addColumn<int>("line"); // 0: no header
        QTest::newRow("preamble wider than the table")
            << "Account name: ,X,,,,\nBalance: ,63.86,,,,\nDate,Memo,Debit,Credit,Balance\n\n"
               "04 Nov 2009,A,18.75,,902.74\n06 Nov 2009,B,819.48,,83.26\n"
            << 3;
        QTest::newRow("header with a trailing delimiter")
            << "Date,Type,Memo,Debit,Credit,Balance,\n15/01/2024,DEB,A,8.99,,2040.59\n12/01/2024,DEB,B,4.79,,2049.58\n"
            << 1;
        QTest::newRow("title and key lines")
            << "KNAB EXPORT;;;\nDatum;Bedrag;Omschrijving;\n\"21-06-2019\";\"1,00\";A;\n"
            << 2;
        QTest::newRow("data from the first line") << "1/2/2024,5.00,X\n1/3/2024,6.00,Y\n" << 0;
        QTest::newRow("no dates at all") << "Name,Amount\nA,1\nB,2\n" << 1;
    }
    void guessedHeaderLine() {
        QFETCH(QString, text);
        QFETCH(int, line);
        QCOMPARE(SplitCSV(text, {}, QString()).HeaderLine, line);
    }

    void typedRowIsMatchedNotDuplicated() {
        // A cleared row typed into the register: the amount not typed stays null.
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"), money("100.00"));
        books.select(acc);
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue(QStringLiteral("CrDate"), QDate(2024, 1, 15));
        reg->setValue(QStringLiteral("CrPayee"), QStringLiteral("Coffee"));
        // Only the credit column is typed, so debit stays NULL in the table, as the next check
        // confirms.
        reg->setValue(QStringLiteral("CrAmountCredit"), QVariant::fromValue(money("42.10")));
        reg->setValue(QStringLiteral("CrClearedStat"), QStringLiteral("C"));
        reg->post();
        QVERIFY(books.rowCount(QStringLiteral("CheckRegister"), QStringLiteral("CrAmountDebit IS NULL")) == 1);
        SilentProgress progress;
        const TImportSummary s = postOFXText(
            books, currentAccount(books),
            QStringLiteral("<OFX><STMTTRN><DTPOSTED>20240116<TRNAMT>-42.10<FITID>F1<NAME>COFFEE</STMTTRN></OFX>"),
            progress);
        // The file's -42.10 on 2024-01-16, one day later, matches the typed cleared row: nothing
        // posts, the summary counts it under Confirmed, and the row takes identifier F1.
        QCOMPARE(s.Posted, 0);
        QCOMPARE(s.Confirmed, 1);
        const auto rows = storedRows(books, acc);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].fitId, QStringLiteral("F1"));
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    // New rows wait at the end of the register during an import and go into
    // place once at its end: the view then lists the account's rows exactly as
    // the table orders them, and the next row typed lands in place too.
    void importedRowsTakeTheirPlaces_data() {
        QTest::addColumn<QString>("locale");
        for (const QString& l : kLocales)
            QTest::newRow(qPrintable(l)) << l;
    }
    void importedRowsTakeTheirPlaces() {
        QFETCH(QString, locale);
        LocaleGuard guard(locale);
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        TableView* reg = books.dm().nxCkReg;
        // The amount is typed as text with the locale's decimal mark, so the register's own text
        // parsing is tested in each locale; the credit column yields negative amounts, as the
        // expected list shows.
        const auto type = [reg](const QDate& date, const char* amount, const char* status) {
            reg->append();
            reg->setValue(QStringLiteral("CrDate"), date);
            reg->setText(QStringLiteral("CrAmountCredit"),
                         QString::fromLatin1(amount).replace(QLatin1Char('.'), QLocale().decimalPoint()));
            reg->setValue(QStringLiteral("CrClearedStat"), QString::fromLatin1(status));
            reg->post();
        };
        type(QDate(2024, 1, 10), "10.00", "");
        type(QDate(2024, 1, 20), "20.00", "P"); // confirmed by the file's 20.00 in place
        type(QDate(2024, 1, 30), "30.00", "");
        // Row 1 is the pending 20.00 row, which the file's record D will confirm.
        reg->moveTo(1);
        SilentProgress progress;
        const TImportSummary s =
            postOFXText(books, currentAccount(books),
                        QStringLiteral("<OFX>"
                                       "<STMTTRN><DTPOSTED>20240125<TRNAMT>-1.00<FITID>A<NAME>LATE</STMTTRN>"
                                       "<STMTTRN><DTPOSTED>20240105<TRNAMT>-2.00<FITID>B<NAME>FIRST</STMTTRN>"
                                       "<STMTTRN><DTPOSTED>20240120<TRNAMT>-3.00<FITID>C<NAME>SAME DAY</STMTTRN>"
                                       "<STMTTRN><DTPOSTED>20240121<TRNAMT>-20.00<FITID>D<NAME>PENDING</STMTTRN>"
                                       "<STMTTRN><DTPOSTED>20240201<TRNAMT>-4.00<FITID>E<NAME>LAST</STMTTRN>"
                                       "<STMTTRN><DTPOSTED>20240105<TRNAMT>-5.00<FITID>F<NAME>FIRST TOO</STMTTRN>"
                                       "</OFX>"),
                        progress);
        // Six records: D confirms the pending row and the other five post, giving eight rows with
        // the three typed ones.
        QCOMPARE(s.Posted, 5);
        QCOMPARE(s.Confirmed, 1);
        const auto viewRows = [reg] {
            QStringList out;
            for (int row = 0; row < reg->rowCount(); ++row)
                out << reg->valueAt(row, reg->fieldIndex(QStringLiteral("CrDate"))).toDate().toString(Qt::ISODate) +
                           QLatin1Char(' ') +
                           reg->valueAt(row, reg->fieldIndex(QStringLiteral("CrTransAmount")))
                               .value<Currency>()
                               .formatPlain();
            return out;
        };
        const auto tableRows = [&books, acc] {
            QStringList out;
            for (const StoredRow& r : storedRows(books, acc))
                out << r.date.toString(Qt::ISODate) + QLatin1Char(' ') + r.amount.formatPlain();
            return out;
        };
        // Rows sharing a date appear as listed: the two 2024-01-05 rows in file order, and the
        // confirmed 20.00 row before the new 3.00 row of 2024-01-20.
        const QStringList expected{"2024-01-05 -2.00", "2024-01-05 -5.00", "2024-01-10 -10.00", "2024-01-20 -20.00",
                                   "2024-01-20 -3.00", "2024-01-25 -1.00", "2024-01-30 -30.00", "2024-02-01 -4.00"};
        QCOMPARE(tableRows(), expected);
        QCOMPARE(viewRows(), expected);
        // Equal counts mean no imported row is left waiting at the end of the view.
        QCOMPARE(reg->orderedRowCount(), reg->rowCount());
        // The row the user stood on stays current, in its place (the file confirmed it).
        QCOMPARE(reg->asString(QStringLiteral("CrFitID")), QStringLiteral("D"));
        // Index 3 is the confirmed row after the two 2024-01-05 rows and the 2024-01-10 row.
        QCOMPARE(reg->currentRow(), 3);
        type(QDate(2024, 1, 6), "6.00", "");
        // The new 2024-01-06 row lands at index 2, after both 2024-01-05 rows, without a reimport.
        QCOMPARE(reg->currentRow(), 2);
        QCOMPARE(viewRows(), tableRows());
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }

    void rowsOfOneImportNeverConfirmEachOther() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        // One pending coffee typed by hand: the first coffee of the file
        // confirms it, the second is new.
        books.addRow(acc, QDate(2024, 1, 14), money("-4.50"), QStringLiteral("COFFEE"), QStringLiteral("P"));
        books.recompute(acc);
        books.select(acc);
        TCSVMap map;
        map.DateCol = QStringLiteral("Date");
        map.AmountCol = QStringLiteral("Amount");
        map.MemoCol = QStringLiteral("Description");
        SilentProgress progress;
        // The file's first coffee confirms the typed pending row; its second one is posted, giving
        // two rows in total.
        const TImportSummary first = postCSVRows(
            books, currentAccount(books),
            LoadCSVFile(fixture(QStringLiteral("csv"), QStringLiteral("two_equal_amounts.csv"))), map, progress);
        QCOMPARE(first.Confirmed, 1);
        QCOMPARE(first.Posted, 1);
        QCOMPARE(storedRows(books, acc).size(), 2);
        // In fresh books both coffees post.
        TestBooks fresh;
        const int acc2 = fresh.addAccount(QStringLiteral("Checking"));
        fresh.select(acc2);
        // With no earlier row both coffees post, so records of one file never match each other.
        const TImportSummary second = postCSVRows(
            fresh, acc2, LoadCSVFile(fixture(QStringLiteral("csv"), QStringLiteral("two_equal_amounts.csv"))), map,
            progress);
        QCOMPARE(second.Posted, 2);
        QCOMPARE(storedRows(fresh, acc2).size(), 2);
        VERIFY_BOOKS_CONSISTENT(fresh, acc2);
    }

    void repeatedIdentifierIsPostedAndListed() {
        TestBooks books;
        const int acc = books.addAccount(QStringLiteral("Checking"));
        books.select(acc);
        const QString text = QStringLiteral("<OFX>\n<STMTTRN><DTPOSTED>20240115<TRNAMT>-1000.00<FITID>77<NAME>CHECK\n"
                                            "</STMTTRN>\n<STMTTRN><DTPOSTED>20240116<TRNAMT>-25.00<FITID>77<NAME>FEE\n"
                                            "</STMTTRN></OFX>");
        SilentProgress progress;
        const TImportSummary s = postOFXText(books, currentAccount(books), text, progress);
        QCOMPARE(s.Posted, 2);
        QCOMPARE(s.RepeatedIds.size(), 1);
        QCOMPARE(s.RepeatedIds[0].Line, 4);
        QVERIFY(ImportSummaryLines(s).join(QLatin1Char('\n')).contains(QStringLiteral("line 4")));
        // Read again, both are recognised.
        const TImportSummary again = postOFXText(books, currentAccount(books), text, progress);
        // Reading the same text again posts nothing and counts both records as matched.
        QCOMPARE(again.Posted, 0);
        QCOMPARE(again.Matched, 2);
        VERIFY_BOOKS_CONSISTENT(books, acc);
    }
};

LEDGROVE_TEST_MAIN(TestImportQuirks)
#include "tst_importquirks.moc"
