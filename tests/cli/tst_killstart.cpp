// ledgrove-cli killed (SIGKILL) at every call that changes a file, as a crash
// or a power cut stops it: while it takes the lock, makes the books on their
// first start, brings books of an older layout up to date, or only lists a
// register. Each time the next run finds whole books and works.
#include "BalanceRepair.h"
#include "BooksLock.h"
#include "KillRun.h"
#include "Schema.h"
#include "TDataModule2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

const QString kFixture = QStringLiteral(LEDGROVE_TEST_DATA "/books-v1");

void copyFixture(const QString& folder) {
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name : QDir(kFixture).entryList({"*.nx1"}, QDir::Files)) {
        QVERIFY(QFile::copy(kFixture + "/" + name, folder + "/" + name));
        QFile::setPermissions(folder + "/" + name, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Every table file of the folder is there, holds its table and passes
// SQLite's quick check; nothing half-made is left beside them. Empty when so.
QString wholeBooks(const QString& folder) {
    QStringList faults;
    for (const TableDef& t : Schema::tables()) {
        const QString path = folder + QStringLiteral("/") + t.name + QStringLiteral(".nx1");
        sqlite3* db = nullptr;
        const QByteArray uri = "file:" + QFile::encodeName(path) + "?mode=ro";
        if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            faults << path + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close_v2(db);
            continue;
        }
        const QByteArray sql = QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master WHERE name = '%1'), "
                                              "(SELECT quick_check FROM pragma_quick_check)")
                                   .arg(t.name)
                                   .toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW)
            faults << path + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
        else if (sqlite3_column_int(st, 0) != 1 ||
                 qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "ok") != 0)
            faults << path + QStringLiteral(": no table, or not sound");
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
    }
    if (!QDir(folder).entryList({QStringLiteral("*-creating")}).isEmpty())
        faults << QStringLiteral("a half-made table file is left");
    return faults.join(QLatin1Char('\n'));
}

} // namespace

class TestKillStart : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // How many file-changing calls the command makes when left alone.
    int stepsOf(const QString& folder, const QStringList& args) {
        const QString countFile = m_dir.path() + QStringLiteral("/count");
        const CliRun run = runKilled(folder, args, 0, countFile);
        if (run.status != 0)
            qWarning().noquote() << run.out << run.err;
        QFile f(countFile);
        return run.status == 0 && f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : -1;
    }

private slots:
    void killedFirstStart() {
        const QStringList add = {QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Kept"),
                                 QStringLiteral("--opening"), QStringLiteral("10.00")};
        const int steps = stepsOf(m_dir.path() + QStringLiteral("/counted"), add);
        QVERIFY2(steps > 20, qPrintable(QString::number(steps)));
        for (int at = 1; at <= steps; ++at) {
            const QString folder = m_dir.path() + QStringLiteral("/first-%1").arg(at);
            const CliRun killed = runKilled(folder, add, at);
            // Killed, or (a run that happened to need fewer steps) done.
            QVERIFY2(killed.status == -1 || killed.status == 0,
                     qPrintable(QStringLiteral("step %1 of %2: %3").arg(at).arg(steps).arg(killed.err)));
            // The next open (in this process, as the program opens them)
            // finishes what the first began and lets an account be stored.
            QString failure;
            try {
                BooksLock lock(folder);
                TDataModule2 dm(folder);
                dm.DataModuleCreate();
                RepairStoredBalances(dm);
                dm.database().exec(QStringLiteral("INSERT INTO Accounts (AccName, AccBegBal) VALUES ('Next', 0)"));
            } catch (const std::exception& e) {
                failure = errorMessage(e);
            }
            QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(at).arg(failure)));
            const QString faults = wholeBooks(folder);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(at).arg(faults)));
            QDir(folder).removeRecursively();
        }
    }

    void killedUpgrade() {
        const QStringList list = {QStringLiteral("register"), QStringLiteral("Checking")};
        const QString counted = m_dir.path() + QStringLiteral("/upgrade-counted");
        copyFixture(counted);
        const int steps = stepsOf(counted, list);
        QVERIFY(steps > 0);
        // Every fifth step: the copy set aside and the upgrade of the
        // register's file lie among the reading and closing any command does.
        for (int at = 1; at <= steps; at += 5) {
            const QString folder = m_dir.path() + QStringLiteral("/upgrade-%1").arg(at);
            copyFixture(folder);
            const int status = runKilled(folder, list, at).status;
            QVERIFY2(status == -1 || status == 0, qPrintable(QStringLiteral("step %1: %2").arg(at).arg(status)));
            const CliRun reg = runCli(folder, list);
            QVERIFY2(reg.status == 0, qPrintable(QStringLiteral("step %1: %2").arg(at).arg(reg.err)));
            for (const char* payee : {"COFFEE & CO 1234", "PAYROLL ACME INC", "Rent for February",
                                      "Transfer to Savings", "GROCERY MART", "2944.43"})
                QVERIFY2(reg.out.contains(QLatin1String(payee)),
                         qPrintable(QStringLiteral("step %1: %2").arg(at).arg(reg.out)));
            const QString faults = wholeBooks(folder);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(at).arg(faults)));
            QDir(folder).removeRecursively();
        }
        // The last folder, once more through the command that checks the books.
        const CliRun check = runCli(counted, {QStringLiteral("check")});
        QVERIFY2(check.status == 0, qPrintable(check.out + check.err));
    }

    // A command opens only the table files it reads: killed at any step, it
    // leaves no journal beside the others (opening them all would), and the
    // next run reads them as they lie.
    void killedListingLeavesOtherTablesAlone() {
        const QString made = m_dir.path() + QStringLiteral("/listing-made");
        const CliRun add = runCli(made, {QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Checking"),
                                         QStringLiteral("--opening"), QStringLiteral("25.00")});
        QVERIFY2(add.status == 0, qPrintable(add.err));
        const QStringList list = {QStringLiteral("register"), QStringLiteral("Checking")};
        const QString counted = m_dir.path() + QStringLiteral("/listing-counted");
        QVERIFY(QDir().mkpath(counted));
        for (const QString& name : QDir(made).entryList({"*.nx1"}, QDir::Files))
            QVERIFY(QFile::copy(made + "/" + name, counted + "/" + name));
        const int steps = stepsOf(counted, list);
        QVERIFY(steps > 0);
        const QStringList unread = {QStringLiteral("Payees"),
                                    QStringLiteral("SearchResults"),
                                    QStringLiteral("CSVSettings"),
                                    QStringLiteral("StatementBalances"),
                                    QStringLiteral("Rpt_TransactionRegister"),
                                    QStringLiteral("CalendarReminders")};
        for (int at = 1; at <= steps; ++at) {
            const QString folder = m_dir.path() + QStringLiteral("/listing-%1").arg(at);
            QVERIFY(QDir().mkpath(folder));
            for (const QString& name : QDir(made).entryList({"*.nx1"}, QDir::Files))
                QVERIFY(QFile::copy(made + "/" + name, folder + "/" + name));
            const int status = runKilled(folder, list, at).status;
            QVERIFY2(status == -1 || status == 0, qPrintable(QStringLiteral("step %1: %2").arg(at).arg(status)));
            for (const QString& table : unread)
                for (const char* journal : {"-wal", "-shm", "-journal"})
                    QVERIFY2(!QFile::exists(folder + "/" + table + ".nx1" + QLatin1String(journal)),
                             qPrintable(QStringLiteral("step %1: %2.nx1%3").arg(at).arg(table, journal)));
            const CliRun reg = runCli(folder, list);
            QVERIFY2(reg.status == 0, qPrintable(QStringLiteral("step %1: %2").arg(at).arg(reg.err)));
            const CliRun accounts = runCli(folder, {QStringLiteral("accounts")});
            QVERIFY2(accounts.status == 0 && accounts.out.contains(QLatin1String("25.00")),
                     qPrintable(QStringLiteral("step %1: %2%3").arg(at).arg(accounts.out, accounts.err)));
            const QString faults = wholeBooks(folder);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(at).arg(faults)));
            QDir(folder).removeRecursively();
        }
    }
};

QTEST_GUILESS_MAIN(TestKillStart)
#include "tst_killstart.moc"
