// Every ledgrove-cli command and the window's start-up timed on books of
// 10,000, 100,000 and 1,000,000 register rows, each beside the command that
// answers the same question with sqlite3 (or zip/unzip) in the same run.
//
//   bench_commands [--sizes 10k,100k,1m] [--runs 3] [--books DIR] [--case TEXT]...
//
// Two books per size are generated once into DIR (kept for the next run):
// "spread", the rows over 50 accounts, and "one", every row in account 1
// with 49 empty accounts beside it. Runs alternate program and limit; the
// ratio is taken run by run, so a machine that slows down for a while
// affects both sides of a ratio alike.
#include "Database.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Sets the number of accounts in each generated book and the modulus that spreads rows over them.
// In the spread book row i goes to account 1 + i % 50, so account 1 gets rows 0, 50, 100 and so
// on: 200 of 10,000 rows.
constexpr int Accounts = 50;
// The import case always uses this many rows, whatever --sizes says, so at every book size the
// program's import and its limit load the same 10,000 CSV rows.
constexpr int ImportRows = 10000;

// Set once in main, from LEDGROVE_BENCH_CLI or the build-time path; cli() puts it first in the
// argv of every program-side command.
QString g_cli;        // ledgrove-cli
// The two window cases run this program with ownTime set, so the figure it prints replaces the
// wall-clock time.
QString g_firstPaint; // bench_first_paint
// run() points HOME and XDG_DATA_HOME of every child here. Files a command writes under its home
// therefore stay inside the books root, where the restore case's prepare can wipe them between
// runs.
QString g_home;       // HOME of every child: restore's safety copies land there

// ---- books ---------------------------------------------------------------

// Rows in date order per account over ten years; ten payee kinds with 97
// numbers each, three categories, a tenth of the rows deposits.
void generate(const QString& folder, int rows, bool oneAccount) {
    // Removing the folder first means a book left half-written by an interrupted run is rebuilt
    // from nothing. The .complete marker, written only at the very end, is what main checks before
    // it skips generation.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    Database db;
    db.open(folder);
    for (const TableDef& t : Schema::tables())
        db.createTable(t);
    // The recursive CTE counts 1..:k, with k bound to Accounts. Every account starts with the same
    // beginning balance and balance; the balance is recomputed once all rows are in.
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :k) "
                           "INSERT INTO Accounts (AccName, AccBegBal, AccBalance, AccType) "
                           "SELECT 'Account ' || i, 10000000, 10000000, 'Checking' FROM n"),
            {{QStringLiteral("k"), Accounts}});
    // Three major categories, each with exactly one minor. The register rows cycle through them by
    // i % 3, so the LEFT JOINs in the register and export limits always find a description.
    db.exec(QStringLiteral("INSERT INTO Chart (ChartMajID, ChartMajorDesc, ChartActive, ChartType) VALUES "
                           "('FOOD', 'Food', 1, 0), ('HOME', 'Household', 1, 0), ('CAR', 'Car', 1, 0)"));
    // Minor IDs pair with the majors above in the same i % 3 order that the register insert uses
    // for CrChartMinorID.
    db.exec(QStringLiteral("INSERT INTO ChartSub (ChartMajorID, ChartMinorID, ChartMinorDesc) VALUES "
                           "('FOOD', 'GRO', 'Groceries'), ('HOME', 'REP', 'Repairs'), ('CAR', 'FUEL', 'Fuel')"));
    // Builds rows 0..rows-1 in one statement. The date is i * 3650 / rows days after 2016-01-01,
    // so with 10,000 rows row 5000 falls 1825 days in, and rows never go backwards in date. Every
    // fourth row gets a check number. Rows with i % 10 = 9 are deposits: i = 9 gives CrAmountDebit
    // 71271 and CrTransAmount +71271. The other rows are payments: i = 4 gives CrAmountCredit
    // 31676 and CrTransAmount -31676. CrHash is i as 32 zero-padded hex digits, unique per row.
    // When :one is true, every row goes to account 1.
    db.exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :rows - 1) "
            "INSERT INTO CheckRegister (CrAcct, CrDate, CrNumber, CrPayee, CrChartMajorID, CrChartMinorID, "
            "CrClearedStat, CrAmountDebit, CrAmountCredit, CrTransAmount, CrHash, CrMemo) "
            "SELECT CASE WHEN :one THEN 1 ELSE 1 + i % :accounts END, "
            "date('2016-01-01', '+' || (i * 3650 / :rows) || ' days'), "
            "CASE WHEN i % 4 = 0 THEN CAST(1000 + i % 9000 AS TEXT) END, "
            "CASE i % 10 WHEN 0 THEN 'GROCERY MART #' WHEN 1 THEN 'COFFEE & CO #' WHEN 2 THEN 'Smith, Jones #' "
            "WHEN 3 THEN 'CITY WATER #' WHEN 4 THEN 'FUEL STATION 7 #' WHEN 5 THEN 'ONLINE BOOKS #' "
            "WHEN 6 THEN 'PHARMACY 24 #' WHEN 7 THEN 'RENT PAYMENT #' WHEN 8 THEN 'CINEMA #' "
            "ELSE 'PAYROLL #' END || (i % 97), "
            "CASE i % 3 WHEN 0 THEN 'FOOD' WHEN 1 THEN 'HOME' ELSE 'CAR' END, "
            "CASE i % 3 WHEN 0 THEN 'GRO' WHEN 1 THEN 'REP' ELSE 'FUEL' END, 'C', "
            "CASE WHEN i % 10 = 9 THEN (i * 7919) % 50000000 ELSE 0 END, "
            "CASE WHEN i % 10 = 9 THEN 0 ELSE (i * 7919) % 5000000 END, "
            "CASE WHEN i % 10 = 9 THEN (i * 7919) % 50000000 ELSE -((i * 7919) % 5000000) END, "
            "printf('%032x', i), CASE WHEN i % 7 = 0 THEN 'memo ' || i END FROM n"),
        {{QStringLiteral("rows"), rows}, {QStringLiteral("one"), oneAccount}, {QStringLiteral("accounts"), Accounts}});
    // Three monthly reminders per account until 2030: about 27,000 occurrences.
    db.exec(QStringLiteral(
        "WITH RECURSIVE a(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM a WHERE i < 50), k(j) AS (VALUES (1), (2), (3)) "
        "INSERT INTO Reminders (RmAccount, RmDate, RmDescription, RmEndDate, RmAmount, RmDateIndicator, RmWeekNumber) "
        "SELECT i, CASE j WHEN 1 THEN '2016-01-31' WHEN 2 THEN '2016-01-15' ELSE '2016-01-05' END, "
        "'Reminder ' || j, '2030-12-31', -100000 * j, CASE j WHEN 3 THEN 2 ELSE 0 END, 1 FROM a, k"));
    // The stored balance is the beginning balance plus the sum of the account's signed amounts.
    // COALESCE turns an account with no rows (accounts 2..50 in the "one" book) into its beginning
    // balance instead of NULL.
    db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = AccBegBal + "
                           "(SELECT COALESCE(SUM(CrTransAmount), 0) FROM CheckRegister WHERE CrAcct = AccNumber)"));
    // The database is closed before the marker exists, so a run killed at any earlier point leaves
    // no .complete, and the next run regenerates this folder.
    db.close();
    // Only the marker's existence is checked, by main; its contents are never read.
    QFile marker(folder + QStringLiteral("/.complete"));
    marker.open(QIODevice::WriteOnly);
}

// A CSV bank file of `rows` rows dated inside the books' ten years.
void writeImportFile(const QString& path, int rows) {
    QFile f(path);
    // main calls this again for every size, so each call replaces the previous file's contents.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&f);
    // The column names must match the import case's --map argument (date=Date, amount=Amount,
    // memo=Description).
    out << "Date,Description,Amount\n";
    // Dates cycle through 2900 days from 2017-01-01. The amount is (i % 900 + 1) with i % 100 as
    // two-digit cents, negative except on every fifth row. For i = 7 the row is
    // "2017-01-08,IMPORTED SHOP 7,-8.07".
    for (int i = 0; i < rows; ++i)
        out << QDate(2017, 1, 1).addDays(i % 2900).toString(Qt::ISODate) << ",IMPORTED SHOP " << i << ','
            << (i % 5 == 0 ? "" : "-") << (i % 900 + 1) << '.' << QString::number(i % 100).rightJustified(2, '0')
            << '\n';
}

// The limit of that import: the same rows inserted one commit each into a
// copy of the register file, as the program sets the file up.
void writeImportSql(const QString& path, int rows) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&f);
    // Written once, before the inserts. With no BEGIN, each INSERT below commits on its own, which
    // gives the one-commit-per-row limit.
    out << "PRAGMA synchronous=NORMAL;\n";
    for (int i = 0; i < rows; ++i) {
        // The CSV's amount in the stored integer unit, with four decimal places (the same scale
        // the search case divides by). For i = 7: 8 * 10000 + 7 * 100 = 80700, which is 8.07.
        const qint64 raw = qint64(i % 900 + 1) * 10000 + qint64(i % 100) * 100;
        // Every fifth row stays positive, matching the CSV rows written without a minus sign.
        const qint64 amount = i % 5 == 0 ? raw : -raw;
        // As in generate, a positive amount goes to CrAmountDebit and a negative one to
        // CrAmountCredit as a positive number, while CrTransAmount keeps the sign. The hash is i
        // in hex, left-padded with 'f' to 32 characters. It therefore differs from every
        // zero-padded hash generate wrote into the copied book.
        out << "INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrClearedStat, CrAmountDebit, CrAmountCredit, "
               "CrTransAmount, CrHash) VALUES (1, '"
            << QDate(2017, 1, 1).addDays(i % 2900).toString(Qt::ISODate) << "', 'IMPORTED SHOP " << i << "', 'C', "
            << (amount > 0 ? amount : 0) << ", " << (amount < 0 ? -amount : 0) << ", " << amount << ", '"
            << QString::number(i, 16).rightJustified(32, QLatin1Char('f')) << "');\n";
    }
}

// Replaces `to` with a flat copy of the files in `from`, hidden ones included so .complete comes
// along; subfolders are not copied. The prepare hooks use it so every run of a writing command
// starts from the same book.
void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

// ---- timing ---------------------------------------------------------------

struct Command {
    // run() starts argv.first() with the rest of the list as its arguments.
    QStringList argv;     // program and arguments
    // When empty, stdin is left as inherited.
    QString input;        // file fed to stdin, if any
    // When set, run() keeps stdout and returns the number on its last line. Otherwise stdout goes
    // to the null device and the wall-clock time is returned.
    bool ownTime = false; // the program prints its own figure in ms on its last line
    // When empty, LEDGROVE_DATA_DIR is not set, so the child sees whatever value it inherits.
    QString books;        // LEDGROVE_DATA_DIR of the program, if any
};

// A program-side command: the tool under test with `args`, reading the books folder through
// LEDGROVE_DATA_DIR.
Command cli(const QString& books, const QStringList& args) {
    return {QStringList{g_cli} + args, {}, false, books};
}

// sqlite3 on one table file with the named tables' files attached and dot commands run first.
Command sqlite(const QString& file, const QStringList& attach, const QString& sql, const QStringList& dot = {}) {
    // -batch runs sqlite3 without interaction; it executes its arguments and exits.
    QStringList argv{QStringLiteral("sqlite3"), QStringLiteral("-batch")};
    const QString dir = QFileInfo(file).absolutePath();
    // Each named table is attached from the same folder as `file`, under its own name, so the SQL
    // can join across table files. t = "Chart" gives ATTACH '<dir>/Chart.nx1' AS Chart.
    for (const QString& t : attach)
        argv << QStringLiteral("-cmd") << QStringLiteral("ATTACH '%1/%2.nx1' AS %2").arg(dir, t);
    // Dot commands also go in as -cmd, so they run before the SQL. The export case uses this for
    // .mode csv and .output.
    for (const QString& d : dot)
        argv << QStringLiteral("-cmd") << d;
    // The main file comes after all -cmd options, then the SQL, which sqlite3 runs before it
    // exits.
    argv << file << sql;
    return {argv, {}, false};
}

// Used where the limit is a pipeline or loop of zip, unzip or sqlite3 calls rather than a single
// process.
Command shell(const QString& script) {
    return {{QStringLiteral("/bin/sh"), QStringLiteral("-c"), script}, {}, false};
}

// Wall-clock milliseconds of one run (or the program's own figure); output discarded.
double run(const Command& c) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every child, program or limit, gets the same home under the books root, whatever the
    // caller's own home is.
    env.insert(QStringLiteral("HOME"), g_home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), g_home + QStringLiteral("/.local/share"));
    // Lets the first-paint program open its window without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Every child runs in one fixed locale, whatever the caller's locale is.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (!c.books.isEmpty())
        env.insert(QStringLiteral("LEDGROVE_DATA_DIR"), c.books);
    p.setProcessEnvironment(env);
    // Only ownTime commands need stdout; stderr stays captured so a failure can be reported below.
    if (!c.ownTime)
        p.setStandardOutputFile(QProcess::nullDevice());
    if (!c.input.isEmpty())
        p.setStandardInputFile(c.input);
    // The timer starts before start(), so process launch counts on both sides of a ratio.
    QElapsedTimer t;
    t.start();
    p.start(c.argv.first(), c.argv.mid(1));
    // A process that fails to start, crashes or never finishes ends the whole bench with status 1;
    // no figure is recorded for it.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "failed to run %s\n", qPrintable(c.argv.join(QLatin1Char(' '))));
        std::exit(1);
    }
    // Taken before the exit-code check, so reading stderr for a message is never part of the time.
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // A non-zero exit prints at most 2000 bytes of the child's stderr, then ends the bench.
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "exit %d: %s\n%s\n", p.exitCode(), qPrintable(c.argv.join(QLatin1Char(' '))),
                     p.readAllStandardError().left(2000).constData());
        std::exit(1);
    }
    if (c.ownTime) {
        // Trailing blank lines are trimmed first, so "…\n42.5\n" yields 42.5. A last line that is
        // not a number reads as 0.
        const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
        return lines.last().toDouble();
    }
    return ms;
}

// One comparison: the program and the limit answer the same question on the same books.
struct Case {
    QString name;
    // Printed in the aim column to name what the ratio is taken against.
    QString limitName;
    Command program;
    Command limit;
    // Called twice per run, once before the program and once before the limit, so both sides start
    // from the same state.
    std::function<void()> prepare; // before every run of either side, not timed
    // Only printed in the final table; no figure is ever compared against it.
    double aim = 1.3;              // of the ratio; 0 = an absolute aim in ms instead
    // When above 0, printTable shows "< N s" for this case in place of the ratio aim.
    double aimMs = 0;
};

// One case at one size. Each vector holds one entry per run, and ratio[r] is program[r] /
// limit[r].
struct Figures {
    QString name, limitName;
    int rows = 0;
    std::vector<double> program, limit, ratio;
    double aim = 1.3, aimMs = 0;
};

// Takes the upper middle for an even count: {1, 2, 3, 4} gives 3. An empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
// Fastest run; 0 for an empty vector.
double lo(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
// Slowest run; 0 for an empty vector.
double hi(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Three decimals below 10 s and one from 10 s up: 2345 ms prints "2.345", 12345 ms prints "12.3".
QString seconds(double ms) {
    return QString::number(ms / 1000.0, 'f', ms < 10000 ? 3 : 1);
}

// Prints after every size is done, one line per Figures in the order measured, each figure as
// median (min-max).
void printTable(const std::vector<Figures>& all) {
    std::printf("\n%-34s %8s  %-24s %-24s %-20s %s\n", "case", "rows", "ledgrove s (min-max)", "limit s (min-max)",
                "ratio (min-max)", "aim / limit");
    for (const Figures& f : all) {
        const QString p = QStringLiteral("%1 (%2-%3)")
                              .arg(seconds(median(f.program)), seconds(lo(f.program)), seconds(hi(f.program)));
        const QString l =
            QStringLiteral("%1 (%2-%3)").arg(seconds(median(f.limit)), seconds(lo(f.limit)), seconds(hi(f.limit)));
        const QString r = QStringLiteral("%1 (%2-%3)")
                              .arg(QString::number(median(f.ratio), 'f', 2), QString::number(lo(f.ratio), 'f', 2),
                                   QString::number(hi(f.ratio), 'f', 2));
        // aimMs above 0 picks the absolute form: 500 prints "< 0.5 s; sqlite3 reads the account".
        // Otherwise it prints e.g. "<= 1.3x zip -r".
        const QString aim = f.aimMs > 0 ? QStringLiteral("< %1 s; %2").arg(f.aimMs / 1000.0).arg(f.limitName)
                                        : QStringLiteral("<= %1x %2").arg(f.aim).arg(f.limitName);
        std::printf("%-34s %8d  %-24s %-24s %-20s %s\n", qPrintable(f.name), f.rows, qPrintable(p), qPrintable(l),
                    qPrintable(r), qPrintable(aim));
    }
}

// Reads a size with an optional k or m suffix, case-insensitive: "100k" gives 100000 and "1M"
// gives 1000000. Unreadable text gives 0, which main rejects.
int parseSize(const QString& s) {
    QString t = s.trimmed().toLower();
    int factor = 1;
    if (t.endsWith(QLatin1Char('k')))
        factor = 1000;
    else if (t.endsWith(QLatin1Char('m')))
        factor = 1000000;
    if (factor > 1)
        t.chop(1);
    return t.toInt() * factor;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // By default only two sizes run; the million-row books are built and timed only when --sizes
    // names them.
    QStringList sizes{QStringLiteral("10k"), QStringLiteral("100k")};
    int runs = 3;
    QString root = QDir::tempPath() + QStringLiteral("/ledgrove-bench-commands");
    QStringList only;
    const QStringList args = app.arguments();
    // Each option takes the next argument as its value. A missing value reads as empty, so a
    // trailing --runs gives toInt 0 and then max(1, 0) = 1.
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        // --sizes replaces the default list, while --case adds one more name filter each time it
        // is given.
        if (a == QLatin1String("--sizes"))
            sizes = v.split(QLatin1Char(',')), ++i;
        else if (a == QLatin1String("--runs"))
            runs = std::max(1, v.toInt()), ++i;
        else if (a == QLatin1String("--books"))
            root = v, ++i;
        else if (a == QLatin1String("--case"))
            only << v, ++i;
        else {
            // Any unknown argument prints the usage and returns 2 before any book is built.
            std::fprintf(stderr, "usage: bench_commands [--sizes 10k,100k,1m] [--runs 3] [--books DIR] "
                                 "[--case TEXT]...\n");
            return 2;
        }
    }
    // LEDGROVE_BENCH_CLI times another build's ledgrove-cli (an earlier
    // version, for a before/after comparison) against the same limits.
    g_cli = qEnvironmentVariableIsSet("LEDGROVE_BENCH_CLI") ? qEnvironmentVariable("LEDGROVE_BENCH_CLI")
                                                            : QStringLiteral(LEDGROVE_CLI_PATH);
    // A path fixed at build time; unlike the CLI, it has no environment override.
    g_firstPaint = QStringLiteral(LEDGROVE_FIRST_PAINT_PATH);
    // The home lives inside the books root, so it persists between runs together with the books.
    g_home = root + QStringLiteral("/home");
    QDir().mkpath(g_home);
    // Shared scratch area for inputs, archives and outputs; each size overwrites what the previous
    // size left there.
    const QString work = root + QStringLiteral("/work");

    std::vector<Figures> all;
    // Each size goes through books, inputs and every case before the next size starts, and its
    // figures join `all` in that order.
    for (const QString& sizeText : sizes) {
        const int rows = parseSize(sizeText);
        // A size parseSize cannot read returns 0 and stops the bench with status 2.
        if (rows <= 0) {
            std::fprintf(stderr, "unknown size '%s'\n", qPrintable(sizeText));
            return 2;
        }
        // Book folders are keyed by row count, e.g. <root>/100000/spread, so each size keeps its
        // own pair of books.
        const QString spread = root + QStringLiteral("/%1/spread").arg(rows);
        const QString one = root + QStringLiteral("/%1/one").arg(rows);
        // A book is generated only when its .complete marker is missing, so a rerun with the same
        // --books reuses every finished book.
        for (const auto& [folder, single] : {std::pair{spread, false}, std::pair{one, true}}) {
            if (QFile::exists(folder + QStringLiteral("/.complete")))
                continue;
            QElapsedTimer g;
            g.start();
            generate(folder, rows, single);
            std::printf("generated %s (%d rows) in %.1f s\n", qPrintable(folder), rows, g.elapsed() / 1000.0);
            std::fflush(stdout);
        }
        // The import inputs are rewritten for each size; their contents never change, because
        // ImportRows is fixed.
        QDir().mkpath(work);
        const QString csv = work + QStringLiteral("/import.csv");
        const QString importSql = work + QStringLiteral("/import.sql");
        writeImportFile(csv, ImportRows);
        writeImportSql(importSql, ImportRows);

        // The occurrences the program writes, as one transaction for sqlite3.
        const QString expandSql = work + QStringLiteral("/expand.sql");
        // The main file sqlite3 opens for most limits; the other tables are attached beside it.
        const QString spreadReg = spread + QStringLiteral("/CheckRegister.nx1");
        const QString oneReg = one + QStringLiteral("/CheckRegister.nx1");
        // The backup case writes here; its prepare empties the folder before every run.
        const QString backupDir = work + QStringLiteral("/backups");
        // Fixed path of the archive the restore case reads, filled in by the one-time preparation
        // below.
        const QString archive = work + QStringLiteral("/restore.zip");
        // Rebuilt by the prepare of every case that writes, so no writing run sees another run's
        // changes.
        const QString scratch = work + QStringLiteral("/scratch");
        // %1 and %2 are the date range. Ordering by date, then rowid, keeps rows of one day in
        // insertion order.
        const QString registerSelect = QStringLiteral(
            "SELECT c.CrDate, c.CrNumber, c.CrPayee, mj.ChartMajorDesc, mn.ChartMinorDesc, c.CrMemo, "
            "c.CrClearedStat, c.CrTransAmount FROM CheckRegister c LEFT JOIN Chart mj ON mj.ChartMajID = "
            "c.CrChartMajorID LEFT JOIN ChartSub mn ON mn.ChartMajorID = c.CrChartMajorID AND mn.ChartMinorID = "
            "c.CrChartMinorID WHERE c.CrAcct = 1 AND c.CrDate BETWEEN '%1' AND '%2' ORDER BY c.CrDate, c.rowid");
        // The opening balance before `from`, then that period's rows with category descriptions:
        // two statements in one sqlite3 call.
        const auto registerLimit = [&](const QString& reg, const QString& from, const QString& to) {
            return sqlite(reg, {QStringLiteral("Chart"), QStringLiteral("ChartSub")},
                          QStringLiteral("SELECT COALESCE(SUM(CrTransAmount), 0) FROM CheckRegister WHERE CrAcct = 1 "
                                         "AND CrDate < '%1'; ")
                                  .arg(from) +
                              registerSelect.arg(from, to));
        };
        // The opening balance as debits minus credits before 2020-05-31, the rows from then to
        // 2020-07-11 with a running sum by date, and that period's reminder occurrences. The dates
        // are the same for both books.
        const auto calendarLimit = [&](const QString& reg) {
            return sqlite(
                reg, {QStringLiteral("CalendarReminders")},
                QStringLiteral("SELECT COALESCE(SUM(CrAmountDebit), 0) - COALESCE(SUM(CrAmountCredit), 0) FROM "
                               "CheckRegister WHERE CrAcct = 1 AND CrDate < '2020-05-31'; "
                               "SELECT CrDate, CrPayee, CrAmountDebit, CrAmountCredit, SUM(CrAmountDebit - "
                               "CrAmountCredit) OVER (ORDER BY CrDate) FROM CheckRegister WHERE CrAcct = 1 AND CrDate "
                               "BETWEEN '2020-05-31' AND '2020-07-11' ORDER BY CrDate, rowid; "
                               "SELECT RmDate, RmDescription, RmAmount FROM CalendarReminders WHERE RmAccount = 1 AND "
                               "RmDate BETWEEN '2020-05-31' AND '2020-07-11' ORDER BY RmDate, rowid;"));
        };
        const auto checkLimit = [&](const QString& pragma) {
            return shell(QStringLiteral("for f in '%1'/*.nx1; do sqlite3 \"$f\" 'PRAGMA %2' >/dev/null || exit 1; "
                                        "done")
                             .arg(spread, pragma));
        };
        // The WHERE clause is left open; each search case appends its own condition.
        const QString searchSelect =
            QStringLiteral("SELECT r.CrHash, r.CrAcct, a.AccName, r.CrDate, r.CrPayee, r.CrTransAmount, "
                           "r.CrChartMajorID FROM CheckRegister r LEFT JOIN Accounts a ON a.AccNumber = r.CrAcct "
                           "WHERE ");

        // Rebuilt for each size, since every command holds that size's folder paths.
        std::vector<Case> cases;
        cases.push_back({QStringLiteral("accounts"),
                         QStringLiteral("sqlite3 SELECT"),
                         cli(spread, {QStringLiteral("accounts")}),
                         sqlite(spread + QStringLiteral("/Accounts.nx1"), {},
                                QStringLiteral("SELECT AccNumber, AccName, AccType, AccBalance FROM Accounts "
                                               "ORDER BY AccNumber")),
                         {}});
        // Same month on the spread book, where account 1 holds a fiftieth of the rows.
        cases.push_back(
            {QStringLiteral("register, one month"),
             QStringLiteral("sqlite3 sum + SELECT"),
             cli(spread, {QStringLiteral("register"), QStringLiteral("1"), QStringLiteral("--from"),
                          QStringLiteral("2020-06-01"), QStringLiteral("--to"), QStringLiteral("2020-06-30")}),
             registerLimit(spreadReg, QStringLiteral("2020-06-01"), QStringLiteral("2020-06-30")),
             {}});
        // Same month on the "one" book, where every row belongs to account 1.
        cases.push_back({QStringLiteral("register, one month, 1 account"),
                         QStringLiteral("sqlite3 sum + SELECT"),
                         cli(one, {QStringLiteral("register"), QStringLiteral("1"), QStringLiteral("--from"),
                                   QStringLiteral("2020-06-01"), QStringLiteral("--to"), QStringLiteral("2020-06-30")}),
                         registerLimit(oneReg, QStringLiteral("2020-06-01"), QStringLiteral("2020-06-30")),
                         {}});
        cases.push_back({QStringLiteral("calendar"),
                         QStringLiteral("sqlite3 running sum"),
                         cli(spread, {QStringLiteral("calendar"), QStringLiteral("1"), QStringLiteral("--month"),
                                      QStringLiteral("2020-06")}),
                         calendarLimit(spreadReg),
                         {}});
        cases.push_back({QStringLiteral("calendar, 1 account"),
                         QStringLiteral("sqlite3 running sum"),
                         cli(one, {QStringLiteral("calendar"), QStringLiteral("1"), QStringLiteral("--month"),
                                   QStringLiteral("2020-06")}),
                         calendarLimit(oneReg),
                         {}});
        // The limit feeds expandSql to sqlite3 on the spread book's CalendarReminders file. The
        // file is written in the one-time preparation below, before any case runs. There is no
        // prepare, so both sides run repeatedly on the same book.
        cases.push_back(
            {QStringLiteral("reminders expand"),
             QStringLiteral("sqlite3 one transaction"),
             cli(spread, {QStringLiteral("reminders"), QStringLiteral("expand")}),
             {{QStringLiteral("sqlite3"), QStringLiteral("-batch"), spread + QStringLiteral("/CalendarReminders.nx1")},
              expandSql,
              false},
             {}});
        // The limit runs quick_check on every table file of the spread book, one sqlite3 process
        // per file.
        cases.push_back({QStringLiteral("check"),
                         QStringLiteral("sqlite3 quick_check per file"),
                         cli(spread, {QStringLiteral("check")}),
                         checkLimit(QStringLiteral("quick_check")),
                         {}});
        cases.push_back({QStringLiteral("check --full"),
                         QStringLiteral("sqlite3 integrity_check per file"),
                         cli(spread, {QStringLiteral("check"), QStringLiteral("--full")}),
                         checkLimit(QStringLiteral("integrity_check")),
                         {}});
        // A case-insensitive substring search of payee and major category, done with lower() and
        // instr().
        cases.push_back(
            {QStringLiteral("search a word"),
             QStringLiteral("sqlite3 SELECT"),
             cli(spread, {QStringLiteral("search"), QStringLiteral("payroll")}),
             sqlite(spreadReg, {QStringLiteral("Accounts")},
                    searchSelect + QStringLiteral("instr(lower(CrPayee), 'payroll') OR instr(lower(CrChartMajorID), "
                                                  "'payroll')")),
             {}});
        // Also matches rows whose absolute amount, divided by 10000, is within 0.001 of 12.5, so
        // 125000 and -125000 both match.
        cases.push_back(
            {QStringLiteral("search an amount"),
             QStringLiteral("sqlite3 SELECT"),
             cli(spread, {QStringLiteral("search"), QStringLiteral("12.50")}),
             sqlite(spreadReg, {QStringLiteral("Accounts")},
                    searchSelect + QStringLiteral("instr(lower(CrPayee), '12.50') OR instr(lower(CrChartMajorID), "
                                                  "'12.50') OR abs(abs(CrTransAmount) / 10000.0 - 12.5) < 0.001")),
             {}});
        // The whole date range, from 0000-01-01 to 9999-12-31, exported as CSV. The program writes
        // export.csv and sqlite3 writes sqlite3.csv, both in work.
        cases.push_back(
            {QStringLiteral("export, account 1"),
             QStringLiteral("sqlite3 .mode csv"),
             cli(spread, {QStringLiteral("export"), QStringLiteral("1"), work + QStringLiteral("/export.csv")}),
             sqlite(spreadReg, {QStringLiteral("Chart"), QStringLiteral("ChartSub")},
                    registerSelect.arg(QStringLiteral("0000-01-01"), QStringLiteral("9999-12-31")),
                    {QStringLiteral(".mode csv"), QStringLiteral(".output %1/sqlite3.csv").arg(work)}),
             {}});
        // Payees of all accounts, grouped over a range that covers every generated date.
        cases.push_back({QStringLiteral("payee"),
                         QStringLiteral("sqlite3 GROUP BY"),
                         cli(spread, {QStringLiteral("payee"), QStringLiteral("--from"), QStringLiteral("2016-01-01"),
                                      QStringLiteral("--to"), QStringLiteral("2026-12-31")}),
                         sqlite(spreadReg, {},
                                QStringLiteral("SELECT CrPayee, SUM(CrTransAmount), COUNT(*) FROM CheckRegister WHERE "
                                               "CrDate BETWEEN '2016-01-01' AND '2026-12-31' GROUP BY CrPayee ORDER "
                                               "BY CrPayee")),
                         {}});
        // Per account: the balance before the range, debits and credits inside it, and the closing
        // balance, ordered by account name.
        cases.push_back(
            {QStringLiteral("report AccountSummary"),
             QStringLiteral("sqlite3 aggregate, join"),
             cli(spread, {QStringLiteral("report"), QStringLiteral("AccountSummary"), QStringLiteral("--from"),
                          QStringLiteral("2016-01-01"), QStringLiteral("--to"), QStringLiteral("2026-12-31"),
                          QStringLiteral("--output"), QStringLiteral("csv")}),
             sqlite(spreadReg, {QStringLiteral("Accounts")},
                    QStringLiteral("SELECT a.AccNumber, a.AccName, a.AccBegBal + COALESCE(s.before, 0), s.deb, s.cre, "
                                   "a.AccBegBal + COALESCE(s.before, 0) + COALESCE(s.deb, 0) - COALESCE(s.cre, 0) "
                                   "FROM Accounts a LEFT JOIN (SELECT CrAcct, SUM(CASE WHEN CrDate < '2016-01-01' "
                                   "THEN CrTransAmount END) AS before, SUM(CASE WHEN CrDate >= '2016-01-01' AND "
                                   "CrDate <= '2026-12-31' THEN CrAmountDebit END) AS deb, SUM(CASE WHEN CrDate >= "
                                   "'2016-01-01' AND CrDate <= '2026-12-31' THEN CrAmountCredit END) AS cre FROM "
                                   "CheckRegister GROUP BY CrAcct) s ON s.CrAcct = a.AccNumber ORDER BY a.AccName")),
             {}});
        // One year of account 1: the opening sum, then rows with a running total ordered by date
        // and rowid.
        cases.push_back(
            {QStringLiteral("report TransactionRegister, 1y"),
             QStringLiteral("sqlite3 window function"),
             cli(spread,
                 {QStringLiteral("report"), QStringLiteral("TransactionRegister"), QStringLiteral("--from"),
                  QStringLiteral("2020-01-01"), QStringLiteral("--to"), QStringLiteral("2020-12-31"),
                  QStringLiteral("--account"), QStringLiteral("1"), QStringLiteral("--output"), QStringLiteral("csv")}),
             sqlite(spreadReg, {},
                    QStringLiteral("SELECT COALESCE(SUM(CrTransAmount), 0) FROM CheckRegister WHERE CrAcct = 1 AND "
                                   "CrDate < '2020-01-01'; SELECT CrDate, CrNumber, CrPayee, CrTransAmount, "
                                   "SUM(CrTransAmount) OVER (ORDER BY CrDate, rowid) FROM CheckRegister WHERE CrAcct = "
                                   "1 AND CrDate BETWEEN '2020-01-01' AND '2020-12-31' ORDER BY CrDate, rowid")),
             {}});
        // prepare empties backupDir before each side runs, so both write into an empty folder; the
        // zip limit packs the same .nx1 files.
        cases.push_back({QStringLiteral("backup"), QStringLiteral("zip -r"),
                         cli(spread, {QStringLiteral("backup"), backupDir}),
                         shell(QStringLiteral("cd '%1' && zip -q -r '%2/zip.zip' *.nx1").arg(spread, backupDir)), [&] {
                             QDir(backupDir).removeRecursively();
                             QDir().mkpath(backupDir);
                         }});
        // prepare clears the home (where restore's copies land) and the limit's safety.zip, then
        // refills scratch from spread. The limit unzips the archive over scratch and zips the
        // result.
        cases.push_back({QStringLiteral("restore"), QStringLiteral("unzip + zip (safety copy)"),
                         cli(scratch, {QStringLiteral("restore"), archive, QStringLiteral("--yes")}),
                         shell(QStringLiteral("unzip -q -o '%1' -d '%2' && cd '%2' && zip -q -r '%3/safety.zip' *.nx1")
                                   .arg(archive, scratch, work)),
                         [&] {
                             QDir(g_home).removeRecursively();
                             QDir().mkpath(g_home);
                             QFile::remove(work + QStringLiteral("/safety.zip"));
                             copyFolder(spread, scratch);
                         }});
        // scratch is refilled from the "one" book before each side, so every run imports into the
        // same book of account 1 rows.
        cases.push_back(
            {QStringLiteral("import 10k CSV rows, 1 account"),
             QStringLiteral("sqlite3 commit per row"),
             cli(scratch, {QStringLiteral("import"), QStringLiteral("1"), csv, QStringLiteral("--map"),
                           QStringLiteral("date=Date,amount=Amount,memo=Description")}),
             {{QStringLiteral("sqlite3"), QStringLiteral("-batch"), scratch + QStringLiteral("/CheckRegister.nx1")},
              importSql,
              false},
             [&] { copyFolder(one, scratch); }});
        // One row typed at the command line, and a transfer: the rows and the
        // stored balances in one commit, against sqlite3 making the same
        // writes to the same table files in one transaction.
        const QString scratchReg = scratch + QStringLiteral("/CheckRegister.nx1");
        // The limit inserts the row and lowers account 1's stored balance by the same 123400 in
        // one transaction.
        cases.push_back(
            {QStringLiteral("add a row, 1 account"), QStringLiteral("sqlite3 row + balance, one commit"),
             cli(scratch, {QStringLiteral("add"), QStringLiteral("1"), QStringLiteral("--date"),
                           QStringLiteral("2020-06-15"), QStringLiteral("--amount"), QStringLiteral("-12.34"),
                           QStringLiteral("--payee"), QStringLiteral("Bench")}),
             sqlite(scratchReg, {QStringLiteral("Accounts")},
                    QStringLiteral("BEGIN; INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrAmountDebit, "
                                   "CrAmountCredit, CrTransAmount) VALUES (1, '2020-06-15', 'Bench', NULL, 123400, "
                                   "-123400); UPDATE Accounts SET AccBalance = AccBalance - 123400 WHERE AccNumber = "
                                   "1; COMMIT;")),
             [&] { copyFolder(one, scratch); }});
        // The limit bumps the TransferID counter, writes both rows with one transfer ID, and
        // adjusts both stored balances, all in one commit. scratch is refilled from spread before
        // each side.
        cases.push_back(
            {QStringLiteral("transfer"), QStringLiteral("sqlite3 two rows + balances, one commit"),
             cli(scratch, {QStringLiteral("transfer"), QStringLiteral("--from"), QStringLiteral("1"),
                           QStringLiteral("--to"), QStringLiteral("2"), QStringLiteral("--amount"),
                           QStringLiteral("10"), QStringLiteral("--date"), QStringLiteral("2020-06-15")}),
             sqlite(scratchReg, {QStringLiteral("Accounts"), QStringLiteral("IDGenerator")},
                    QStringLiteral("BEGIN; UPDATE IDGenerator SET NextID = NextID + 1 WHERE KeyName = 'TransferID'; "
                                   "INSERT INTO CheckRegister (CrAcct, CrDate, CrAmountCredit, CrTransAmount, "
                                   "CrTransferID) VALUES (1, '2020-06-15', 100000, -100000, 999999); INSERT INTO "
                                   "CheckRegister (CrAcct, CrDate, CrAmountDebit, CrTransAmount, CrTransferID) "
                                   "VALUES (2, '2020-06-15', 100000, 100000, 999999); UPDATE Accounts SET "
                                   "AccBalance = AccBalance - 100000 WHERE AccNumber = 1; UPDATE Accounts SET "
                                   "AccBalance = AccBalance + 100000 WHERE AccNumber = 2; COMMIT;")),
             [&] { copyFolder(spread, scratch); }});
        // ownTime takes the program's own figure. aim 0 with aimMs 500 makes printTable show the
        // absolute aim; the limit reads every row of account 1 in order.
        cases.push_back({QStringLiteral("window start-up, 1 account"),
                         QStringLiteral("sqlite3 reads the account"),
                         {{g_firstPaint, one}, {}, true},
                         sqlite(oneReg, {},
                                QStringLiteral("SELECT * FROM CheckRegister WHERE CrAcct = 1 ORDER BY "
                                               "CrAcct, CrDate")),
                         {},
                         0,
                         500});
        // The same first-paint program with --empty and no books folder, which gives the floor
        // that any window start-up pays.
        cases.push_back({QStringLiteral("empty Qt window (floor)"),
                         QStringLiteral("sqlite3 reads the account"),
                         {{g_firstPaint, QStringLiteral("--empty")}, {}, true},
                         sqlite(oneReg, {},
                                QStringLiteral("SELECT * FROM CheckRegister WHERE CrAcct = 1 ORDER BY "
                                               "CrAcct, CrDate")),
                         {},
                         0,
                         500});

        // Done once per size, and only once a case passes the --case filter, so a run that selects
        // no case skips the preparation.
        bool prepared = false;
        for (const Case& c : cases) {
            if (!only.isEmpty() &&
                std::none_of(only.begin(), only.end(), [&](const QString& o) { return c.name.contains(o); }))
                continue;
            if (!prepared) {
                prepared = true;
                // The occurrences as the program writes them, for the expand limit;
                // an archive of the spread books for restore.
                run(cli(spread, {QStringLiteral("reminders"), QStringLiteral("expand")}));
                // Dumps the occurrences the program just wrote as INSERT statements, wrapped in a
                // DELETE and a single transaction, into expandSql.
                run(shell(QStringLiteral("{ echo 'PRAGMA synchronous=NORMAL;'; echo 'BEGIN;'; echo 'DELETE FROM "
                                         "CalendarReminders;'; sqlite3 -cmd '.mode insert CalendarReminders' "
                                         "'%1/CalendarReminders.nx1' 'SELECT * FROM CalendarReminders'; "
                                         "echo 'COMMIT;'; } > '%2'")
                              .arg(spread, expandSql)));
                // The archive restored is one the program wrote.
                const QString made = work + QStringLiteral("/made");
                // Emptied first so the archive count check below sees only the archive this backup
                // wrote.
                QDir(made).removeRecursively();
                run(cli(spread, {QStringLiteral("backup"), made}));
                const QStringList zips = QDir(made).entryList({QStringLiteral("*.zip")}, QDir::Files);
                // Exactly one archive must appear; with none or several, which one to restore
                // would be ambiguous, so the bench stops with status 1.
                if (zips.size() != 1) {
                    std::fprintf(stderr, "backup wrote %d archives into %s\n", int(zips.size()), qPrintable(made));
                    return 1;
                }
                QFile::remove(archive);
                // The archive moves to the fixed path that the restore case's command was built
                // with.
                QFile::rename(made + QLatin1Char('/') + zips.first(), archive);
            }
            Figures f{c.name, c.limitName, rows, {}, {}, {}, c.aim, c.aimMs};
            // Each run does prepare, program, prepare, limit, so program and limit alternate and
            // their ratio comes from the same run.
            for (int r = 0; r < runs; ++r) {
                if (c.prepare)
                    c.prepare();
                const double p = run(c.program);
                if (c.prepare)
                    c.prepare();
                const double l = run(c.limit);
                f.program.push_back(p);
                f.limit.push_back(l);
                // The ratio is per run: 120 ms against 100 ms gives 1.20. The table reports the
                // median of these ratios, not the ratio of the medians.
                f.ratio.push_back(p / l);
            }
            // A progress line per case as soon as it finishes; the full table with min-max comes
            // at the end.
            std::printf("%-34s %8d  %8.3f s  limit %8.3f s  ratio %5.2f\n", qPrintable(c.name), rows,
                        median(f.program) / 1000.0, median(f.limit) / 1000.0, median(f.ratio));
            std::fflush(stdout);
            all.push_back(f);
        }
    }
    // Prints every case of every size in the order measured.
    printTable(all);
    return 0;
}
