// Table files of older layouts brought up to date, newer ones refused,
// books made whole again at open, and the lock of the data folder.
#include "BooksLock.h"
#include "Database.h"
#include "Schema.h"
#include "SchemaMigrations.h"
#include "TDataModule2.h"
#include "TableFileCheck.h"
#include "TestBooks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <unistd.h>

namespace {

const QString kFixture = QStringLiteral(LEDGROVE_TEST_DATA "/books-v1");
// Books of the layout before accounts had a minimum balance.
const QString kFixtureV2 = QStringLiteral(LEDGROVE_TEST_DATA "/books-v2");

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every file of the folder with the hash of its content.
QMap<QString, QByteArray> folderHashes(const QString& folder) {
    QMap<QString, QByteArray> all;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (!Database::isCommitFile(name)) // the connection's own file, holding no books
            all.insert(name, hashOf(folder + "/" + name));
    return all;
}

void copyFixture(const QString& folder, const QString& fixture = kFixture) {
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name : QDir(fixture).entryList({"*.nx1"}, QDir::Files)) {
        QVERIFY(QFile::copy(fixture + "/" + name, folder + "/" + name));
        QFile::setPermissions(folder + "/" + name, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Reads a file's header or runs one statement on it, outside the program.
int userVersion(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    int v = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return v;
}

void execOn(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(db);
}

QStringList columnsOf(Database& db, const QString& table) {
    QStringList names;
    for (const SqlRow& row : db.query(QStringLiteral("PRAGMA \"%1\".table_info(\"%1\")").arg(table)).rows)
        names << row.value(1).toString();
    return names;
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void versionsAreData() {
        // Each table's version follows from its list of migrations; the
        // register gained the bank's own payee text in version 2, an index
        // of its transfer rows in version 3, one of its pending rows in 4,
        // one of the rows a bank row may confirm in 5 and one of the imported
        // rows a bank row may still confirm in 6.
        QCOMPARE(Schema::currentVersion("CheckRegister"), 6);
        QCOMPARE(Schema::currentVersion("Accounts"), 2);
        QVERIFY(Schema::require("Accounts").column("AccMinBalance"));
        QCOMPARE(Schema::currentVersion("CSVMapping"), 2);
        QCOMPARE(Schema::migrationsFrom("CheckRegister", 1).size(), size_t(5));
        QCOMPARE(Schema::migrationsFrom("CheckRegister", 2).size(), size_t(4));
        QVERIFY(Schema::migrationsFrom("CheckRegister", 6).empty());
        QVERIFY(Schema::require("CheckRegister").column("CrBankPayee"));
        QCOMPARE(Schema::require("CheckRegister").column("CrBankPayee")->size, 100);
    }

    void freshBooksRecordTheirVersions() {
        TestBooks books;
        for (const TableDef& t : Schema::tables())
            QCOMPARE(userVersion(books.dm().database().tableFilePath(t.name)), Schema::currentVersion(t.name));
        QVERIFY(QDir(books.folder()).entryList({"*.nx1.v*", "*-creating"}).isEmpty());
    }

    void booksOfTheFirstLayoutOpenWhole() {
        // Books written before versions were recorded (user_version 0): every
        // row is found, each file records its version, the register's file
        // gains its column after a copy of it was set aside.
        TestBooks books(false);
        copyFixture(books.folder());
        const QByteArray registerBefore = hashOf(books.folder() + "/CheckRegister.nx1");
        // The copy is named in the data log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Set aside a copy of .*/CheckRegister.nx1 \\(layout "
                                                              "version 1\\) as .*/CheckRegister.nx1.v1 "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Set aside a copy of .*/CSVMapping.nx1 \\(layout "
                                                              "version 1\\) as .*/CSVMapping.nx1.v1 "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Set aside a copy of .*/Accounts.nx1 \\(layout "
                                                              "version 1\\) as .*/Accounts.nx1.v1 "));
        books.start();
        TDataModule2& dm = books.dm();
        Database& db = dm.database();

        const std::pair<const char*, int> rows[] = {
            {"Accounts", 2},  {"CheckRegister", 8},      {"Chart", 1},      {"ChartSub", 1},    {"Names", 1},
            {"Reminders", 1}, {"CalendarReminders", 10}, {"CSVMapping", 1}, {"CSVSettings", 1}, {"IDGenerator", 1}};
        for (const auto& [table, count] : rows)
            QVERIFY2(books.rowCount(table) == count, table);
        for (const TableDef& t : Schema::tables())
            QVERIFY2(userVersion(db.tableFilePath(t.name)) == Schema::currentVersion(t.name), qPrintable(t.name));

        QVERIFY(columnsOf(db, "CheckRegister").contains("CrBankPayee"));
        QCOMPARE(books.rowCount("CheckRegister", "CrBankPayee IS NULL"), 8);
        // The look for half a transfer reads the transfer rows through their index.
        QCOMPARE(db.query("SELECT COUNT(*) FROM CheckRegister.sqlite_master WHERE name = 'TransferIndx'")
                     .rows.at(0)
                     .at(0)
                     .toInt(),
                 1);
        QVERIFY(db.query("EXPLAIN QUERY PLAN SELECT CrTransferID FROM CheckRegister WHERE CrTransferID IS NOT NULL "
                         "GROUP BY CrTransferID")
                    .rows.at(0)
                    .at(3)
                    .toString()
                    .contains("TransferIndx"));
        // So does every import's look for stale pending rows, through theirs.
        QVERIFY(db.query("EXPLAIN QUERY PLAN SELECT CrAcct FROM CheckRegister WHERE CrClearedStat = 'P' "
                         "AND CrDate < '2026-01-01'")
                    .rows.at(0)
                    .at(3)
                    .toString()
                    .contains("PendingIndx"));
        // And the look for rows a bank row may confirm, through the index of those.
        QVERIFY(db.query("EXPLAIN QUERY PLAN SELECT rowid FROM CheckRegister WHERE IFNULL(CrHash, '') = '' "
                         "AND CrAcct = 1 AND CrClearedStat IN ('C', 'R', 'P') AND CrDate BETWEEN '2026-01-01' AND "
                         "'2026-02-01' ORDER BY CrDate, rowid")
                    .rows.at(0)
                    .at(3)
                    .toString()
                    .contains("INDEX CandidateIndx "));
        // The rows an import posted that a bank row may still confirm, through theirs.
        QVERIFY(db.query("EXPLAIN QUERY PLAN SELECT rowid FROM CheckRegister WHERE IFNULL(CrHash, '') <> '' "
                         "AND (CrClearedStat = 'P' OR (CrClearedStat IN ('C', 'R') AND IFNULL(CrFitID, '') = '')) "
                         "AND CrAcct = 1 AND CrDate BETWEEN '2026-01-01' AND '2026-02-01' ORDER BY CrDate, rowid")
                    .rows.at(0)
                    .at(3)
                    .toString()
                    .contains("INDEX ImportedCandidateIndx "));
        // The mapping gained its note and balance columns, after the others:
        // an opened file and a new one hold the same columns in the same
        // order. The stored names stay.
        const QStringList mappingColumns{"csvAccount",     "csvDateCol",  "csvAmountCol",      "csvMemoCol",
                                         "csvCategoryCol", "csvFitIDCol", "csvAmountDebitCol", "csvAmountCreditCol",
                                         "csvTransIDCol",  "csvNoteCol",  "csvBalanceCol"};
        QCOMPARE(columnsOf(db, "CSVMapping"), mappingColumns);
        QStringList declared;
        for (const ColumnDef& c : Schema::require("CSVMapping").columns)
            declared << c.name;
        QCOMPARE(declared, mappingColumns);
        QCOMPARE(books.rowCount("CSVMapping", "csvBalanceCol IS NULL AND csvDateCol <> ''"), 1);
        // The tables the first layout did not have are there, empty.
        QCOMPARE(books.rowCount("StatementBalances"), 0);
        QCOMPARE(books.rowCount("Reconciliations"), 0);
        // Only the files whose layout changed were copied, and the copy is the file as it was.
        QCOMPARE(QDir(books.folder()).entryList({"*.v*"}),
                 (QStringList{"Accounts.nx1.v1", "CheckRegister.nx1.v1", "CSVMapping.nx1.v1"}));
        QCOMPARE(books.rowCount("Accounts", "AccMinBalance IS NULL"), 2);
        QCOMPARE(hashOf(books.folder() + "/CheckRegister.nx1.v1"), registerBefore);

        // The books read as they were written: balances, a transfer pair, the register of an account.
        QCOMPARE(books.storedBalance(1), Currency::fromRaw(29444300));
        QCOMPARE(books.storedBalance(2), Currency::fromRaw(3112500));
        QCOMPARE(books.rowCount("CheckRegister", "CrTransferID IS NOT NULL"), 2);
        QCOMPARE(books.rowCount("CheckRegister", "CrTransferID = 1 AND CrAcct = 2 AND CrTransAmount = 1000000"), 1);
        QCOMPARE(books.rowCount("IDGenerator", "NextID = 2"), 1);
        books.select(1);
        QCOMPARE(dm.nxCkReg->rowCount(), 5);
        QVERIFY(dm.nxCkReg->locate("CrNumber", "1001"));
        QCOMPARE(dm.nxCkReg->asString("CrPayee"), QString("Rent for February"));
        QCOMPARE(dm.nxCkReg->asString("CrMemo"), QString("typed by hand"));

        // A row typed into the register after the upgrade keeps the new column.
        dm.nxCkReg->append();
        dm.nxCkReg->setValue("CrDate", QDate(2024, 3, 1));
        dm.nxCkReg->setText("CrAmountCredit", "12.00");
        dm.nxCkReg->setText("CrBankPayee", "POS 4411 CORNER SHOP");
        dm.nxCkReg->post();
        QCOMPARE(books.rowCount("CheckRegister", "CrBankPayee = 'POS 4411 CORNER SHOP'"), 1);
        QCOMPARE(books.storedBalance(1), Currency::fromRaw(29324300));
    }

    void booksOfThePreviousLayoutOpenWhole() {
        // Books written by the program before accounts had a minimum balance
        // and the register its index of transfer rows: only those two files
        // change layout, each after a copy of it was set aside; every row of
        // every table is found, and no account has a minimum until the user
        // sets one.
        TestBooks books(false);
        copyFixture(books.folder(), kFixtureV2);
        const QByteArray accountsBefore = hashOf(books.folder() + "/Accounts.nx1");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Set aside a copy of .*/Accounts.nx1 \\(layout "
                                                              "version 1\\) as .*/Accounts.nx1.v1 "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Set aside a copy of .*/CheckRegister.nx1 \\(layout "
                                                              "version 2\\) as .*/CheckRegister.nx1.v2 "));
        books.start();
        TDataModule2& dm = books.dm();
        Database& db = dm.database();

        const std::pair<const char*, int> rows[] = {{"Accounts", 2},
                                                    {"CheckRegister", 8},
                                                    {"Chart", 1},
                                                    {"ChartSub", 1},
                                                    {"Names", 1},
                                                    {"Reminders", 1},
                                                    {"CalendarReminders", 12},
                                                    {"CSVMapping", 1},
                                                    {"CSVSettings", 1},
                                                    {"IDGenerator", 1},
                                                    {"StatementBalances", 2},
                                                    {"Reconciliations", 1}};
        for (const auto& [table, count] : rows)
            QVERIFY2(books.rowCount(table) == count, table);
        for (const TableDef& t : Schema::tables())
            QVERIFY2(userVersion(db.tableFilePath(t.name)) == Schema::currentVersion(t.name), qPrintable(t.name));
        QCOMPARE(QDir(books.folder()).entryList({"*.v*"}), (QStringList{"Accounts.nx1.v1", "CheckRegister.nx1.v2"}));
        QCOMPARE(hashOf(books.folder() + "/Accounts.nx1.v1"), accountsBefore);

        QVERIFY(columnsOf(db, "Accounts").contains("AccMinBalance"));
        QCOMPARE(books.rowCount("Accounts", "AccMinBalance IS NULL"), 2);
        // The accounts read as they were written.
        QCOMPARE(books.rowCount("Accounts", "AccNumber = 1 AND AccName = 'Checking' AND AccType = 'Checking' AND "
                                            "AccBegBal = 15000000 AND AccBankName = 'First Bank' AND "
                                            "AccWebPage = 'https://bank.example' AND AccLastImportDate = '2026-12-14'"),
                 1);
        QCOMPARE(books.storedBalance(1), Currency::fromRaw(29444300));
        QCOMPARE(books.storedBalance(2), Currency::fromRaw(3112500));
        // What the import, the reconciliation and the mapping left.
        QCOMPARE(books.rowCount("CheckRegister", "CrAcct = 1 AND CrClearedStat = 'R'"), 3);
        QCOMPARE(books.rowCount("CheckRegister", "CrBankPayee = 'COFFEE' AND CrPayee = 'Coffee & Co'"), 1);
        QCOMPARE(books.rowCount("CheckRegister", "CrTransferID = 1"), 2);
        QCOMPARE(books.rowCount("StatementBalances", "sbAcct = 1 AND sbDate = '2026-11-30' AND sbBalance = 38944300 "
                                                     "AND sbAvailable = 38000000 AND sbSource = 'OFX'"),
                 1);
        QCOMPARE(books.rowCount("StatementBalances", "sbAcct = 2 AND sbDate = '2026-11-18' AND sbBalance = 2112500 "
                                                     "AND sbSource = 'CSV'"),
                 1);
        QCOMPARE(books.rowCount("Reconciliations", "rcAcct = 1 AND rcDate = '2026-11-30' AND rcBalance = 38944300 "
                                                   "AND rcRows = 3"),
                 1);
        QCOMPARE(books.rowCount("CSVMapping", "csvAccount = 2 AND csvBalanceCol = 'Balance'"), 1);
        books.select(1);
        QCOMPARE(dm.nxCkReg->rowCount(), 5); // three imported, the rent, the transfer
        QVERIFY(dm.nxCkReg->locate("CrNumber", "1001"));
        QCOMPARE(dm.nxCkReg->asString("CrMemo"), QString("typed by hand"));

        // A minimum set as the account window sets it is kept in the new column.
        TableView* acc = dm.nxAccounts;
        QVERIFY(acc->locate("AccNumber", 1));
        acc->edit();
        acc->setText("AccMinBalance", "500.00");
        acc->post();
        QCOMPARE(books.rowCount("Accounts", "AccNumber = 1 AND AccMinBalance = 5000000"), 1);
        QCOMPARE(books.storedBalance(1), Currency::fromRaw(29444300));
    }

    void reopeningUpgradedBooksChangesNothingMore_data() {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("first layout") << kFixture;
        QTest::newRow("layout before minimum balances") << kFixtureV2;
    }
    void reopeningUpgradedBooksChangesNothingMore() {
        QFETCH(QString, fixture);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/books";
        copyFixture(folder, fixture);
        {
            TDataModule2 dm(folder);
            dm.DataModuleCreate();
        }
        const auto upgraded = folderHashes(folder);
        {
            TDataModule2 dm(folder);
            dm.DataModuleCreate();
        }
        QCOMPARE(folderHashes(folder), upgraded);
    }

    void newerFileIsRefusedUnchanged_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("version");
        QTest::newRow("register one version ahead") << "CheckRegister" << Schema::currentVersion("CheckRegister") + 1;
        QTest::newRow("accounts far ahead") << "Accounts" << 40;
        QTest::newRow("a table provided beside the books") << "Payees" << 2;
    }
    void newerFileIsRefusedUnchanged() {
        QFETCH(QString, table);
        QFETCH(int, version);
        TestBooks books(false);
        copyFixture(books.folder());
        const QString path = books.folder() + "/" + table + ".nx1";
        execOn(path, QStringLiteral("PRAGMA user_version = %1").arg(version).toUtf8().constData());
        const auto before = folderHashes(books.folder());
        try {
            books.start();
            QFAIL("newer books were opened");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("version %1").arg(version)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("version %1").arg(Schema::currentVersion(table))),
                     qPrintable(e.message()));
        }
        books.dm().database().close();
        QCOMPARE(folderHashes(books.folder()), before);
    }

    // What a restore checks before it installs a table file: books of the
    // first layout are sound (the next open upgrades them), newer ones are not.
    void restoreCheckKnowsTheLayouts() {
        for (const TableDef& table : Schema::tables()) {
            const QString path = kFixture + "/" + table.name + ".nx1";
            if (QFile::exists(path))
                QVERIFY2(tableFileProblem(path, table).isEmpty(),
                         qPrintable(table.name + ": " + tableFileProblem(path, table)));
        }
        QTemporaryDir dir;
        const QString path = dir.path() + "/CheckRegister.nx1";
        QVERIFY(QFile::copy(kFixture + "/CheckRegister.nx1", path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        execOn(path, QStringLiteral("PRAGMA user_version = %1")
                         .arg(Schema::currentVersion("CheckRegister") + 1)
                         .toUtf8()
                         .constData());
        QVERIFY(tableFileProblem(path, Schema::require(QStringLiteral("CheckRegister"))).contains("newer"));
    }

    void missingOrEmptyFilesAreMadeAfresh_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("remove"); // else left as an empty file
        QTest::newRow("counters missing") << "IDGenerator" << true;
        QTest::newRow("report work table missing") << "Rpt_CategorySpending" << true;
        QTest::newRow("CSV settings empty") << "CSVSettings" << false;
        QTest::newRow("payees empty") << "Payees" << false;
        QTest::newRow("mapping of the books empty") << "Names" << false;
    }
    void missingOrEmptyFilesAreMadeAfresh() {
        // Left by a run stopped while it made the table, or lost: nothing the
        // user typed was in it, and the books open again.
        QFETCH(QString, table);
        QFETCH(bool, remove);
        TestBooks books(false);
        copyFixture(books.folder());
        const QString path = books.folder() + "/" + table + ".nx1";
        QFile::remove(path);
        if (!remove) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QRegularExpression::escape(QDir::toNativeSeparators(path)) +
                                                (remove ? ".*was missing" : ".*holds no table")));
        books.start();
        QCOMPARE(books.rowCount("Accounts"), 2);
        QCOMPARE(books.rowCount("CheckRegister"), 8);
        QCOMPARE(books.rowCount(table), table == "IDGenerator" ? 1 : 0);
        QCOMPARE(userVersion(path), Schema::currentVersion(table));
        // Counters made afresh never hand out an identifier the register uses.
        if (table == "IDGenerator")
            QCOMPARE(books.dm().GetNextID("TransferID"), 2);
    }

    void firstStartFinishesWhatAStoppedOneBegan() {
        // A first start stopped after some tables: the accounts file is made
        // last, so the next start makes the rest; a half-built file is removed.
        TestBooks books(false);
        QDir().mkpath(books.folder());
        {
            Database db;
            db.open(books.folder());
            QVERIFY(db.createTable(Schema::require("CheckRegister")));
            QVERIFY(db.createTable(Schema::require("Chart")));
        }
        QFile half(books.folder() + "/Names.nx1-creating");
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write(QByteArray(100, '\0'));
        half.close();
        QFile empty(books.folder() + "/ChartSub.nx1");
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ChartSub.nx1 holds no table"));
        books.start();
        for (const TableDef& t : Schema::tables())
            QVERIFY2(books.dm().database().inspectTableFile(t.name).kind == Database::TableFileState::Present,
                     qPrintable(t.name));
        QVERIFY(QDir(books.folder()).entryList({"*-creating"}).isEmpty());
        QCOMPARE(books.rowCount("IDGenerator", "KeyName = 'TransferID'"), 1);
    }

    void readOnlyFileIsNamedAtOpen() {
        if (geteuid() == 0)
            QSKIP("the superuser writes read-only files");
        TestBooks books(false);
        copyFixture(books.folder());
        const QString path = books.folder() + "/Names.nx1";
        QFile::setPermissions(path, QFile::ReadOwner);
        try {
            books.start();
            QFAIL("a read-only table file was opened");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)) && e.message().contains("read-only"),
                     qPrintable(e.message()));
        }
    }

    void staleLocksAreTakenOver_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty, its holder stopped while making it") << QByteArray();
        QTest::newRow("unreadable") << QByteArray("\xff\xfe garbage\n", 11);
        QTest::newRow("a process that no longer runs")
            << QByteArray("999999999\nledgrove-cli\n") + QSysInfo::machineHostName().toUtf8() + "\n";
    }
    void staleLocksAreTakenOver() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QFile lock(dir.path() + "/" + BooksLock::fileName());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();
        BooksLock taken(dir.path());
        qint64 pid = 0;
        QString host, app;
        QLockFile probe(lock.fileName());
        QVERIFY(probe.getLockInfo(&pid, &host, &app));
        QCOMPARE(pid, QCoreApplication::applicationPid());
    }

    void liveLocksAreRefused() {
        QTemporaryDir dir;
        BooksLock held(dir.path());
        try {
            BooksLock second(dir.path());
            QFAIL("the books were opened twice");
        } catch (const BooksInUse& e) {
            QVERIFY2(e.message().contains(QString::number(QCoreApplication::applicationPid())),
                     qPrintable(e.message()));
        }
        // An empty lock file that a live holder keeps locked (it is writing it now) is not stale.
        QFile(dir.path() + "/" + BooksLock::fileName()).resize(0);
        QVERIFY_THROWS_EXCEPTION(BooksInUse, BooksLock(dir.path()));
    }

    void lockOfAnotherComputerNamesItAndTheFile() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/" + BooksLock::fileName();
        QFile lock(path);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nledgrove\nthe-other-desk\n");
        lock.close();
        try {
            BooksLock taken(dir.path());
            QFAIL("a lock of another computer was taken over");
        } catch (const BooksInUse& e) {
            QVERIFY2(e.message().contains("the-other-desk") && e.message().contains(QDir::toNativeSeparators(path)) &&
                         e.message().contains("4242"),
                     qPrintable(e.message()));
        }
        QCOMPARE(hashOf(path),
                 QCryptographicHash::hash("4242\nledgrove\nthe-other-desk\n", QCryptographicHash::Sha256));
    }
};

LEDGROVE_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
