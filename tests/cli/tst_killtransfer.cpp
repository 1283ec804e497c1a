// "ledgrove-cli transfer" killed (SIGKILL) at every call that changes a file
// from the first one a refused transfer does not make (the opening of the
// books before it is the same for every command, and tst_killstart kills it),
// as a crash or a power cut stops it: the next open finds both rows of the
// transfer or neither, and balances that agree with the rows.
#include "Database.h"
#include "KillRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

bool copyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    for (const QString& name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    return true;
}

// The steps a run made, one line each, with the folder's path taken out.
QStringList stepsLogged(const QString& logFile, const QString& folder) {
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll())
        .replace(folder, QStringLiteral("BOOKS"))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// How many rows carry a transfer identifier.
int transferRows(const QString& folder) {
    Database db;
    db.open(folder);
    const int n = int(db.query(QStringLiteral("SELECT COUNT(*) FROM CheckRegister WHERE CrTransferID IS NOT NULL"))
                          .rows[0][0]
                          .toLongLong());
    db.close();
    return n;
}

} // namespace

class TestKillTransfer : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void killedAtEveryStep() {
        const QString books = m_dir.path() + QStringLiteral("/books");
        VERIFY_CLI(runCli(books, {"accounts", "add", "Checking", "--opening", "1000"}), 0);
        VERIFY_CLI(runCli(books, {"accounts", "add", "Cash"}), 0);
        VERIFY_CLI(runCli(books, {"add", "Cash", "--date", "2026-03-02", "--amount", "-12.40"}), 0);
        const QStringList transfer{"transfer", "--from", "Checking", "--to",      "Cash",
                                   "--amount", "200",    "--date",   "2026-03-01"};
        const QStringList accounts{"accounts", "--output", "csv"};
        const QString before =
            QStringLiteral("Number,Name,Type,Beginning,Balance,Last import,Bank,Reconciled,Bank balance,Minimum\n"
                           "1,Checking,,1000.00,1000.00,,,,,\n2,Cash,,0.00,-12.40,,,,,\n");
        const QString after =
            QStringLiteral("Number,Name,Type,Beginning,Balance,Last import,Bank,Reconciled,Bank balance,Minimum\n"
                           "1,Checking,,1000.00,800.00,,,,,\n2,Cash,,0.00,187.60,,,,,\n");

        // The steps of the transfer, and of one refused before it writes.
        const QString counted = m_dir.path() + QStringLiteral("/counted");
        const QString refused = m_dir.path() + QStringLiteral("/refused");
        QVERIFY(copyFolder(books, counted));
        QVERIFY(copyFolder(books, refused));
        const QString countFile = m_dir.path() + QStringLiteral("/count");
        const QString log = m_dir.path() + QStringLiteral("/steps.log");
        const QString refusedLog = m_dir.path() + QStringLiteral("/refused.log");
        VERIFY_CLI(runKilled(counted, transfer, 0, countFile, log), 0);
        QStringList sameAccount = transfer;
        sameAccount[sameAccount.indexOf(QStringLiteral("Cash"))] = QStringLiteral("Checking");
        VERIFY_CLI(runKilled(refused, sameAccount, 0, QString(), refusedLog), 1);
        QFile f(countFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const int steps = f.readAll().trimmed().toInt();
        const QStringList made = stepsLogged(log, counted);
        const QStringList opening = stepsLogged(refusedLog, refused);
        QCOMPARE(made.size(), steps);
        int first = 0;
        while (first < made.size() && first < opening.size() && made[first] == opening[first])
            ++first;
        QVERIFY2(first > 0 && steps - first > 10, qPrintable(QStringLiteral("%1 of %2").arg(first).arg(steps)));
        QCOMPARE(runCli(counted, accounts).out, after);
        qInfo("the transfer's own steps: %d to %d of %d", first + 1, steps, steps);

        for (int at = first + 1; at <= steps; ++at) {
            const QString folder = m_dir.path() + QStringLiteral("/at-%1").arg(at);
            QVERIFY(copyFolder(books, folder));
            const CliRun killed = runKilled(folder, transfer, at);
            const QString where = QStringLiteral("step %1 of %2").arg(at).arg(steps);
            QVERIFY2(killed.status == -1 || killed.status == 0, qPrintable(where + QStringLiteral(": ") + killed.err));
            // The next open brings the stored balances in line with the rows.
            const CliRun next = runCli(folder, accounts);
            QVERIFY2(next.status == 0, qPrintable(where + QStringLiteral(": ") + next.err));
            const int rows = transferRows(folder);
            QVERIFY2(rows == 0 || rows == 2, qPrintable(where + QStringLiteral(": %1 transfer row(s)").arg(rows)));
            QVERIFY2(next.out == (rows == 0 ? before : after), qPrintable(where + QStringLiteral(":\n") + next.out));
            if (at == steps || at % 50 == 0)
                VERIFY_CLI(runCli(folder, {"check"}), 0);
            QDir(folder).removeRecursively();
        }
    }
};

QTEST_GUILESS_MAIN(TestKillTransfer)
#include "tst_killtransfer.moc"
