/*
 * Backs up the data folder into a timestamped ZIP archive and restores one over it. runBackup
 * closes the books through DataFolderAccess, has makeBackupArchive write the archive inside a
 * staging folder in the destination and rename it into place, reopens the books, logs the archive
 * in the destination and in Ledgrove's own log, and prunes old archives. RestoreFromZip unpacks an
 * archive into the restore journal's folder, checks and completes the tables there, keeps a safety
 * copy of the current books, then lets RestoreJournal apply the files; runRestore brackets it with
 * close and reopen.
 */
#include "BackupRestore.h"

#include "BackupArchive.h"
#include "BooksLock.h"
#include "BooksSession.h"
#include "Clock.h"
#include "Database.h"
#include "FileSystem.h"
#include "LedgroveError.h"
#include "Progress.h"
#include "RestoreJournal.h"
#include "Schema.h"
#include "TableFileCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <sys/stat.h>

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

const QString ArchivePrefix = QStringLiteral("CheckbookBackup_");
const QString RestoringSuffix = QStringLiteral(".ledgrove-restore");

const QString SafetyPrefix = QStringLiteral("CheckbookSafety_");

// A staging folder or libzip's temporary archive of a backup that was killed.
const QRegularExpression
    LeftoverStaging(QStringLiteral("^Checkbook(Backup|Safety)_\\d{4}_\\d{2}_\\d{2}_\\d{6}(_\\d{2})?$"));
// Both patterns allow the two-digit suffix safetyStamped adds, so leftovers of safety copies are
// cleared too.
const QRegularExpression LeftoverArchive(
    QStringLiteral("^Checkbook(Backup|Safety)_\\d{4}_\\d{2}_\\d{2}_\\d{6}(_\\d{2})?\\.zip\\.[A-Za-z0-9]{6}$"));

bool isRegularFile(const QString& path) {
    // lstat does not follow links, so a symbolic link, even to a file, is not a regular file here.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The files a backup of `folder` holds, relative to it and sorted: regular
// files only (others go to `skipped`), transient ones and `excluded` left out.
QStringList filesUnder(const QString& folder, const std::function<bool(const QString& path)>& excluded,
                       QStringList* skipped) {
    QStringList files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = root.relativeFilePath(path);
        // Transient and excluded paths are dropped before the regular-file test, so they never
        // appear in `skipped`.
        if (isTransientDataFile(rel) || (excluded && excluded(path)))
            continue;
        if (!isRegularFile(path)) {
            if (skipped)
                skipped->append(rel);
            continue;
        }
        files.append(rel);
    }
    // Sorting fixes the archive's entry order; `rel` uses "/" between folders, as the archive's
    // entry names do.
    std::sort(files.begin(), files.end());
    if (skipped)
        std::sort(skipped->begin(), skipped->end());
    return files;
}

// Removes what killed backups left directly in `destination`.
void removeLeftovers(const QString& destination) {
    for (const QFileInfo& info :
         QDir(destination).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // Only direct children are looked at; a staging-named symbolic link is left alone rather
        // than followed.
        if (info.isDir() && !info.isSymLink() && LeftoverStaging.match(info.fileName()).hasMatch())
            QDir(info.absoluteFilePath()).removeRecursively();
        else if (info.isFile() && LeftoverArchive.match(info.fileName()).hasMatch())
            QFile::remove(info.absoluteFilePath());
    }
}

void removeFolder(const QString& path) {
    // An empty path would make QDir name the current folder, so it is refused.
    if (!path.isEmpty() && QFileInfo(path).isDir())
        QDir(path).removeRecursively();
}

// Reopens the books; reports a failure and answers whether it succeeded.
bool reopenBooks(DataFolderAccess& data, const ReopenFailed& reopenFailed) {
    try {
        data.reopen();
        return true;
    } catch (const std::exception& e) {
        // The failure is reported, not thrown, so the caller can still rethrow the work's own
        // error.
        if (reopenFailed)
            reopenFailed(errorMessage(e));
        return false;
    }
}

} // namespace

DataFolderAccess sessionAccess(BooksSession& session) {
    DataFolderAccess access;
    access.folder = session.dataFolder();
    // Unlike dataModuleAccess, no row is stored and no account restored: only the database is
    // closed and reopened.
    access.close = [&session] { session.database().close(); };
    access.reopen = [&session] { session.database().open(session.dataFolder()); };
    return access;
}

QString backupStamp(const QDateTime& moment) {
    // Fixed-width fields from year down to second, so stamps sort by name in time order; two
    // backups in one second get the same stamp.
    return moment.toString(QStringLiteral("yyyy_MM_dd_HHmmss"));
}

QString backupArchiveName(const QDateTime& moment) {
    return ArchivePrefix + backupStamp(moment) + QStringLiteral(".zip");
}

bool isTransientDataFile(const QString& relativePath) {
    const QString name = QFileInfo(relativePath).fileName();
    // Suffix checks apply at any depth, e.g. "Sub/x-wal"; the commit and lock checks below apply
    // only at the top, so "x.lock" is left out but "Sub/x.lock" kept.
    if (name.endsWith(QStringLiteral("-wal")) || name.endsWith(QStringLiteral("-shm")) ||
        name.endsWith(QStringLiteral("-journal")) || name.endsWith(RestoringSuffix) ||
        RestoreJournal::isWorkPath(relativePath))
        return true;
    // The connection's own commit file and its super-journals.
    if (!relativePath.contains(QLatin1Char('/')) && Database::isCommitFile(name))
        return true;
    // The lock file of the running program (and QLockFile's helpers beside it)
    // sits at the top of the data folder.
    return !relativePath.contains(QLatin1Char('/')) &&
           (name.startsWith(BooksLock::fileName()) || name.endsWith(QStringLiteral(".lock")));
}

QString makeBackupArchive(const QString& dataFolder, const QString& destination, const QString& archiveName,
                          Progress& progress, QStringList* skipped) {
    const QString archive = QDir(destination).filePath(archiveName);
    // The staging folder is the archive's path without ".zip", a name LeftoverStaging matches, so
    // a killed backup's folder is cleared by the next one.
    const QString staging = archive.chopped(4);
    // When called from runBackup this also removes the staging folder runBackup just made under
    // the same name; mkpath below recreates it.
    removeLeftovers(destination);
    if (!QDir().mkpath(staging))
        throw LedgroveError(QStringLiteral("Cannot create the folder %1.").arg(native(staging)));
    // The archive is written inside the staging folder and renamed into place only once checked,
    // so a partial archive never carries the final name.
    const QString inStaging = QDir(staging).filePath(archiveName);
    try {
        // Only the destination's own archives and staging folders are left
        // out, so a destination holding the data folder (or inside it) works.
        const QString dest = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
        const QStringList files = filesUnder(
            dataFolder,
            [&](const QString& path) {
                const QFileInfo info(path);
                // Excluded: archives directly in the destination, and files inside a staging-named
                // folder at its top, e.g. "CheckbookBackup_<stamp>/x" relative to it; paths
                // outside the destination start with "../" and stay.
                if (info.absolutePath() == dest && info.fileName().startsWith(ArchivePrefix) &&
                    info.fileName().endsWith(QStringLiteral(".zip")))
                    return true;
                const QString rel = QDir(dest).relativeFilePath(path);
                return !rel.startsWith(QStringLiteral("../")) &&
                       LeftoverStaging.match(rel.section(QLatin1Char('/'), 0, 0)).hasMatch() &&
                       rel.contains(QLatin1Char('/'));
            },
            skipped);
        // writeArchive writes no archive for no files, so an empty selection is refused here.
        if (files.isEmpty())
            throw LedgroveError(QStringLiteral("Backup ZIP integrity check failed: ZIP is empty."));
        writeArchive(dataFolder, files, inStaging, progress);
        // Synced before the rename, so the renamed archive is complete on disk.
        FileSystem::syncFile(inStaging);
        // Read the finished archive back: it must open and hold every file.
        const QList<ArchiveEntry> entries = readArchiveEntries(inStaging);
        if (entries.isEmpty())
            throw LedgroveError(QStringLiteral("Backup ZIP integrity check failed: ZIP is empty."));
        // Example: 12 files written but 11 entries read back fails with "holds 11 of 12 files".
        if (entries.size() != files.size())
            throw LedgroveError(QStringLiteral("Backup ZIP integrity check failed: the archive holds %1 of %2 files.")
                                    .arg(entries.size())
                                    .arg(files.size()));
        if (QFileInfo(archive).isDir())
            throw LedgroveError(
                QStringLiteral("Cannot write the backup archive %1: a folder of that name is in the way.")
                    .arg(native(archive)));
        FileSystem::rename(inStaging, archive);
        // Syncing the destination makes the rename itself durable.
        FileSystem::syncFolder(destination);
        removeFolder(staging);
    } catch (...) {
        // Any failure removes the staging folder with its partial archive before rethrowing.
        removeFolder(staging);
        throw;
    }
    return archive;
}

void appendBackupLog(const QString& destination, const QString& archivePath, const QDateTime& moment) {
    // The "  ->  " separator is what newestLoggedBackup searches for; the two must change
    // together.
    const QString line = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ->  ") +
                         native(archivePath) + QStringLiteral("\r\n");
    FileSystem::appendToFile(QDir(destination).filePath(QStringLiteral("BackupLog.txt")), line.toUtf8());
}

namespace {
// Full paths of the archives directly in `folder`, in ordinal order: the stamp
// runs from the year down to the second.
QStringList archivesIn(const QString& folder) {
    QStringList archives;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (info.fileName().startsWith(ArchivePrefix) && info.fileName().endsWith(QStringLiteral(".zip")))
            archives.append(info.absoluteFilePath());
    // All paths share one folder, so sorting paths sorts names, and fixed-width stamps make that
    // oldest first.
    std::sort(archives.begin(), archives.end());
    return archives;
}
} // namespace

QList<BackupArchiveInfo> listBackups(const QString& folder) {
    QList<BackupArchiveInfo> list;
    for (const QString& path : archivesIn(folder)) {
        const QFileInfo info(path);
        const QString stamp = info.completeBaseName().mid(ArchivePrefix.size());
        QDateTime taken = QDateTime::fromString(stamp, QStringLiteral("yyyy_MM_dd_HHmmss"));
        if (!taken.isValid())
            taken = info.lastModified();
        list.append({path, taken, info.size()});
    }
    return list;
}

QStringList pruneBackups(const QString& destination, int keep) {
    const QStringList archives = archivesIn(destination);
    QStringList deleted;
    // Deletes oldest first while more than `keep` would remain: 7 archives with keep 5 deletes the
    // first 2; keep at or above the count deletes none. A failed delete throws, leaving earlier
    // deletions done.
    for (qsizetype i = 0; i + keep < archives.size(); ++i) {
        QFile file(archives[i]);
        if (!file.remove())
            throw LedgroveError(
                QStringLiteral("Cannot delete the old backup %1: %2").arg(native(archives[i]), file.errorString()));
        deleted.append(archives[i]);
    }
    return deleted;
}

namespace {
// Names the staging folder of the backup under way, for clearKilledBackup().
QString stagingMarker() {
    // The marker sits beside Ledgrove's own log, not in the destination, so a start-up finds it
    // wherever the backup went.
    return QFileInfo(ownBackupLog()).absolutePath() + QStringLiteral("/backup-under-way");
}
} // namespace

void clearKilledBackup() {
    QFile marker(stagingMarker());
    if (!marker.open(QIODevice::ReadOnly))
        return;
    const QString staging = QString::fromUtf8(marker.readAll()).trimmed();
    marker.close();
    const QFileInfo info(staging);
    // The folder is removed only when it is a real folder, not a link, with a staging name, so a
    // marker holding any other path deletes nothing.
    if (!staging.isEmpty() && info.isDir() && !info.isSymLink() && LeftoverStaging.match(info.fileName()).hasMatch())
        QDir(staging).removeRecursively();
    // Reached whenever the marker could be opened, so a stale marker is cleared even when its
    // folder is gone.
    QFile::remove(stagingMarker());
}

BackupOutcome runBackup(DataFolderAccess& data, const QString& destination, Progress& progress,
                        const ReopenFailed& reopenFailed) {
    const QDateTime start = Clock::now();
    // The same path makeBackupArchive derives from backupArchiveName(start), so the marker names
    // the folder the archive is staged in.
    const QString staging = QDir(destination).filePath(ArchivePrefix + backupStamp(start));
    if (!QDir().mkpath(staging))
        throw LedgroveError(QStringLiteral("Cannot create the folder %1.").arg(native(staging)));
    // Should this backup be killed, the next start clears its staging folder away.
    if (QDir().mkpath(QFileInfo(stagingMarker()).absolutePath())) {
        try {
            FileSystem::writeFile(stagingMarker(), QFileInfo(staging).absoluteFilePath().toUtf8());
        } catch (const std::exception&) {
            // the next backup into this folder clears it all the same
        }
    }
    // Removes the marker on every exit, success or throw.
    const auto unmark = qScopeGuard([] { QFile::remove(stagingMarker()); });
    try {
        // A failed close stops the backup before any archive work; only the staging folder is
        // removed.
        data.close();
    } catch (...) {
        removeFolder(staging);
        throw;
    }
    BackupOutcome outcome;
    std::exception_ptr failure;
    try {
        // The failure is held so the books are reopened before it is rethrown.
        outcome.archivePath =
            makeBackupArchive(data.folder, destination, backupArchiveName(start), progress, &outcome.skipped);
    } catch (...) {
        failure = std::current_exception();
    }
    // A reopen failure goes to reopenFailed and does not stop the logging and pruning below.
    reopenBooks(data, reopenFailed);
    if (failure)
        std::rethrow_exception(failure);
    const QDateTime end = Clock::now();
    // The archive is named by the start time but logged at the end time. A failure writing the
    // destination's log throws, after the books are reopened.
    appendBackupLog(destination, outcome.archivePath, end);
    // Ledgrove's own record, for proposing a backup when the books cannot be opened.
    try {
        QDir().mkpath(QFileInfo(ownBackupLog()).absolutePath());
        appendBackupLog(QFileInfo(ownBackupLog()).absolutePath(), outcome.archivePath, end);
    } catch (const std::exception&) {
        // the backup itself is sound; the destination's log has its line
    }
    // Pruning runs only after a successful backup, so the new archive is counted among those kept.
    outcome.pruned = pruneBackups(destination);
    return outcome;
}

QString ownBackupLog() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Ledgrove/BackupLog.txt"));
}

QString newestLoggedBackup() {
    QFile log(ownBackupLog());
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> lines = log.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        // Lines are scanned newest first; the first whose path still names a file wins, so deleted
        // archives are passed over.
        const qsizetype arrow = it->indexOf("  ->  ");
        if (arrow < 0)
            continue;
        // 6 is the separator's length; trimmed() also drops the "\r" the log's "\r\n" endings
        // leave after splitting on "\n".
        const QString path = QString::fromUtf8(it->mid(arrow + 6)).trimmed();
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString preRestoreFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Ledgrove/PreRestore"));
}

namespace {

QString safetyStamped(const QString& folder, const QDateTime& moment) {
    const QString base = SafetyPrefix + backupStamp(moment);
    QString name = base + QStringLiteral(".zip");
    // Both the archive and its staging folder (name without ".zip") must be free: a second restore
    // in the same second gets "_02", then "_03", zero-padded to two digits.
    for (int n = 2;
         QFileInfo::exists(QDir(folder).filePath(name)) || QFileInfo::exists(QDir(folder).filePath(name.chopped(4)));
         ++n)
        name = base + QStringLiteral("_%1.zip").arg(n, 2, 10, QLatin1Char('0'));
    return name;
}

bool isTableFile(const QString& rel) {
    return !rel.contains(QLatin1Char('/')) && rel.endsWith(QStringLiteral(".nx1")) && Schema::table(rel.chopped(4));
}

} // namespace

QList<BackupArchiveInfo> listSafetyCopies(const QString& folder) {
    QList<BackupArchiveInfo> list;
    QStringList names = QDir(folder).entryList({SafetyPrefix + QStringLiteral("*.zip")}, QDir::Files);
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const QFileInfo info(QDir(folder).filePath(name));
        // 17 is the length of "yyyy_MM_dd_HHmmss", so a "_02" suffix is ignored; ".zip" sorts
        // before "_02.zip", keeping copies of one second in order.
        QDateTime taken = QDateTime::fromString(name.mid(SafetyPrefix.size(), 17), QStringLiteral("yyyy_MM_dd_HHmmss"));
        if (!taken.isValid())
            taken = info.lastModified();
        list.append({info.absoluteFilePath(), taken, info.size()});
    }
    return list;
}

QStringList pruneSafetyCopies(const QString& folder, const QDateTime& now) {
    constexpr int KeepNewest = 10;
    constexpr int KeepDays = 30;
    const QList<BackupArchiveInfo> copies = listSafetyCopies(folder);
    QStringList deleted;
    // A copy goes only when it is both beyond the newest 10 and older than 30 days: of 12 copies,
    // only the first 2 are checked, and one taken 20 days ago stays. Failed deletions are passed
    // over silently.
    for (qsizetype i = 0; i + KeepNewest < copies.size(); ++i) {
        if (copies[i].taken.daysTo(now) <= KeepDays)
            continue;
        if (QFile::remove(copies[i].path))
            deleted << copies[i].path;
    }
    return deleted;
}

bool RestoreFromZip(const QString& zipPath, const QString& dataFolder, Progress& progress, QString* safetyArchive,
                    const ExtractLimits& limits) {
    const QDateTime now = Clock::now();
    // An earlier restore that was interrupted is settled first.
    RestoreJournal::recover(dataFolder);
    // Extraction goes into the journal's new-files folder; the live data folder is not touched
    // until apply().
    const QString fresh = RestoreJournal::newFilesFolder(dataFolder);
    const QString work = RestoreJournal::workFolder(dataFolder);
    if (!QDir().mkpath(fresh))
        throw LedgroveError(QStringLiteral("Cannot create the folder %1.").arg(native(fresh)));
    // Adds "Nothing was restored." once, even when an inner error already ends with it.
    auto nothingRestored = [](const QString& text) {
        return LedgroveError(text.endsWith(QStringLiteral("Nothing was restored."))
                                 ? text
                                 : text + QStringLiteral(" Nothing was restored."));
    };
    QString saved;
    QStringList files;
    try {
        files = extractArchive(zipPath, fresh, progress, limits);
        // Transient files in the archive (journals, lock files, journal work paths) are deleted
        // from the extraction and not restored.
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const QString& rel) {
                                       if (!isTransientDataFile(rel))
                                           return false;
                                       QFile::remove(QDir(fresh).filePath(rel));
                                       return true;
                                   }),
                    files.end());

        // Every table file must be one the program can open.
        for (const QString& rel : files)
            if (isTableFile(rel)) {
                // A table file that fails its schema check refuses the whole restore before the
                // safety copy is made.
                const QString problem = tableFileProblem(QDir(fresh).filePath(rel), Schema::require(rel.chopped(4)));
                if (!problem.isEmpty())
                    throw LedgroveError(
                        QStringLiteral("The backup archive's table file %1 cannot be restored: %2.").arg(rel, problem));
            }
        // The tables the archive lacks start empty, so that no table of the
        // old books stays beside the restored ones.
        {
            Database scratch;
            scratch.open(fresh);
            // Only tables createTable reports as made are added to the files to apply.
            for (const TableDef& t : Schema::tables())
                if (!files.contains(t.name + QStringLiteral(".nx1")) && scratch.createTable(t))
                    files << t.name + QStringLiteral(".nx1");
            scratch.close();
            // Table files and their folder are synced before apply() is given them.
            for (const QString& rel : files)
                if (isTableFile(rel))
                    FileSystem::syncFile(QDir(fresh).filePath(rel));
            FileSystem::syncFolder(fresh);
        }

        // Nothing but a file (or nothing) may stand where a file goes.
        const QDir data(dataFolder);
        for (const QString& rel : files) {
            QString path = data.filePath(rel);
            // lstat-based: a folder or symbolic link at a file's place refuses the restore.
            if (QFileInfo::exists(path) && !isRegularFile(path))
                throw LedgroveError(
                    QStringLiteral("Cannot restore %1: %2 is in the way and is not a file.").arg(rel, native(path)));
            // Walks up the parents: for "a/b/c" it checks "a/b", then "a", stopping at ".".
            for (QString part = QFileInfo(rel).path(); part != QLatin1String("."); part = QFileInfo(part).path()) {
                const QFileInfo in(data.filePath(part));
                if (in.exists() && !in.isDir())
                    throw LedgroveError(QStringLiteral("Cannot restore %1: %2 is a file where a folder goes.")
                                            .arg(rel, native(in.filePath())));
            }
        }

        // Keep the books as they are now, so that this restore can be undone.
        if (!filesUnder(dataFolder, {}, nullptr).isEmpty()) {
            // Reached only when the data folder holds non-transient files; otherwise `saved` stays
            // empty and no safety copy is named.
            const QString folder = preRestoreFolder();
            QDir().mkpath(folder);
            saved = makeBackupArchive(dataFolder, folder, safetyStamped(folder, now), progress);
            appendBackupLog(folder, saved, Clock::now());
        }
    } catch (const std::exception& e) {
        // Every failure before apply() removes the journal's work folder and is reported as
        // nothing restored.
        QDir(work).removeRecursively();
        throw nothingRestored(errorMessage(e));
    }
    // Set before apply(), so the caller has the safety copy's path even when apply() throws.
    if (safetyArchive)
        *safetyArchive = saved;

    try {
        RestoreJournal::apply(dataFolder, files, {});
    } catch (const std::exception& e) {
        // A work folder left by apply() means the restore is part done, and the message says it is
        // undone at the next opening; with none left, the nothing-restored message is given.
        if (QFileInfo::exists(work))
            throw LedgroveError(errorMessage(e) + QStringLiteral(" The restore will be undone when Ledgrove next opens "
                                                                 "the books."));
        throw nothingRestored(errorMessage(e));
    }
    // Runs only after a successful restore, so the safety copy just made is counted among the
    // newest.
    pruneSafetyCopies(preRestoreFolder(), now);
    return true;
}

RestoreOutcome runRestore(DataFolderAccess& data, const QString& zipPath, Progress& progress,
                          const ReopenFailed& reopenFailed) {
    // A failed close throws straight out, before any restore work.
    data.close();
    RestoreOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome.restored = RestoreFromZip(zipPath, data.folder, progress, &outcome.safetyArchive);
    } catch (...) {
        failure = std::current_exception();
    }
    // The restore itself may have succeeded; `restored` is cleared so the caller shows the failure
    // after the reopen error.
    if (!reopenBooks(data, reopenFailed))
        outcome.restored = false;
    if (failure)
        std::rethrow_exception(failure);
    return outcome;
}

QString backupSucceededText(const QString& archivePath, const QStringList& skipped) {
    QString text = QStringLiteral("Backup completed successfully:\n") + native(archivePath);
    if (!skipped.isEmpty())
        text +=
            QStringLiteral("\n\nThese are not regular files and were left out:\n") + skipped.join(QLatin1Char('\n'));
    return text;
}

QString backupReopenFailedText(const QString& details) {
    return QStringLiteral("The backup completed, but Ledgrove could not reopen its data files.\n\nDetails: ") +
           details +
           QStringLiteral("\n\nPlease restart the application. If the problem persists, restore from the backup "
                          "just created.");
}

QString restoreSucceededText(const QString& safetyArchive) {
    QString text = QStringLiteral("Restore completed successfully.");
    // The 30 days and 10 copies here are KeepDays and KeepNewest in pruneSafetyCopies; change them
    // together.
    if (!safetyArchive.isEmpty())
        text += QStringLiteral("\n\nThe data as it was before this restore is saved in\n%1\nRestore that archive to "
                               "undo this restore. Such safety copies stay in %2 for at least 30 days (the last 10 "
                               "always).")
                    .arg(native(safetyArchive), native(QFileInfo(safetyArchive).absolutePath()));
    return text;
}

QString restoreReopenFailedText(const QString& details) {
    return QStringLiteral("Ledgrove could not reopen its data files after the restore.\n\nDetails: ") + details +
           QStringLiteral("\n\nThe restored files may be from an incompatible or corrupted backup. Please restart the "
                          "application and try a different backup if this continues.");
}

QString restoreFailedText() {
    return QStringLiteral("Restore failed or invalid backup.");
}
