// The export, payee, category and search commands of ledgrove-cli, run as a
// script runs them, on books that the windows' code wrote.
#include "RegisterExport.h"

#include "InquiryBooks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Starts the program at LEDGROVE_CLI with the command word first, then "--data-dir" and the
// folder, then the rest of args. For example, {"export", "Checking", path} runs as export
// --data-dir folder Checking path. args must not be empty, because first() is called on it.
Run cli(const QString& folder, const QStringList& args, const QString& locale = QStringLiteral("en_US.UTF-8")) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LANG both carry the locale, so the child formats dates and numbers under it
    // rather than under the caller's environment.
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    // The child runs without DISPLAY set, as a script without a graphical session would.
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LEDGROVE_CLI),
            QStringList{args.first(), QStringLiteral("--data-dir"), folder} + args.mid(1));
    // Closing the child's input at once gives end-of-file to any command that reads standard
    // input, so it cannot wait for input.
    p.closeWriteChannel();
    // After 60000 ms without an exit this returns a default Run whose status is -1, which fails
    // every status check below.
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A missing or unreadable file reads as an empty array, so each file comparison relies on the
// status check made before it.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestInquiryCli : public QObject {
    Q_OBJECT
private slots:
    // One set of books serves every test function. The search test checks that CheckRegister still
    // holds its eight rows after a run.
    void initTestCase() { m_books = std::make_unique<InquiryBooks>(); }
    void cleanupTestCase() { m_books.reset(); }
    void exportIsTheWindowsFile_data();
    void exportIsTheWindowsFile();
    void exportErrors();
    void payeeAndCategory();
    void search();

private:
    std::unique_ptr<InquiryBooks> m_books;
};

// Each row pairs the POSIX locale name given to the child with the QLocale made default while the
// window's code writes its file. Both files are therefore written under the same locale.
void TestInquiryCli::exportIsTheWindowsFile_data() {
    QTest::addColumn<QString>("posix");
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("en_US") << "en_US.UTF-8" << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("de_DE") << "de_DE.UTF-8" << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("fr_FR") << "fr_FR.UTF-8" << QLocale(QLocale::French, QLocale::France);
    QTest::newRow("C") << "C.UTF-8" << QLocale::c();
}

void TestInquiryCli::exportIsTheWindowsFile() {
    QFETCH(QString, posix);
    QFETCH(QLocale, locale);
    InquiryBooks& b = *m_books;
    QTemporaryDir dir;
    const QString windows = dir.filePath(QStringLiteral("window.csv"));
    const QString script = dir.filePath(QStringLiteral("cli.csv"));
    QLocale::setDefault(locale);
    ExportCheckRegisterToCSV(b.dm().session(), b.checking, windows, b.start, b.end);
    // The default locale goes back to en_US, so later rows and tests do not inherit the locale of
    // this row.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const Run r = cli(b.books.folder(),
                      {QStringLiteral("export"), QStringLiteral("Checking"), script, QStringLiteral("--from"),
                       QStringLiteral("2024-01-01"), QStringLiteral("--to"), QStringLiteral("2024-01-31")},
                      posix);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // The script's file must equal the window's file byte for byte.
    QCOMPARE(readAll(script), readAll(windows));
    // There are five CRLF line ends: the heading, then Checking's rows of January 1, 10, 12 and
    // 31. The rows of 2023-12-31 and 2024-02-01 fall outside --from/--to.
    QCOMPARE(readAll(script).count("\r\n"), 5); // heading and four rows
}

void TestInquiryCli::exportErrors() {
    InquiryBooks& b = *m_books;
    QTemporaryDir dir;
    // An unknown account name gives status 1, and the message names that account.
    Run r = cli(b.books.folder(), {QStringLiteral("export"), QStringLiteral("Nope"), dir.filePath("x.csv")});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QLatin1String("Nope")), qPrintable(r.err));
    // A date that is not in the yyyy-MM-dd form gives status 2.
    r = cli(b.books.folder(), {QStringLiteral("export"), QStringLiteral("Checking"), dir.filePath("x.csv"),
                               QStringLiteral("--from"), QStringLiteral("1/1/2024")});
    QCOMPARE(r.status, 2);
    // A directory as the target gives status 1. The check on x.csv shows that none of the three
    // failing runs left that file behind.
    r = cli(b.books.folder(), {QStringLiteral("export"), QStringLiteral("Checking"), dir.path()});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("Cannot write the file ") + dir.path()), qPrintable(r.err));
    QVERIFY(!QFile::exists(dir.filePath("x.csv")));
    // --help exits with 0 and prints the options to standard output.
    r = cli(b.books.folder(), {QStringLiteral("export"), QStringLiteral("--help")});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.contains(QLatin1String("--from")));
}

void TestInquiryCli::payeeAndCategory() {
    InquiryBooks& b = *m_books;
    const QStringList period{QStringLiteral("--from"), QStringLiteral("2024-01-01"), QStringLiteral("--to"),
                             QStringLiteral("2024-01-31")};
    Run r = cli(b.books.folder(), QStringList{QStringLiteral("payee")} + period + QStringList{"--output", "csv"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The empty payee line comes first. It is 100.00 - 40.00 = 60.00 over 2 rows. Grocer is -10.00
    // - 5.25 - 2.00 = -17.25 over 3 rows.
    QCOMPARE(r.out, QStringLiteral("CrPayee,TotalAmt,TranCount\n,60.00,2\nGrocer,-17.25,3\nLandlord,-700.00,1\n"));

    // The table ends with the sums.
    r = cli(b.books.folder(), QStringList{QStringLiteral("payee")} + period);
    QCOMPARE(r.status, 0);
    // The sums are 60.00 - 17.25 - 700.00 = -657.25 and 2 + 3 + 1 = 6. simplified() collapses the
    // table's column padding before the text is compared.
    QVERIFY2(r.out.trimmed().split('\n').last().simplified() == QLatin1String("Total -657.25 6"), qPrintable(r.out));

    r = cli(b.books.folder(),
            QStringList{QStringLiteral("payee"), QStringLiteral("Grocer")} + period + QStringList{"--output", "json"});
    QCOMPARE(r.status, 0);
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(rows.size(), 3);
    // A payee name turns the command into a detail listing. In it, CrDate comes out in ISO form,
    // and January 1 is first.
    QCOMPARE(rows[0].toObject().value("CrDate").toString(), QStringLiteral("2024-01-01"));

    r = cli(b.books.folder(),
            QStringList{QStringLiteral("category"), QStringLiteral("FD")} + period + QStringList{"--output", "csv"});
    QCOMPARE(r.status, 0);
    // The heading plus three detail rows: FD/GR on January 1 and 15, and FD/RS on January 31.
    QCOMPARE(r.out.count('\n'), 4); // every minor category of FD
    r = cli(b.books.folder(), QStringList{QStringLiteral("category")} + period + QStringList{"--output", "csv"});
    // The heading plus five summary lines: none/none, FD/GR, FD/RS, HM/RN and HM/RP.
    QCOMPARE(r.out.count('\n'), 6);
}

void TestInquiryCli::search() {
    InquiryBooks& b = *m_books;
    // "--" ends the options, so a text may begin with a minus sign.
    Run r = cli(b.books.folder(), {QStringLiteral("search"), "--output", "csv", "--", QStringLiteral("-2.00")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // %1 is filled with the Savings account's number, because the CrAcct column holds the number.
    QCOMPARE(r.out, QStringLiteral("CrAcct,AcctName,CrDate,CrPayee,CrTransAmount,CrChartMajorID\n"
                                   "%1,Savings,2024-01-15,Grocer,-2.00,FD\n")
                        .arg(b.savings));
    r = cli(b.books.folder(), {QStringLiteral("search"), QStringLiteral("'; DROP TABLE CheckRegister; --")});
    QCOMPARE(r.status, 0);
    // The search succeeds with the SQL words as its text, and all eight register rows remain.
    QCOMPARE(b.books.rowCount(QStringLiteral("CheckRegister")), 8);
}

LEDGROVE_TEST_MAIN(TestInquiryCli)
#include "tst_inquirycli.moc"
