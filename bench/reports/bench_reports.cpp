// Figures for the reports: each report's preparation statement run by the
// program and by sqlite3 on the same table files in the same run, and the
// whole report (statement and PDF) for the program.
//
//   bench_reports [--runs N] [--rows N]...   (default 3 runs; 10,000, 100,000 and 1,000,000 rows)
//
// The books hold 50 accounts, each with an opening balance, rows spread over
// ten years (2016-2025), a transfer pair every 40 rows, rows with and without
// a minor category, and amounts with sub-cent digits. Every report is run over
// one year (2024) and over all ten: the Transaction Register for account 1 (a
// fiftieth of the rows), the others over every account.

#include "PdfReportOutput.h"
#include "ReportKind.h"
#include "TDataModule2.h"
#include "TReportManager.h"
#include "TdmReports.h"

#include <QDate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Accounts = 50;
constexpr int MaxPdfRows = 2500;

struct Times {
    std::vector<double> ms;
    double min() const { return *std::min_element(ms.begin(), ms.end()); }
    double max() const { return *std::max_element(ms.begin(), ms.end()); }
    double median() const {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

double timed(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// sqlite3 runs the statement with the same tables attached under their names
// and the same parameter values.
void sqlite3Run(const QString& folder, const QString& sql, const QDate& start, const QDate& end, int account) {
    QStringList args{QStringLiteral("-batch"), QStringLiteral(":memory:")};
    for (const char* table : {"Accounts", "CheckRegister", "Chart", "Rpt_AccountSummary", "Rpt_TransactionRegister",
                              "Rpt_CategorySpending", "RptMonthlyCashFlow"})
        args << QStringLiteral("-cmd")
             << QStringLiteral("ATTACH '%1/%2.nx1' AS %2").arg(folder, QString::fromLatin1(table));
    args << QStringLiteral("-cmd") << QStringLiteral(".parameter init");
    args << QStringLiteral("-cmd")
         << QStringLiteral(".parameter set :StartDate \"'%1'\"").arg(start.toString(Qt::ISODate));
    args << QStringLiteral("-cmd") << QStringLiteral(".parameter set :EndDate \"'%1'\"").arg(end.toString(Qt::ISODate));
    args << QStringLiteral("-cmd") << QStringLiteral(".parameter set :AccountID %1").arg(account);
    args << sql;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("sqlite3"), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
}

void generate(Database& db, int rows) {
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :k) "
                           "INSERT INTO Accounts (AccName, AccBegBal, AccBalance, AccType) "
                           "SELECT 'Account ' || i, i * 1000000, 0, 'Checking' FROM n"),
            {{QStringLiteral("k"), Accounts}});
    db.exec(QStringLiteral("INSERT INTO Chart (ChartMajID, ChartMajorDesc, ChartActive, ChartType) VALUES "
                           "('FOOD', 'Food', 1, 0), ('HOME', 'Household', 1, 0), ('CAR', 'Car', 1, 0), "
                           "('PAY', 'Salary', 1, 0)"));
    // Account 1 holds a fiftieth of the rows, in date order as a user enters them.
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :rows - 1) "
                "INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrChartMajorID, CrChartMinorID, CrClearedStat, "
                "CrAmountDebit, CrAmountCredit, CrTransAmount, CrHash, CrTransferID) "
                "SELECT 1 + i % :accounts, date('2016-01-01', '+' || (i * 3650 / :rows) || ' days'), "
                "'PAYEE #' || (i % 997), "
                "CASE i % 5 WHEN 0 THEN 'FOOD' WHEN 1 THEN 'HOME' WHEN 2 THEN 'CAR' WHEN 3 THEN 'PAY' END, "
                "CASE i % 5 WHEN 0 THEN 'GRO' WHEN 2 THEN 'FUEL' END, 'C', "
                "CASE WHEN i % 5 = 3 THEN (i * 7919) % 50000000 + 5 ELSE 0 END, "
                "CASE WHEN i % 5 = 3 THEN 0 ELSE (i * 7919) % 5000000 + 5 END, "
                "CASE WHEN i % 5 = 3 THEN (i * 7919) % 50000000 + 5 ELSE -((i * 7919) % 5000000 + 5) END, "
                "printf('%032x', i), CASE WHEN i % 40 IN (4, 5) THEN i / 40 END FROM n"),
            {{QStringLiteral("rows"), rows}, {QStringLiteral("accounts"), Accounts}});
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    int runs = 3;
    std::vector<int> sizes;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--rows"))
            sizes.push_back(args[++i].toInt());
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};

    std::printf("%-9s %-34s %28s %28s %16s %12s\n", "rows", "report", "program ms (min/med/max)",
                "sqlite3 ms (min/med/max)", "ratio med [range]", "with PDF ms");
    for (int rows : sizes) {
        QTemporaryDir dir;
        const QString folder = dir.path();
        TDataModule2 dm(folder);
        dm.DataModuleCreate();
        generate(dm.database(), rows);
        TdmReports reports(dm.session());
        TReportManager manager(dm.session(), reports);
        const QString pdf = folder + QStringLiteral("/report.pdf");
        PdfReportOutput output(pdf);
        reports.RvProject.setOutput(&output);
        reports.setReportFolder(QStringLiteral(LEDGROVE_REPORT_PROJECTS));

        struct Case {
            QString label;
            const ReportKind* kind;
            QDate start;
            QDate end;
            int account;
        };
        const QDate y0(2024, 1, 1), y1(2024, 12, 31), all0(2016, 1, 1), all1(2025, 12, 31);
        std::vector<Case> cases;
        for (const ReportKind& kind : ReportKind::all()) {
            // One account where the report needs one; every account where it may cover them.
            const int account = kind.account == ReportKind::Account::Required ? 1 : 0;
            cases.push_back({kind.name + QStringLiteral(" (2024)"), &kind, y0, y1, account});
            cases.push_back({kind.name + QStringLiteral(" (10 years)"), &kind, all0, all1, account});
        }
        for (const Case& c : cases) {
            Times program;
            Times sqlite;
            std::vector<double> ratios;
            const QString sql = reports.statement(*c.kind).sql();
            for (int run = 0; run < runs; ++run) {
                const double p = timed([&] { manager.Prepare(*c.kind, c.start, c.end, c.account); });
                const double s = timed([&] { sqlite3Run(folder, sql, c.start, c.end, c.account); });
                program.ms.push_back(p);
                sqlite.ms.push_back(s);
                ratios.push_back(p / s);
            }
            std::sort(ratios.begin(), ratios.end());
            // The whole report once: the statement and the PDF, while the PDF
            // stays under about fifty pages (laying out a long table is the
            // text engine's work, and grows faster than its rows).
            const int rowsOut = reports.workTable(*c.kind)->rowCount();
            QString whole = QStringLiteral("-");
            if (rowsOut <= MaxPdfRows)
                whole = QString::number(timed([&] { manager.Run(*c.kind, c.start, c.end, c.account); }), 'f', 1);
            std::printf("%-9d %-34s %8.1f/%8.1f/%8.1f %8.1f/%8.1f/%8.1f %5.2f [%4.2f-%4.2f] %12s  (%d rows)\n", rows,
                        qPrintable(c.label), program.min(), program.median(), program.max(), sqlite.min(),
                        sqlite.median(), sqlite.max(), ratios[ratios.size() / 2], ratios.front(), ratios.back(),
                        qPrintable(whole), rowsOut);
            std::fflush(stdout);
        }
    }
    return 0;
}
