#include "LedgroveError.h"
#include "ReportFixture.h"
#include "ReportOutput.h"
#include "ReportPdf.h"
#include "ReportText.h"
#include "TReportManager.h"
#include "TdmReports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// Runs reports to PDF files in a temporary folder, with the report projects
// of the source tree.
struct Runner {
    TDataModule2& dm;
    TdmReports reports;
    TReportManager manager;
    QTemporaryDir out;
    QString pdf;
    std::unique_ptr<PdfReportOutput> output;

    explicit Runner(TDataModule2& dataModule)
        : dm(dataModule), reports(dataModule), manager(dataModule, reports), pdf(out.filePath("report.pdf")) {
        reports.setReportFolder(QStringLiteral(LEDGROVE_REPORT_PROJECTS));
        output = std::make_unique<PdfReportOutput>(pdf);
        reports.RvProject.setOutput(output.get());
    }
};

// The no-break spaces some locales group digits with, as plain spaces.
QString spaced(QString text) {
    return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
}

using Run = std::function<void(TReportManager&, int checking)>;

} // namespace

Q_DECLARE_METATYPE(Run)

class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each report, run to a PDF: its title, parameters, a row and a total appear.
    void reports_data() {
        QTest::addColumn<Run>("run");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Account Summary") << Run([](TReportManager& m, int) {
            m.RunAccountSummary(QDate(2025, 6, 1), QDate(2025, 6, 30));
        })
                                         << QStringList{"Account Summary",
                                                        "For the Period 06/01/2025 to 06/30/2025",
                                                        "Beginning",
                                                        "Ending",
                                                        "Checking",
                                                        "2,000.00",
                                                        "195.35",
                                                        "1,804.65",
                                                        "3,794.66",
                                                        "Savings",
                                                        "-98.75",
                                                        "All Accounts",
                                                        "1,901.25" /* beginning total */,
                                                        "3,697.21" /* ending total */,
                                                        "Page 1 of 1",
                                                        "Printed 06/15/2025 12:00"};
        QTest::newRow("Transaction Register") << Run([](TReportManager& m, int checking) {
            m.RunTransactionRegister(QDate(2025, 6, 1), QDate(2025, 6, 30), checking);
        })
                                              << QStringList{"Transaction Register",
                                                             "Account: Checking",
                                                             "For the Period 06/01/2025 to 06/30/2025",
                                                             "Check No.",
                                                             "6/1/2025",
                                                             "1001",
                                                             "Corner Grocer",
                                                             "GRO:FOOD",
                                                             "-45.10",
                                                             "1,834.90",
                                                             "Net change for the period",
                                                             "1,804.65"};
        QTest::newRow("Category Spending, one account") << Run([](TReportManager& m, int checking) {
            m.RunCategorySpending(QDate(2025, 6, 1), QDate(2025, 6, 30), checking);
        })
                                                        << QStringList{"Category Spending",
                                                                       "Account: Checking",
                                                                       "For the Period 06/01/2025 to 06/30/2025",
                                                                       "Groceries",
                                                                       "FOOD",
                                                                       "-75.35",
                                                                       "-37.68",
                                                                       "All Categories",
                                                                       "1,804.65",
                                                                       "Totals by Category",
                                                                       "Groceries (GRO:FOOD)",
                                                                       "Money out"};
        QTest::newRow("Category Spending, all accounts")
            << Run([](TReportManager& m, int) { m.RunCategorySpending(QDate(2025, 6, 1), QDate(2025, 6, 30), 0); })
            << QStringList{"Account: All Accounts", "Salary (SAL:INT)", "1,805.95"};
        QTest::newRow("Cash Flow across a year end")
            << Run([](TReportManager& m, int) { m.RunMonthlyCashflow(QDate(2024, 12, 1), QDate(2025, 1, 31)); })
            << QStringList{
                   "Cash Flow", "Period: 12/01/2024 - 01/31/2025", "December",     "2024", "January", "2025", "100.00",
                   "-98.75",    "Income and Expenses by Month",    "December 2024"};
        QTest::newRow("Cash Flow, one day")
            << Run([](TReportManager& m, int) { m.RunMonthlyCashflow(QDate(2025, 6, 15), QDate(2025, 6, 15)); })
            << QStringList{"Period: 06/15/2025 - 06/15/2025", "June", "30.25"};
        QTest::newRow("Account Summary, one day")
            << Run([](TReportManager& m, int) { m.RunAccountSummary(QDate(2025, 6, 15), QDate(2025, 6, 15)); })
            << QStringList{"As of 06/15/2025", "Empty"};
    }
    void reports() {
        QFETCH(Run, run);
        QFETCH(QStringList, expected);
        REQUIRE_PDFTOTEXT();
        ReportFixture f;
        Runner r(f.dm());
        run(r.manager, f.checking);
        QVERIFY(QFile::exists(r.pdf));
        QCOMPARE(r.output->pageCount(), 1);
        const QString text = pdfText(r.pdf);
        VERIFY_CONTAINS_ALL(text, expected);
        QVERIFY(!r.reports.RvProject.isOpen());
        VERIFY_PROMPTS(f.books.prompts());
    }

    // Dates and amounts as the user's regional settings write them.
    void locales_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("cashFlowCaption");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << "For the Period 06/01/2025 to 06/30/2025"
                               << "06/15/2025 - 06/15/2025";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                               << "For the Period 06.01.2025 to 06.30.2025"
                               << "06.15.2025 - 06.15.2025";
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << "For the Period 06/01/2025 to 06/30/2025"
                               << "06/15/2025 - 06/15/2025";
        QTest::newRow("C") << QLocale::c() << "For the Period 06-01-2025 to 06-30-2025"
                           << "06-15-2025 - 06-15-2025";
    }
    void locales() {
        QFETCH(QLocale, locale);
        QFETCH(QString, caption);
        QFETCH(QString, cashFlowCaption);
        REQUIRE_PDFTOTEXT();
        ReportFixture f; // rows typed in en_US
        QLocale::setDefault(locale);
        QCOMPARE(TReportManager::GetPeriodCaption(QDate(2025, 6, 1), QDate(2025, 6, 30)), caption);
        QCOMPARE(TReportManager::GetPeriodCaption(QDate(2025, 6, 1), QDate(2025, 6, 1)),
                 "As of " + caption.section(' ', 3, 3));

        Runner r(f.dm());
        r.manager.RunTransactionRegister(QDate(2025, 6, 1), QDate(2025, 6, 30), f.checking);
        // "#,##0.00": thousands grouped in every locale, the C locale included.
        QLocale grouping = locale;
        grouping.setNumberOptions(QLocale::DefaultNumberOptions);
        const QString text = spaced(pdfText(r.pdf));
        VERIFY_CONTAINS_ALL(
            text, (QStringList{caption, Dates::format(QDate(2025, 6, 15), locale), grouping.toString(-45.10, 'f', 2),
                               spaced(grouping.toString(3804.65, 'f', 2))}));

        r.manager.RunMonthlyCashflow(QDate(2025, 6, 15), QDate(2025, 6, 15));
        VERIFY_CONTAINS_ALL(pdfText(r.pdf), QStringList{cashFlowCaption});
    }

    // No accounts: the current account number is 0.
    void noAccounts() {
        REQUIRE_PDFTOTEXT();
        TestBooks books;
        Runner r(books.dm());
        QCOMPARE(r.manager.currentAccountNumber(), 0);
        QCOMPARE(r.manager.currentAccountName(), QString());

        r.manager.RunCategorySpending(QDate(2025, 1, 1), QDate(2025, 12, 31), r.manager.currentAccountNumber());
        VERIFY_CONTAINS_ALL(pdfText(r.pdf), (QStringList{"Account: All Accounts", "No transactions in this period."}));

        r.manager.RunTransactionRegister(QDate(2025, 1, 1), QDate(2025, 12, 31), r.manager.currentAccountNumber());
        QCOMPARE(r.reports.tblRptTransactionRegister->rowCount(), 0);
        const QString text = pdfText(r.pdf);
        VERIFY_CONTAINS_ALL(text, (QStringList{"Transaction Register", "Account:", "No transactions in this period."}));

        r.manager.RunAccountSummary(QDate(2025, 1, 1), QDate(2025, 12, 31));
        VERIFY_CONTAINS_ALL(pdfText(r.pdf), QStringList{"There are no accounts."});
        VERIFY_PROMPTS(books.prompts());
    }

    // A register longer than a page: headings repeat, pages are numbered.
    void severalPages() {
        REQUIRE_PDFTOTEXT();
        ReportFixture f;
        for (int i = 0; i < 120; ++i)
            f.enter(f.checking, QDate(2025, 8, 1).addDays(i), "Coffee Shop", "-3.50", "GRO", "FOOD");
        Runner r(f.dm());
        r.manager.RunTransactionRegister(QDate(2025, 8, 1), QDate(2025, 12, 31), f.checking);
        const int pages = r.output->pageCount();
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(r.pdf, page);
            VERIFY_CONTAINS_ALL(text,
                                (QStringList{QStringLiteral("Page %1 of %2").arg(page).arg(pages), "Payee", "Balance",
                                             "Transaction Register \u00B7 Checking \u00B7 For the Period "
                                             "08/01/2025 to 12/31/2025"}));
        }
        const QString last = pdfText(r.pdf, pages);
        VERIFY_CONTAINS_ALL(last, (QStringList{"Net change for the period", "-420.00", "3,374.66"}));
    }

    // The project file is looked for only when the work table is already refilled.
    void missingProject() {
        ReportFixture f;
        Runner r(f.dm());
        QTemporaryDir emptyFolder;
        r.reports.setReportFolder(emptyFolder.path());
        try {
            r.manager.RunCategorySpending(QDate(2025, 6, 1), QDate(2025, 6, 30), 0);
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QCOMPARE(e.message(), QStringLiteral("The report project \"CategorySpending.rav\" was not found in the "
                                                 "folder \"%1\".")
                                      .arg(QDir::toNativeSeparators(emptyFolder.path())));
        }
        QCOMPARE(r.reports.tblRptCategorySpending->rowCount(), 4);
        QVERIFY(!QFile::exists(r.pdf));
        QVERIFY(!r.reports.RvProject.isOpen());
    }

    void badProject_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("{ \"title\": ") << "is not valid: ";
        QTest::newRow("no columns") << QByteArray(R"({"title":"T","connection":"dcMonthlyCashFlow"})")
                                    << "is not valid: the report has no columns.";
        QTest::newRow("unknown connection")
            << QByteArray(R"({"title":"T","connection":"dcNowhere","columns":[{"field":"YearNum"}]})")
            << "reads the data connection \"dcNowhere\", which the program does not offer.";
        QTest::newRow("unknown field")
            << QByteArray(R"({"title":"T","connection":"dcMonthlyCashFlow","columns":[{"field":"Nope"}]})")
            << "reads the field \"Nope\", which \"RptMonthlyCashFlow\" does not have.";
        QTest::newRow("unknown format")
            << QByteArray(
                   R"({"title":"T","connection":"dcMonthlyCashFlow","columns":[{"field":"YearNum","format":"$"}]})")
            << "unknown format \"$\"";
    }
    void badProject() {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        ReportFixture f;
        Runner r(f.dm());
        QTemporaryDir folder;
        QFile file(folder.filePath("MonthlyCashflow.rav"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        r.reports.setReportFolder(folder.path());
        try {
            r.manager.RunMonthlyCashflow(QDate(2025, 6, 1), QDate(2025, 6, 30));
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().startsWith("The report project \"MonthlyCashflow.rav\" "), qPrintable(e.message()));
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY(!r.reports.RvProject.isOpen());
    }

    void unwritablePdf() {
        ReportFixture f;
        Runner r(f.dm());
        PdfReportOutput nowhere(r.out.filePath("missing-folder/report.pdf"));
        r.reports.RvProject.setOutput(&nowhere);
        try {
            r.manager.RunMonthlyCashflow(QDate(2025, 6, 1), QDate(2025, 6, 30));
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().startsWith("The report could not be written to \""), qPrintable(e.message()));
            QVERIFY2(e.message().contains("missing-folder"), qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
