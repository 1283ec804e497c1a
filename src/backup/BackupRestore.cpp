#include "BackupRestore.h"

#include "BackupArchive.h"
#include "BooksLock.h"
#include "Clock.h"
#include "FileSystem.h"
#include "LedgroveError.h"
#include "Progress.h"
#include "TDataModule2.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>
#include <filesystem>

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

const QString ArchivePrefix = QStringLiteral("CheckbookBackup_");
const QString RestoringSuffix = QStringLiteral(".ledgrove-restore");

bool isInside(const QString& path, const QString& folder) {
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return p == f || p.startsWith(f + QLatin1Char('/'));
}

// Files under `folder`, relative to it, sorted; transient files and anything
// inside `exclude` left out.
QStringList filesUnder(const QString& folder, const QString& exclude = QString()) {
    QStringList files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = root.relativeFilePath(path);
        if (isTransientDataFile(rel) || (!exclude.isEmpty() && isInside(path, exclude)))
            continue;
        files.append(rel);
    }
    std::sort(files.begin(), files.end());
    return files;
}

qint64 totalSize(const QString& folder, const QStringList& files) {
    qint64 total = 0;
    for (const QString& rel : files)
        total += QFileInfo(QDir(folder).filePath(rel)).size();
    return total;
}

// Copies `files` (relative paths) from one folder into another; `suffix` is
// appended to each target name.
void copyFiles(const QString& from, const QString& to, const QStringList& files, const QString& suffix,
               Progress& progress, const QString& label) {
    const qint64 total = qMax<qint64>(totalSize(from, files), 1);
    qint64 done = 0;
    progress.start(label, total);
    try {
        for (const QString& rel : files) {
            const QString target = QDir(to).filePath(rel) + suffix;
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                throw LedgroveError(
                    QStringLiteral("Cannot create the folder %1.").arg(native(QFileInfo(target).absolutePath())));
            FileSystem::copyFile(QDir(from).filePath(rel), target);
            done += QFileInfo(QDir(from).filePath(rel)).size();
            if (!progress.update(done, total))
                throw LedgroveError(QStringLiteral("The work was stopped."));
        }
    } catch (...) {
        progress.end();
        throw;
    }
    progress.end();
}

void removeFolder(const QString& path) {
    if (!path.isEmpty() && QFileInfo(path).isDir())
        QDir(path).removeRecursively();
}

// Reopens the books; reports a failure and answers whether it succeeded.
bool reopenBooks(DataFolderAccess& data, const ReopenFailed& reopenFailed) {
    try {
        data.reopen();
        return true;
    } catch (const std::exception& e) {
        if (reopenFailed)
            reopenFailed(errorMessage(e));
        return false;
    }
}

} // namespace

DataFolderAccess dataModuleAccess(TDataModule2& dm) {
    auto account = std::make_shared<QVariant>();
    DataFolderAccess access;
    access.folder = dm.dataFolder();
    access.close = [&dm, account] {
        for (TableView* v : dm.tableViews())
            if (v->isOpen())
                v->checkBrowseMode();
        *account = dm.nxAccounts->isOpen() && !dm.nxAccounts->isEmpty()
                       ? dm.nxAccounts->value(QStringLiteral("AccNumber"))
                       : QVariant();
        dm.CloseAllTables();
        dm.database().close();
    };
    access.reopen = [&dm, account] {
        dm.database().open(dm.dataFolder());
        dm.OpenAllTables();
        if (account->isValid())
            dm.nxAccounts->locate(QStringLiteral("AccNumber"), *account);
    };
    return access;
}

QString backupStamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy_MM_dd_HHmmss"));
}

QString backupArchiveName(const QDateTime& moment) {
    return ArchivePrefix + backupStamp(moment) + QStringLiteral(".zip");
}

bool isTransientDataFile(const QString& relativePath) {
    const QString name = QFileInfo(relativePath).fileName();
    if (name.endsWith(QStringLiteral("-wal")) || name.endsWith(QStringLiteral("-shm")) ||
        name.endsWith(QStringLiteral("-journal")) || name.endsWith(RestoringSuffix))
        return true;
    // The lock file of the running program (and QLockFile's helpers beside it)
    // sits at the top of the data folder.
    return !relativePath.contains(QLatin1Char('/')) &&
           (name.startsWith(BooksLock::fileName()) || name.endsWith(QStringLiteral(".lock")));
}

QString makeBackupArchive(const QString& dataFolder, const QString& destination, const QDateTime& moment,
                          Progress& progress) {
    const QString staging = QDir(destination).filePath(ArchivePrefix + backupStamp(moment));
    const QString archive = staging + QStringLiteral(".zip");
    const bool archiveExisted = QFileInfo::exists(archive);
    try {
        if (!QDir().mkpath(staging))
            throw LedgroveError(QStringLiteral("Cannot create the folder %1.").arg(native(staging)));
        const QStringList files = filesUnder(dataFolder, destination);
        copyFiles(dataFolder, staging, files, QString(), progress, QStringLiteral("Copying the data files..."));
        if (files.isEmpty())
            throw LedgroveError(QStringLiteral("Backup ZIP integrity check failed: ZIP is empty."));
        writeArchive(staging, archive, progress);
        // Read the finished archive back: it must open and hold every file.
        const QList<ArchiveEntry> entries = readArchiveEntries(archive);
        if (entries.isEmpty())
            throw LedgroveError(QStringLiteral("Backup ZIP integrity check failed: ZIP is empty."));
        if (entries.size() != files.size())
            throw LedgroveError(QStringLiteral("Backup ZIP integrity check failed: the archive holds %1 of %2 files.")
                                    .arg(entries.size())
                                    .arg(files.size()));
        removeFolder(staging);
    } catch (...) {
        removeFolder(staging);
        if (!archiveExisted)
            QFile::remove(archive);
        throw;
    }
    return archive;
}

void appendBackupLog(const QString& destination, const QString& archivePath, const QDateTime& moment) {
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
    for (qsizetype i = 0; i + keep < archives.size(); ++i) {
        QFile file(archives[i]);
        if (!file.remove())
            throw LedgroveError(
                QStringLiteral("Cannot delete the old backup %1: %2").arg(native(archives[i]), file.errorString()));
        deleted.append(archives[i]);
    }
    return deleted;
}

BackupOutcome runBackup(DataFolderAccess& data, const QString& destination, Progress& progress,
                        const ReopenFailed& reopenFailed) {
    const QDateTime start = Clock::now();
    const QString staging = QDir(destination).filePath(ArchivePrefix + backupStamp(start));
    if (!QDir().mkpath(staging))
        throw LedgroveError(QStringLiteral("Cannot create the folder %1.").arg(native(staging)));
    try {
        data.close();
    } catch (...) {
        removeFolder(staging);
        throw;
    }
    BackupOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome.archivePath = makeBackupArchive(data.folder, destination, start, progress);
    } catch (...) {
        failure = std::current_exception();
    }
    reopenBooks(data, reopenFailed);
    if (failure)
        std::rethrow_exception(failure);
    appendBackupLog(destination, outcome.archivePath, Clock::now());
    outcome.pruned = pruneBackups(destination);
    return outcome;
}

QString preRestoreFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Ledgrove/PreRestore"));
}

bool RestoreFromZip(const QString& zipPath, const QString& dataFolder, Progress& progress, QString* safetyArchive) {
    const QDateTime now = Clock::now();
    // A private folder of our own: a fixed name in a shared temporary folder
    // could be prepared by someone else (a link to elsewhere).
    QTemporaryDir temp(QDir(QDir::tempPath())
                           .filePath(QStringLiteral("Restore_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                     QStringLiteral("_XXXXXX")));
    if (!temp.isValid())
        throw LedgroveError(
            QStringLiteral("Cannot create a temporary folder for the restore: %1").arg(temp.errorString()));
    extractArchive(zipPath, temp.path(), progress);
    const QStringList files = filesUnder(temp.path());

    // Keep the books as they are now, so that this restore can be undone.
    QString saved;
    if (!filesUnder(dataFolder, preRestoreFolder()).isEmpty()) {
        const QString folder = preRestoreFolder();
        saved = makeBackupArchive(dataFolder, folder, now, progress);
        appendBackupLog(folder, saved, Clock::now());
        pruneBackups(folder);
    }
    if (safetyArchive)
        *safetyArchive = saved;

    // Copy beside the targets first; the data folder changes only once every copy is complete.
    try {
        copyFiles(temp.path(), dataFolder, files, RestoringSuffix, progress,
                  QStringLiteral("Copying the restored files..."));
    } catch (const std::exception& e) {
        for (const QString& rel : files)
            QFile::remove(QDir(dataFolder).filePath(rel) + RestoringSuffix);
        throw LedgroveError(errorMessage(e) + QStringLiteral(" Nothing was restored."));
    }
    for (const QString& rel : files) {
        const QString target = QDir(dataFolder).filePath(rel);
        // A journal left beside a table file would be replayed onto the restored table.
        for (const char* journal : {"-wal", "-shm", "-journal"})
            QFile::remove(target + QLatin1String(journal));
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(target + RestoringSuffix).toStdString(),
                                QFile::encodeName(target).toStdString(), ec);
        if (ec)
            throw LedgroveError(QStringLiteral("Cannot replace %1: %2")
                                    .arg(native(target), QString::fromLocal8Bit(ec.message().c_str())));
    }
    return true;
}

RestoreOutcome runRestore(DataFolderAccess& data, const QString& zipPath, Progress& progress,
                          const ReopenFailed& reopenFailed) {
    data.close();
    RestoreOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome.restored = RestoreFromZip(zipPath, data.folder, progress, &outcome.safetyArchive);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!reopenBooks(data, reopenFailed))
        outcome.restored = false;
    if (failure)
        std::rethrow_exception(failure);
    return outcome;
}

QString backupSucceededText(const QString& archivePath) {
    return QStringLiteral("Backup completed successfully:\n") + native(archivePath);
}

QString backupReopenFailedText(const QString& details) {
    return QStringLiteral("The backup completed, but Ledgrove could not reopen its data files.\n\nDetails: ") +
           details +
           QStringLiteral("\n\nPlease restart the application. If the problem persists, restore from the backup "
                          "just created.");
}

QString restoreSucceededText(const QString& safetyArchive) {
    QString text = QStringLiteral("Restore completed successfully.");
    if (!safetyArchive.isEmpty())
        text += QStringLiteral("\n\nThe data as it was before this restore is saved in\n%1\nRestore that archive to "
                               "undo this restore.")
                    .arg(native(safetyArchive));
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
