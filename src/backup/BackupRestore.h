#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class Progress;
class TDataModule2;

// How backup and restore reach the books: the data folder, and how to close
// every table and the database so that each table file can be read and
// replaced whole, and how to open them again.
struct DataFolderAccess {
    QString folder;
    std::function<void()> close;  // may throw; then nothing has been closed
    std::function<void()> reopen; // throws with the reason when the files cannot be opened
};

// Access through the data module. close() first stores a changed row of
// every view (as moving off the row would; an error there stops the work
// before anything is closed), then closes every view and the database.
// reopen() opens the database and every view and returns to the account that
// was current.
DataFolderAccess dataModuleAccess(TDataModule2& dm);

// Called the moment the books cannot be opened again, with the reason; the
// work then carries on to its end.
using ReopenFailed = std::function<void(const QString& details)>;

// --- Backup ---

// "yyyy_mm_dd_hhnnss" of a local date and time, e.g. "2026_12_13_170102".
QString backupStamp(const QDateTime& moment);
// "CheckbookBackup_<stamp>.zip"
QString backupArchiveName(const QDateTime& moment);
// Files a backup never holds and a restore never writes: the lock file of
// the running program and SQLite's journals ("-wal", "-shm", "-journal"), which
// belong to the table file as it is on this machine at this moment.
bool isTransientDataFile(const QString& relativePath);

// Steps of a backup while the books are closed: copies every file of
// `dataFolder` (except transient ones and anything inside `destination`,
// should it lie in the data folder) into the staging folder
// "<destination>/CheckbookBackup_<stamp>", writes the archive
// "<staging>.zip" from it, checks that the archive holds every copied file
// and removes the staging folder. On failure the staging folder and a
// half-written archive are removed again and the error is thrown
// ("Backup ZIP integrity check failed: ZIP is empty." when there was nothing
// to save). Returns the archive's path.
QString makeBackupArchive(const QString& dataFolder, const QString& destination, const QDateTime& moment,
                          Progress& progress);

// Appends "yyyy-mm-dd hh:nn:ss  ->  <archive path>\r\n" to "BackupLog.txt" in
// `destination` (created when missing, UTF-8).
void appendBackupLog(const QString& destination, const QString& archivePath, const QDateTime& moment);

// Deletes all but the `keep` archives whose names sort last among the files
// named "CheckbookBackup_*.zip" directly in `destination`. Returns the paths deleted.
QStringList pruneBackups(const QString& destination, int keep = 5);

struct BackupArchiveInfo {
    QString path;
    QDateTime taken; // from the name's stamp, or the file's modification time when the name has none
    qint64 size;     // bytes of the archive file
};

// The files named "CheckbookBackup_*.zip" directly in `folder`, in the order
// pruning sorts them (oldest stamp first).
QList<BackupArchiveInfo> listBackups(const QString& folder);

struct BackupOutcome {
    QString archivePath;
    QStringList pruned;
};

// The backup command once its destination is chosen: creates the staging
// folder (its failure is thrown before the books are closed), closes the
// books, makes the archive, reopens the books whether or not that failed
// (calling `reopenFailed` if they cannot be opened), then throws the error
// of a failed archive, or writes the log line and prunes. Uses Clock::now().
BackupOutcome runBackup(DataFolderAccess& data, const QString& destination, Progress& progress,
                        const ReopenFailed& reopenFailed);

// --- Restore ---

// Where a restore first saves the books it is about to replace: the folder
// "PreRestore" of Ledgrove's folder in the system's application-data location.
QString preRestoreFolder();

// Unpacks `zipPath` into a private temporary folder named
// "Restore_yyyymmdd_hhnnss_XXXXXX" in the system's temporary folder (removed
// again in every case), saves the current files of `dataFolder` as an
// ordinary backup archive in preRestoreFolder(), then puts the unpacked files
// into the data folder: each is first copied beside its target and only when
// all copies succeeded are stale SQLite journals of the targets removed and
// the copies renamed over the targets. Any failure before that last step
// leaves the data folder as it was. Transient files in the archive are
// skipped. Returns true; throws LedgroveError. `safetyArchive` receives the
// path of the saved archive (empty when the data folder held no files).
bool RestoreFromZip(const QString& zipPath, const QString& dataFolder, Progress& progress,
                    QString* safetyArchive = nullptr);

struct RestoreOutcome {
    bool restored = false; // false when the books could not be opened again
    QString safetyArchive; // where the books as they were before are saved
};

// The restore command once the archive is confirmed: closes the books,
// RestoreFromZip, reopens the books whether or not that failed (calling
// `reopenFailed` when they cannot be opened), then throws the restore's error.
RestoreOutcome runRestore(DataFolderAccess& data, const QString& zipPath, Progress& progress,
                          const ReopenFailed& reopenFailed);

// --- Texts the user is shown ---
QString backupSucceededText(const QString& archivePath);
QString backupReopenFailedText(const QString& details);
QString restoreSucceededText(const QString& safetyArchive);
QString restoreReopenFailedText(const QString& details);
QString restoreFailedText(); // "Restore failed or invalid backup."
