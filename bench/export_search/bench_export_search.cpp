// Figures for the search and the export, each beside sqlite3 doing the same
// work on the same table files, and as a share of the one-second aim.
//
//   bench_export_search [ROWS]   (default 1,000,000 register rows)

#include "Progress.h"
#include "RegisterExport.h"
#include "TDataModule2.h"
#include "TransactionSearch.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

// Fifty accounts: account 1 holds the exported rows and accounts 2 to 50 share the rest.
constexpr int Accounts = 50;
constexpr int ExportRows = 100000;
constexpr double AimMs = 1000.0;

// Runs `work` `runs` times and returns the fastest run in milliseconds, so one slow run from a
// cold cache or a busy machine does not count. For example, runs of 130.2 and 118.7 ms give 118.7.
// With runs of 0 it returns 1e300.
double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// Runs the sqlite3 shell on the register's table file. Each entry of `commands` goes through -cmd
// and runs before `sql`. Query output is discarded, so only the time counts. There is no timeout,
// and a failed start or a non-zero exit ends the whole program with sqlite3's error text.
void sqlite3Cli(const QString& folder, const QStringList& commands, const QString& sql) {
    QStringList args{QStringLiteral("-batch"), folder + QStringLiteral("/CheckRegister.nx1")};
    for (const QString& c : commands)
        args << QStringLiteral("-cmd") << c;
    args << sql;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("sqlite3"), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
}

// Prints our time beside sqlite3's, both as a share of the one-second aim and as a ratio. For
// example, 250 ms against 100 ms prints 0.25 of the aim and a ratio of 2.50.
void report(const char* what, double ms, double sqliteMs) {
    std::printf("%-46s %9.1f ms  %5.2f of the 1 s aim  sqlite3 %8.1f ms  ratio %5.2f\n", what, ms, ms / AimMs, sqliteMs,
                ms / sqliteMs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The default locale is pinned so any locale-dependent formatting or parsing in the searched
    // and exported code is the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    // The books live in the temporary folder. dm is declared after dir, so it is destroyed first
    // and closes its files before the folder is removed.
    QTemporaryDir dir;
    TDataModule2 dm(dir.path());
    dm.DataModuleCreate();
    Database& db = dm.database();

    QElapsedTimer t;
    t.start();
    // The recursive CTE counts i from 1 to :k and inserts one account per value, which gives
    // accounts 1 to 50.
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :k) "
                           "INSERT INTO Accounts (AccName, AccBegBal, AccBalance, AccType) "
                           "SELECT 'Account ' || i, 0, 0, 'Checking' FROM n"),
            {{QStringLiteral("k"), Accounts}});
    db.exec(QStringLiteral("INSERT INTO Chart (ChartMajID, ChartMajorDesc, ChartActive, ChartType) VALUES "
                           "('FOOD', 'Food', 1, 0), ('HOME', 'Household', 1, 0), ('CAR', 'Car', 1, 0)"));
    db.exec(QStringLiteral("INSERT INTO ChartSub (ChartMajorID, ChartMinorID, ChartMinorDesc) VALUES "
                           "('FOOD', 'GRO', 'Groceries'), ('HOME', 'REP', 'Repairs'), ('CAR', 'FUEL', 'Fuel')"));
    // The first account holds the 100,000 rows of the export; the others share the rest.
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :rows - 1) "
                "INSERT INTO CheckRegister (CrAcct, CrDate, CrNumber, CrPayee, CrChartMajorID, CrChartMinorID, "
                "CrClearedStat, CrAmountDebit, CrAmountCredit, CrTransAmount, CrHash, CrMemo) "
                "SELECT CASE WHEN i < :exportRows THEN 1 ELSE 2 + i % (:accounts - 1) END, "
                "date('2016-01-01', '+' || (i % 3650) || ' days'), "
                "CASE WHEN i % 4 = 0 THEN CAST(1000 + i % 9000 AS TEXT) END, "
                "CASE i % 10 WHEN 0 THEN 'GROCERY MART #' WHEN 1 THEN 'COFFEE & CO #' WHEN 2 THEN 'Smith, Jones #' "
                "WHEN 3 THEN 'CITY WATER #' WHEN 4 THEN 'FUEL STATION 7 #' WHEN 5 THEN 'ONLINE \"BOOKS\" #' "
                "WHEN 6 THEN 'PHARMACY 24 #' WHEN 7 THEN 'RENT PAYMENT #' WHEN 8 THEN 'CINEMA #' "
                "ELSE 'PAYROLL #' END || i, "
                "CASE i % 3 WHEN 0 THEN 'FOOD' WHEN 1 THEN 'HOME' ELSE 'CAR' END, "
                "CASE i % 3 WHEN 0 THEN 'GRO' WHEN 1 THEN 'REP' ELSE 'FUEL' END, 'C', "
                "CASE WHEN i % 10 = 9 THEN (i * 7919) % 50000000 ELSE 0 END, "
                "CASE WHEN i % 10 = 9 THEN 0 ELSE (i * 7919) % 5000000 END, "
                "CASE WHEN i % 10 = 9 THEN (i * 7919) % 50000000 ELSE -((i * 7919) % 5000000) END, "
                "printf('%032x', i), CASE WHEN i % 7 = 0 THEN 'memo ' || i END FROM n"),
            {{QStringLiteral("rows"), rows},
             {QStringLiteral("exportRows"), ExportRows},
             {QStringLiteral("accounts"), Accounts}});
    // The accounts view is reread after the direct inserts so it sees the new accounts, then set
    // to the first one.
    dm.nxAccounts->refresh();
    dm.nxAccounts->first();
    std::printf("%d register rows in %d accounts generated in %.1f s\n", rows, Accounts, t.elapsed() / 1000.0);

    const QString folder = dir.path();
    SilentProgress progress;
    struct Case {
        const char* label;
        QString text;
        QString where;
    };
    // The same matches in SQL: payee or major contains the text (case
    // ignored), or the amount is within 0.001 of the target.
    const Case searches[] = {
        {"search \"12.50\" (amount and text, few matches)", QStringLiteral("12.50"),
         QStringLiteral("instr(lower(CrPayee), '12.50') OR instr(lower(CrChartMajorID), '12.50') OR "
                        "abs(abs(CrTransAmount) / 10000.0 - 12.5) < 0.001")},
        {"search \"payroll\" (text, 100,000 matches)", QStringLiteral("payroll"),
         QStringLiteral("instr(lower(CrPayee), 'payroll') OR instr(lower(CrChartMajorID), 'payroll')")},
    };
    for (const Case& c : searches) {
        int found = 0;
        double scanMs = 0;
        // found and scanMs are overwritten on every run, so after bestOf they hold the second of
        // the two runs, while ms is the faster run.
        const double ms = bestOf(2, [&] {
            QElapsedTimer scan;
            scan.start();
            found = SearchAllTransactions(dm.session(), c.text, progress);
            scanMs = double(scan.nsecsElapsed()) / 1e6;
            (void)dm.nxSearchResults->rowCount(); // the grid's rows read into the view
        });
        const double sqliteMs = bestOf(2, [&] {
            // Each table has its own file, so the Accounts file is attached to resolve the join to
            // account names.
            sqlite3Cli(folder, {QStringLiteral("ATTACH '%1/Accounts.nx1' AS acc").arg(folder)},
                       QStringLiteral("SELECT r.CrHash, r.CrAcct, a.AccName, r.CrDate, r.CrPayee, r.CrTransAmount, "
                                      "r.CrChartMajorID FROM CheckRegister r LEFT JOIN Accounts a ON a.AccNumber = "
                                      "r.CrAcct WHERE ") +
                           c.where);
        });
        report(c.label, ms, sqliteMs);
        std::printf("    %d rows found; scan and store %.1f ms, grid rows read %.1f ms (last run)\n", found, scanMs,
                    ms - scanMs);
    }

    const QString out = folder + QStringLiteral("/export.csv");
    // Exports account 1 over a date range wide enough to take all of its rows, dated 2016 to 2025.
    const double exportMs =
        bestOf(3, [&] { ExportCheckRegisterToCSV(dm.session(), 1, out, QDate(2000, 1, 1), QDate(2100, 12, 31)); });
    const QString sqliteOut = folder + QStringLiteral("/sqlite3.csv");
    // The same export done by sqlite3: the category files are attached for the two joins, and
    // .mode csv with .output writes the result to a file of its own.
    const double sqliteExportMs = bestOf(3, [&] {
        sqlite3Cli(folder,
                   {QStringLiteral("ATTACH '%1/Chart.nx1' AS c1").arg(folder),
                    QStringLiteral("ATTACH '%1/ChartSub.nx1' AS c2").arg(folder), QStringLiteral(".mode csv"),
                    QStringLiteral(".output %1").arg(sqliteOut)},
                   QStringLiteral("SELECT c.CrDate, c.CrNumber, c.CrPayee, c.CrMemo, mj.ChartMajorDesc AS "
                                  "CategoryMajor, mn.ChartMinorDesc AS CategoryMinor, c.CrAmountDebit, "
                                  "c.CrAmountCredit, c.CrTransAmount FROM CheckRegister c LEFT JOIN Chart mj ON "
                                  "mj.ChartMajID = c.CrChartMajorID LEFT JOIN ChartSub mn ON mn.ChartMajorID = "
                                  "c.CrChartMajorID AND mn.ChartMinorID = c.CrChartMinorID WHERE c.CrAcct = 1 AND "
                                  "c.CrDate >= '2000-01-01' AND c.CrDate <= '2100-12-31' ORDER BY c.CrDate, "
                                  "c.CrNumber"));
    });
    report("export of 100,000 rows to CSV", exportMs, sqliteExportMs);
    // Builds the same CSV without a file path; the line printed below reports this as the
    // in-memory part of the export time.
    const double buildMs =
        bestOf(3, [&] { (void)BuildCheckRegisterCSV(dm.session(), 1, QDate(2000, 1, 1), QDate(2100, 12, 31)); });
    std::printf("    of which the file built in memory %.1f ms\n", buildMs);
    // The sizes come from the files left by the last run of each export.
    std::printf("    %lld bytes written (sqlite3: %lld)\n", QFileInfo(out).size(), QFileInfo(sqliteOut).size());
    return 0;
}
