#pragma once

#include "BackupArchive.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class Progress;
class BooksSession;

// How backup and restore reach the books: the data folder, and how to close
// every table and the database so that each table file can be read and
// replaced whole, and how to open them again.
struct DataFolderAccess {
    QString folder;
    std::function<void()> close;  // may throw; then nothing has been closed
    std::function<void()> reopen; // throws with the reason when the files cannot be opened
};

// Access through the books session: close() closes its database, reopen()
// opens it again. (The windows' data module has its own access, which also
// closes and reopens its views.)
DataFolderAccess sessionAccess(BooksSession& session);

// Called the moment the books cannot be opened again, with the reason; the
// work then carries on to its end.
using ReopenFailed = std::function<void(const QString& details)>;

// --- Backup ---

// "yyyy_mm_dd_hhnnss" of a local date and time, e.g. "2026_12_13_170102".
QString backupStamp(const QDateTime& moment);
// "CheckbookBackup_<stamp>.zip"
QString backupArchiveName(const QDateTime& moment);
// Files a backup never holds and a restore never writes: the lock file of
// the running program, SQLite's journals ("-wal", "-shm", "-journal"), which
// belong to the table file as it is on this machine at this moment, and the
// work area of a restore.
bool isTransientDataFile(const QString& relativePath);

// Steps of a backup while the books are closed: removes what earlier backups
// that were killed left in `destination` (their staging folders
// "CheckbookBackup_<stamp>" and temporary archives), creates the staging
// folder of this one, writes every regular file of `dataFolder` (except
// transient ones, and the destination's own archives and staging folder should
// the destination lie in the data folder) straight into an archive inside the
// staging folder, syncs it, checks that it holds every file, moves it to
// "<destination>/<archiveName>" (replacing a file of that name), syncs the
// destination and removes the staging folder. Files that are not regular
// files (FIFOs, sockets, devices, links) are skipped and their relative paths
// added to `skipped`. On failure the staging folder is removed and the error is
// thrown ("Backup ZIP integrity check failed: ZIP is empty." when there was
// nothing to save). Returns the archive's path.
QString makeBackupArchive(const QString& dataFolder, const QString& destination, const QString& archiveName,
                          Progress& progress, QStringList* skipped = nullptr);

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
    QStringList skipped; // files of the data folder that are not regular files, relative to it
};

// The backup command once its destination is chosen: creates the staging
// folder (its failure is thrown before the books are closed), closes the
// books, makes the archive, reopens the books whether or not that failed
// (calling `reopenFailed` if they cannot be opened), then throws the error
// of a failed archive, or writes the log line (in the destination and in
// Ledgrove's own log, ownBackupLog()) and prunes. Uses Clock::now().
BackupOutcome runBackup(DataFolderAccess& data, const QString& destination, Progress& progress,
                        const ReopenFailed& reopenFailed);

// Removes the staging folder of a backup that was killed (noted while a
// backup runs, in Ledgrove's folder of the application-data location). Called
// when the books are opened, by the windows and by ledgrove-cli.
void clearKilledBackup();

// "BackupLog.txt" of Ledgrove's folder in the system's application-data
// location: every backup made, wherever it went, so that the program can
// propose the newest one when the books cannot be opened.
QString ownBackupLog();
// The newest archive named in ownBackupLog() that still exists; empty if none.
QString newestLoggedBackup();

// --- Restore ---

// Where a restore first saves the books it is about to replace (its safety
// copies): the folder "PreRestore" of Ledgrove's folder in the system's
// application-data location.
QString preRestoreFolder();

// The safety copies in `folder` (default preRestoreFolder()), named
// "CheckbookSafety_<stamp>.zip" or, for a later one in the same second,
// "CheckbookSafety_<stamp>_NN.zip"; oldest first.
QList<BackupArchiveInfo> listSafetyCopies(const QString& folder = preRestoreFolder());

// Deletes the safety copies that are both older than 30 days before `now` and
// not among the 10 newest. Returns the paths deleted. Ordinary backups are
// never touched, nor are safety copies ever pruned with them.
QStringList pruneSafetyCopies(const QString& folder, const QDateTime& now);

// Puts the books of `zipPath` in place of those in `dataFolder`, all or
// nothing, even when killed:
//  1. finishes or undoes an earlier restore that was interrupted;
//  2. unpacks the archive into the work area inside the data folder
//     (extractArchive: names, size limit, the books' folder in the archive);
//  3. checks every table file of it (tableFileProblem) and creates, empty,
//     the tables the archive lacks, so that the new books are whole;
//  4. refuses when a folder or other non-file stands where a file goes;
//  5. saves the current files of the data folder as a new safety copy,
//     complete and synced;
//  6. exchanges the files under a journal (RestoreJournal::apply);
//  7. prunes old safety copies.
// A refusal or failure before step 6 changes nothing in the data folder and
// says "Nothing was restored."; a failure in step 6 is undone. Files of the
// data folder that the archive lacks and that are not table files stay.
// Returns true; throws LedgroveError. `safetyArchive` receives the path of
// the safety copy (empty when the data folder held no files).
bool RestoreFromZip(const QString& zipPath, const QString& dataFolder, Progress& progress,
                    QString* safetyArchive = nullptr, const ExtractLimits& limits = {});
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
// "Backup completed successfully:", the archive's path, then the files left out.
QString backupSucceededText(const QString& archivePath, const QStringList& skipped = {});
QString backupReopenFailedText(const QString& details);
QString restoreSucceededText(const QString& safetyArchive);
QString restoreReopenFailedText(const QString& details);
QString restoreFailedText(); // "Restore failed or invalid backup."
