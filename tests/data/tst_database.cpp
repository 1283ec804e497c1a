/*
 * Unit tests for Database, the layer that keeps each table in its own ".nx1" file inside one
 * folder. Each test gets a fresh temporary folder and an opened Database from init(), and
 * cleanup() tears both down again. The tests cover finding table names in SQL text, creating and
 * seeding table files, binding named parameters, error messages that name the table or file, the
 * bound on attached table files, savepoints nested in transactions, a second Database waiting on
 * another's write, and detecting damaged pages.
 */
#include "Currency.h"
#include "Database.h"
#include "LedgroveError.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

class TestDatabase : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Created in init() and reset in cleanup() before m_dir, so the database lets go of its files
    // before the temporary folder that holds them is removed.
    std::unique_ptr<Database> m_db;

    // Full path of a file inside this test's temporary folder, where the table files and side
    // files are expected to appear.
    QString path(const QString& file) const { return m_dir->filePath(file); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<Database>();
        m_db->open(m_dir->path());
    }
    void cleanup() {
        m_db.reset();
        m_dir.reset();
    }

    // Each row expects only real table references to be reported, in the schema's spelling and in
    // order of appearance; words inside string literals, comments, qualified column names and
    // :parameters do not count.
    void tablesIn_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("plain") << "SELECT * FROM CheckRegister" << QStringList{"CheckRegister"};
        // Lower-case "checkregister" and upper-case "CHART" come back as "CheckRegister" and
        // "Chart", so matching ignores case while the result uses the schema names.
        QTest::newRow("any case") << "select * from checkregister c left join CHART mj on mj.ChartMajID = c.x"
                                  << QStringList{"CheckRegister", "Chart"};
        QTest::newRow("literal") << "SELECT 'Accounts' FROM Names" << QStringList{"Names"};
        QTest::newRow("comment") << "SELECT 1 FROM Names -- Accounts\n/* Chart */" << QStringList{"Names"};
        QTest::newRow("qualified column") << "SELECT x.Names FROM Reminders x" << QStringList{"Reminders"};
        QTest::newRow("parameter") << "SELECT 1 FROM Chart WHERE a = :Accounts" << QStringList{"Chart"};
        QTest::newRow("quoted") << "INSERT INTO \"CSVMapping\" VALUES (1)" << QStringList{"CSVMapping"};
    }
    void tablesIn() {
        QFETCH(QString, sql);
        QFETCH(QStringList, tables);
        QCOMPARE(Database::tablesIn(sql), tables);
    }

    void createAndReadBack() {
        QVERIFY(m_db->createTable(Schema::require("Chart")));
        // Creating a table whose file already exists returns false rather than throwing.
        QVERIFY(!m_db->createTable(Schema::require("Chart"))); // an existing file is never replaced
        m_db->exec("INSERT INTO Chart (ChartMajID, ChartType) VALUES (:id, :t)", {{"id", "FOOD"}, {"t", 1}});
        const SqlResult r = m_db->query("SELECT ChartMajID, ChartType FROM Chart");
        QCOMPARE(r.rows.size(), 1);
        // Column lookup in SqlResult::value ignores case: "chartmajid" finds the ChartMajID
        // column.
        QCOMPARE(r.value(0, "chartmajid").toString(), QString("FOOD"));
    }

    void failedCreateLeavesNoFile() {
        TableDef broken = Schema::require("Chart");
        // A seed row naming a column Chart lacks makes creation fail partway, after the file has
        // been started.
        broken.seedRows = {{{"NoSuchColumn", 1}}};
        QVERIFY_THROWS_EXCEPTION(LedgroveError, m_db->createTable(broken));
        // The failed creation removes its file, so a later createTable starts over and ends with
        // an empty table.
        QVERIFY(!m_db->tableFileExists("Chart"));
        QVERIFY(m_db->createTable(Schema::require("Chart"))); // the next start-up makes it whole
        QCOMPARE(m_db->query("SELECT COUNT(*) AS n FROM Chart").value(0, "n").toInt(), 0);
    }

    void parameterUsedTwiceTakesOneValue() {
        m_db->createTable(Schema::require("CheckRegister"));
        // Parameter names match without regard to case: :A and :D take "a" and "d", and both :M
        // and :m take the single value bound as "m".
        m_db->exec("INSERT INTO CheckRegister (CrAcct, CrDate, CrAmountDebit, CrTransAmount) VALUES (:A, :D, :M, :m)",
                   {{"a", 3}, {"d", QDate(2025, 1, 2)}, {"m", QVariant::fromValue(Currency::fromCents(1250))}});
        const SqlResult r = m_db->query("SELECT CrAcct, CrDate, CrAmountDebit, CrTransAmount FROM CheckRegister");
        QCOMPARE(r.rows[0][0].toInt(), 3);
        // Dates are stored as ISO text, so QDate(2025, 1, 2) reads back as "2025-01-02".
        QCOMPARE(r.rows[0][1].toString(), QString("2025-01-02"));
        // Money is stored as a scaled integer: 1250 cents become 125000, i.e. 100 raw units per
        // cent.
        QCOMPARE(r.rows[0][2].toLongLong(), 125000LL);
        QCOMPARE(r.rows[0][3].toLongLong(), 125000LL);
    }

    void missingTableNamesItAndCreatesNothing() {
        try {
            m_db->query("SELECT * FROM Names");
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().contains("Names"), qPrintable(e.message()));
        }
        // The failed query leaves no Names.nx1 behind.
        QVERIFY(!QFile::exists(path("Names.nx1")));
    }

    void garbageFileNamedAndKept() {
        QFile f(path("Accounts.nx1"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of one repeated value are not a readable table file; the test expects the
        // error to name the file and its bytes to stay unchanged.
        const QByteArray junk(4096, '\x5a');
        f.write(junk);
        f.close();
        try {
            m_db->query("SELECT * FROM Accounts");
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().contains("Accounts.nx1"), qPrintable(e.message()));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), junk);
    }

    void moreTablesThanSlotsUsedInTurn() {
        // Seventeen tables through at most ten slots: each statement still finds its table.
        for (const TableDef& t : Schema::tables())
            QVERIFY(m_db->createTable(t));
        // After creating all the schema tables, no more than maxAttached() files stay attached at
        // once.
        QVERIFY(m_db->attachedTables().size() <= m_db->maxAttached());
        for (int round = 0; round < 2; ++round)
            for (const TableDef& t : Schema::tables()) {
                m_db->query(QString("SELECT COUNT(*) FROM %1").arg(t.name));
                QVERIFY(m_db->attachedTables().size() <= m_db->maxAttached());
                // The table just queried is first in attachedTables(), so the list is ordered by
                // most recent use and older files give way in turn.
                QCOMPARE(m_db->attachedTables().first(), t.name);
            }
        // A statement streaming rows while the callback reads other tables.
        m_db->exec("INSERT INTO Accounts (AccName, AccBegBal) VALUES ('A', 0)");
        m_db->exec("INSERT INTO CheckRegister (CrAcct, CrDate, CrTransAmount) VALUES (1, '2025-01-01', 5)");
        int seen = 0;
        // While this join is still streaming rows, the callback queries five other tables; the
        // test expects the join to keep its own tables and deliver its single row.
        m_db->forEach("SELECT a.AccName FROM Accounts a JOIN CheckRegister c ON c.CrAcct = a.AccNumber", {},
                      [&](const QStringList&, const SqlRow&) {
                          for (const char* t : {"Names", "Chart", "Reminders", "Payees", "CSVMapping"})
                              m_db->query(QString("SELECT COUNT(*) FROM %1").arg(t));
                          ++seen;
                          return true;
                      });
        QCOMPARE(seen, 1);
    }

    void commitLeavesNoJournalFiles() {
        m_db->createTable(Schema::require("Names"));
        m_db->exec("INSERT INTO Names (NaAcct, NaBankDesc, NaPreferred) VALUES (1, 'A', 'B')");
        // Once the insert has committed, no WAL, shared-memory or rollback-journal file remains
        // beside the table file.
        for (const char* side : {"-wal", "-shm", "-journal"})
            QVERIFY2(!QFile::exists(path(QStringLiteral("Names.nx1") + side)), side);
        m_db->close();
        QVERIFY(QFile::exists(path("Names.nx1")));
        // Closing leaves the table file and the file named by commitFileName() in the folder.
        QVERIFY(QFile::exists(path(Database::commitFileName())));
    }

    // A change inside a transaction is a savepoint: its failure undoes it
    // alone; the whole rolls back together across table files.
    void nestedChangesUndoneAlone() {
        for (const char* table : {"Accounts", "CheckRegister", "Reminders"})
            QVERIFY(m_db->createTable(Schema::require(table)));
        m_db->exec("INSERT INTO Accounts (AccName, AccBegBal) VALUES ('A', 0)");
        m_db->transaction({"Accounts", "CheckRegister"}, [&] {
            m_db->exec("INSERT INTO CheckRegister (CrAcct, CrDate, CrTransAmount) VALUES (1, '2025-01-01', 5)");
            // The inner transaction throws after its update, so AccBegBal returns to 0 while the
            // outer transaction carries on.
            QVERIFY_THROWS_EXCEPTION(LedgroveError, m_db->transaction({"Accounts"}, [&] {
                m_db->exec("UPDATE Accounts SET AccBegBal = 7");
                throw LedgroveError("refused");
            }));
            m_db->exec("UPDATE Accounts SET AccBalance = 5");
        });
        // The inner update of AccBegBal to 7 is gone, and the outer one setting AccBalance to 5 is
        // kept.
        QCOMPARE(m_db->query("SELECT AccBegBal, AccBalance FROM Accounts").rows.first(), (SqlRow{0, 5}));
        // This failing transaction spans two table files; afterwards CheckRegister still has its
        // one row and AccBalance is still 5, so both files roll back together.
        QVERIFY_THROWS_EXCEPTION(LedgroveError, m_db->transaction({"Accounts", "CheckRegister"}, [&] {
            m_db->exec("DELETE FROM CheckRegister");
            m_db->exec("UPDATE Accounts SET AccBalance = 0");
            throw LedgroveError("refused");
        }));
        QCOMPARE(m_db->query("SELECT COUNT(*) FROM CheckRegister").rows.first().first().toInt(), 1);
        QCOMPARE(m_db->query("SELECT AccBalance FROM Accounts").rows.first().first().toInt(), 5);
        // SQLite attaches nothing inside a transaction: a table not opened for it is refused.
        QVERIFY_THROWS_EXCEPTION(
            LedgroveError, m_db->transaction({"Accounts"}, [&] { m_db->query("SELECT COUNT(*) FROM Reminders"); }));
        // Every transaction that ended in an exception has also been closed.
        QVERIFY(!m_db->inTransaction());
    }

    void secondWriterWaitsForTheFirst() {
        // The window and the command line writing the same books: a write
        // that meets another program's open transaction waits for it.
        m_db->createTable(Schema::require("Names"));
        Database other;
        other.open(m_dir->path());
        // BEGIN IMMEDIATE takes the write lock on the second connection and holds it until the
        // thread commits 300 ms later.
        other.exec("BEGIN IMMEDIATE; INSERT INTO Names (NaAcct, NaBankDesc, NaPreferred) VALUES (1, 'A', 'B')");
        std::thread committer([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.exec("COMMIT");
        });
        try {
            // This write meets the lock held by other; the test expects it to wait for the commit
            // instead of throwing.
            m_db->exec("INSERT INTO Names (NaAcct, NaBankDesc, NaPreferred) VALUES (2, 'C', 'D')");
        } catch (const LedgroveError& e) {
            // Join before QFAIL returns: a std::thread still joinable when it is destroyed
            // terminates the program.
            committer.join();
            QFAIL(qPrintable(e.message()));
        }
        committer.join();
        QCOMPARE(m_db->query("SELECT COUNT(*) FROM Names").rows[0][0].toInt(), 2);
    }

    void damagedPageNamesTheTableFile() {
        m_db->createTable(Schema::require("CheckRegister"));
        // 3000 rows make CheckRegister.nx1 span more than eight 4096-byte pages, which the next
        // check confirms.
        m_db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrTransAmount) "
                   "SELECT 1, '2025-01-01', 'Payee number ' || i, i FROM n");
        m_db->close();
        QFile f(path("CheckRegister.nx1"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 8 * 4096);
        // Scribble over the page headers past the catalogue page.
        for (qint64 page = 1; page < f.size() / 4096; ++page) {
            f.seek(page * 4096);
            f.write(QByteArray(12, '\xee'));
        }
        f.close();
        m_db->open(m_dir->path());
        try {
            m_db->query("SELECT SUM(CrTransAmount) FROM CheckRegister WHERE CrPayee LIKE '%9%'");
            QFAIL("a damaged table read without an error");
        } catch (const LedgroveError& e) {
            // The error names the damaged file by its full path in native separators.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path("CheckRegister.nx1"))),
                     qPrintable(e.message()));
        }
        // integrityCheck returns a non-empty report for the damaged table.
        QVERIFY(!m_db->integrityCheck("CheckRegister").isEmpty());
    }

    void sqlErrorCarriesMessage() {
        m_db->createTable(Schema::require("Chart"));
        m_db->exec("INSERT INTO Chart (ChartMajID, ChartType) VALUES ('abc', 0)");
        // "ABC" is accepted beside "abc" because the key compares case; repeating "abc" then
        // throws.
        m_db->exec("INSERT INTO Chart (ChartMajID, ChartType) VALUES ('ABC', 0)"); // case-sensitive key
        QVERIFY_THROWS_EXCEPTION(LedgroveError,
                                 m_db->exec("INSERT INTO Chart (ChartMajID, ChartType) VALUES ('abc', 0)"));
        // Leaving out ChartType also throws, so two rows remain.
        QVERIFY_THROWS_EXCEPTION(LedgroveError, m_db->exec("INSERT INTO Chart (ChartMajID) VALUES ('x')"));
        QCOMPARE(m_db->query("SELECT COUNT(*) FROM Chart").rows[0][0].toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
