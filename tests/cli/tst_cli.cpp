// ledgrove-cli as a script uses it: accounts, register, calendar, check, the
// exit statuses, the output formats and the lock on the data folder.
#include "BooksLock.h"
#include "CliRunner.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>

class TestCli : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path(); }
    CliRun cli(const QStringList& args) { return runCli(folder(), args); }

    // Writes SQL straight into the table files, as another tool would.
    void execBehindTheProgram(const QString& sql) {
        Database db;
        db.open(folder());
        db.exec(sql);
        db.close();
    }
    // What a run killed while the books were open leaves: its lock file.
    void leaveRunUnfinished() {
        QFile lock(folder() + QStringLiteral("/ledgrove.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void accountsAndRegister() {
        VERIFY_CLI(
            cli({"accounts", "add", "Checking", "--type", "Checking", "--opening", "1500.00", "--bank", "First Bank"}),
            0);
        VERIFY_CLI(cli({"accounts", "add", "Savings", "--opening", "250"}), 0);
        // Rows typed elsewhere: the register shows them with a running balance
        // that starts at the beginning balance, also for rows before --from.
        execBehindTheProgram(QStringLiteral(
            "INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrAmountDebit, CrAmountCredit, CrTransAmount) VALUES "
            "(1, '2026-01-05', 'Grocer', NULL, 425000, -425000), (1, '2026-01-02', 'Salary', 20000000, NULL, 20000000),"
            "(1, '2026-02-01', 'Rent, Inc.', NULL, 9000000, -9000000), (2, '2026-01-03', 'Other', 10000, NULL, "
            "10000)"));

        // Rows a run wrote before it was killed: the next command to open the
        // books brings the stored balances in line with them, as the
        // program's start-up does, and says so.
        leaveRunUnfinished();
        const CliRun table = cli({"accounts"});
        VERIFY_CLI(table, 0);
        QVERIFY2(table.out.contains(QRegularExpression(
                     QStringLiteral("1\\s+Checking\\s+Checking\\s+1500\\.00\\s+2557\\.50\\s+First Bank"))),
                 qPrintable(table.out));
        QVERIFY2(table.err.contains(QStringLiteral("ledgrove.data: Repaired the stored balance of account 1 "
                                                   "(Checking): 1500.00, its rows give 2557.50\n")),
                 qPrintable(table.err));
        QVERIFY2(table.err.contains(QStringLiteral("account 2 (Savings): 250.00, its rows give 251.00")),
                 qPrintable(table.err));
        const CliRun again = cli({"accounts"});
        QCOMPARE(again.err, QString());
        VERIFY_CLI(cli({"check"}), 0);

        const CliRun json = cli({"accounts", "--output", "json"});
        VERIFY_CLI(json, 0);
        const QJsonArray accounts = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(accounts.size(), 2);
        QCOMPARE(accounts[1].toObject()[QStringLiteral("Name")].toString(), QStringLiteral("Savings"));
        QCOMPARE(accounts[1].toObject()[QStringLiteral("Beginning")].toDouble(), 250.0);

        const CliRun csv = cli({"register", "checking", "--from", "2026-01-03", "--output", "csv"});
        VERIFY_CLI(csv, 0);
        QCOMPARE(csv.out, QStringLiteral("ID,Date,Number,Payee,Category,Memo,Cleared,Amount,Balance\n"
                                         "1,2026-01-05,,Grocer,,,,-42.50,3457.50\n"
                                         "3,2026-02-01,,\"Rent, Inc.\",,,,-900.00,2557.50\n"));
        const CliRun byNumber = cli({"register", "1", "--to", "2026-01-31", "--output", "csv"});
        VERIFY_CLI(byNumber, 0);
        QCOMPARE(byNumber.out.count(QLatin1Char('\n')), 3);
        // A period of one day holds the rows of that day, both ends included.
        const CliRun oneDay = cli({"register", "1", "--from", "2026-01-05", "--to", "2026-01-05", "--output", "csv"});
        VERIFY_CLI(oneDay, 0);
        QCOMPARE(oneDay.out, QStringLiteral("ID,Date,Number,Payee,Category,Memo,Cleared,Amount,Balance\n"
                                            "1,2026-01-05,,Grocer,,,,-42.50,3457.50\n"));
    }

    void errorsAndUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown account") << QStringList{"register", "Brokerage"} << 1 << "No account 'Brokerage'.";
        QTest::newRow("ambiguous account") << QStringList{"register", "Twin"} << 1 << "ambiguous";
        QTest::newRow("no name") << QStringList{"accounts", "add", " "} << 1 << "Account Name is required.";
        QTest::newRow("unreadable amount") << QStringList{"accounts", "add", "X", "--opening", "twelve"} << 1
                                           << "'twelve' is not a valid floating point value";
        QTest::newRow("name taken, other case")
            << QStringList{"accounts", "add", " TWIN "} << 1 << "Account 1 is already named \"Twin\"";
        QTest::newRow("delete without --yes") << QStringList{"accounts", "delete", "1"} << 2 << "give --yes";
        QTest::newRow("bad date") << QStringList{"register", "1", "--from", "01/02/2026"} << 2
                                  << "--from must be a date as YYYY-MM-DD";
        QTest::newRow("bad month") << QStringList{"calendar", "1", "--month", "2026-13"} << 2 << "--month";
        QTest::newRow("unknown option") << QStringList{"accounts", "--colour"} << 2 << "colour";
        QTest::newRow("missing argument") << QStringList{"register"} << 2 << "missing argument";
        QTest::newRow("unknown command") << QStringList{"balance"} << 2 << "unknown command 'balance'";
        QTest::newRow("no command") << QStringList{} << 2 << "Usage: ledgrove-cli COMMAND";
        QTest::newRow("bad output") << QStringList{"accounts", "--output", "xml"} << 2 << "--output";
    }
    void errorsAndUsage() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        VERIFY_CLI(cli({"accounts", "add", "Twin", "--opening", "0"}), 0);
        // Books kept before names were unique may hold the same name twice.
        execBehindTheProgram(
            QStringLiteral("INSERT INTO Accounts (AccName, AccBegBal, AccBalance) VALUES ('twin', 0, 0)"));
        const CliRun r = cli(args);
        VERIFY_CLI(r, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void helpOnEveryCommand() {
        const CliRun overview = cli({"--help"});
        VERIFY_CLI(overview, 0);
        const QStringList lines = overview.out.split(QLatin1Char('\n'));
        const qsizetype start = lines.indexOf(QStringLiteral("Commands:"));
        QVERIFY(start > 0);
        int commands = 0;
        for (qsizetype i = start + 1; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (line.isEmpty())
                continue;
            // Names are one or two words, then two spaces and the summary.
            const QStringList name = line.section(QStringLiteral("  "), 0, 0).split(QLatin1Char(' '));
            QStringList args = name;
            args << QStringLiteral("--help");
            const CliRun help = cli(args);
            VERIFY_CLI(help, 0);
            QVERIFY2(help.out.startsWith(QStringLiteral("Usage: ledgrove-cli ") + name.join(QLatin1Char(' '))),
                     qPrintable(help.out));
            ++commands;
        }
        QVERIFY(commands >= 6);
        QVERIFY2(!QFile::exists(QDir(folder()).filePath(QStringLiteral("Accounts.nx1"))),
                 "--help must not open the books");
    }

    void calendarAndReminders() {
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "100"}), 0);
        execBehindTheProgram(QStringLiteral(
            "INSERT INTO Reminders (RmAccount, RmDate, RmDescription, RmEndDate, RmAmount, RmDateIndicator) VALUES "
            "(1, '2030-01-15', 'Rent', '2030-12-31', -500000, 0)"));
        VERIFY_CLI(cli({"reminders", "expand", "--to", "2030-03-31"}), 0);
        const CliRun month = cli({"calendar", "Checking", "--month", "2030-02"});
        VERIFY_CLI(month, 0);
        QVERIFY2(month.out.startsWith(QStringLiteral("February 2030\nCarried balance: 50.00\n")),
                 qPrintable(month.out));
        QVERIFY2(month.out.contains(
                     QRegularExpression(QStringLiteral("2030-02-15  \\S+\\s+0\\.00  projected\\n    Rm: Rent"))),
                 qPrintable(month.out));
        // Occurrences stop at --to: April carries March's balance and lists none.
        const CliRun april = cli({"calendar", "1", "--month", "2030-04"});
        QVERIFY2(april.out.contains(QStringLiteral("Carried balance: -50.00")), qPrintable(april.out));
        QVERIFY(!april.out.contains(QStringLiteral("Rm: ")));
    }

    void checkFindsWhatIsWrong() {
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "100"}), 0);
        const CliRun sound = cli({"check"});
        VERIFY_CLI(sound, 0);
        QCOMPARE(sound.out, QStringLiteral("The books are consistent.\n"));

        // Half a transfer typed behind the program's back, the balance kept in step.
        execBehindTheProgram(QStringLiteral("INSERT INTO CheckRegister (CrAcct, CrDate, CrTransAmount, CrTransferID) "
                                            "VALUES (1, '2026-01-01', -10000, 7)"));
        execBehindTheProgram(QStringLiteral("UPDATE Accounts SET AccBalance = 990000 WHERE AccNumber = 1"));
        const CliRun halfTransfer = cli({"check"});
        VERIFY_CLI(halfTransfer, 1);
        QCOMPARE(halfTransfer.out,
                 QStringLiteral("Transfer 7: 1 row(s) instead of a pair of opposite amounts in two accounts (restore "
                                "the newest backup with ledgrove-cli restore, or delete the rows left with "
                                "ledgrove-cli delete ACCOUNT ROW-ID)\n"));
        QVERIFY2(halfTransfer.err.endsWith(QStringLiteral("1 problem(s) found.\n")), qPrintable(halfTransfer.err));
        // Every command warns of it, on stderr, and carries on.
        for (const CliRun& run : {halfTransfer, cli({"accounts"})}) {
            QVERIFY2(run.err.contains(QStringLiteral("warning: Transfer 7 has only one of its two rows: account 1, "
                                                     "2026-01-01, -1.00, \"\".\nwarning: ")),
                     qPrintable(run.err));
        }

        // A stored balance changed behind the program's back.
        execBehindTheProgram(QStringLiteral("UPDATE Accounts SET AccBalance = 1000000 WHERE AccNumber = 1"));
        // check names it and mends it (the lone transfer row still fails it).
        const CliRun balance = cli({"check"});
        VERIFY_CLI(balance, 1);
        QVERIFY2(balance.out.contains(QStringLiteral("Account 1 \"Checking\": stored balance 100.00, beginning balance "
                                                     "plus rows 99.00: mended, the stored balance is now 99.00\n")),
                 qPrintable(balance.out));
        QVERIFY2(!cli({"check"}).out.contains(QStringLiteral("Account 1")), "mended for good");

        // Rows adding up beyond what a balance holds: shown as they add up,
        // never wrapped around, and the books still open.
        execBehindTheProgram(QStringLiteral("INSERT INTO CheckRegister (CrAcct, CrDate, CrTransAmount) VALUES "
                                            "(1, '2026-01-02', 9223372036854775807), (1, '2026-01-03', 100)"));
        const CliRun beyond = cli({"check"});
        VERIFY_CLI(beyond, 1);
        QVERIFY2(beyond.out.contains(QStringLiteral("beginning balance plus rows 922337203685576.59 (more than a "
                                                    "balance can hold: correct or delete the rows in error")),
                 qPrintable(beyond.out));
        leaveRunUnfinished();
        const CliRun list = cli({"accounts"});
        VERIFY_CLI(list, 0);
        QVERIFY2(list.err.contains(QStringLiteral("warning: The rows of account 1 (Checking) add up to more than a "
                                                  "balance can hold")),
                 qPrintable(list.err));
        execBehindTheProgram(QStringLiteral(
            "DELETE FROM CheckRegister WHERE CrTransAmount IN (9223372036854775807, 100) AND CrAcct = 1"));

        execBehindTheProgram(QStringLiteral("UPDATE Accounts SET AccBalance = 990000 WHERE AccNumber = 1"));
        execBehindTheProgram(QStringLiteral("DELETE FROM CheckRegister WHERE CrTransferID = 7"));
        execBehindTheProgram(QStringLiteral("UPDATE Accounts SET AccBalance = 1000000 WHERE AccNumber = 1"));

        // Table files lost or left empty: named by the check, then made afresh by the open.
        QVERIFY(QFile::remove(folder() + "/Payees.nx1"));
        QFile empty(folder() + "/Rpt_CategorySpending.nx1");
        QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        empty.close();
        const CliRun files = cli({"check"});
        VERIFY_CLI(files, 1);
        QCOMPARE(files.out, QStringLiteral("Payees.nx1: the table file is missing\n"
                                           "Rpt_CategorySpending.nx1: the file holds no table\n"));
        VERIFY_CLI(cli({"check"}), 0);
        // A table of the books themselves cannot be made afresh: the check names it and the open fails.
        QVERIFY(QFile::remove(folder() + "/Names.nx1"));
        const CliRun lost = cli({"check"});
        VERIFY_CLI(lost, 1);
        QVERIFY2(lost.out.startsWith(QStringLiteral("Names.nx1: the table file is missing\n")), qPrintable(lost.out));
    }

    // The default check reads every page and record of each table file; only
    // --full also compares every index with its table, which takes longer.
    void checkFullComparesIndexesWithTables() {
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "100"}), 0);
        VERIFY_CLI(cli({"accounts", "add", "Savings", "--opening", "5"}), 0);
        // The accounts' index now claims to hold names while its entries are numbers.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(folder() + QStringLiteral("/Accounts.nx1")).constData(), &db),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, "
                              "'\"AccNumber\"', '\"AccName\"') WHERE type = 'index' AND tbl_name = 'Accounts'",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_changes(db), 1);
        sqlite3_close(db);

        const CliRun quick = cli({"check"});
        VERIFY_CLI(quick, 0);
        QCOMPARE(quick.out, QStringLiteral("The books are consistent.\n"));
        QCOMPARE(quick.err, QString()); // no progress line when standard error is not a terminal

        const CliRun full = cli({"check", "--full"});
        VERIFY_CLI(full, 1);
        QVERIFY2(full.out.startsWith(QStringLiteral("Accounts.nx1: ")), qPrintable(full.out));
        QVERIFY2(full.err.endsWith(QStringLiteral(" problem(s) found.\n")), qPrintable(full.err));
    }

    void oneProgramAtATime() {
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "1"}), 0);
        {
            BooksLock held(folder());
            const CliRun second = cli({"accounts", "add", "Savings", "--opening", "1"});
            VERIFY_CLI(second, 1);
            QCOMPARE(second.err.trimmed(), QStringLiteral("The books in %1 are open in another Ledgrove (process %2).")
                                               .arg(QDir::cleanPath(folder()))
                                               .arg(QCoreApplication::applicationPid()));
        }
        QCOMPARE(cli({"accounts", "--output", "csv"}).out.count(QLatin1Char('\n')), 2); // nothing was added

        // A lock left by a process that no longer runs is taken over.
        QFile stale(QDir(folder()).filePath(BooksLock::fileName()));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray("999999\nledgrove-cli\n") + QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();
        VERIFY_CLI(cli({"accounts", "add", "Savings", "--opening", "1"}), 0);
        QVERIFY(!stale.exists());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
