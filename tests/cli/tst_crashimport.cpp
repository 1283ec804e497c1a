// An import killed (SIGKILL) part-way, as a crash or a power cut leaves it:
// the table files stay sound, no row is half-written, the rows stored are
// whole parts with their balance (nothing to repair), and importing the file
// again completes it exactly.
#include "CliRunner.h"
#include "StatementGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <sqlite3.h>

namespace {

// Sets the size of the generated statement, and the kill thresholds below come from it: 1, 1000,
// 2000 and 2700 rows.
constexpr int kRows = 3000;
// Matches the "--opening 100" given to "accounts add", at four decimal places; the final
// AccBalance must equal this plus the statement's total.
constexpr qint64 kOpening = 1000000; // 100.00 in ten-thousandths

// A read-only connection to one table file, beside the program writing it.
class TableFile {
public:
    // The "?mode=ro" URI keeps the test from writing to the books. The five-second busy timeout
    // waits out locks held by the import running beside it instead of failing at once. If the file
    // cannot be opened, qFatal ends the whole test run.
    explicit TableFile(const QString& path) {
        const QByteArray uri = "file:" + QFile::encodeName(path) + "?mode=ro";
        if (sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
            qFatal("cannot open %s: %s", qPrintable(path), sqlite3_errmsg(m_db));
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~TableFile() { sqlite3_close(m_db); }
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    // Every row of `sql`, its columns as text (NULL as a null QString).
    QList<QStringList> rows(const char* sql) const {
        QList<QStringList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            return {{QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db))}};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row << (text ? QString::fromUtf8(text) : QString());
            }
            out << row;
        }
        // A step that fails after some rows adds an error row, so a cut-short result never looks
        // complete.
        if (rc != SQLITE_DONE)
            out << QStringList{QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db))};
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

// Holds what the generated statement should store, read back from the file itself.
struct Statement {
    QString path;
    QHash<QString, qint64> amountById; // FITID -> amount in ten-thousandths
    qint64 total = 0;
};

// Writes the OFX file, then parses each TRNAMT/FITID pair into ten-thousandths. For example,
// "-12.34" becomes (12*100+34)*100*-1 = -123400.
Statement generate(const QString& folder) {
    Statement s;
    s.path = folder + QStringLiteral("/statement.ofx");
    StatementGenerator::writeOFX(s.path, kRows, QDate(2020, 1, 1), 13);
    QFile f(s.path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(s.path));
    const QString text = QString::fromLatin1(f.readAll());
    // Only matches a TRNAMT with exactly two decimals that is followed, past whitespace, by its
    // FITID; any block in another shape is skipped, and the count check below catches it.
    static const QRegularExpression block(QStringLiteral("<TRNAMT>(-?)(\\d+)\\.(\\d\\d)\\s*<FITID>(\\S+)"));
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qint64 amount =
            (m.captured(2).toLongLong() * 100 + m.captured(3).toLongLong()) * 100 * (m.captured(1).isEmpty() ? 1 : -1);
        // Inserting a duplicate FITID overwrites the earlier one, so duplicates shrink the hash
        // below kRows and fail the check.
        s.amountById.insert(m.captured(4), amount);
        s.total += amount;
    }
    if (s.amountById.size() != kRows)
        qFatal("the generated statement holds %d transactions", int(s.amountById.size()));
    return s;
}

// Returns -1 only when the query yields no row. An error row reads as 0 through toInt, so the
// polling below keeps waiting.
int registerCount(const QString& books) {
    const TableFile reg(books + QStringLiteral("/CheckRegister.nx1"));
    const QList<QStringList> r = reg.rows("SELECT COUNT(*) FROM CheckRegister");
    return r.isEmpty() ? -1 : r.first().first().toInt();
}

} // namespace

class TestCrashImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Statement m_statement;
    QElapsedTimer m_clock;

    // Runs the program to completion against the given books folder.
    CliRun cli(const QString& books, const QStringList& args) { return runCli(books, args); }

    // Every table file as the kill left it passes SQLite's integrity check.
    void verifyTableFilesSound(const QString& books) {
        // Every table file in the folder is checked, and the register's file must be among them.
        const QStringList files = QDir(books).entryList({QStringLiteral("*.nx1")}, QDir::Files);
        QVERIFY(files.contains(QStringLiteral("CheckRegister.nx1")));
        for (const QString& name : files) {
            const TableFile table(books + QLatin1Char('/') + name);
            const QList<QStringList> found = table.rows("PRAGMA integrity_check");
            // A sound file yields the single row "ok"; otherwise the first reported problem is
            // shown.
            QVERIFY2(found == QList<QStringList>{{QStringLiteral("ok")}},
                     qPrintable(name + QStringLiteral(": ") + found.value(0).join(QLatin1Char(' '))));
        }
    }

    // Every stored row is one whole transaction of the file, stored once.
    void verifyRowsWhole(const QString& books, int& count, qint64& sum) {
        const TableFile reg(books + QStringLiteral("/CheckRegister.nx1"));
        const QList<QStringList> rows =
            reg.rows("SELECT CrAcct, CrDate, CrFitID, CrTransAmount, IFNULL(CrAmountDebit, 0), "
                     "IFNULL(CrAmountCredit, 0), CrHash, CrClearedStat, CrPayee FROM CheckRegister");
        QSet<QString> seen;
        count = 0;
        sum = 0;
        for (const QStringList& r : rows) {
            const QString line = r.join(QLatin1Char('|'));
            // An error row from rows() has one column, so a failed query stops here with its
            // message.
            QVERIFY2(r.size() == 9, qPrintable(line));
            QCOMPARE(r[0], QStringLiteral("1"));
            QVERIFY2(QDate::fromString(r[1], Qt::ISODate).isValid(), qPrintable(line));
            QVERIFY2(m_statement.amountById.contains(r[2]), qPrintable(line));
            QVERIFY2(!seen.contains(r[2]), qPrintable(line));
            seen.insert(r[2]);
            const qint64 amount = r[3].toLongLong();
            QCOMPARE(amount, m_statement.amountById.value(r[2]));
            QCOMPARE(amount, r[4].toLongLong() - r[5].toLongLong());
            QCOMPARE(r[6].size(), 32);
            QCOMPARE(r[7], QStringLiteral("C"));
            QVERIFY2(!r[8].isEmpty(), qPrintable(line));
            ++count;
            sum += amount;
        }
    }

private slots:
    // One statement file is generated and shared by every data row of both import tests' OFX
    // cases.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_statement = generate(m_dir.path());
        m_clock.start();
    }

    void killedImport_data() {
        QTest::addColumn<int>("killAfter"); // rows stored when the kill is sent
        QTest::newRow("first row") << 1;
        QTest::newRow("a third") << kRows / 3;
        QTest::newRow("two thirds") << kRows * 2 / 3;
        QTest::newRow("near the end") << kRows * 9 / 10;
    }
    void killedImport() {
        QFETCH(int, killAfter);
        // Each data row gets its own books folder, so the runs never share state.
        const QString books = m_dir.path() + QStringLiteral("/books-") + QString::number(killAfter);
        VERIFY_CLI(cli(books, {"accounts", "add", "Checking", "--opening", "100"}), 0);

        QProcess import;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LEDGROVE_DATA_DIR"), books);
        import.setProcessEnvironment(env);
        import.setStandardInputFile(QProcess::nullDevice());
        import.start(QStringLiteral(LEDGROVE_CLI), {QStringLiteral("import"), QStringLiteral("1"), m_statement.path});
        // LEDGROVE_DATA_DIR points the program at this folder. With standard input on the null
        // device, a prompt can never block the import.
        QVERIFY(import.waitForStarted());
        // The kill lands wherever the import is when the count is seen: the
        // checks below hold at any point, so a late kill only tests less.
        int before = 0;
        // Polls every 2 ms until the register holds killAfter rows or the process has exited.
        // `before` keeps the last count seen.
        while (import.state() == QProcess::Running && (before = registerCount(books)) < killAfter)
            QThread::msleep(2);
        import.kill(); // SIGKILL
        QVERIFY(import.waitForFinished(60000));
        // An import that already exited is not a crash exit; the checks still run, over a finished
        // import.
        const bool killed = import.exitStatus() == QProcess::CrashExit;
        if (!killed)
            qInfo("the import finished before the kill (%d rows seen)", before);

        verifyTableFilesSound(books);
        int count = 0;
        qint64 sum = 0;
        verifyRowsWhole(books, count, sum);
        // Rows once seen stored must survive the kill.
        QVERIFY(count >= qMin(before, kRows));
        qInfo("killed with %d of %d rows stored", count, kRows);

        // The import stores its rows in parts, each with its balance: what a
        // kill leaves is whole parts, and check, run first, finds nothing to mend.
        QVERIFY2(count % 1000 == 0 || count == kRows, qPrintable(QString::number(count)));
        const CliRun check = cli(books, {"check"});
        QVERIFY2(check.status == 0 && !check.out.contains(QStringLiteral("mended")), qPrintable(check.out + check.err));
        const CliRun open = cli(books, {"accounts", "--output", "csv"});
        VERIFY_CLI(open, 0);
        // Opening the books must not report a repair of stored balances either.
        QVERIFY2(!open.err.contains(QStringLiteral("Repaired")), qPrintable(open.err));

        // Importing the file again completes it: exactly the file's rows.
        VERIFY_CLI(cli(books, {"import", "1", m_statement.path}), 0);
        // The seen-set check in verifyRowsWhole proves the second import added no duplicates; the
        // count proves it added every missing row.
        verifyRowsWhole(books, count, sum);
        QCOMPARE(count, kRows);
        QCOMPARE(sum, m_statement.total);
        const CliRun after = cli(books, {"check"});
        QVERIFY2(after.status == 0, qPrintable(after.out + after.err));
        const TableFile accounts(books + QStringLiteral("/Accounts.nx1"));
        // value(0).value(0) yields an empty string, read as 0, if Accounts has no row.
        QCOMPARE(accounts.rows("SELECT AccBalance FROM Accounts").value(0).value(0).toLongLong(),
                 kOpening + m_statement.total);
    }

    // A CSV statement without identifiers, with identical rows (the same
    // payment twice a day): killed part-way, then imported again, it holds
    // each of its rows once, the identical ones included.
    void killedCsvImportWithIdenticalRows_data() {
        QTest::addColumn<int>("killAfter");
        QTest::newRow("a third") << kRows / 3;
        QTest::newRow("near the end") << kRows * 9 / 10;
    }
    // Builds its own CSV. Six rows per day, pairs of identical rows: i=0,1 give "-4.50,SHOP 0";
    // i=2,3 give "-2.90,SHOP 1"; i=4,5 give "-12.00,SHOP 2".
    void killedCsvImportWithIdenticalRows() {
        QFETCH(int, killAfter);
        const QString books = m_dir.path() + QStringLiteral("/csv-books-") + QString::number(killAfter);
        const QString file = m_dir.path() + QStringLiteral("/identical.csv");
        qint64 total = 0;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("Date,Amount,Description\n");
            const char* amounts[] = {"-4.50", "-2.90", "-12.00"};
            // Holds the same amounts as the strings above, in ten-thousandths: -4.50 is -45000.
            const qint64 raw[] = {-45000, -29000, -120000};
            for (int i = 0; i < kRows; ++i) {
                const int k = (i / 2) % 3; // every row has an identical twin
                f.write(QStringLiteral("%1,%2,SHOP %3\n")
                            .arg(QDate(2020, 1, 1).addDays(i / 6).toString(Qt::ISODate), QLatin1String(amounts[k]))
                            .arg(k)
                            .toLatin1());
                total += raw[k];
            }
        }
        VERIFY_CLI(cli(books, {"accounts", "add", "Checking", "--opening", "100"}), 0);
        // The same arguments serve the killed run and both later imports.
        const QStringList args{QStringLiteral("import"), QStringLiteral("1"), file, QStringLiteral("--map"),
                               QStringLiteral("date=Date,amount=Amount,memo=Description")};
        QProcess import;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LEDGROVE_DATA_DIR"), books);
        import.setProcessEnvironment(env);
        import.setStandardInputFile(QProcess::nullDevice());
        import.start(QStringLiteral(LEDGROVE_CLI), args);
        QVERIFY(import.waitForStarted());
        // Polls for the count as the OFX test does, but keeps no last-seen count, since nothing
        // below checks a minimum.
        while (import.state() == QProcess::Running && registerCount(books) < killAfter)
            QThread::msleep(2);
        import.kill();
        QVERIFY(import.waitForFinished(60000));
        verifyTableFilesSound(books);
        qInfo("killed with %d of %d rows stored", registerCount(books), kRows);

        VERIFY_CLI(cli(books, args), 0);
        // Exactly kRows proves that both twins of each pair are kept and that none is doubled.
        QCOMPARE(registerCount(books), kRows);
        const TableFile reg(books + QStringLiteral("/CheckRegister.nx1"));
        QCOMPARE(reg.rows("SELECT SUM(CrTransAmount) FROM CheckRegister").value(0).value(0).toLongLong(), total);
        const TableFile accounts(books + QStringLiteral("/Accounts.nx1"));
        QCOMPARE(accounts.rows("SELECT AccBalance FROM Accounts").value(0).value(0).toLongLong(), kOpening + total);
        // Once more: nothing new.
        VERIFY_CLI(cli(books, args), 0);
        // A third import must add nothing.
        QCOMPARE(registerCount(books), kRows);
    }

    // Reports the whole run's time, counted from initTestCase.
    void cleanupTestCase() { qInfo("crash test: %lld ms", m_clock.elapsed()); }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestCrashImport)
#include "tst_crashimport.moc"
