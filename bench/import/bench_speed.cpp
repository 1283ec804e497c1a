// Speed and memory of posting and importing, each case against a limit
// measured in the same run: the same rows inserted with raw SQLite into a copy
// of the same table file (WAL, same indexes), one commit per row.
//   bench_speed [--runs N] [--case NAME]... [--hledger]
// Cases: post, ofx10k, csv100k, csv10k-in-1m, identical (4,000 to 16,000
// identical CSV rows against as many distinct ones), rss (peak memory of the 100,000
// row CSV import and of loading a 1,000,000 row account, each in a process of
// its own), ofx100k-statements (an OFX file of 100,000 statements, each for
// another account ID, up to the refusal that lists them), csv200m (a 200 MB
// CSV file: the import's refusal, and the reader on it, time and peak
// memory). Without --case every case runs. --hledger also times
// `hledger -f FILE --rules-file RULES print` on the same 100,000 row CSV file.
// Prints min / median / max of the runs and the ratio to the limit; asserts
// nothing. Run it niced on a quiet machine: see bench/README.md.
#include "BalanceRepair.h"
#include "BenchPosting.h"
#include "CSVImport.h"
#include "CSVSettings.h"
#include "Clock.h"
#include "ImportRun.h"
#include "LedgroveError.h"
#include "OFXImport.h"
#include "Progress.h"
#include "StatementGenerator.h"
#include "TDataModule2.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

namespace {

const QString kColumns = QStringLiteral("CrAcct, CrDate, CrNumber, CrPayee, CrChartMajorID, CrChartMinorID, "
                                        "CrClearedStat, CrAmountDebit, CrAmountCredit, CrTransAmount, CrBalance, "
                                        "CrFitID, CrHash, CrTransferID, CrMemo");
constexpr int kColumnCount = 15;

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double at(double q) const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[size_t(q * double(v.size() - 1) + 0.5)];
    }
    double min() const { return at(0); }
    double median() const { return at(0.5); }
    double max() const { return at(1); }
};

double selfCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Books with one account "Checking" (number 1) holding `rows` cleared rows
// dated evenly over `spanDays` days from 2010-01-01; the folder is closed
// (checkpointed) when this returns.
void makeBooks(const QString& folder, int rows, int spanDays) {
    TDataModule2 dm(folder);
    dm.DataModuleCreate();
    dm.database().exec(
        QStringLiteral("INSERT INTO Accounts (AccName, AccBegBal, AccBalance) VALUES ('Checking', 0, 0)"));
    if (rows > 0)
        dm.database().exec(
            QStringLiteral(
                "WITH RECURSIVE seq(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM seq WHERE n + 1 < :Rows) "
                "INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrClearedStat, CrAmountDebit, CrAmountCredit, "
                "CrTransAmount, CrFitID, CrHash) "
                "SELECT 1, date('2010-01-01', '+' || (n * :Span / :Rows) || ' days'), 'EARLIER PAYEE ' || n, 'C', "
                "CASE WHEN n % 3 = 0 THEN (n % 997) * 100 + 100 ELSE 0 END, "
                "CASE WHEN n % 3 = 0 THEN 0 ELSE (n % 991) * 100 + 100 END, "
                "CASE WHEN n % 3 = 0 THEN (n % 997) * 100 + 100 ELSE -((n % 991) * 100 + 100) END, "
                "'OLD' || n, printf('%032x', n) FROM seq"),
            {{QStringLiteral("Rows"), rows}, {QStringLiteral("Span"), spanDays}});
    dm.UpdateAccountBalance(1);
}

void copyBooks(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + QLatin1Char('/') + f, to + QLatin1Char('/') + f))
            qFatal("cannot copy %s", qPrintable(f));
}

// Opens copied books with account 1 current and its register read, as when
// the account is shown.
struct OpenBooks {
    TDataModule2 dm;
    explicit OpenBooks(const QString& folder) : dm(folder) {
        dm.DataModuleCreate();
        dm.nxAccounts->locate(QStringLiteral("AccNumber"), 1);
        dm.nxCkReg->rowCount();
    }
};

// The rows stored after rowid `after`, as SQLite holds them, for the limit.
std::vector<SqlRow> rowsAfter(Database& db, qint64 after) {
    std::vector<SqlRow> rows;
    db.forEach(QStringLiteral("SELECT %1 FROM CheckRegister WHERE rowid > :After ORDER BY rowid").arg(kColumns),
               {{QStringLiteral("After"), after}}, [&rows](const QStringList&, const SqlRow& r) {
                   rows.push_back(r);
                   return true;
               });
    return rows;
}

qint64 maxRowId(Database& db) {
    return db.query(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM CheckRegister")).rows[0][0].toLongLong();
}

// The limit: `rows` inserted into the register table file of `folder` with
// raw SQLite, WAL and synchronous=NORMAL as the program sets them, one
// prepared statement, one commit per row. Returns ms per row set (or per row
// when `each` is given, filled with each row's time).
double rawInsert(const QString& folder, const std::vector<SqlRow>& rows, Figures* each = nullptr) {
    sqlite3* db = nullptr;
    const QByteArray path = (folder + QStringLiteral("/CheckRegister.nx1")).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", path.constData());
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    QStringList marks;
    for (int i = 1; i <= kColumnCount; ++i)
        marks << QStringLiteral("?%1").arg(i);
    const QByteArray sql = QStringLiteral("INSERT INTO CheckRegister (%1) VALUES (%2)")
                               .arg(kColumns, marks.join(QLatin1Char(',')))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(db));
    QElapsedTimer total;
    total.start();
    for (const SqlRow& r : rows) {
        QElapsedTimer one;
        one.start();
        for (int i = 0; i < kColumnCount; ++i) {
            const QVariant& v = r[i];
            if (v.isNull())
                sqlite3_bind_null(stmt, i + 1);
            else if (v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            qFatal("%s", sqlite3_errmsg(db));
        sqlite3_reset(stmt);
        if (each)
            each->add(ms(one));
    }
    const double elapsed = ms(total);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return elapsed;
}

struct Line {
    QString name;
    QString unit;
    Figures limit, ours, ratio;
    QString aim;
};

void print(const Line& l) {
    std::printf("%-34s limit %9.3f %9.3f %9.3f | ours %9.3f %9.3f %9.3f %s | ratio %5.2f (%4.2f-%4.2f) | aim %s\n",
                qPrintable(l.name), l.limit.min(), l.limit.median(), l.limit.max(), l.ours.min(), l.ours.median(),
                l.ours.max(), qPrintable(l.unit), l.ratio.median(), l.ratio.min(), l.ratio.max(), qPrintable(l.aim));
    std::fflush(stdout);
}

struct Bench {
    QString dir; // scratch folder
    int runs = 5;

    QString templateOf(int rows, int span) {
        const QString t = dir + QStringLiteral("/template-%1").arg(rows);
        if (!QDir(t).exists()) {
            QElapsedTimer timer;
            timer.start();
            makeBooks(t, rows, span);
            std::printf("(books of %d rows made in %.1f s)\n", rows, ms(timer) / 1000);
        }
        return t;
    }

    // One post through the register view into a 100,000 row account, dated
    // inside its range; the limit is one raw single-row insert.
    void post() {
        const QString books = templateOf(100000, 3650);
        const QString ours = dir + QStringLiteral("/ours"), raw = dir + QStringLiteral("/raw");
        copyBooks(books, ours);
        copyBooks(books, raw);
        Line line{QStringLiteral("post into 100k-row account"),
                  QStringLiteral("ms/post"),
                  {},
                  {},
                  {},
                  QStringLiteral("< 1 ms")};
        OpenBooks b(ours);
        TableView* reg = b.dm.nxCkReg;
        const qint64 before = maxRowId(b.dm.database());
        QRandomGenerator rng(7);
        double first = 0;
        const int posts = std::max(runs, 5) * 4 + 1;
        for (int i = 0; i < posts; ++i) {
            QElapsedTimer t;
            t.start();
            reg->append();
            reg->setValue(QStringLiteral("CrDate"), QDate(2010, 1, 1).addDays(int(rng.bounded(3650))));
            reg->setValue(QStringLiteral("CrPayee"), QStringLiteral("Typed payee %1").arg(i));
            reg->setText(QStringLiteral("CrAmountCredit"), QStringLiteral("12.34"));
            reg->post();
            if (i == 0)
                first = ms(t); // prepares the statements it keeps
            else
                line.ours.add(ms(t));
        }
        const std::vector<SqlRow> rows = rowsAfter(b.dm.database(), before);
        rawInsert(raw, std::vector<SqlRow>(rows.begin() + 1, rows.end()), &line.limit);
        for (size_t i = 0; i < line.ours.values.size(); ++i)
            line.ratio.add(line.ours.values[i] / line.limit.values[i]);
        print(line);
        std::printf("%-34s first post after opening (statements prepared): %.3f ms\n", "", first);
    }

    // An import through the register view against the raw insert of the rows it stored.
    template <typename Import> void import(const QString& name, const QString& books, const QString& aim, Import run) {
        Line line{name, QStringLiteral("s"), {}, {}, {}, aim};
        Figures cpu;
        const QString ours = dir + QStringLiteral("/ours"), raw = dir + QStringLiteral("/raw");
        for (int i = 0; i < runs; ++i) {
            copyBooks(books, ours);
            std::vector<SqlRow> rows;
            double oursMs = 0;
            {
                OpenBooks b(ours);
                const qint64 before = maxRowId(b.dm.database());
                const double cpuBefore = selfCpu();
                QElapsedTimer t;
                t.start();
                run(b.dm);
                oursMs = ms(t);
                cpu.add(selfCpu() - cpuBefore);
                rows = rowsAfter(b.dm.database(), before);
                if (i == 0) {
                    t.restart();
                    b.dm.books().registerSum(1);
                    std::printf("  (of which the full sum of the account at the end: about %.3f s)\n", ms(t) / 1000);
                }
            }
            QDir(ours).removeRecursively();
            copyBooks(books, raw);
            const double limitMs = rawInsert(raw, rows);
            QDir(raw).removeRecursively();
            line.ours.add(oursMs / 1000);
            line.limit.add(limitMs / 1000);
            line.ratio.add(oursMs / limitMs);
            std::printf("  %s run %d: %zu rows, ours %.3f s, limit %.3f s\n", qPrintable(name), i + 1, rows.size(),
                        oursMs / 1000, limitMs / 1000);
            std::fflush(stdout);
        }
        print(line);
        std::printf("%-34s ours cpu (user+sys) %7.3f %7.3f %7.3f s\n", "", cpu.min(), cpu.median(), cpu.max());
    }

    static TCSVMap csvMap() {
        TCSVMap map;
        map.DateCol = QStringLiteral("Date");
        map.AmountCol = QStringLiteral("Amount");
        map.MemoCol = QStringLiteral("Description");
        map.TransIDCol = QStringLiteral("Transaction ID");
        return map;
    }

    void csv(const QString& name, const QString& books, const QString& file, const QString& aim) {
        import(name, books, aim, [&file](TDataModule2& dm) {
            SilentProgress p;
        BenchPosting::csvFile(dm, 1, file, csvMap(), p);
    });
}

    void ofx10k() {
    const QString file = dir + QStringLiteral("/ofx10k.ofx");
    StatementGenerator::writeOFX(file, 10000, QDate(2014, 1, 1));
        import(QStringLiteral("10k OFX into 100k-row account"), templateOf(100000, 3650), QStringLiteral("<= 1.3x"),
               [&file](TDataModule2& dm) {
                   SilentProgress p;
        BenchPosting::ofxFile(dm, 1, file, p);
});
} // namespace

QString csv100kFile() {
    const QString file = dir + QStringLiteral("/csv100k.csv");
    if (!QFile::exists(file))
        StatementGenerator::writeCSV(file, 100000, QDate(2020, 1, 1));
    return file;
}

void csv100k() {
    csv(QStringLiteral("100k CSV into empty account"), templateOf(0, 0), csv100kFile(), QStringLiteral("<= 1.3x"));
}

void csv10kIn1m() {
    // 10,000 rows, three a day from 2012 to 2021: inside the account's 2010-2029.
    const QString file = dir + QStringLiteral("/csv10k.csv");
    StatementGenerator::writeCSV(file, 10000, QDate(2012, 1, 1));
    csv(QStringLiteral("10k CSV inside 1M-row account"), templateOf(1000000, 7300), file, QStringLiteral("<= 1.3x"));
}

// A CSV file without identifiers of `count` rows dated 2024-01-15, all of
// -2.90: the same description on every row (identical rows, kept as
// separate transactions) or a numbered one (distinct rows).
QString sameDayFile(int count, bool identical) {
    const QString file = dir + QStringLiteral("/%1-%2.csv")
                                   .arg(identical ? QStringLiteral("identical") : QStringLiteral("distinct"))
                                   .arg(count);
    if (QFile::exists(file))
        return file;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file));
    f.write("Date,Description,Amount\r\n");
    for (int i = 0; i < count; ++i)
        f.write(identical ? QByteArray("01/15/2024,ONLINE TICKET,-2.90\r\n")
                          : QStringLiteral("01/15/2024,ONLINE TICKET %1,-2.90\r\n").arg(i).toLatin1());
    return file;
}

// Identical rows of one file against as many distinct ones, into an empty
// account and then the same file again (every row already present), at
// 4,000, 8,000 and 16,000 rows: the time per row should not grow with the
// count, and identical rows should cost what distinct ones do. CPU time
// (user + system) beside wall-clock time, which a loaded machine blurs.
void identicalRows() {
    TCSVMap map;
    map.DateCol = QStringLiteral("Date");
    map.AmountCol = QStringLiteral("Amount");
    map.MemoCol = QStringLiteral("Description");
    const QString empty = templateOf(0, 0);
    const QString ours = dir + QStringLiteral("/ours");
    for (const int count : {4000, 8000, 16000}) {
        Figures wall[2][2], cpu[2][2]; // [identical][second import]
        for (int i = 0; i < runs; ++i) {
            for (const bool identical : {false, true}) {
                const QString file = sameDayFile(count, identical);
                copyBooks(empty, ours);
                {
                    OpenBooks b(ours);
                    for (const bool again : {false, true}) {
                        SilentProgress p;
                        const double cpuBefore = selfCpu();
                        QElapsedTimer t;
                        t.start();
                        const TImportSummary s = BenchPosting::csvFile(b.dm, 1, file, map, p);
                        wall[identical][again].add(ms(t) / 1000);
                        cpu[identical][again].add(selfCpu() - cpuBefore);
                        if ((again ? s.Matched : s.Posted) != count)
                            qFatal("%d rows: %d posted, %d matched", count, s.Posted, s.Matched);
                    }
                }
                QDir(ours).removeRecursively();
            }
        }
        for (const bool again : {false, true}) {
            const Figures& d = cpu[0][again];
            const Figures& s = cpu[1][again];
            std::printf("%6d rows %-17s cpu distinct %7.3f %7.3f %7.3f s | identical %7.3f %7.3f %7.3f s | "
                        "identical / distinct %5.2f | identical %6.1f us/row | wall %7.3f / %7.3f s\n",
                        count, again ? "again (present)" : "into empty books", d.min(), d.median(), d.max(), s.min(),
                        s.median(), s.max(), s.median() / d.median(), s.median() * 1e6 / count, wall[0][again].median(),
                        wall[1][again].median());
            std::fflush(stdout);
        }
    }
}

double childRss(const QString& what, const QString& books, const QString& file = QString()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), what, books, file});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("child %s failed", qPrintable(what));
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble() / 1024;
}

void rss() {
    const QString csvFile = csv100kFile();
    const QString empty = templateOf(0, 0), million = templateOf(1000000, 7300);
    Figures base, import, load;
    for (int i = 0; i < runs; ++i) {
        copyBooks(empty, dir + QStringLiteral("/ours"));
        base.add(childRss(QStringLiteral("open"), dir + QStringLiteral("/ours")));
        import.add(childRss(QStringLiteral("import"), dir + QStringLiteral("/ours"), csvFile));
        copyBooks(million, dir + QStringLiteral("/ours"));
        load.add(childRss(QStringLiteral("open"), dir + QStringLiteral("/ours")));
    }
    QDir(dir + QStringLiteral("/ours")).removeRecursively();
    std::printf("%-34s peak RSS %7.1f %7.1f %7.1f MB\n", "empty books opened", base.min(), base.median(), base.max());
    std::printf("%-34s peak RSS %7.1f %7.1f %7.1f MB | aim < 150 MB\n", "100k CSV import", import.min(),
                import.median(), import.max());
    std::printf("%-34s peak RSS %7.1f %7.1f %7.1f MB | aim < 400 MB\n", "1M-row account loaded", load.min(),
                load.median(), load.max());
}

// 100,000 statements, one transaction each, every one for another account
// ID: the import reads them and refuses, listing 20 of the IDs. The limit:
// reading the file and finding every tag, which any reader must do.
void ofx100kStatements() {
    const QString file = dir + QStringLiteral("/ofx100k-statements.ofx");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file));
        f.write("OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX><BANKMSGSRSV1>\r\n");
        for (int i = 0; i < 100000; ++i)
            f.write(QStringLiteral("<STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>%1</BANKACCTFROM><BANKTRANLIST>"
                                   "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240115<TRNAMT>-4.50<FITID>F%1"
                                   "<NAME>SHOP</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS>\r\n")
                        .arg(100000000 + i)
                        .toLatin1());
        f.write("</BANKMSGSRSV1></OFX>\r\n");
    }
    const QString books = templateOf(0, 0);
    Figures limit, ours, rss;
    qsizetype messageLength = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QString text = QString::fromLatin1(readAll(file));
        qsizetype tags = 0;
        for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1))
            ++tags;
        if (tags == 0)
            qFatal("no tags in %s", qPrintable(file));
        limit.add(ms(t) / 1000);
        copyBooks(books, dir + QStringLiteral("/ours"));
        t.restart();
        const QString out = childOutput(QStringLiteral("refuse-ofx"), dir + QStringLiteral("/ours"), file);
        ours.add(ms(t) / 1000);
        rss.add(out.section(QLatin1Char(' '), 0, 0).toDouble() / 1024);
        messageLength = out.section(QLatin1Char(' '), 1, 1).toLongLong();
    }
    QDir(dir + QStringLiteral("/ours")).removeRecursively();
    std::printf("%-34s limit %9.3f %9.3f %9.3f | ours %9.3f %9.3f %9.3f s (process) | ratio %5.2f\n",
                "OFX of 100k statements, refused", limit.min(), limit.median(), limit.max(), ours.min(), ours.median(),
                ours.max(), ours.median() / limit.median());
    std::printf("%-34s peak RSS %7.1f %7.1f %7.1f MB (file %.1f MB); message %lld characters\n", "", rss.min(),
                rss.median(), rss.max(), double(QFileInfo(file).size()) / 1048576.0, qint64(messageLength));
}

// A 200 MB CSV file: the import refuses it before reading it; the reader,
// run on it anyway, shows what a file below the limit costs per byte.
void csv200m() {
    const QString file = dir + QStringLiteral("/csv200m.csv");
    if (!QFile::exists(file))
        StatementGenerator::writeCSV(file, 4200000, QDate(2000, 1, 1));
    const double mb = double(QFileInfo(file).size()) / 1048576.0;
    const QString books = templateOf(0, 0);
    Figures refuse, refuseRss, read, readRss;
    for (int i = 0; i < runs; ++i) {
        copyBooks(books, dir + QStringLiteral("/ours"));
        QElapsedTimer t;
        t.start();
        // The refusing child prints its size, then the message's length.
        refuseRss.add(childOutput(QStringLiteral("refuse-csv"), dir + QStringLiteral("/ours"), file)
                          .split(QLatin1Char(' '))
                          .value(0)
                          .toDouble() /
                      1024);
        refuse.add(ms(t) / 1000);
        t.restart();
        readRss.add(childOutput(QStringLiteral("read-csv"), dir + QStringLiteral("/ours"), file).toDouble() / 1024);
        read.add(ms(t) / 1000);
    }
    QDir(dir + QStringLiteral("/ours")).removeRecursively();
    std::printf("%-34s %9.3f %9.3f %9.3f s (process) | peak RSS %7.1f MB\n", "200 MB CSV import, refused", refuse.min(),
                refuse.median(), refuse.max(), refuseRss.median());
    std::printf("%-34s %9.3f %9.3f %9.3f s (process) | peak RSS %7.1f MB = %.1fx the file (%.1f MB)\n",
                "200 MB CSV read into records", read.min(), read.median(), read.max(), readRss.median(),
                readRss.median() / mb, mb);
}

static QByteArray readAll(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file));
    return f.readAll();
}

QString childOutput(const QString& what, const QString& books, const QString& file) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), what, books, file});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("child %s failed", qPrintable(what));
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

void hledger() {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("hledger"));
    if (exe.isEmpty()) {
        std::printf("hledger not found: skipped\n");
        return;
    }
    const QString file = csv100kFile();
    const QString rules = dir + QStringLiteral("/csv100k.rules");
    QFile r(rules);
    if (!r.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(rules));
    r.write("skip 1\nfields date, description, amount, code\ndate-format %m/%d/%Y\naccount1 assets:checking\n");
    r.close();
    Figures f, cpu;
    const auto childCpu = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        const double cpuBefore = childCpu();
        QElapsedTimer t;
        t.start();
        p.start(exe, {QStringLiteral("-f"), file, QStringLiteral("--rules-file"), rules, QStringLiteral("print")});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            qFatal("hledger failed: %s", p.readAllStandardError().constData());
        f.add(ms(t) / 1000);
        cpu.add(childCpu() - cpuBefore);
    }
    std::printf("%-34s wall    %9.3f %9.3f %9.3f s | cpu %7.3f %7.3f %7.3f s\n", "hledger print, same 100k CSV",
                f.min(), f.median(), f.max(), cpu.min(), cpu.median(), cpu.max());
}
}
;

// A child process that opens books (reading account 1's register) and, given
// a file, imports it as CSV; prints its peak resident size in KiB.
int child(const QString& what, const QString& books, const QString& file) {
    QString message;
    {
        OpenBooks b(books);
        if (what == QLatin1String("import")) {
            SilentProgress p;
            BenchPosting::csvFile(b.dm, 1, file, Bench::csvMap(), p);
        } else if (what.startsWith(QLatin1String("refuse-"))) {
            // The import run as the command line makes it, up to its refusal.
            struct Refuse final : ImportAnswers {
                std::optional<QString> accountIdToImport(const QList<QPair<QString, int>>& ids) override {
                    throw LedgroveError(QStringLiteral("The file holds statements for %1 accounts: %2.")
                                            .arg(ids.size())
                                            .arg(ListAccountIds(ids)));
                }
                std::optional<std::pair<TCSVMap, TCSVSettings>> csvChoice(const QByteArray&) override {
                    return std::make_pair(Bench::csvMap(), TCSVSettings());
                }
                void csvSplit(const TCSVLayout&, const TCSVMap&, const TCSVSettings&) override {}
                bool importUnsigned(const TIndicatorColumn&) override { return true; }
            } answers;
            SilentProgress p;
            try {
                RunImport(b.dm.session(), 1, file, nullptr, answers, p);
                qFatal("the import was not refused");
            } catch (const LedgroveError& e) {
                message = e.message();
            }
        } else if (what == QLatin1String("read-csv")) {
            // What the import does with a CSV file's bytes before posting.
            QByteArray bytes = Bench::readAll(file);
            TStatementRecords records;
            {
                QString text = DecodeCSVBytes(bytes, QString());
                bytes = QByteArray();
                TCSVLayout layout = SplitCSV(text, TCSVSettings(), Bench::csvMap().DateCol);
                text = QString();
                records = ReadCSVRecords(std::move(layout.File), Bench::csvMap(), 1, TCSVSettings());
            }
            if (records.Records.isEmpty())
                qFatal("no records read");
        }
    }
    // VmHWM, not getrusage(): ru_maxrss keeps the forking parent's size across exec.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            std::printf("%s%s\n", line.mid(6).trimmed().split(' ').value(0).constData(),
                        message.isEmpty() ? "" : qPrintable(QStringLiteral(" %1").arg(message.size())));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::pin(QDate(2030, 6, 15));
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3], args[4]);

    Bench bench;
    QStringList cases;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            bench.runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--case") && i + 1 < args.size())
            cases << args[++i];
    }
    const bool all = cases.isEmpty();
    QTemporaryDir dir;
    bench.dir = dir.path();
    std::printf("%d runs each; times min / median / max; ratio = ours / limit of the same run (median, range)\n",
                bench.runs);
    if (all || cases.contains(QLatin1String("post")))
        bench.post();
    if (all || cases.contains(QLatin1String("ofx10k")))
        bench.ofx10k();
    if (all || cases.contains(QLatin1String("csv100k")))
        bench.csv100k();
    if (all || cases.contains(QLatin1String("csv10k-in-1m")))
        bench.csv10kIn1m();
    if (all || cases.contains(QLatin1String("identical")))
        bench.identicalRows();
    if (all || cases.contains(QLatin1String("rss")))
        bench.rss();
    if (all || cases.contains(QLatin1String("ofx100k-statements")))
        bench.ofx100kStatements();
    if (all || cases.contains(QLatin1String("csv200m")))
        bench.csv200m();
    if (all || args.contains(QLatin1String("--hledger")) || cases.contains(QLatin1String("hledger")))
        bench.hledger();
    return 0;
}
