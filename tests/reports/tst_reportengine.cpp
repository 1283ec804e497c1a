/*
 * Exercises the report engine from data to printed PDF. Each test builds a ReportFixture or
 * TestBooks, wraps its data module in a Runner and runs a report through TReportManager. It then
 * reads the PDF back with pdfText and looks for the expected captions, figures and whole rows.
 * Expected rows are written once in United States form; cellsIn rewrites them for the locale under
 * test, and hasLine checks that each lands on a single line. The error cases check the
 * LedgroveError message, that no PDF was written and that the project is closed again.
 */
#include "LedgroveError.h"
#include "PdfReportOutput.h"
#include "ReportFixture.h"
#include "ReportKind.h"
#include "ReportPdf.h"
#include "ReportRenderer.h"
#include "ReportText.h"
#include "TReportManager.h"
#include "TdmReports.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// Runs reports to PDF files in a temporary folder, with the report projects
// of the source tree.
struct Runner {
    // Borrowed, not owned: each test declares its fixture or TestBooks before the Runner, so the
    // data module outlives it.
    TDataModule2& dm;
    TdmReports reports;
    // Built on the same session and given reports itself, so the manager's runs fill reports' work
    // tables (missingProject counts their rows) and print through its RvProject.
    TReportManager manager;
    // Declared before pdf: members are initialised in declaration order, so the temporary folder
    // exists by the time pdf is built from out.filePath.
    QTemporaryDir out;
    QString pdf;
    // The Runner keeps ownership while RvProject is handed only the raw pointer; unwritablePdf
    // hands RvProject a different output and leaves this one unused.
    std::unique_ptr<PdfReportOutput> output;

    // The output is made in the body, after the report folder is set, and then given to RvProject,
    // so every run through manager writes to pdf unless a test calls setOutput again.
    explicit Runner(TDataModule2& dataModule)
        : dm(dataModule), reports(dataModule.session()), manager(dataModule.session(), reports),
          pdf(out.filePath("report.pdf")) {
        // LEDGROVE_REPORT_PROJECTS names the source tree's project folder; missingProject and
        // badProject point reports at other folders with the same call.
        reports.setReportFolder(QStringLiteral(LEDGROVE_REPORT_PROJECTS));
        output = std::make_unique<PdfReportOutput>(pdf);
        reports.RvProject.setOutput(output.get());
    }
};

// The no-break spaces some locales group digits with, as plain spaces.
QString spaced(QString text) {
    // Applied to both the PDF text and the expected cells, so a locale that groups digits with
    // U+202F or U+00A0 still compares equal to cells joined by ordinary spaces.
    return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
}

// One printed row of a report: its cells as written for the United States
// ("-1,234.56", "2025-06-01" for a date), rewritten for `locale`.
QStringList cellsIn(const QLocale& locale, const QStringList& cells) {
    // Money in US form: an optional minus, digits and commas, a point and exactly two decimals.
    // "-45.10" and "0.00" match; a check number such as "1001" or a year such as "2025" has no
    // decimal part and passes through unchanged.
    static const QRegularExpression moneyText(QStringLiteral("^-?[0-9,]+\\.[0-9]{2}$"));
    QStringList out;
    for (const QString& cell : cells) {
        // Commas are dropped before parsing, so "2,954.90" is read as 2954.90 and then written the
        // way locale writes money. An ISO date such as "2025-06-01" goes through Dates::format,
        // and any other cell is kept as text.
        if (moneyText.match(cell).hasMatch())
            out << spaced(Currency::parsePlain(QString(cell).remove(QLatin1Char(',')))->format(locale));
        else if (const QDate d = QDate::fromString(cell, Qt::ISODate); d.isValid())
            out << Dates::format(d, locale);
        else
            out << cell;
    }
    return out;
}

// True when one line of `text` holds the cells in this order, with nothing
// but spaces between them: a row printed whole, no cell wrapped.
bool hasLine(const QString& text, const QStringList& cells) {
    // Each cell is escaped so points, minus signs and brackets inside a cell match literally.
    QStringList parts;
    for (const QString& c : cells)
        parts << QRegularExpression::escape(c);
    // Cells are joined by " +", one or more plain spaces, so a cell wrapped onto the next line
    // breaks the match. The outer groups need whitespace or a line edge on both sides: {"Total",
    // "1.01"} becomes (^|\s)Total +1\.01(\s|$), which cannot match inside "11.01". MultilineOption
    // makes ^ and $ stand for each line's edges.
    const QRegularExpression line(QStringLiteral("(^|\\s)") + parts.join(QStringLiteral(" +")) +
                                      QStringLiteral("(\\s|$)"),
                                  QRegularExpression::MultilineOption);
    return line.match(text).hasMatch();
}

using Run = std::function<void(TReportManager&, int checking)>;
using Rows = QList<QStringList>;

} // namespace

// Registered so that QTest::addColumn and QFETCH can carry a callable and a list of rows as test
// data.
Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(Rows)

class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function. figures, wideAmounts and locales set other default locales,
    // so this puts en_US back for the next test.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each report, run to a PDF: its title, parameters, a row and a total appear.
    void reports_data() {
        // The Account Summary totals are sums over the accounts: beginning 3,000.00 + 401.25 +
        // 250.00 = 3,651.25, and ending 5,296.63 - 97.45 + 250.00 = 5,449.18. Checking's ending
        // 5,296.63 is its beginning 3,000.00 plus its net 2,296.63.
        QTest::addColumn<Run>("run");
        QTest::addColumn<QStringList>("expected");
        // Each lambda receives the Runner's manager and the fixture's checking account; reports
        // that take no account ignore the second argument.
        QTest::newRow("Account Summary") << Run([](TReportManager& m, int) {
            m.RunAccountSummary(QDate(2025, 6, 1), QDate(2025, 6, 30));
        })
                                         << QStringList{"Account Summary",
                                                        "For the Period 06/01/2025 to 06/30/2025",
                                                        "Beginning",
                                                        "Ending",
                                                        "Checking",
                                                        "3,000.00",
                                                        "203.37",
                                                        "2,296.63",
                                                        "5,296.63",
                                                        "Savings",
                                                        "-97.45",
                                                        "All Accounts",
                                                        "3,651.25" /* beginning total */,
                                                        "5,449.18" /* ending total */,
                                                        "Page 1 of 1",
                                                        "Printed 06/15/2025 12:00"};
        // The register's rows print short dates such as "6/1/2025", while its caption pads them.
        // The first balance, 2,954.90, is 3,000.00 - 45.10.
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
                                                             "2,954.90",
                                                             "Net change for the period",
                                                             "2,296.63"};
        // "-37.68" is the average of the two GRO:FOOD rows, -75.36 / 2.
        QTest::newRow("Category Spending, one account") << Run([](TReportManager& m, int checking) {
            m.RunCategorySpending(QDate(2025, 6, 1), QDate(2025, 6, 30), checking);
        })
                                                        << QStringList{"Category Spending",
                                                                       "Account: Checking",
                                                                       "For the Period 06/01/2025 to 06/30/2025",
                                                                       "Groceries",
                                                                       "FOOD",
                                                                       "-75.36",
                                                                       "-37.68",
                                                                       "All Categories",
                                                                       "2,296.63",
                                                                       "Totals by Category",
                                                                       "Groceries (GRO:FOOD)",
                                                                       "Money out"};
        // Account 0 asks for every account, so the caption reads All Accounts and 1,797.93 is the
        // net of all of them together.
        QTest::newRow("Category Spending, all accounts")
            << Run([](TReportManager& m, int) { m.RunCategorySpending(QDate(2025, 6, 1), QDate(2025, 6, 30), 0); })
            << QStringList{"Account: All Accounts", "Salary (SAL:INT)", "1,797.93"};
        // A period across December and January must give each month under its own year.
        QTest::newRow("Cash Flow across a year end")
            << Run([](TReportManager& m, int) { m.RunMonthlyCashflow(QDate(2024, 12, 1), QDate(2025, 1, 31)); })
            << QStringList{
                   "Cash Flow", "Period: 12/01/2024 - 01/31/2025", "December",     "2024", "January", "2025", "100.00",
                   "-98.75",    "Income and Expenses by Month",    "December 2024"};
        // With start equal to end, the cash flow caption is still a range.
        QTest::newRow("Cash Flow, one day")
            << Run([](TReportManager& m, int) { m.RunMonthlyCashflow(QDate(2025, 6, 15), QDate(2025, 6, 15)); })
            << QStringList{"Period: 06/15/2025 - 06/15/2025", "June", "30.26"};
        // The same single day in the Account Summary gives an "As of" caption instead, and the
        // Empty account, with no rows, still gets its line.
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
        // Every case here fits on one page; a register long enough for several pages is covered by
        // severalPages.
        run(r.manager, f.checking);
        QVERIFY(QFile::exists(r.pdf));
        QCOMPARE(r.output->pageCount(), 1);
        const QString text = pdfText(r.pdf);
        VERIFY_CONTAINS_ALL(text, expected);
        // The project must be closed again once the run has written the PDF.
        QVERIFY(!r.reports.RvProject.isOpen());
        VERIFY_PROMPTS(f.books.prompts());
    }

    // Every figure of the four reports for June 2025, each printed row whole
    // on one line, in three regional settings: the opening balances, the
    // transfer, the category without a minor, the sub-cent amounts (each row
    // rounded to the cent before anything is added, so every total is the sum
    // of the figures above it) and the day with three rows.
    void figures_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("texts"); // caption, print stamp, ...
        QTest::addColumn<Rows>("rows");         // United States form, rewritten for the locale
        // One entry per regional setting. The caption and print stamp are spelled out for each
        // locale, while the rows are shared and rewritten by cellsIn.
        const struct {
            const char* tag;
            QLocale locale;
            QString caption;
            QString cashFlowCaption;
            QString printed;
        } locales[] = {
            {"en_US", QLocale(QLocale::English, QLocale::UnitedStates), "For the Period 06/01/2025 to 06/30/2025",
             "Period: 06/01/2025 - 06/30/2025", "Printed 06/15/2025 12:00"},
            {"de_DE", QLocale(QLocale::German, QLocale::Germany), "For the Period 01.06.2025 to 30.06.2025",
             "Period: 01.06.2025 - 30.06.2025", "Printed 15.06.2025 12:00"},
            {"C", QLocale::c(), "For the Period 2025-06-01 to 2025-06-30", "Period: 2025-06-01 - 2025-06-30",
             "Printed 2025-06-15 12:00"},
        };
        for (const auto& l : locales) {
            // All Accounts sums each column: in 2,500.00 + 1.30 + 0.00 = 2,501.30, out 203.37 +
            // 500.00 = 703.37, net 2,296.63 - 498.70 = 1,797.93.
            QTest::addRow("%s AccountSummary", l.tag)
                << l.locale << "AccountSummary" << QStringList{l.caption, l.printed}
                << Rows{{"Checking", "3,000.00", "2,500.00", "203.37", "2,296.63", "5,296.63"},
                        {"Savings", "401.25", "1.30", "500.00", "-498.70", "-97.45"},
                        {"Empty", "250.00", "0.00", "0.00", "0.00", "250.00"},
                        {"All Accounts", "3,651.25", "2,501.30", "703.37", "1,797.93", "5,449.18"}};
            // Each balance is the one above plus the row's amount: 3,000.00 - 45.10 = 2,954.90,
            // then -120.00 gives 2,834.90 and -8.01 gives 2,826.89. The transfer row lists only
            // date, amount and balance, since hasLine needs just those cells in that order on one
            // line.
            QTest::addRow("%s TransactionRegister", l.tag)
                << l.locale << "TransactionRegister" << QStringList{l.caption, l.printed, "Account: Checking"}
                << Rows{{"2025-06-01", "1001", "Corner Grocer", "GRO:FOOD", "-45.10", "2,954.90"},
                        {"2025-06-01", "Power Co", "UTIL:ELEC", "-120.00", "2,834.90"},
                        {"2025-06-01", "Bakery", "GRO", "-8.01", "2,826.89"},
                        {"2025-06-15", "Farmers Market", "GRO:FOOD", "-30.26", "2,796.63"},
                        {"2025-06-20", "500.00", "3,296.63"},
                        {"2025-06-30", "Paycheck", "SAL:MAIN", "2,000.00", "5,296.63"},
                        {"Net change for the period", "2,296.63"}};
            // The counts add up to 8. The totals -8.01 - 75.36 + 1.30 + 2,000.00 + 0.00 - 120.00
            // give 1,797.93. The two Transfers rows, 500.00 in one account and out of the other,
            // cancel to 0.00.
            QTest::addRow("%s CategorySpending", l.tag)
                << l.locale << "CategorySpending"
                << QStringList{l.caption,
                               l.printed,
                               "Account: All Accounts",
                               "Groceries (GRO)",
                               "Groceries (GRO:FOOD)",
                               "Salary (SAL:INT)",
                               "Utilities (UTIL:ELEC)"}
                << Rows{{"Groceries", "GRO", "1", "-8.01", "-8.01"},
                        {"Groceries", "GRO", "FOOD", "2", "-75.36", "-37.68"},
                        {"Salary", "SAL", "INT", "1", "1.30", "1.30"},
                        {"Salary", "SAL", "MAIN", "1", "2,000.00", "2,000.00"},
                        {"Transfers", "2", "0.00", "0.00"},
                        {"Utilities", "UTIL", "ELEC", "1", "-120.00", "-120.00"},
                        {"All Categories", "8", "1,797.93"}};
            // Income 2,001.30 is 2,000.00 + 1.30, expenses 203.37 are 45.10 + 120.00 + 8.01 +
            // 30.26, and the net 1,797.93 is their difference.
            QTest::addRow("%s MonthlyCashflow", l.tag)
                << l.locale << "MonthlyCashflow" << QStringList{l.cashFlowCaption, l.printed, "June 2025"}
                << Rows{{"June", "2025", "2,001.30", "203.37", "1,797.93"},
                        {"Total", "2,001.30", "203.37", "1,797.93"}};
        }
    }
    void figures() {
        QFETCH(QLocale, locale);
        QFETCH(QString, report);
        QFETCH(QStringList, texts);
        QFETCH(Rows, rows);
        REQUIRE_PDFTOTEXT();
        ReportFixture f; // rows typed in en_US
        // Set after the fixture is built and before the Runner, so only the report run sees this
        // locale.
        QLocale::setDefault(locale);
        Runner r(f.dm());
        // Looks up a kind by the data tag's name; a null result fails the test before it is
        // dereferenced.
        const ReportKind* kind = ReportKind::named(report);
        QVERIFY(kind);
        // Kinds whose account is Required get the checking account; every other kind gets 0, which
        // the reports read as all accounts.
        r.manager.Run(*kind, QDate(2025, 6, 1), QDate(2025, 6, 30),
                      kind->account == ReportKind::Account::Required ? f.checking : 0);
        QCOMPARE(r.output->pageCount(), 1);
        // Spaces are normalised here as well, so the cells rewritten by cellsIn compare equal.
        const QString text = spaced(pdfText(r.pdf));
        VERIFY_CONTAINS_ALL(text, texts);
        // Each expected row is checked on its own; a failure lists the cells joined by " | "
        // together with the whole PDF text.
        for (const QStringList& row : rows) {
            const QStringList cells = cellsIn(locale, row);
            QVERIFY2(hasLine(text, cells),
                     qPrintable(QStringLiteral("no line \"%1\" in:\n%2").arg(cells.join(QStringLiteral(" | ")), text)));
        }
        VERIFY_PROMPTS(f.books.prompts());
    }

    // Amounts never wrap: a column is as wide as its widest amount; a table
    // too wide for a portrait page goes landscape, and one too wide for that
    // prints smaller. Each row still comes out whole on one line.
    void wideAmounts_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("smaller");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("en_US, 3 columns: portrait") << us << 3 << false << false;
        QTest::newRow("de_DE, 3 columns: portrait") << de << 3 << false << false;
        QTest::newRow("en_US, 6 columns: landscape") << us << 6 << true << false;
        QTest::newRow("de_DE, 10 columns: landscape, smaller") << de << 10 << true << true;
    }
    void wideAmounts() {
        QFETCH(QLocale, locale);
        QFETCH(int, columns);
        QFETCH(bool, landscape);
        QFETCH(bool, smaller);
        REQUIRE_PDFTOTEXT();
        QLocale::setDefault(locale);
        // A Name column 10 wide, then `columns` amount columns each declared only 1 wide, right
        // aligned, with the money format. Each amount field is also listed under totals.
        QJsonArray fields{QJsonObject{{"field", "Name"}, {"width", 10}}};
        QJsonArray totals;
        for (int c = 0; c < columns; ++c) {
            const QString field = QStringLiteral("A%1").arg(c);
            fields.append(QJsonObject{{"field", field},
                                      {"heading", QStringLiteral("Amount %1").arg(c)},
                                      {"width", 1},
                                      {"align", "right"},
                                      {"format", "#,##0.00"}});
            totals.append(field);
        }
        // The definition is built in memory, and the rows below are put into ReportData directly,
        // with no query behind them.
        const QByteArray json =
            QJsonDocument(QJsonObject{{"title", "Wide"},
                                      {"connection", "dcWide"},
                                      {"columns", fields},
                                      {"totals", QJsonObject{{"label", "Total"}, {"fields", totals}}}})
                .toJson();
        ReportData data;
        data.definition = ReportDefinition::fromJson(json, QStringLiteral("Wide.rav"));
        data.fields = data.definition.fields();
        // A fixed print time, so the stamp does not depend on when the test runs.
        data.printedAt = QDateTime(QDate(2025, 6, 15), QTime(12, 0));
        // Three rows, each with the same amount in every column. -999999999999.99 is the widest
        // amount; 5000000.5 has a single decimal and must print as 5,000,000.50.
        for (const char* amount : {"-999999999999.99", "5000000.5", "1.01"}) {
            QVector<QVariant> row{QStringLiteral("Row")};
            for (int c = 0; c < columns; ++c)
                row << QVariant::fromValue(*Currency::parsePlain(QString::fromLatin1(amount)));
            data.rows.push_back(row);
        }
        // Page layout and scale come from data and locale alone, before anything is written.
        const ReportRenderer report(data, locale);
        QCOMPARE(report.pageLayout().orientation() == QPageLayout::Landscape, landscape);
        // The printable width in points. fit returns the scale the table needs to fit across it,
        // below 1 when even landscape is too narrow.
        const double across = report.pageLayout().paintRect(QPageLayout::Point).width();
        QCOMPARE(report.fit(across).scale < 1, smaller);

        QTemporaryDir out;
        PdfReportOutput pdf(out.filePath("wide.pdf"));
        pdf.produce(report);
        const QString text = spaced(pdfText(pdf.fileName()));
        // The last value is the column total: -999,999,999,999.99 + 5,000,000.50 + 1.01 =
        // -999,994,999,998.48.
        for (const char* amount : {"-999,999,999,999.99", "5,000,000.50", "1.01", "-999,994,999,998.48"}) {
            QStringList cells{QStringLiteral("Row")};
            // The total row starts with its label "Total" instead of "Row".
            if (QByteArray(amount) == "-999,994,999,998.48")
                cells = QStringList{QStringLiteral("Total")};
            // Each amount goes through cellsIn, so de_DE expects its own separators.
            for (int c = 0; c < columns; ++c)
                cells << cellsIn(locale, {QString::fromLatin1(amount)});
            QVERIFY2(hasLine(text, cells),
                     qPrintable(QStringLiteral("no line \"%1\" in:\n%2").arg(cells.join(QStringLiteral(" | ")), text)));
        }
    }

    // Dates and amounts as the user's regional settings write them.
    void locales_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("cashFlowCaption");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << "For the Period 06/01/2025 to 06/30/2025"
                               << "06/15/2025 - 06/15/2025";
        // Day first where the user's dates are day first; ISO without regional settings.
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                               << "For the Period 01.06.2025 to 30.06.2025"
                               << "15.06.2025 - 15.06.2025";
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << "For the Period 01/06/2025 to 30/06/2025"
                               << "15/06/2025 - 15/06/2025";
        QTest::newRow("C") << QLocale::c() << "For the Period 2025-06-01 to 2025-06-30"
                           << "2025-06-15 - 2025-06-15";
    }
    void locales() {
        QFETCH(QLocale, locale);
        QFETCH(QString, caption);
        QFETCH(QString, cashFlowCaption);
        REQUIRE_PDFTOTEXT();
        ReportFixture f; // rows typed in en_US
        QLocale::setDefault(locale);
        // GetPeriodCaption is static and reads the default locale set just above.
        QCOMPARE(TReportManager::GetPeriodCaption(QDate(2025, 6, 1), QDate(2025, 6, 30)), caption);
        // A one-day period gives "As of" plus the start date, taken from the caption's fourth
        // space-separated word, e.g. "01.06.2025" for de_DE.
        QCOMPARE(TReportManager::GetPeriodCaption(QDate(2025, 6, 1), QDate(2025, 6, 1)),
                 "As of " + caption.section(' ', 3, 3));

        // One Runner serves both runs below. Each run rewrites the same PDF, so each pdfText reads
        // the latest report.
        Runner r(f.dm());
        r.manager.RunTransactionRegister(QDate(2025, 6, 1), QDate(2025, 6, 30), f.checking);
        // "#,##0.00": thousands grouped in every locale, the C locale included.
        QLocale grouping = locale;
        // QLocale::c() omits group separators by default; resetting the options makes toString
        // group thousands as the report does, so 5296.63 becomes "5,296.63" even in C.
        grouping.setNumberOptions(QLocale::DefaultNumberOptions);
        const QString text = spaced(pdfText(r.pdf));
        // -45.10 is the amount of check 1001, 5,296.63 the final balance, and June 15 the date of
        // the Farmers Market row, written in the locale's own form.
        VERIFY_CONTAINS_ALL(
            text, (QStringList{caption, Dates::format(QDate(2025, 6, 15), locale), grouping.toString(-45.10, 'f', 2),
                               spaced(grouping.toString(5296.63, 'f', 2))}));

        // A single day gives a cash-flow period of that day alone.
        r.manager.RunMonthlyCashflow(QDate(2025, 6, 15), QDate(2025, 6, 15));
        VERIFY_CONTAINS_ALL(pdfText(r.pdf), QStringList{cashFlowCaption});
    }

    // No accounts: the current account number is 0.
    void noAccounts() {
        REQUIRE_PDFTOTEXT();
        // Books with no accounts at all, unlike ReportFixture.
        TestBooks books;
        Runner r(books.dm());
        // With no accounts the current account number is 0, and it has no name.
        QCOMPARE(r.manager.accountName(0), QString());

        r.manager.RunCategorySpending(QDate(2025, 1, 1), QDate(2025, 12, 31), 0);
        VERIFY_CONTAINS_ALL(pdfText(r.pdf), (QStringList{"Account: All Accounts", "No transactions in this period."}));

        r.manager.RunTransactionRegister(QDate(2025, 1, 1), QDate(2025, 12, 31), 0);
        // Account 0 fills no register rows, yet the report still prints its title and a bare
        // "Account:" caption.
        QCOMPARE(r.reports.tblRptTransactionRegister->rowCount(), 0);
        const QString text = pdfText(r.pdf);
        VERIFY_CONTAINS_ALL(text, (QStringList{"Transaction Register", "Account:", "No transactions in this period."}));

        // The summary lists accounts rather than transactions, so with none it says so.
        r.manager.RunAccountSummary(QDate(2025, 1, 1), QDate(2025, 12, 31));
        VERIFY_CONTAINS_ALL(pdfText(r.pdf), QStringList{"There are no accounts."});
        VERIFY_PROMPTS(books.prompts());
    }

    // A register longer than a page: headings repeat, pages are numbered.
    void severalPages() {
        REQUIRE_PDFTOTEXT();
        ReportFixture f;
        // 120 daily payments of -3.50 starting August 1 run to November 28, all inside the period.
        for (int i = 0; i < 120; ++i)
            f.enter(f.checking, QDate(2025, 8, 1).addDays(i), "Coffee Shop", "-3.50", "GRO", "FOOD");
        Runner r(f.dm());
        r.manager.RunTransactionRegister(QDate(2025, 8, 1), QDate(2025, 12, 31), f.checking);
        // At least three pages are expected; the actual count is shown on failure.
        const int pages = r.output->pageCount();
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        // Each page, read alone, must carry its own "Page n of N", the column headings and the
        // running header joining title, account and period with middle dots.
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(r.pdf, page);
            VERIFY_CONTAINS_ALL(text,
                                (QStringList{QStringLiteral("Page %1 of %2").arg(page).arg(pages), "Payee", "Balance",
                                             "Transaction Register \u00B7 Checking \u00B7 For the Period "
                                             "08/01/2025 to 12/31/2025"}));
        }
        const QString last = pdfText(r.pdf, pages);
        // The net is 120 × -3.50 = -420.00, and the ending 4,866.64 is 420.00 below Checking's
        // balance before August.
        VERIFY_CONTAINS_ALL(last, (QStringList{"Net change for the period", "-420.00", "4,866.64"}));
    }

    // The project file is looked for only when the work table is already refilled.
    void missingProject() {
        ReportFixture f;
        Runner r(f.dm());
        QTemporaryDir emptyFolder;
        // An empty folder, so looking up the project fails.
        r.reports.setReportFolder(emptyFolder.path());
        try {
            r.manager.RunCategorySpending(QDate(2025, 6, 1), QDate(2025, 6, 30), 0);
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            // The folder in the message uses the platform's native separators.
            QCOMPARE(e.message(), QStringLiteral("The report project \"CategorySpending.rav\" was not found in the "
                                                 "folder \"%1\".")
                                      .arg(QDir::toNativeSeparators(emptyFolder.path())));
        }
        // The work table already holds the six June category lines, so the refill ran before the
        // lookup failed.
        QCOMPARE(r.reports.tblRptCategorySpending->rowCount(), 6);
        // No PDF is written and no project is left open.
        QVERIFY(!QFile::exists(r.pdf));
        QVERIFY(!r.reports.RvProject.isOpen());
    }

    void badProject_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // Text cut off in the middle of an object; only the "is not valid: " part of the message
        // is checked.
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
        // A chart template whose %1 is replaced byte-wise with each case's colour settings.
        const QByteArray chart = "{\"title\":\"T\",\"connection\":\"dcMonthlyCashFlow\",\"columns\":[{\"field\":"
                                 "\"YearNum\"}],\"chart\":{\"label\":\"{MonthName}\",\"series\":[{\"field\":"
                                 "\"TotalIncome\",%1}]}}";
        QTest::newRow("unknown colour") << QByteArray(chart).replace("%1", "\"color\":\"#12345\"")
                                        << "is not valid: chart series \"TotalIncome\" has an unknown colour.";
        // A valid colour paired with an unknown negativeColor gives the same message as an unknown
        // colour.
        QTest::newRow("unknown colour below zero")
            << QByteArray(chart).replace("%1", "\"color\":\"green\",\"negativeColor\":\"reddish\"")
            << "is not valid: chart series \"TotalIncome\" has an unknown colour.";
    }
    void badProject() {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        ReportFixture f;
        Runner r(f.dm());
        QTemporaryDir folder;
        // Named after the project that RunMonthlyCashflow loads, so this JSON is what gets read.
        QFile file(folder.filePath("MonthlyCashflow.rav"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        r.reports.setReportFolder(folder.path());
        try {
            r.manager.RunMonthlyCashflow(QDate(2025, 6, 1), QDate(2025, 6, 30));
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            // Every project error starts by naming the file; the data tag's fragment may appear
            // anywhere after that.
            QVERIFY2(e.message().startsWith("The report project \"MonthlyCashflow.rav\" "), qPrintable(e.message()));
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY(!r.reports.RvProject.isOpen());
        QVERIFY(!QFile::exists(r.pdf));
    }

    void unwritablePdf() {
        ReportFixture f;
        Runner r(f.dm());
        // The folder under r.out does not exist, so writing the PDF fails.
        PdfReportOutput nowhere(r.out.filePath("missing-folder/report.pdf"));
        // Replaces the output the Runner gave RvProject for this test's run.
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

// QTEST_MAIN builds the application object and runs every private slot as a test.
QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
