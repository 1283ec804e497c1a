/*
 * Calls the backup and restore library functions in-process against TestBooks data modules and
 * checks the archives, logs, tables and files they leave. runBackup and runRestore take a
 * DataFolderAccess, the data folder's path with close and reopen callbacks; they close the books,
 * work on the files, reopen them and report a reopen failure through a ReopenFailed callback,
 * which here collects into m_reopenErrors. Row snapshots of every table and file hashes of the
 * data folder, taken before and after, show what each operation changed. Faults come from
 * FileSystem::setWriteFault, a file-size rlimit, a pinned Clock and archives built and patched
 * with ZipMaker. XDG_DATA_HOME is set once per run, so the safety-copy folder is this run's own,
 * and init and cleanup empty it for every test.
 */
#include "BackupArchive.h"
#include "BackupCommands.h"
#include "BackupRestore.h"
#include "Clock.h"
#include "FileSystem.h"
#include "Progress.h"
#include "Schema.h"
#include "TestBooks.h"
#include "ZipMaker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

using Snapshot = QMap<QString, QList<SqlRow>>;

// Every row of every table, in stored order.
Snapshot snapshot(TDataModule2& dm) {
    // rowid is selected too, so a row deleted and inserted again with the same values still reads
    // as a change.
    Snapshot s;
    for (const TableDef& t : Schema::tables())
        s[t.name] = dm.database().query(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(t.name)).rows;
    return s;
}

// Gives every empty table one row, so that a change of every table can be seen.
void fillEmptyTables(TDataModule2& dm, int variant) {
    // Tables that already have a row are left alone; every other table gets one row whose values
    // depend on variant, so variants 0 and 1 give different rows.
    for (const TableDef& t : Schema::tables()) {
        if (!dm.database().query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(t.name)).rows.isEmpty())
            continue;
        // Column names, their ":name" placeholders and the values bound to those placeholders,
        // built in step.
        QStringList names, params;
        SqlParams values;
        for (const ColumnDef& c : t.columns) {
            QVariant v;
            switch (c.type) {
            case ColumnType::AutoInc:
                // continue here moves on to the next column: auto-increment columns get no name or
                // value and are left to the database.
                continue;
            case ColumnType::Integer:
            case ColumnType::SmallInt:
            case ColumnType::Boolean:
                v = 1;
                break;
            case ColumnType::Text:
            case ColumnType::Memo:
                // A column with size 0 or less is cut to 10 characters; for example variant 1 in a
                // 50-character column gives "v1".
                v = QStringLiteral("v%1").arg(variant).left(c.size > 0 ? c.size : 10);
                break;
            case ColumnType::Currency:
                // Variant 1 gives 1235 cents.
                v = QVariant::fromValue(Currency::fromCents(1234 + variant));
                break;
            case ColumnType::Float:
                v = 1.5 + variant;
                break;
            case ColumnType::Date:
                // The day of the month is 1 plus variant, so each variant gives a different date.
                v = QDate(2025, 6, 1 + variant);
                break;
            }
            names << c.name;
            params << QLatin1Char(':') + c.name;
            values[c.name] = v;
        }
        dm.database().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(t.name, names.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
                           values);
    }
}

// A register row entered as the register grid does it.
void enterRegisterRow(TDataModule2& dm, const QString& date, const QString& payee, const QString& credit) {
    // Appends, sets the fields as text and posts through the register view nxCkReg, as the
    // register grid does; the credit argument goes into CrAmountDebit.
    dm.nxCkReg->append();
    dm.nxCkReg->setText(QStringLiteral("CrDate"), date);
    dm.nxCkReg->setText(QStringLiteral("CrPayee"), payee);
    dm.nxCkReg->setText(QStringLiteral("CrAmountDebit"), credit);
    dm.nxCkReg->post();
}

// Names and contents of the files in a folder, journals left out.
QMap<QString, QByteArray> folderState(const QString& folder) {
    // Journals are skipped; table files count by name alone, and their rows are compared through
    // snapshot instead.
    QMap<QString, QByteArray> state;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral("-wal")) || path.endsWith(QStringLiteral("-shm")))
            continue;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        state[QDir(folder).relativeFilePath(path)] =
            path.endsWith(QStringLiteral(".nx1")) ? QByteArray()
                                                  : QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
    }
    return state;
}

// Restore_* folders in the temporary folder; a finished restore must leave none.
QStringList restoreFoldersInTemp() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("Restore_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

QStringList archiveNames(const QString& zip) {
    QStringList names;
    for (const ArchiveEntry& e : readArchiveEntries(zip))
        names << e.name;
    return names;
}

// Runs work and returns errorMessage of any std::exception it throws, or an empty string when it
// throws nothing; other exception types pass through.
QString errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        return errorMessage(e);
    }
    return QString();
}

QByteArray randomBytes(int size) {
    // Random bytes barely compress, so the size of an archive holding them follows the size of its
    // data.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->generate());
    return bytes;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class tst_BackupRestore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void backupWritesArchiveLogAndReopens();
    void pruning_data();
    void pruning();
    void emptyDataFolderFailsIntegrityCheck();
    void reopenFailureAfterBackup();
    void pendingEditIsStoredFirst();
    void backupFaults_data();
    void backupFaults();

    void restoreRoundTrip();
    void restoreForeignArchive();
    void hostileArchives_data();
    void hostileArchives();
    void preview_data();
    void preview();
    void paddingPastTheFreeSpace();
    void twoRestoresInOneSecond();
    void unpackCap_data();
    void unpackCap();
    void safetyCopyPruning_data();
    void safetyCopyPruning();

private:
    // Passed to every backup and restore in these tests.
    SilentProgress m_progress;
    // Details from every reopen failure reported through reopenFailed; init clears them.
    QStringList m_reopenErrors;
    ReopenFailed reopenFailed() {
        // The callback given to runBackup and runRestore, recording each failure for the test to
        // check.
        return [this](const QString& details) { m_reopenErrors << details; };
    }
};

void tst_BackupRestore::initTestCase() {
    // Books saved aside before a restore go to a folder of this run's own,
    // so test programs running side by side never see each other's.
    static QTemporaryDir dataHome;
    // The static QTemporaryDir lives until the process exits, so this folder outlasts every test
    // function.
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    signal(SIGXFSZ, SIG_IGN); // a write past the file-size limit fails instead of ending the process
}

void tst_BackupRestore::init() {
    // Each test starts with no safety copies, so the counts it checks are its own.
    QDir(preRestoreFolder()).removeRecursively();
    m_reopenErrors.clear();
}

void tst_BackupRestore::cleanup() {
    // The write fault is removed even when a test failed while one was set, so it never reaches
    // the next test.
    FileSystem::setWriteFault({});
    QDir(preRestoreFolder()).removeRecursively();
}

// Checks the archive's name and contents, the log line, the listing, the reopened books, and a
// second backup in the same second.
void tst_BackupRestore::backupWritesArchiveLogAndReopens() {
    TestBooks books;
    const int acc = books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(100));
    books.select(acc);
    writeBytes(books.folder() + QStringLiteral("/attachments/statement.txt"), "June");
    // A lock file and an attachment in a subfolder: the archive must keep the attachment and leave
    // out the lock.
    writeBytes(books.folder() + QStringLiteral("/ledgrove.lock"), "12345");
    QTemporaryDir dest;
    // The pinned time gives the archive name and the log stamp checked below.
    Clock::pin(QDateTime(QDate(2026, 12, 13), QTime(17, 1, 2)));

    // Close and reopen callbacks that act on the data module's tables.
    DataFolderAccess access = dataModuleAccess(books.dm());
    const BackupOutcome outcome = runBackup(access, dest.path(), m_progress, reopenFailed());

    QCOMPARE(outcome.archivePath, dest.path() + QStringLiteral("/CheckbookBackup_2026_12_13_170102.zip"));
    const QList<BackupArchiveInfo> listed = listBackups(dest.path());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].taken, QDateTime(QDate(2026, 12, 13), QTime(17, 1, 2)));
    QCOMPARE(listed[0].size, QFileInfo(outcome.archivePath).size());
    const QStringList names = archiveNames(outcome.archivePath);
    // Every table file at the top, subfolder files under their relative path,
    // no folder entries, no lock file, no journals, nothing of our own.
    QStringList expected;
    for (const TableDef& t : Schema::tables())
        expected << t.name + QStringLiteral(".nx1");
    expected << QStringLiteral("attachments/statement.txt");
    expected.sort();
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(sorted, expected);
    QCOMPARE(QDir(dest.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("BackupLog.txt"), QStringLiteral("CheckbookBackup_2026_12_13_170102.zip")}));
    QFile log(dest.path() + QStringLiteral("/BackupLog.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // One log line: the pinned time, "  ->  ", the archive path and CRLF.
    QCOMPARE(log.readAll(), QByteArray("2026-12-13 17:01:02  ->  ") + outcome.archivePath.toUtf8() + "\r\n");
    // The books are open again on the same account.
    QVERIFY(m_reopenErrors.isEmpty());
    for (TableView* v : books.dm().tableViews())
        QVERIFY2(v->isOpen(), qPrintable(v->name()));
    // The account selected before the backup is current again after the reopen.
    QCOMPARE(books.dm().nxAccounts->asInt(QStringLiteral("AccNumber")), acc);

    // A second backup in the same second replaces the archive and logs again.
    runBackup(access, dest.path(), m_progress, reopenFailed());
    log.seek(0);
    QCOMPARE(log.readAll().count("\r\n"), 2);
    QCOMPARE(QDir(dest.path()).entryList({QStringLiteral("*.zip")}).size(), 1);
    VERIFY_PROMPTS(books.prompts());
}

// present is every file put in the folder, deleted the names pruneBackups must remove; it keeps
// the five greatest names that have the backup prefix and the .zip suffix.
void tst_BackupRestore::pruning_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("deleted");
    const auto stamps = [](std::initializer_list<const char*> days) {
        QStringList names;
        for (const char* d : days)
            names << QStringLiteral("CheckbookBackup_2026_12_%1_100000.zip").arg(QLatin1String(d));
        return names;
    };
    QTest::newRow("five kept") << stamps({"01", "02", "03", "04", "05"}) << QStringList();
    QTest::newRow("seven: two smallest go")
        << stamps({"07", "01", "03", "02", "05", "04", "06"}) << stamps({"01", "02"});
    QTest::newRow("hand-made name sorts last")
        << (stamps({"01", "02", "03", "04", "05"}) << QStringLiteral("CheckbookBackup_x.zip")) << stamps({"01"});
    // A lowercase prefix, an extra suffix and another name do not match, so the five stamped
    // archives are all kept.
    QTest::newRow("others ignored") << (stamps({"01", "02", "03", "04", "05"})
                                        << QStringLiteral("checkbookbackup_2020_01_01_000000.zip")
                                        << QStringLiteral("CheckbookBackup_2020_01_01_000000.zip.txt")
                                        << QStringLiteral("Other.zip"))
                                    << QStringList();
}

void tst_BackupRestore::pruning() {
    QFETCH(QStringList, present);
    QFETCH(QStringList, deleted);
    QTemporaryDir dest;
    for (const QString& name : present)
        writeBytes(dest.filePath(name), "x");
    // An archive in a subfolder takes no part.
    writeBytes(dest.filePath(QStringLiteral("old/CheckbookBackup_2000_01_01_000000.zip")), "x");
    QStringList expectedDeleted;
    for (const QString& name : deleted)
        expectedDeleted << dest.filePath(name);
    // pruneBackups returns the full paths it deleted, in ascending name order.
    QCOMPARE(pruneBackups(dest.path()), expectedDeleted);
    for (const QString& name : present)
        QCOMPARE(QFile::exists(dest.filePath(name)), !deleted.contains(name));
    QVERIFY(QFile::exists(dest.filePath(QStringLiteral("old/CheckbookBackup_2000_01_01_000000.zip"))));
    // What is left is what the archive list shows, in the same order.
    QStringList listed;
    for (const BackupArchiveInfo& info : listBackups(dest.path()))
        listed << info.path;
    // The archives that are left, sorted, must be exactly what listBackups returns.
    QStringList expectedLeft;
    for (const QString& name : present)
        if (!deleted.contains(name) && name.startsWith(QStringLiteral("CheckbookBackup_")) &&
            name.endsWith(QStringLiteral(".zip")))
            expectedLeft << dest.filePath(name);
    expectedLeft.sort();
    QCOMPARE(listed, expectedLeft);
}

// A data folder with no files gives an archive with no entries, which the integrity check refuses.
void tst_BackupRestore::emptyDataFolderFailsIntegrityCheck() {
    QTemporaryDir data, dest;
    int closes = 0, reopens = 0;
    DataFolderAccess access{data.path(), [&] { ++closes; }, [&] { ++reopens; }};
    QCOMPARE(errorOf([&] { runBackup(access, dest.path(), m_progress, reopenFailed()); }),
             QStringLiteral("Backup ZIP integrity check failed: ZIP is empty."));
    // close and reopen each run once even though the backup failed.
    QCOMPARE(closes, 1);
    QCOMPARE(reopens, 1);
    QVERIFY(QDir(dest.path()).isEmpty()); // no archive, no staging folder, no log
}

void tst_BackupRestore::reopenFailureAfterBackup() {
    // The archive is good even when the books cannot be opened again: the
    // failure is reported and the backup still logs and prunes.
    QTemporaryDir data, dest;
    writeBytes(data.filePath(QStringLiteral("Accounts.nx1")), "rows");
    // reopen throws every time, so the backup's failure to reopen is the only thing that goes
    // wrong.
    DataFolderAccess access{data.path(), [] {}, [] { throw LedgroveError(QStringLiteral("disk gone")); }};
    const BackupOutcome outcome = runBackup(access, dest.path(), m_progress, reopenFailed());
    // The thrown message reaches the callback, and runBackup still returns its outcome instead of
    // throwing.
    QCOMPARE(m_reopenErrors, QStringList{QStringLiteral("disk gone")});
    QCOMPARE(archiveNames(outcome.archivePath), QStringList{QStringLiteral("Accounts.nx1")});
    QVERIFY(QFile::exists(dest.filePath(QStringLiteral("BackupLog.txt"))));
    QVERIFY(backupReopenFailedText(QStringLiteral("disk gone"))
                .startsWith(QStringLiteral("The backup completed, but Ledgrove could not reopen its data files.\n\n"
                                           "Details: disk gone\n\nPlease restart")));
}

void tst_BackupRestore::pendingEditIsStoredFirst() {
    // A row being edited when the backup starts is stored (as leaving the row
    // would store it) and is in the archive, not lost when the tables close.
    TestBooks books;
    const int acc = books.addAccount(QStringLiteral("Checking"));
    books.select(acc);
    // The row is appended and filled but never posted.
    books.dm().nxCkReg->append();
    books.dm().nxCkReg->setText(QStringLiteral("CrDate"), QStringLiteral("6/2/2025"));
    books.dm().nxCkReg->setText(QStringLiteral("CrPayee"), QStringLiteral("Typed, not posted"));
    books.dm().nxCkReg->setText(QStringLiteral("CrAmountDebit"), QStringLiteral("5.00"));
    QTemporaryDir dest;
    DataFolderAccess access = dataModuleAccess(books.dm());
    const QString archive = runBackup(access, dest.path(), m_progress, reopenFailed()).archivePath;
    // After the backup the row is stored in the table.
    QCOMPARE(books.rowCount(QStringLiteral("CheckRegister"), QStringLiteral("CrPayee = 'Typed, not posted'")), 1);
    // The table is emptied by SQL, so only the restore can bring the row back.
    books.dm().database().exec(QStringLiteral("DELETE FROM CheckRegister"));
    runRestore(access, archive, m_progress, reopenFailed());
    QCOMPARE(books.rowCount(QStringLiteral("CheckRegister"), QStringLiteral("CrPayee = 'Typed, not posted'")), 1);
}

// Each row names a fault and the text the backup's error must hold.
void tst_BackupRestore::backupFaults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("destination is a file") << "destination file"
                                           << "Cannot create the folder";
    QTest::newRow("disk full while writing the archive") << "copy"
                                                         << "No space left on device";
    QTest::newRow("archive name taken by a folder") << "archive folder"
                                                    << "Cannot write the backup archive";
    QTest::newRow("file-size limit while compressing") << "size limit"
                                                       << "File too large";
}

void tst_BackupRestore::backupFaults() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    TestBooks books;
    const int acc = books.addAccount(QStringLiteral("Savings"), Currency::fromUnits(5));
    books.addRow(acc, QDate(2025, 6, 1), Currency::fromUnits(7), QStringLiteral("Pay"));
    QTemporaryDir root;
    QString dest = root.filePath(QStringLiteral("dest"));
    QDir().mkpath(dest);
    // Six archives already there: a failed backup must not prune them.
    for (int day = 1; day <= 6; ++day)
        writeBytes(QDir(dest).filePath(QStringLiteral("CheckbookBackup_2020_01_0%1_000000.zip").arg(day)), "old");
    // The rows and files before the backup; the failure must change neither.
    const Snapshot before = snapshot(books.dm());
    const auto dataBefore = folderState(books.folder());
    // The name this backup is expected to give its archive, used to check that no archive of that
    // name is left.
    const QString archive = QDir(dest).filePath(backupArchiveName(Clock::now()));

    int writes = 0;
    // The current file-size limit, put back right after the backup.
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    if (fault == QLatin1String("destination file")) {
        // dest becomes a plain file, so the backup cannot create its folder there.
        dest = root.filePath(QStringLiteral("plain-file"));
        writeBytes(dest, "not a folder");
    } else if (fault == QLatin1String("copy")) {
        // The first three writes pass; the fourth and every later one fail with the text returned,
        // as a full disk would.
        FileSystem::setWriteFault([&](const QString&, qint64) {
            return ++writes > 3 ? QStringLiteral("No space left on device") : QString();
        });
    } else if (fault == QLatin1String("archive folder")) {
        // A folder, with a subfolder inside, takes the archive's name.
        QDir().mkpath(archive + QStringLiteral("/inside"));
    } else {
        // Two incompressible files that copy one by one but do not fit in one archive.
        writeBytes(books.folder() + QStringLiteral("/a.bin"), randomBytes(1 << 20));
        writeBytes(books.folder() + QStringLiteral("/b.bin"), randomBytes(1 << 20));
        rlimit limit = oldLimit;
        // 1.5 MiB: each 1 MiB file copies alone under the limit, but the archive of both, about 2
        // MiB since random data does not compress, passes it and the write fails with "File too
        // large".
        limit.rlim_cur = (3 << 20) / 2;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    DataFolderAccess access = dataModuleAccess(books.dm());
    const QString error = errorOf([&] { runBackup(access, dest, m_progress, reopenFailed()); });
    // The limit is restored before any check, which may write files.
    setrlimit(RLIMIT_FSIZE, &oldLimit);

    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(m_reopenErrors.isEmpty());
    QVERIFY(books.dm().nxAccounts->isOpen());
    QCOMPARE(snapshot(books.dm()), before);
    // This case added a.bin and b.bin after dataBefore was taken, so the file comparison is
    // skipped for it.
    if (fault != QLatin1String("size limit"))
        QCOMPARE(folderState(books.folder()), dataBefore);
    if (fault != QLatin1String("destination file")) {
        QStringList left = QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        left.removeAll(QFileInfo(archive).fileName()); // the folder of the same name made for this case
        QCOMPARE(left.size(), 6);                      // no log, no staging folder, no partial archive, nothing pruned
        QVERIFY(!QFileInfo(archive).isFile());
    }
}

// Backs up, changes every table, restores over stale journals, checks every row and that the books
// work on, then restores the safety copy.
void tst_BackupRestore::restoreRoundTrip() {
    TestBooks books;
    const int acc = books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(100));
    books.select(acc);
    enterRegisterRow(books.dm(), QStringLiteral("6/2/2025"), QStringLiteral("Salary"), QStringLiteral("1,500.00"));
    // Every table gets a row, so every table takes part in the comparison.
    fillEmptyTables(books.dm(), 0);
    books.refreshViews();
    const Snapshot atBackup = snapshot(books.dm());
    QTemporaryDir dest;
    DataFolderAccess access = dataModuleAccess(books.dm());
    // atBackup is what this archive must bring back.
    const QString archive = runBackup(access, dest.path(), m_progress, reopenFailed()).archivePath;

    // Change every table: a row typed into the register, then every table refilled.
    enterRegisterRow(books.dm(), QStringLiteral("6/3/2025"), QStringLiteral("Bonus"), QStringLiteral("99.00"));
    for (const TableDef& t : Schema::tables())
        books.dm().database().exec(QStringLiteral("DELETE FROM %1").arg(t.name));
    // Every table is emptied and refilled with variant 1 rows, so every table differs from
    // atBackup, as the next loop checks.
    fillEmptyTables(books.dm(), 1);
    books.refreshViews();
    const Snapshot changed = snapshot(books.dm());
    for (const TableDef& t : Schema::tables())
        QVERIFY2(changed[t.name] != atBackup[t.name], qPrintable(t.name));

    // Stale journals beside the table files must not be replayed onto the restored tables.
    DataFolderAccess watched = access;
    QStringList journalsAtReopen;
    watched.close = [&] {
        access.close();
        writeBytes(books.folder() + QStringLiteral("/Accounts.nx1-wal"), "stale");
        writeBytes(books.folder() + QStringLiteral("/Accounts.nx1-shm"), "stale");
    };
    watched.reopen = [&] {
        journalsAtReopen = QDir(books.folder()).entryList({QStringLiteral("*-wal"), QStringLiteral("*-shm")});
        access.reopen();
    };
    const RestoreOutcome outcome = runRestore(watched, archive, m_progress, reopenFailed());
    QVERIFY(outcome.restored);
    // The restore removes the planted journals before it reopens the books.
    QVERIFY(journalsAtReopen.isEmpty());
    QVERIFY(m_reopenErrors.isEmpty());
    // The restore's staging folder in the temporary folder is removed.
    QVERIFY(restoreFoldersInTemp().isEmpty());
    const Snapshot restored = snapshot(books.dm());
    for (const TableDef& t : Schema::tables())
        QVERIFY2(restored[t.name] == atBackup[t.name], qPrintable(t.name));

    // The books work on at once: a new row is stored and the balance follows.
    QVERIFY(books.dm().nxAccounts->locate(QStringLiteral("AccNumber"), acc));
    enterRegisterRow(books.dm(), QStringLiteral("6/4/2025"), QStringLiteral("Refund"), QStringLiteral("10.00"));
    // 100 opening plus 1,500 restored plus the new 10 gives 1,610.
    QCOMPARE(books.storedBalance(acc), Currency::fromUnits(1610));

    // The books as they were before the restore were saved and bring the change back.
    QVERIFY(QFileInfo(outcome.safetyArchive).isFile());
    QVERIFY(outcome.safetyArchive.startsWith(preRestoreFolder()));
    QVERIFY(restoreSucceededText(outcome.safetyArchive).contains(QDir::toNativeSeparators(outcome.safetyArchive)));
    runRestore(access, outcome.safetyArchive, m_progress, reopenFailed());
    // Restoring the safety copy gives back the rows exactly as they were after the change.
    QCOMPARE(snapshot(books.dm()), changed);
    VERIFY_PROMPTS(books.prompts());
}

void tst_BackupRestore::restoreForeignArchive() {
    // Files beside the books in an archive land in the data folder, subfolders
    // kept, journals and lock files skipped.
    TestBooks books;
    books.addAccount(QStringLiteral("Checking"));
    const Snapshot before = snapshot(books.dm());
    QTemporaryDir dir;
    DataFolderAccess access = dataModuleAccess(books.dm());
    const QString zip = runBackup(access, dir.path(), m_progress, reopenFailed()).archivePath;
    // A file in a subfolder, a journal, a lock file, a folder entry and a top-level file are added
    // after the backup's own entries.
    addToZip(zip, {{"notes/readme.txt", "hello"},
                   {"Accounts.nx1-wal", "journal"},
                   {"other.lock", "1"},
                   {"folder/", ""},
                   {"top.txt", "top"}});
    QVERIFY(runRestore(access, zip, m_progress, reopenFailed()).restored);
    // The tables are as they were at the backup.
    QCOMPARE(snapshot(books.dm()), before);
    QFile readme(books.folder() + QStringLiteral("/notes/readme.txt"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QCOMPARE(readme.readAll(), QByteArray("hello"));
    QVERIFY(QFile::exists(books.folder() + QStringLiteral("/top.txt")));
    QVERIFY(!QFile::exists(books.folder() + QStringLiteral("/other.lock")));
    // No .ledgrove-restore entry is left in the data folder.
    QVERIFY(!QFileInfo::exists(books.folder() + QStringLiteral("/.ledgrove-restore")));
}

// Each row names an archive to build and the text the refusal must hold; a row whose name has no
// special case below is used as an entry name itself.
void tst_BackupRestore::hostileArchives_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("../x") << "../x"
                          << "\"../x\" (a \"..\" part)";
    QTest::newRow("/abs") << "/abs"
                          << "(an absolute path)";
    QTest::newRow("a/../../x") << "a/../../x"
                               << "\"a/../../x\" (a \"..\" part)";
    QTest::newRow("..\\x") << "..\\x"
                           << "(a backslash in its name)";
    QTest::newRow("C:\\x") << "C:\\x"
                           << "(a backslash in its name)";
    // A drive prefix without a backslash has its own reason.
    QTest::newRow("C:x") << "C:x"
                         << "\"C:x\" (a drive prefix)";
    // The NUL shows as \0 in the message.
    QTest::newRow("NUL in name") << "nul"
                                 << "\"a\\0b.nx1\" (a NUL character in its name)";
    QTest::newRow("symlink") << "symlink"
                             << "\"Accounts.nx1\" (a symbolic link)";
    // Entries 0 to 10000 inclusive make 10001.
    QTest::newRow("10,000 tiny entries") << "many"
                                         << "holds 10001 entries";
    // The entry declares 100 bytes and really holds 10 MiB.
    QTest::newRow("unpacks past its size") << "liar"
                                           << "unpacks to more than the 100 bytes it declares";
    QTest::newRow("declares more than 4 GiB") << "huge"
                                              << "(entry \"big2.nx1\"), more than the data folder's disk can take";
    QTest::newRow("truncated") << "truncated"
                               << "Cannot open the backup archive";
    QTest::newRow("not a ZIP") << "text"
                               << "Cannot open the backup archive";
}

void tst_BackupRestore::hostileArchives() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // A temporary folder of the test's own, so that what a restore leaves there can be seen.
    QTemporaryDir tempRoot;
    // TMPDIR is pointed at this test's folder, which QDir::tempPath follows, and the guard puts
    // the old value back however the test ends.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tempRoot.path().toLocal8Bit());
    const auto restoreTmp = qScopeGuard([&] { qputenv("TMPDIR", oldTmp); });
    TestBooks books;
    books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(10));
    // A canary folder beside the data folder, and the places an escaping entry would reach.
    const QString root = QFileInfo(books.folder()).absolutePath();
    writeBytes(root + QStringLiteral("/canary/keep.txt"), "canary");
    // An absolute path in the temporary folder, unique to this process, that the "/abs" entry
    // names.
    const QString absTarget =
        QDir::tempPath() + QStringLiteral("/ledgrove-abs-%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir dir;
    // Entries beside the data folder and in the temporary folder before the restore; neither may
    // change.
    const QStringList rootBefore = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList tempBefore = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Snapshot before = snapshot(books.dm());
    const auto dataBefore = folderState(books.folder());

    const QString zip = dir.filePath(QStringLiteral("hostile.zip"));
    const QByteArray good = "good.txt";
    if (kind == QLatin1String("/abs"))
        makeZip(zip, {{good, "ok"}, {absTarget.toUtf8(), "x"}});
    else if (kind == QLatin1String("nul")) {
        makeZip(zip, {{good, "ok"}, {"aXb.nx1", "x"}});
        // Both names are 7 bytes long, so the NUL goes in without moving anything in the archive.
        patchBytes(zip, "aXb.nx1", QByteArray("a\0b.nx1", 7));
    } else if (kind == QLatin1String("symlink"))
        makeZip(zip, {{good, "ok"}, {"Accounts.nx1", "/etc/passwd", true}});
    else if (kind == QLatin1String("many")) {
        QList<ZipItem> items;
        for (int i = 0; i <= 10000; ++i)
            items.append({"f" + QByteArray::number(i), "x"});
        makeZip(zip, items);
    } else if (kind == QLatin1String("liar")) {
        // The declared size is patched to 100 while the entry really unpacks to 10 MiB.
        makeZip(zip, {{"CheckRegister.nx1", "ok"}, {"Accounts.nx1", QByteArray(10 << 20, '\0')}});
        patchDeclaredSize(zip, "Accounts.nx1", 100);
    } else if (kind == QLatin1String("huge")) {
        makeZip(zip, {{good, "ok"}, {"big1.nx1", QByteArray(1000, '\0')}, {"big2.nx1", QByteArray(1000, '\0')}});
        // Each declares 3 GiB: after big1 the total is about 3 GiB, after big2 about 6 GiB, past
        // the 4 GiB cap, so the refusal names big2.nx1.
        patchDeclaredSize(zip, "big1.nx1", 0xC0000000u);
        patchDeclaredSize(zip, "big2.nx1", 0xC0000000u);
    } else if (kind == QLatin1String("truncated")) {
        // 8000 random bytes keep the archive about that size, so cutting it in half drops whatever
        // lies after the middle.
        makeZip(zip, {{good, randomBytes(4000)}, {"Accounts.nx1", randomBytes(4000)}});
        QFile f(zip);
        f.resize(f.size() / 2);
    } else if (kind == QLatin1String("text"))
        writeBytes(zip, "Date,Amount\n2025-06-01,10\n");
    else
        makeZip(zip, {{good, "ok"}, {kind.toUtf8(), "x"}});

    DataFolderAccess access = dataModuleAccess(books.dm());
    // The refusal is caught, and every check below then compares the state after with the state
    // before.
    const QString error = errorOf([&] { runRestore(access, zip, m_progress, reopenFailed()); });
    QVERIFY2(error.contains(message), qPrintable(error));
    // Nothing reached the data folder or anywhere else; the books are open as they were.
    QVERIFY(m_reopenErrors.isEmpty());
    // The books are reopened after the refusal.
    QVERIFY(books.dm().nxAccounts->isOpen());
    QCOMPARE(snapshot(books.dm()), before);
    QCOMPARE(folderState(books.folder()), dataBefore);
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), rootBefore);
    QCOMPARE(QDir(root + QStringLiteral("/canary")).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
    QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), tempBefore);
    QVERIFY(!QFileInfo::exists(absTarget));
    QVERIFY(!QDir(preRestoreFolder()).exists()); // refused before the books were saved aside
}

void tst_BackupRestore::preview_data() {
    // Each row lists entry names in the order they are written to the archive.
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty archive") << QStringList();
    // Deliberately not sorted, so a sorted listing would fail.
    QTest::newRow("entries in archive order") << QStringList{"Zeta.nx1", "notes/a.txt", "Accounts.nx1"};
}

void tst_BackupRestore::preview() {
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("p.zip"));
    if (names.isEmpty()) {
        // libzip writes no file for an archive without entries: write the bare end record.
        writeBytes(zip, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    } else {
        QList<ZipItem> items;
        for (int i = 0; i < names.size(); ++i)
            items.append({names[i].toUtf8(), QByteArray(1000 * (i + 1) + i, 'a')});
        makeZip(zip, items);
    }
    const QList<ArchiveEntry> entries = readArchiveEntries(zip);
    QCOMPARE(entries.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        // Names and sizes come back in archive order.
        QCOMPARE(entries[i].name, names[i]);
        QCOMPARE(entries[i].size, 1000 * (i + 1) + i);
    }
}

void tst_BackupRestore::paddingPastTheFreeSpace() {
    // An entry that honestly declares more than the disk can take is refused
    // before a byte is written, however well it compresses.
    TestBooks books;
    books.addAccount(QStringLiteral("Checking"));
    QTemporaryDir dir;
    DataFolderAccess access = dataModuleAccess(books.dm());
    const QString zip = runBackup(access, dir.path(), m_progress, reopenFailed()).archivePath;
    // 16 MiB of zeros compresses to less than 1 MiB, as the next line checks, so only the declared
    // size can show how much it would write.
    addToZip(zip, {{"padding.bin", QByteArray(16 << 20, '\0')}});
    QVERIFY(QFileInfo(zip).size() < (1 << 20));
    const auto dataBefore = folderState(books.folder());
    // RestoreFromZip is called directly here, so the books are closed and reopened by hand around
    // it.
    access.close();
    const QString error = errorOf([&] {
        // The limits passed here: 1000 and a byte cap of 8 MiB, or 8388608 bytes, half of the
        // padding entry.
        RestoreFromZip(zip, books.folder(), m_progress, nullptr, ExtractLimits{1000, 8 << 20});
    });
    access.reopen();
    QVERIFY2(error.contains(QStringLiteral("unpacks to more than 8388608 bytes (entry \"padding.bin\")")),
             qPrintable(error));
    // The refusal came before anything was written.
    QCOMPARE(folderState(books.folder()), dataBefore);
}

// Two restores in the same pinned second must give their safety copies different names.
void tst_BackupRestore::twoRestoresInOneSecond() {
    TestBooks books;
    books.addAccount(QStringLiteral("Checking"));
    QTemporaryDir dir;
    DataFolderAccess access = dataModuleAccess(books.dm());
    const QString first = runBackup(access, dir.path(), m_progress, reopenFailed()).archivePath;
    books.addAccount(QStringLiteral("Savings"));
    Clock::pin(QDateTime(QDate(2026, 12, 13), QTime(17, 1, 2)));
    // Both restores bring back the first archive, which has only Checking, over books that have
    // two accounts and then one.
    const RestoreOutcome a = runRestore(access, first, m_progress, reopenFailed());
    const RestoreOutcome b = runRestore(access, first, m_progress, reopenFailed());
    QVERIFY(a.safetyArchive != b.safetyArchive);
    QCOMPARE(QFileInfo(a.safetyArchive).fileName(), QStringLiteral("CheckbookSafety_2026_12_13_170102.zip"));
    // The second name in the same second gets a _02 suffix.
    QCOMPARE(QFileInfo(b.safetyArchive).fileName(), QStringLiteral("CheckbookSafety_2026_12_13_170102_02.zip"));
    QCOMPARE(listSafetyCopies().size(), 2);
    // The first holds the books with both accounts, the second those after the first restore.
    runRestore(access, a.safetyArchive, m_progress, reopenFailed());
    QCOMPARE(books.rowCount(QStringLiteral("Accounts")), 2);
    runRestore(access, b.safetyArchive, m_progress, reopenFailed());
    QCOMPARE(books.rowCount(QStringLiteral("Accounts")), 1);
    // Ordinary pruning never reaches them.
    QCOMPARE(pruneBackups(preRestoreFolder(), 0), QStringList());
    // Restoring the two safety copies made two more.
    QCOMPARE(listSafetyCopies().size(), 4);
}

void tst_BackupRestore::unpackCap_data() {
    // The free space reported for the data folder's disk and the cap on what a restore may unpack.
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<qint64>("cap");
    const qint64 MiB = qint64(1) << 20;
    // When free space is unknown (-1) the cap is 4 GiB.
    QTest::newRow("unknown") << qint64(-1) << (qint64(4) << 30);
    QTest::newRow("full disk") << qint64(0) << qint64(0);
    // What is kept free is the greater of 16 MiB and a twentieth of the free space; 10 MiB is
    // under 16 MiB, so nothing may be unpacked.
    QTest::newRow("less than the margin") << 10 * MiB << qint64(0);
    // A twentieth of 100 MiB is 5 MiB, less than 16 MiB, so 100 minus 16 gives 84 MiB.
    QTest::newRow("small disk: 16 MiB margin") << 100 * MiB << 84 * MiB;
    // A twentieth of 1000 MiB is 50 MiB, more than 16 MiB, so 950 MiB is left.
    QTest::newRow("a twentieth kept") << 1000 * MiB << 950 * MiB;
    // 80 GiB free would allow 76 GiB, but the cap stays at 4 GiB.
    QTest::newRow("never past 4 GiB") << (qint64(80) << 30) << (qint64(4) << 30);
}

void tst_BackupRestore::unpackCap() {
    QFETCH(qint64, freeBytes);
    QFETCH(qint64, cap);
    // ::unpackCap names the global function, not this slot of the same name.
    QCOMPARE(::unpackCap(freeBytes), cap);
}

void tst_BackupRestore::safetyCopyPruning_data() {
    // count safety copies, each daysApart days older than the last, and how many pruning must
    // delete.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("daysApart");
    QTest::addColumn<int>("deleted");
    // The newest ten are kept whatever their age.
    QTest::newRow("ten kept however old") << 10 << 100 << 0;
    QTest::newRow("all within 30 days kept") << 25 << 1 << 0;
    // Ages run 0 to 130 days; copies 11 to 14 are 100 to 130 days old, past 30 days, so all four
    // go.
    QTest::newRow("old ones beyond the last ten go") << 14 << 10 << 4;
    // Ages run 0 to 39 days; copies 11 to 14 are 30, 33, 36 and 39 days old, and only the three
    // older than 30 days go.
    QTest::newRow("a few old beyond the last ten") << 14 << 3 << 3;
}

void tst_BackupRestore::safetyCopyPruning() {
    QFETCH(int, count);
    QFETCH(int, daysApart);
    QFETCH(int, deleted);
    QTemporaryDir dir;
    const QDateTime now(QDate(2026, 12, 13), QTime(12, 0));
    for (int i = 0; i < count; ++i)
        writeBytes(dir.filePath(QStringLiteral("CheckbookSafety_%1.zip").arg(backupStamp(now.addDays(-i * daysApart)))),
                   "x");
    // An ordinary backup in the same folder, which pruning of safety copies must leave.
    writeBytes(dir.filePath(QStringLiteral("CheckbookBackup_2000_01_01_000000.zip")), "an ordinary backup");
    // now is passed in, so the ages do not depend on the real clock.
    const QStringList gone = pruneSafetyCopies(dir.path(), now);
    QCOMPARE(gone.size(), deleted);
    QCOMPARE(listSafetyCopies(dir.path()).size(), count - deleted);
    for (const QString& path : gone)
        QVERIFY(QFileInfo(path).fileName() < listSafetyCopies(dir.path()).first().path.section(QLatin1Char('/'), -1));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("CheckbookBackup_2000_01_01_000000.zip"))));
}

QTEST_GUILESS_MAIN(tst_BackupRestore)
#include "tst_backuprestore.moc"
