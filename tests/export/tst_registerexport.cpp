/*
 * Tests the register CSV export from its parts up: QuoteCSVField and ExportAmountField on single
 * values, then BuildCheckRegisterCSV on books filled through enterRow, then
 * ExportCheckRegisterToCSV writing to disk. Every expected file is the UTF-8 byte order mark, the
 * fixed eight-column heading, and one CR LF terminated line per row. The disk tests check that a
 * failed write raises LedgroveError naming the native path and leaves any existing file or folder
 * as it was, with nothing left beside it. Tests that change global state, the default locale or
 * the FileSystem write fault, set it back before any check that could end the test.
 */
#include "RegisterExport.h"

#include "EnteredRows.h"
#include "FileSystem.h"
#include "LedgroveError.h"
#include "TestBooks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray Heading = QByteArrayLiteral("Date,Check Number,Payee,Category,Memo,Debit,Credit,Amount\r\n");

// The parse result is dereferenced unchecked, so every literal passed here must be a plain amount
// that parses.
Currency money(const char* text) {
    return *Currency::parsePlain(QString::fromLatin1(text));
}

// The fields of one CSV line, honouring double quotes.
QStringList fieldsOf(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote, and both characters are
            // consumed.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                // A single quote closes the quoted part and is not kept in the field.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote opens quoting wherever it appears, not only at the start of a field.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is pushed after the loop, so a trailing comma yields a final empty field and
    // an empty line yields one empty field.
    fields << field;
    return fields;
}

} // namespace

class TestRegisterExport : public QObject {
    Q_OBJECT
private slots:
    void quoteField_data();
    void quoteField();
    void amountField_data();
    void amountField();
    void exportLine_data();
    void exportLine();
    void fileShapeAndPeriod();
    void amountsUnderLocales_data();
    void amountsUnderLocales();
    void replacesAnExistingFile();
    void unwritableTargetsLeaveNoHalfFile();
    void fullDiskKeepsTheOldFile();
};

// Quoting is triggered by a comma, a double quote, a line feed or a carriage return, and a quote
// inside the text is doubled; a semicolon and an empty text pass through unchanged.
void TestRegisterExport::quoteField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Grocer"
                           << "Grocer";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("comma") << "Smith, Jones & Co"
                           << "\"Smith, Jones & Co\"";
    QTest::newRow("quote doubled") << "Bob \"The\" Builder"
                                   << "\"Bob \"\"The\"\" Builder\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb"
                                     << "\"a\rb\"";
    QTest::newRow("semicolon stays") << "a;b"
                                     << "a;b";
}

void TestRegisterExport::quoteField() {
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(QuoteCSVField(text), field);
}

// Amounts are written with two decimals and no grouping, rounding halves away from zero. A value
// that rounds to zero loses its minus (-0.0049 gives 0.00), while -0.005 rounds away to -0.01.
void TestRegisterExport::amountField_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << "0"
                          << "0.00";
    QTest::newRow("two decimals") << "125.5"
                                  << "125.50";
    QTest::newRow("negative") << "-125.5"
                              << "-125.50";
    QTest::newRow("no grouping") << "1234567.891"
                                 << "1234567.89";
    QTest::newRow("half up") << "1.235"
                             << "1.24";
    QTest::newRow("half away from zero") << "-1.235"
                                         << "-1.24";
    QTest::newRow("below half") << "1.2349"
                                << "1.23";
    QTest::newRow("tiny negative is no minus") << "-0.0049"
                                               << "0.00";
    QTest::newRow("tiny negative rounds away") << "-0.005"
                                               << "-0.01";
}

void TestRegisterExport::amountField() {
    QFETCH(QString, amount);
    QFETCH(QString, text);
    // The C locale fixes the decimal point, so these cases test only rounding and formatting.
    QCOMPARE(ExportAmountField(*Currency::parsePlain(amount), QLocale::c()), text);
}

void TestRegisterExport::exportLine_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("major");
    QTest::addColumn<QString>("minor");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("line");
    // Categories of the books: HH Household (RP Repairs, EM with an empty
    // description), FD Food, and a minor XX/MS Misc whose major XX is missing.
    QTest::newRow("comma in payee, major and minor")
        << "1001"
        << "Smith, Jones & Co"
        << "HH"
        << "RP"
        << ""
        << "0"
        << "125.5"
        << "2024-01-15,1001,\"Smith, Jones & Co\",Household: Repairs,,0.00,125.50,-125.50";
    QTest::newRow("double quote in payee") << ""
                                           << "Bob \"The\" Builder"
                                           << ""
                                           << ""
                                           << ""
                                           << "10"
                                           << "0"
                                           << "2024-01-15,,\"Bob \"\"The\"\" Builder\",,,10.00,0.00,10.00";
    QTest::newRow("no category") << "7"
                                 << "Shop"
                                 << ""
                                 << ""
                                 << "note"
                                 << "0"
                                 << "3"
                                 << "2024-01-15,7,Shop,,note,0.00,3.00,-3.00";
    QTest::newRow("major only") << ""
                                << "Shop"
                                << "FD"
                                << ""
                                << ""
                                << "0"
                                << "3"
                                << "2024-01-15,,Shop,Food,,0.00,3.00,-3.00";
    // EM has an empty description, so only the major's name is written, with no colon.
    QTest::newRow("minor with empty description") << ""
                                                  << "Shop"
                                                  << "HH"
                                                  << "EM"
                                                  << ""
                                                  << "0"
                                                  << "3"
                                                  << "2024-01-15,,Shop,Household,,0.00,3.00,-3.00";
    // XX is never added as a major, so its part of the category is empty and the line starts the
    // field with ": Misc".
    QTest::newRow("minor without major keeps the colon") << ""
                                                         << "Shop"
                                                         << "XX"
                                                         << "MS"
                                                         << ""
                                                         << "0"
                                                         << "3"
                                                         << "2024-01-15,,Shop,: Misc,,0.00,3.00,-3.00";
    // Neither QQ nor ZZ exists, so the Category field is left empty rather than showing the codes.
    QTest::newRow("unknown category") << ""
                                      << "Shop"
                                      << "QQ"
                                      << "ZZ"
                                      << ""
                                      << "0"
                                      << "3"
                                      << "2024-01-15,,Shop,,,0.00,3.00,-3.00";
    // The CR LF inside the memo is kept as is within the quotes, so the file's line breaks alone
    // do not mark row ends.
    QTest::newRow("memo with line break and comma") << ""
                                                    << "Shop"
                                                    << ""
                                                    << ""
                                                    << "two\r\nlines, here"
                                                    << "1"
                                                    << "0"
                                                    << "2024-01-15,,Shop,,\"two\r\nlines, here\",1.00,0.00,1.00";
}

void TestRegisterExport::exportLine() {
    QFETCH(QString, number);
    QFETCH(QString, payee);
    QFETCH(QString, major);
    QFETCH(QString, minor);
    QFETCH(QString, memo);
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    QFETCH(QString, line);

    // A fresh set of books for each data row keeps exactly one register line in the file.
    TestBooks books;
    books.addMajor(QStringLiteral("HH"), QStringLiteral("Household"));
    books.addMinor(QStringLiteral("HH"), QStringLiteral("RP"), QStringLiteral("Repairs"));
    books.addMinor(QStringLiteral("HH"), QStringLiteral("EM"), QString());
    books.addMajor(QStringLiteral("FD"), QStringLiteral("Food"));
    books.addMinor(QStringLiteral("XX"), QStringLiteral("MS"), QStringLiteral("Misc"));
    const int account = books.addAccount(QStringLiteral("Checking"));
    // The row goes through the register as typed, so the posting rules run before the export reads
    // it.
    enterRow(
        books, account,
        {QDate(2024, 1, 15), number, payee, major, minor, memo, money(qPrintable(debit)), money(qPrintable(credit))});

    // The period covers the whole year, so the single row always falls inside it.
    const QByteArray file =
        BuildCheckRegisterCSV(books.dm().session(), account, QDate(2024, 1, 1), QDate(2024, 12, 31), QLocale::c());
    QCOMPARE(file, Bom + Heading + line.toUtf8() + "\r\n");
}

void TestRegisterExport::fileShapeAndPeriod() {
    TestBooks books;
    const int checking = books.addAccount(QStringLiteral("Checking"));
    const int savings = books.addAccount(QStringLiteral("Savings"));
    // Entered out of order; the file orders by date, then check number.
    enterRow(books, checking, {QDate(2024, 3, 31), "2", "Last day", {}, {}, {}, {}, money("1")});
    enterRow(books, checking, {QDate(2024, 3, 1), "9", "First day B", {}, {}, {}, {}, money("2")});
    enterRow(books, checking, {QDate(2024, 3, 1), "10", "First day A", {}, {}, {}, {}, money("3")});
    // The rows of February 29 and April 1 lie one day outside each end of the period, while the
    // rows on March 1 and March 31 are kept, so both ends are inclusive.
    enterRow(books, checking, {QDate(2024, 2, 29), "1", "Before", {}, {}, {}, {}, money("4")});
    enterRow(books, checking, {QDate(2024, 4, 1), "1", "After", {}, {}, {}, {}, money("5")});
    // The savings row falls inside the period but belongs to another account, so it must not
    // appear.
    enterRow(books, savings, {QDate(2024, 3, 15), "1", "Other account", {}, {}, {}, money("6"), {}});

    const QByteArray file =
        BuildCheckRegisterCSV(books.dm().session(), checking, QDate(2024, 3, 1), QDate(2024, 3, 31), QLocale::c());
    QVERIFY(file.startsWith(Bom + Heading));
    QVERIFY(file.endsWith("\r\n"));
    const QStringList lines = QString::fromUtf8(file.mid(Bom.size())).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 5); // heading, three rows, the empty text after the last CR LF
    // CrNumber is text: "10" sorts before "9".
    QVERIFY(lines[1].startsWith(QLatin1String("2024-03-01,10,First day A")));
    QVERIFY(lines[2].startsWith(QLatin1String("2024-03-01,9,First day B")));
    QVERIFY(lines[3].startsWith(QLatin1String("2024-03-31,2,Last day")));
    // Every line feed belongs to a CR LF, and no blank line appears between rows.
    QVERIFY(!file.contains("\n\n") && file.count('\n') == file.count("\r\n"));

    // A start after the end yields the heading alone; this call and the next pass no locale
    // argument.
    QCOMPARE(BuildCheckRegisterCSV(books.dm().session(), checking, QDate(2024, 4, 2), QDate(2024, 3, 1)),
             Bom + Heading);
    // A period with no rows still yields the byte order mark and the heading.
    QCOMPARE(BuildCheckRegisterCSV(books.dm().session(), checking, QDate(2020, 1, 1), QDate(2020, 12, 31)),
             Bom + Heading);

    // The current account's export, through the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("savings.csv"));
    // The savings row was entered as money in, so it is written as 6.00,0.00,6.00.
    ExportCheckRegisterToCSV(books.dm().session(), savings, path, QDate(2024, 1, 1), QDate(2024, 12, 31));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), Bom + Heading + "2024-03-15,1,Other account,,,6.00,0.00,6.00\r\n");
}

// Under a locale whose decimal separator is a comma, the amounts contain the field separator and
// are therefore quoted; en_US writes 1234.50 without grouping.
void TestRegisterExport::amountsUnderLocales_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("amount");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "1234.50"
                           << "-6.60";
    QTest::newRow("C") << QLocale::c() << "1234.50"
                       << "-6.60";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "\"1234,50\""
                           << "\"-6,60\"";
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << "\"1234,50\""
                           << "\"-6,60\"";
}

void TestRegisterExport::amountsUnderLocales() {
    QFETCH(QLocale, locale);
    QFETCH(QString, debit);
    QFETCH(QString, amount);
    TestBooks books;
    // These calls pass no locale, so the output follows the default locale set here. It is put
    // back before the first QCOMPARE, because a failing comparison returns from the test and would
    // leave the locale changed for the tests that follow.
    QLocale::setDefault(locale);
    const int account = books.addAccount(QStringLiteral("Konto"));
    enterRow(books, account, {QDate(2024, 5, 2), {}, "Bäcker", {}, {}, {}, money("1234.5"), {}});
    enterRow(books, account, {QDate(2024, 5, 3), {}, "Café", {}, {}, {}, {}, money("6.6")});
    const QStringList lines =
        QString::fromUtf8(BuildCheckRegisterCSV(books.dm().session(), account, QDate(2024, 1, 1), QDate(2024, 12, 31)))
            .split(QStringLiteral("\r\n"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(lines.size(), 4);
    // The money-in row shows the same value under Debit and Amount, and its zero Credit is quoted
    // only when the decimal separator is a comma.
    QCOMPARE(lines[1], QStringLiteral("2024-05-02,,Bäcker,,,%1,%2,%1")
                           .arg(debit, locale.decimalPoint() == QLatin1String(",") ? QStringLiteral("\"0,00\"")
                                                                                   : QStringLiteral("0.00")));
    // The Café row was entered as money out, so its Amount is negative.
    QVERIFY(lines[2].endsWith(QLatin1Char(',') + amount));
    // Even with quoted comma amounts, fieldsOf still finds all eight fields on each line.
    for (int i = 1; i <= 2; ++i)
        QCOMPARE(fieldsOf(lines[i]).size(), 8);
}

void TestRegisterExport::replacesAnExistingFile() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old file is much longer than the new output, so any leftover bytes would show after
        // the heading.
        old.write(QByteArray(5000, 'x'));
    }
    ExportCheckRegisterToCSV(books.dm().session(), account, path, QDate(2024, 1, 1), QDate(2024, 12, 31));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // An account with no rows exports the byte order mark and the heading only, and the old
    // content is gone entirely.
    QCOMPARE(f.readAll(), Bom + Heading);
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.csv")});
    (void)account;
}

void TestRegisterExport::unwritableTargetsLeaveNoHalfFile() {
    TestBooks books;
    books.addAccount(QStringLiteral("Checking"));
    QTemporaryDir dir;
    // One target is taken by a folder, and the other lies under folders that do not exist; each
    // export must throw.
    const QString folder = dir.filePath(QStringLiteral("taken.csv"));
    QVERIFY(QDir().mkdir(folder));
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.csv"));
    for (const QString& path : {folder, missing}) {
        try {
            ExportCheckRegisterToCSV(books.dm().session(), 1, path, QDate(2024, 1, 1), QDate(2024, 12, 31));
            QFAIL("the export should have failed");
        } catch (const LedgroveError& e) {
            // Only the start of the message is fixed, the native path included, because the text
            // after it depends on the cause; QVERIFY2 prints the whole message if the check fails.
            QVERIFY2(e.message().startsWith(QStringLiteral("Cannot write the file ") + QDir::toNativeSeparators(path)),
                     qPrintable(e.message()));
        }
    }
    // The folder survives, and the failed write into the missing path created no folders, so
    // taken.csv is the only entry.
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("taken.csv")});
}

void TestRegisterExport::fullDiskKeepsTheOldFile() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    books.addRow(account, QDate(2024, 3, 1), Currency::fromCents(-1250), QStringLiteral("Grocer"));
    books.select(account);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("last year's export");
    }
    // Every write now reports a full disk. The fault is cleared on both paths before QFAIL or
    // QCOMPARE, because either can return from the test and would otherwise leave the fault in
    // place for later tests.
    FileSystem::setWriteFault([](const QString&, qint64) { return QStringLiteral("No space left on device"); });
    try {
        ExportCheckRegisterToCSV(books.dm().session(), account, path, QDate(2024, 1, 1), QDate(2024, 12, 31));
        FileSystem::setWriteFault({});
        QFAIL("the export should have failed");
    } catch (const LedgroveError& e) {
        FileSystem::setWriteFault({});
        // The message is the fixed prefix, the native path, a colon and then the text that the
        // fault returned.
        QCOMPARE(
            e.message(),
            QStringLiteral("Cannot write the file %1: No space left on device").arg(QDir::toNativeSeparators(path)));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The previous export keeps its exact bytes, and no other file is left in the folder.
    QCOMPARE(f.readAll(), QByteArray("last year's export"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.csv")});
}

QTEST_GUILESS_MAIN(TestRegisterExport)
#include "tst_registerexport.moc"
