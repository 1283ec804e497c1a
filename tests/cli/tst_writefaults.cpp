// Every command that writes the books, stopped at every call that changes a
// file after the opening of the books: killed (SIGKILL, as a crash or a power cut), or the call failing as
// on a full disk (that stays full) or with an I/O error (once). Whatever
// happened, `check` run first finds nothing to mend and the books hold the
// rows as before the command or as after it, never anything between; a
// command that says it failed changed nothing, and running it again does it
// once. The outcomes are tallied per command and fault.
#include "Database.h"
#include "KillRun.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

bool copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden)) {
        QFile::remove(to + QLatin1Char('/') + name);
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// The calls a run made, one line each, with the folder's path taken out.
QStringList stepsLogged(const QString& logFile, const QString& folder) {
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll())
        .replace(folder, QStringLiteral("BOOKS"))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The books as stored, read in this process after `check` has opened them:
// every account with its stored balance and last import, every register row
// whole, the reconciliations, the bank's balances and the counters.
QString dump(const QString& folder) {
    Database db;
    db.open(folder);
    QString text;
    for (const char* sql : {"SELECT AccNumber, AccName, AccBegBal, AccBalance, AccLastImportDate FROM Accounts "
                            "ORDER BY AccNumber",
                            "SELECT rowid, * FROM CheckRegister ORDER BY rowid",
                            "SELECT rcAcct, rcDate, rcBalance, rcRows FROM Reconciliations ORDER BY rowid",
                            "SELECT sbAcct, sbDate, sbBalance FROM StatementBalances ORDER BY rowid",
                            "SELECT KeyName, NextID FROM IDGenerator ORDER BY KeyName"}) {
        text += QString::fromLatin1(sql) + QLatin1Char('\n');
        for (const SqlRow& row : db.query(QString::fromLatin1(sql)).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            text += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    db.close();
    return text;
}

CliRun runFaulted(const QString& folder, const QStringList& args, int at, const QString& kind) {
    if (kind == QLatin1String("kill"))
        return runKilled(folder, args, at);
    QProcessEnvironment env;
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LEDGROVE_KILL_SHIM));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    env.insert(QStringLiteral("LEDGROVE_FAIL_AT"), QString::number(at));
    if (kind == QLatin1String("disk full")) {
        env.insert(QStringLiteral("LEDGROVE_FAIL_ERRNO"), QStringLiteral("28"));
        env.insert(QStringLiteral("LEDGROVE_FAIL_STICKY"), QStringLiteral("1"));
    } else {
        env.insert(QStringLiteral("LEDGROVE_FAIL_ERRNO"), QStringLiteral("5"));
    }
    return runCli(folder, args, env);
}

} // namespace

class TestWriteFaults : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_fixture;
    QMap<QString, QMap<QString, int>> m_tally; // "command / fault" -> outcome -> count

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.path() + QStringLiteral("/fixture");
        // The bank's CSV statement of the first days, then (in the import
        // case) its OFX statement of the month, which confirms those rows.
        writeFile(m_dir.path() + QStringLiteral("/first.csv"),
                  "Date,Description,Amount\n03/02/2026,BAKERY,-7.80\n03/04/2026,PHARMACY,-21.35\n");
        writeFile(m_dir.path() + QStringLiteral("/month.ofx"),
                  "<OFX>\n<STMTTRN>\n<DTPOSTED>20260302\n<TRNAMT>-7.80\n<FITID>M1\n<NAME>BAKERY\n</STMTTRN>\n"
                  "<STMTTRN>\n<DTPOSTED>20260304\n<TRNAMT>-21.35\n<FITID>M2\n<NAME>PHARMACY\n</STMTTRN>\n"
                  "<STMTTRN>\n<DTPOSTED>20260309\n<TRNAMT>-64.10\n<FITID>M3\n<NAME>GARAGE\n</STMTTRN>\n</OFX>\n");
        writeFile(m_dir.path() + QStringLiteral("/second.csv"),
                  "Date,Description,Amount\n03/10/2026,KIOSK,-3.20\n03/11/2026,SALARY,2400.00\n"
                  "03/12/2026,RENT,-950.00\n");
        const auto setup = [this](const QStringList& args) { VERIFY_CLI(runCli(m_fixture, args), 0); };
        setup({"accounts", "add", "Checking", "--opening", "1000"});
        setup({"accounts", "add", "Savings", "--opening", "50"});
        setup({"add", "Checking", "--date", "2026-03-01", "--amount", "-12.40", "--payee", "Corner shop"});
        setup({"add", "Checking", "--date", "2026-03-03", "--amount", "-45.00", "--payee", "Grocer"});
        setup({"add", "Checking", "--date", "2026-03-05", "--amount", "200", "--payee", "Refund"});
        setup({"import", "Checking", m_dir.path() + QStringLiteral("/first.csv"), "--map",
               "date=Date,amount=Amount,memo=Description"});
    }

    void faultAtEveryWrite_data() {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("fault");
        const QString dir = m_dir.path();
        const QList<std::pair<const char*, QStringList>> commands{
            {"add", {"add", "Checking", "--date", "2026-03-07", "--amount", "-9.99", "--payee", "Kiosk"}},
            {"edit", {"edit", "Checking", "2", "--amount", "-46.00"}},
            {"delete", {"delete", "Checking", "3", "--yes"}},
            {"transfer",
             {"transfer", "--from", "Checking", "--to", "Savings", "--amount", "100", "--date", "2026-03-08"}},
            {"reconcile --mark",
             {"reconcile", "Checking", "--date", "2026-03-03", "--balance", "942.60", "--mark", "1,2"}},
            {"OFX import", {"import", "Checking", dir + QStringLiteral("/month.ofx")}},
            {"CSV import", {"import", "Checking", dir + QStringLiteral("/second.csv")}},
        };
        for (const auto& [name, args] : commands)
            for (const char* fault : {"kill", "disk full", "I/O error"})
                QTest::addRow("%s, %s", name, fault) << args << QString::fromLatin1(fault);
    }

    void faultAtEveryWrite() {
        QFETCH(QStringList, command);
        QFETCH(QString, fault);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const QString before = dump(m_fixture);

        // The command undisturbed: how many calls change a file, and the books after it.
        const QString counted = m_dir.path() + QStringLiteral("/counted");
        QDir(counted).removeRecursively();
        QVERIFY(copyFolder(m_fixture, counted));
        const QString countFile = m_dir.path() + QStringLiteral("/count");
        const QString log = m_dir.path() + QStringLiteral("/steps.log");
        VERIFY_CLI(runKilled(counted, command, 0, countFile, log), 0);
        QFile f(countFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const int steps = f.readAll().trimmed().toInt();
        QVERIFY(steps > 5);
        // The opening of the books is the same for every command (and
        // tst_killstart stops it at every call): the command's own calls
        // start where a command that only reads goes another way.
        const QString reading = m_dir.path() + QStringLiteral("/reading");
        QDir(reading).removeRecursively();
        QVERIFY(copyFolder(m_fixture, reading));
        const QString readingLog = m_dir.path() + QStringLiteral("/reading.log");
        VERIFY_CLI(runKilled(reading, {"accounts"}, 0, QString(), readingLog), 0);
        const QStringList made = stepsLogged(log, counted);
        const QStringList opening = stepsLogged(readingLog, reading);
        int first = 0;
        while (first < made.size() && first < opening.size() && made[first] == opening[first])
            ++first;
        QVERIFY2(steps - first > 5, qPrintable(QStringLiteral("%1 of %2").arg(first).arg(steps)));
        const QString after = dump(counted);
        QVERIFY(after != before);

        // In a sanitizer build every third call is enough (each run is slower there).
        const int stride = qEnvironmentVariableIntValue("LEDGROVE_FAULT_STRIDE") > 0
                               ? qEnvironmentVariableIntValue("LEDGROVE_FAULT_STRIDE")
                               : 1;
        QMap<QString, int>& tally = m_tally[name];
        const QString folder = m_dir.path() + QStringLiteral("/run");
        for (int at = first + 1; at <= steps; at += stride) {
            QDir(folder).removeRecursively();
            QVERIFY(copyFolder(m_fixture, folder));
            const QString where = QStringLiteral("%1 at call %2 of %3").arg(name).arg(at).arg(steps);
            const CliRun run = runFaulted(folder, command, at, fault);
            QVERIFY2(run.status == -1 || run.status == 0 || run.status == 1,
                     qPrintable(where + QStringLiteral(": status %1 ").arg(run.status) + run.err));

            // check first: nothing to mend, nothing wrong.
            const CliRun check = runCli(folder, {"check"});
            QVERIFY2(check.status == 0 && !check.out.contains(QStringLiteral("mended")),
                     qPrintable(where + QStringLiteral(": check says\n") + check.out + check.err + run.err));
            const QString books = dump(folder);
            QString outcome;
            if (run.status == 0) {
                QVERIFY2(books == after, qPrintable(where + QStringLiteral(": done, but the books differ\n") + books));
                outcome = QStringLiteral("done");
            } else if (books == before) {
                outcome = run.status == 1 ? QStringLiteral("refused, books as before")
                                          : QStringLiteral("killed, books as before");
                if (run.status == 1) {
                    // The real cause: never a read failure, never a restore for a full disk.
                    QVERIFY2(!run.err.contains(QStringLiteral("Cannot read")), qPrintable(where + ": " + run.err));
                    if (fault == QLatin1String("disk full"))
                        QVERIFY2(!run.err.contains(QStringLiteral("restore"), Qt::CaseInsensitive),
                                 qPrintable(where + ": " + run.err));
                }
                // Done again, it is done once (tried at every third call and the last).
                if (at % 3 == 0 || at + stride > steps) {
                    VERIFY_CLI(runCli(folder, command), 0);
                    QVERIFY2(dump(folder) == after, qPrintable(where + QStringLiteral(": the retry differs")));
                }
            } else if (run.status == 1 && books == after) {
                // Stored, then showing it failed: the message says it was stored.
                QVERIFY2(run.err.contains(QStringLiteral("The change was stored")),
                         qPrintable(where + QStringLiteral(": ") + run.err));
                outcome = QStringLiteral("stored, then said so and failed after it");
            } else {
                QVERIFY2(
                    run.status == -1 && books == after,
                    qPrintable(
                        where +
                        QStringLiteral(": neither before nor after (status %1, %2)\n").arg(run.status).arg(run.err) +
                        books));
                outcome = QStringLiteral("killed, books as after");
            }
            ++tally[outcome];
        }
        tally[QStringLiteral("calls")] = steps - first;
    }

    void cleanupTestCase() {
        QString table;
        QTextStream t(&table);
        t << "\ncommand, fault | calls | outcomes\n";
        for (auto it = m_tally.cbegin(); it != m_tally.cend(); ++it) {
            t << it.key() << " | " << it->value(QStringLiteral("calls")) << " |";
            for (auto o = it->cbegin(); o != it->cend(); ++o)
                if (o.key() != QLatin1String("calls"))
                    t << ' ' << o.key() << ": " << o.value() << ';';
            t << '\n';
        }
        qInfo().noquote() << table;
    }
};

QTEST_GUILESS_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
