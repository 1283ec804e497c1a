// "reminders expand" killed (SIGKILL) part-way: every account's calendar is
// either as it was before the command or as the command makes it, never a
// part of either, and the table file stays sound.
#include "CliRunner.h"
#include "Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <sqlite3.h>

namespace {

// Twelve accounts, each with its own calendar checked separately after a kill.
constexpr int kAccounts = 12;

// Clears the target first, so each copy starts from the source alone; only plain files are copied.
void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QVERIFY(QDir().mkpath(to));
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QVERIFY(QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name));
}

// Each account's occurrences as "date|description|amount" lines in rowid
// order, read with a connection of its own as the killed program left them.
QHash<int, QStringList> occurrences(const QString& books, QString* integrity = nullptr) {
    QHash<int, QStringList> out;
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(books + QStringLiteral("/CalendarReminders.nx1"));
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", path.constData());
    sqlite3_stmt* st = nullptr;
    if (integrity) {
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            *integrity += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    // A NULL description becomes empty text, so each line always has three fields.
    sqlite3_prepare_v2(db,
                       "SELECT RmAccount, RmDate || '|' || IFNULL(RmDescription, '') || '|' || RmAmount "
                       "FROM CalendarReminders ORDER BY rowid",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out[sqlite3_column_int(st, 0)] << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Takes the list by value and returns it sorted, leaving the caller's list as it was.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

class TestCrashReminders : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_before; // books expanded once, then every reminder changed
    QHash<int, QStringList> m_old, m_new;

private slots:
    // Account 1 comes from the program; the recursive insert adds accounts 2 through 12, making
    // kAccounts. Reminders start on the 8th, 13th, 18th and 23rd of January 1990 with amounts
    // -10000 times j, and run to 2039-12-31.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_before = m_dir.path() + QStringLiteral("/before");
        VERIFY_CLI(runCli(m_before, {"accounts", "add", "Account 1", "--opening", "100"}), 0);
        {
            Database db;
            db.open(m_before);
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < :k) "
                                   "INSERT INTO Accounts (AccName, AccBegBal, AccBalance, AccType) "
                                   "SELECT 'Account ' || i, 0, 0, 'Checking' FROM n"),
                    {{QStringLiteral("k"), kAccounts}});
            // Four monthly reminders per account over fifty years.
            db.exec(
                QStringLiteral(
                    "WITH RECURSIVE a(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM a WHERE i < :k), "
                    "r(j) AS (VALUES (1), (2), (3), (4)) "
                    "INSERT INTO Reminders (RmAccount, RmDate, RmDescription, RmEndDate, RmAmount, RmDateIndicator, "
                    "RmWeekNumber) SELECT i, printf('1990-01-%02d', 5 * j + 3), 'Bill ' || j, '2039-12-31', -10000 * "
                    "j, "
                    "CASE j WHEN 4 THEN 2 ELSE 0 END, 2 FROM a, r"),
                {{QStringLiteral("k"), kAccounts}});
            db.close();
        }
        // The first expansion is the "before" state that a killed run may leave.
        VERIFY_CLI(runCli(m_before, {"reminders", "expand"}), 0);
        m_old = occurrences(m_before);
        {
            Database db;
            db.open(m_before);
            // Changes every reminder, so every account's next expansion differs from the first.
            db.exec(QStringLiteral("UPDATE Reminders SET RmAmount = RmAmount - 1, RmDescription = RmDescription || "
                                   "' (new)'"));
            db.close();
        }
        // The copy is expanded once to give the expected "after" state. m_before stays changed but
        // not re-expanded, so each test run starts from it.
        const QString after = m_dir.path() + QStringLiteral("/after");
        copyFolder(m_before, after);
        VERIFY_CLI(runCli(after, {"reminders", "expand"}), 0);
        m_new = occurrences(after);
        QCOMPARE(m_old.size(), kAccounts);
        QCOMPARE(m_new.size(), kAccounts);
        // 4 reminders × 50 years × 12 months = 2400 occurrences for account 1.
        QCOMPARE(m_new.value(1).size(), 4 * 50 * 12);
        QVERIFY(m_old.value(1) != m_new.value(1));
    }

    void killedExpand_data() {
        QTest::addColumn<int>("delayMs"); // from the start of the command to the kill
        for (int ms : {0, 15, 40, 80, 120, 200, 300, 450, 700, 1000})
            QTest::addRow("%d ms", ms) << ms;
    }
    void killedExpand() {
        QFETCH(int, delayMs);
        const QString books = m_dir.path() + QStringLiteral("/run-") + QString::number(delayMs);
        copyFolder(m_before, books);

        QProcess expand;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LEDGROVE_DATA_DIR"), books);
        expand.setProcessEnvironment(env);
        expand.setStandardInputFile(QProcess::nullDevice());
        expand.start(QStringLiteral(LEDGROVE_CLI), {QStringLiteral("reminders"), QStringLiteral("expand")});
        QVERIFY(expand.waitForStarted());
        // The kill lands at whatever point the command has reached after delayMs; 0 ms may hit it
        // still starting.
        QThread::msleep(ulong(delayMs));
        expand.kill(); // SIGKILL
        QVERIFY(expand.waitForFinished(60000));
        if (expand.exitStatus() != QProcess::CrashExit)
            qInfo("the command finished before the kill");

        QString integrity;
        const QHash<int, QStringList> found = occurrences(books, &integrity);
        QCOMPARE(integrity, QStringLiteral("ok"));
        int expanded = 0;
        for (int account = 1; account <= kAccounts; ++account) {
            const QStringList rows = found.value(account);
            // The old calendar is compared as a set of lines, ignoring order; the new one must
            // also match row by row in rowid order.
            const bool old = sorted(rows) == sorted(m_old.value(account));
            const bool fresh = rows == m_new.value(account);
            QVERIFY2(old || fresh, qPrintable(QStringLiteral("account %1: %2 rows, neither before (%3) nor after (%4)")
                                                  .arg(account)
                                                  .arg(rows.size())
                                                  .arg(m_old.value(account).size())
                                                  .arg(m_new.value(account).size())));
            // Counts the accounts already fully expanded, only for the log line below.
            expanded += fresh ? 1 : 0;
        }
        qInfo("killed with %d of %d accounts expanded", expanded, kAccounts);

        // The next run completes it.
        VERIFY_CLI(runCli(books, {"reminders", "expand"}), 0);
        // The rerun must leave exactly the calendar of an uninterrupted expansion for every
        // account.
        QCOMPARE(occurrences(books), m_new);
    }
};

QTEST_GUILESS_MAIN(TestCrashReminders)
#include "tst_crashreminders.moc"
