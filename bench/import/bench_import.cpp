// Import benchmark: 10,000 OFX transactions into an account that already holds
// 100,000 rows, then the same file again (every transaction a duplicate), and
// the same for a CSV file. Prints wall-clock figures; asserts nothing.
//   bench_import [--rows N] [--import N] [--window]
// --window runs the imports with the main window showing the register, as the
// program does (offscreen unless a display is set).
#include "BenchPosting.h"
#include "CSVImport.h"
#include "Clock.h"
#include "ImportProgressDialog.h"
#include "LedgroveApplication.h"
#include "OFXImport.h"
#include "Progress.h"
#include "QtPrompts.h"
#include "StatementGenerator.h"
#include "TDataModule2.h"
#include "TfrmMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// Returns the integer that follows `name` in the arguments, such as 5000 for "--rows 5000". If the
// name is absent or is the last argument, it returns the fallback; a non-numeric value reads as 0.
int option(const QStringList& args, const QString& name, int fallback) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

// Fills the account with `rows` earlier imported, cleared rows in one statement.
void seedRegister(TDataModule2& dm, int account, int rows) {
    // n runs from 0 to Rows - 1, and its date is 2015-01-01 plus n * 3650 / Rows days in integer
    // division. Every third row is a deposit. FitIDs of the form OLDn never equal the generator's
    // BENCH identifiers, so the first import pass meets no existing identifier.
    dm.database().exec(
        QStringLiteral(
            "WITH RECURSIVE seq(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM seq WHERE n + 1 < :Rows) "
            "INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrClearedStat, CrAmountDebit, CrAmountCredit, "
            "CrTransAmount, CrFitID, CrHash) "
            "SELECT :Acc, date('2015-01-01', '+' || (n * 3650 / :Rows) || ' days'), 'EARLIER PAYEE ' || n, 'C', "
            "CASE WHEN n % 3 = 0 THEN (n % 997) * 100 + 100 ELSE 0 END, "
            "CASE WHEN n % 3 = 0 THEN 0 ELSE (n % 991) * 100 + 100 END, "
            "CASE WHEN n % 3 = 0 THEN (n % 997) * 100 + 100 ELSE -((n % 991) * 100 + 100) END, "
            "'OLD' || n, printf('%032x', n) FROM seq"),
        {{QStringLiteral("Rows"), rows}, {QStringLiteral("Acc"), account}});
    // The rows bypassed the program's posting, so the account's balance is recomputed here.
    dm.UpdateAccountBalance(account);
}

double seconds(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    LedgroveApplication app(argc, argv);
    Prompts::install(std::make_unique<QtPrompts>());
    const QStringList args = app.arguments();
    const int existing = option(args, QStringLiteral("--rows"), 100000);
    const int imported = option(args, QStringLiteral("--import"), 10000);
    const bool window = args.contains(QStringLiteral("--window"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::pin(QDate(2026, 6, 15));

    QTemporaryDir dir;
    const QString ofx = dir.path() + QStringLiteral("/statement.ofx");
    const QString csv = dir.path() + QStringLiteral("/statement.csv");
    StatementGenerator::writeOFX(ofx, imported, QDate(2025, 1, 1));
    // Seed 2 gives the CSV other amounts and payees than the OFX file, while the identifiers
    // follow the same pattern.
    StatementGenerator::writeCSV(csv, imported, QDate(2025, 1, 1), 2);

    // dm is declared after dir, so the books close before the temporary folder is removed.
    TDataModule2 dm(dir.path() + QStringLiteral("/CheckbookData"));
    dm.DataModuleCreate();
    for (const char* name : {"Checking", "Savings"})
        dm.database().exec(QStringLiteral("INSERT INTO Accounts (AccName, AccBegBal, AccBalance) VALUES (:n, 0, 0)"),
                           {{QStringLiteral("n"), QString::fromLatin1(name)}});
    QElapsedTimer t;
    t.start();
    seedRegister(dm, 1, existing);
    seedRegister(dm, 2, existing);
    const double seeding = seconds(t);
    dm.nxAccounts->refresh();
    dm.nxAccounts->locate(QStringLiteral("AccNumber"), 1);

    // main is declared after dm, so the window is destroyed before the data module it shows.
    // processEvents lets it show before any timing starts.
    std::unique_ptr<TfrmMain> main;
    if (window) {
        main = std::make_unique<TfrmMain>(dm);
        main->show();
        QCoreApplication::processEvents();
    }
    // Makes a fresh progress object for each pass; the dialog takes the main window as its parent.
    const auto progress = [&]() -> std::unique_ptr<Progress> {
        if (window)
            return std::make_unique<ImportProgressDialog>(main.get());
        return std::make_unique<SilentProgress>();
    };

    std::printf("register: %d rows in each of two accounts (seeded in %.2f s)%s\n", existing, seeding,
                window ? ", main window showing" : "");
    t.restart();
    dm.nxCkReg->rowCount(); // the register view reads its rows, as when the account is shown
    std::printf("load register view:            %7.3f s\n", seconds(t));

    // The second pass imports the same file again, so every FITID is already present; the printed
    // count shows how many rows it still posted.
    for (const char* pass : {"new", "all duplicates"}) {
        t.restart();
        const auto p = progress();
        const int count = BenchPosting::ofxFile(dm, 1, ofx, *p).Posted;
        std::printf("OFX %6d transactions, %-15s %7.3f s  (%d new rows)\n", imported, pass, seconds(t), count);
    }
    // Account 2 is made current and its register read before the CSV passes, matching what was
    // done for account 1.
    dm.nxAccounts->locate(QStringLiteral("AccNumber"), 2);
    dm.nxCkReg->rowCount();
    for (const char* pass : {"new", "all duplicates"}) {
        t.restart();
        const auto p = progress();
        // Brace-initialised by position, so these entries must follow the member order of TCSVMap.
        const TCSVMap map{"Date", "Amount", {}, {}, "Description", {}, {}, "Transaction ID", {}, {}};
        BenchPosting::csvFile(dm, 2, csv, map, *p);
        std::printf("CSV %6d rows,         %-15s %7.3f s\n", imported, pass, seconds(t));
    }
    // Counts every account: twice the seeded rows plus whatever the imports posted.
    const SqlResult r = dm.database().query(QStringLiteral("SELECT COUNT(*) FROM CheckRegister"));
    std::printf("register rows now: %lld\n", r.rows[0][0].toLongLong());
    return 0;
}
