// Start-up and posting figures for a large set of books.
//
//   bench_startup [folder]
//
// Builds (once) a data folder of 50 accounts and 1,000,000 register rows (the
// first account, current at start-up, holds 20,000; the second 100,000; the
// rest share the remainder), then measures:
//   - start-up: data module created and the main window shown (offscreen);
//   - switching to the 100,000-row account;
//   - posting one row into it, balance recomputation included.
#include "Currency.h"
#include "Database.h"
#include "LedgroveApplication.h"
#include "Prompts.h"
#include "Schema.h"
#include "TDataModule2.h"
#include "TfrmMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>

namespace {

void generate(const QString& folder) {
    QDir().mkpath(folder);
    Database db;
    db.open(folder);
    for (const TableDef& t : Schema::tables())
        db.createTable(t);
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
            "INSERT INTO Accounts (AccName, AccBegBal, AccBalance, AccType) "
            "SELECT 'Account ' || i, 1000000, 1000000, 'Checking' FROM n");
    // Account 1: 20,000 rows; account 2: 100,000; the other 880,000 over accounts 3..50.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
            "INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrClearedStat, CrAmountDebit, CrAmountCredit, "
            "CrTransAmount, CrFitID, CrHash) "
            "SELECT CASE WHEN i < 20000 THEN 1 WHEN i < 120000 THEN 2 ELSE 3 + (i % 48) END, date('2015-01-01', '+' || "
            "(i % 3650) || ' days'), "
            "'Payee ' || (i % 500), 'C', CASE WHEN i % 3 = 0 THEN 250000 ELSE 0 END, "
            "CASE WHEN i % 3 = 0 THEN 0 ELSE 125000 END, CASE WHEN i % 3 = 0 THEN 250000 ELSE -125000 END, "
            "'FIT' || i, lower(hex(randomblob(16))) FROM n");
    db.exec("UPDATE Accounts SET AccBalance = AccBegBal + "
            "(SELECT COALESCE(SUM(CrTransAmount), 0) FROM CheckRegister WHERE CrAcct = AccNumber)");
    db.close();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LedgroveApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/ledgrove-bench-books";
    if (!QFile::exists(folder + "/Accounts.nx1")) {
        QElapsedTimer g;
        g.start();
        generate(folder);
        std::printf("generated 50 accounts, 1,000,000 rows in %.1f s\n", g.elapsed() / 1000.0);
    }

    QElapsedTimer t;
    t.start();
    TDataModule2 dm(folder);
    dm.DataModuleCreate();
    TfrmMain w(dm);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    const double startup = t.nsecsElapsed() / 1e6;
    std::printf("start-up to shown main window: %.1f ms (register rows loaded: %d)\n", startup, dm.nxCkReg->rowCount());

    QElapsedTimer s;
    s.start();
    dm.nxAccounts->locate("AccNumber", 2);
    w.DBAdvGrid1RowChanging();
    std::printf("switch to the 100,000-row account: %.1f ms (rows loaded: %d)\n", s.nsecsElapsed() / 1e6,
                dm.nxCkReg->rowCount());

    const int posts = qEnvironmentVariableIsSet("BENCH_POSTS") ? qEnvironmentVariableIntValue("BENCH_POSTS") : 50;
    double total = 0, worst = 0;
    for (int i = 0; i < posts; ++i) {
        QElapsedTimer p;
        p.start();
        dm.nxCkReg->append();
        dm.nxCkReg->setValue("CrDate", QDate(2020, 1, 1).addDays(i));
        dm.nxCkReg->setValue("CrPayee", QString("Bench %1").arg(i));
        dm.nxCkReg->setValue("CrAmountCredit", QVariant::fromValue(Currency::fromCents(1234)));
        dm.nxCkReg->post();
        const double ms = p.nsecsElapsed() / 1e6;
        total += ms;
        worst = std::max(worst, ms);
    }
    std::printf("post one row into a 100,000-row account (balance included): mean %.2f ms, worst %.2f ms over %d\n",
                total / posts, worst, posts);
    // Leave the books as they were for the next run.
    dm.database().exec("DELETE FROM CheckRegister WHERE CrPayee LIKE 'Bench %'");
    return 0;
}
