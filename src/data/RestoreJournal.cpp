/*
 * Replaces or removes files in a data folder as one all-or-nothing step that survives a kill.
 * apply() lists every move, writes and syncs a journal of them in the work area, then moves each
 * current file into "old" and each new one from "new" into place, and finally writes a synced
 * "committed" mark. recover() reads that state at the next open: no journal means nothing had
 * moved, a journal without the mark is rolled back, a marked one is already complete. Both end by
 * removing the work area, journal first.
 */
#include "RestoreJournal.h"

#include "DataLog.h"
#include "FileSystem.h"
#include "LedgroveError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace RestoreJournal {
namespace {

const QString WorkName = QStringLiteral(".ledgrove-restore");
const QString JournalName = QStringLiteral("journal");
const QString CommittedName = QStringLiteral("committed");

// lstat: a dangling link or any other kind of entry counts as present.
bool present(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

struct Move {
    bool replaced; // true: a new file comes in; false: the old one is only set aside
    QString rel;
};

// cleanPath drops a trailing slash, so "/b/books/" gives work "/b/books/.ledgrove-restore" and
// fresh ".../.ledgrove-restore/new".
struct Paths {
    QString data, work, fresh, old;
    explicit Paths(const QString& dataFolder)
        : data(QDir::cleanPath(dataFolder)), work(data + QLatin1Char('/') + WorkName),
          fresh(work + QStringLiteral("/new")), old(work + QStringLiteral("/old")) {}
    QString inData(const QString& rel) const { return data + QLatin1Char('/') + rel; }
    QString inNew(const QString& rel) const { return fresh + QLatin1Char('/') + rel; }
    QString inOld(const QString& rel) const { return old + QLatin1Char('/') + rel; }
};

// Relative paths may name subfolders, which may not yet exist under "old", "new" or the data
// folder.
void makeParent(const QString& path) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        throw LedgroveError(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(parent)));
}

void move(const QString& from, const QString& to) {
    makeParent(to);
    FileSystem::rename(from, to);
}

// Syncs the folders holding the moved names, so the moves outlast a power loss.
void syncFolders(const Paths& p, const QList<Move>& moves) {
    // The set removes duplicates; parents that are not folders are skipped rather than failing the
    // sync.
    QSet<QString> folders{p.data, p.work};
    for (const Move& m : moves)
        for (const QString& path : {p.inData(m.rel), p.inNew(m.rel), p.inOld(m.rel)}) {
            const QString parent = QFileInfo(path).absolutePath();
            if (QFileInfo(parent).isDir())
                folders.insert(parent);
        }
    for (const QString& folder : folders)
        FileSystem::syncFolder(folder);
}

QList<Move> readJournal(const Paths& p) {
    QFile file(p.work + QLatin1Char('/') + JournalName);
    if (!file.open(QIODevice::ReadOnly))
        throw LedgroveError(
            QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    QList<Move> moves;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Skips the empty piece after the final newline and any line not shaped "X rel"; any
        // letter other than 'N' means set aside.
        if (line.size() < 3 || line[1] != ' ')
            continue;
        moves.append({line[0] == 'N', QString::fromUtf8(line.mid(2))});
    }
    return moves;
}

// Undoes the moves in two passes that can each be run again after a kill:
// first every new file in place goes back to "new", then every old file
// returns from "old".
void rollBack(const Paths& p, const QList<Move>& moves) {
    // A new file is taken back only when its "new" slot is empty. If the slot is still full, the
    // new file never came in, and the data path may still hold the old file, which must not be
    // moved.
    for (const Move& m : moves)
        if (m.replaced && !present(p.inNew(m.rel)) && present(p.inData(m.rel)))
            move(p.inData(m.rel), p.inNew(m.rel));
    // The first pass must be durable before old files land on the names it just emptied.
    syncFolders(p, moves);
    for (const Move& m : moves)
        if (present(p.inOld(m.rel)))
            move(p.inOld(m.rel), p.inData(m.rel));
    syncFolders(p, moves);
}

// A failure here leaves the journal in place so recover() can still roll back.
void removeWorkArea(const Paths& p) {
    // The journal goes first: a kill in the middle of removing leaves a work
    // area without a journal, which the next open only clears away.
    QFile::remove(p.work + QLatin1Char('/') + JournalName);
    FileSystem::syncFolder(p.work);
    QDir(p.work).removeRecursively();
}

} // namespace

QString workFolder(const QString& dataFolder) {
    return Paths(dataFolder).work;
}

QString newFilesFolder(const QString& dataFolder) {
    return Paths(dataFolder).fresh;
}

// The slash check keeps ".ledgrove-restoreX" out while accepting ".ledgrove-restore/new/a".
bool isWorkPath(const QString& relativePath) {
    return relativePath == WorkName || relativePath.startsWith(WorkName + QLatin1Char('/'));
}

void apply(const QString& dataFolder, const QStringList& newFiles, const QStringList& setAside) {
    const Paths p(dataFolder);
    QList<Move> moves;
    // Leftover "-wal", "-shm" and "-journal" files beside a table are set aside with it, so the
    // new table never opens with the old table's logs; for "Accounts" this checks "Accounts-wal"
    // and the others.
    auto withSideFiles = [&](const QString& rel) {
        for (const char* side : {"-wal", "-shm", "-journal"})
            if (present(p.inData(rel + QLatin1String(side))))
                moves.append({false, rel + QLatin1String(side)});
    };
    for (const QString& rel : newFiles) {
        moves.append({true, rel});
        withSideFiles(rel);
    }
    for (const QString& rel : setAside) {
        if (present(p.inData(rel)))
            moves.append({false, rel});
        withSideFiles(rel);
    }

    // The journal, whole and on disk before the first move.
    QByteArray journal;
    for (const Move& m : moves)
        journal += (m.replaced ? "N " : "A ") + m.rel.toUtf8() + '\n';
    const QString journalPath = p.work + QLatin1Char('/') + JournalName;
    // Write, sync and rename ensure a journal, when present, is complete. A kill before the rename
    // leaves no journal, which recover() reports as Cleared. The work folder must already exist,
    // holding the unpacked "new" files.
    FileSystem::writeFile(journalPath + QStringLiteral(".tmp"), journal);
    FileSystem::syncFile(journalPath + QStringLiteral(".tmp"));
    FileSystem::rename(journalPath + QStringLiteral(".tmp"), journalPath);
    FileSystem::syncFolder(p.work);

    try {
        for (const Move& m : moves) {
            // Every existing file goes to "old" first, so a rollback can always find it there.
            if (present(p.inData(m.rel)))
                move(p.inData(m.rel), p.inOld(m.rel));
            if (m.replaced)
                move(p.inNew(m.rel), p.inData(m.rel));
        }
        syncFolders(p, moves);
        const QString committed = p.work + QLatin1Char('/') + CommittedName;
        // Once this empty mark is synced, recover() treats the restore as finished, not rolled
        // back.
        FileSystem::writeFile(committed, QByteArray());
        FileSystem::syncFile(committed);
        FileSystem::syncFolder(p.work);
    } catch (...) {
        // A failed rollback is swallowed so the original error is the one rethrown; the journal
        // stays for recover().
        try {
            rollBack(p, moves);
            removeWorkArea(p);
        } catch (...) {
            // The journal stays: the next open undoes the rest.
        }
        throw;
    }
    removeWorkArea(p);
}

Recovery recover(const QString& dataFolder) {
    const Paths p(dataFolder);
    if (!present(p.work))
        return Recovery::Nothing;
    // A work area without a journal means apply() stopped before moving anything.
    Recovery result = Recovery::Cleared;
    if (present(p.work + QLatin1Char('/') + JournalName)) {
        // With the mark present every move is done, so only the work area is removed.
        if (present(p.work + QLatin1Char('/') + CommittedName)) {
            result = Recovery::Completed;
        } else {
            rollBack(p, readJournal(p));
            result = Recovery::RolledBack;
        }
    }
    removeWorkArea(p);
    switch (result) {
    case Recovery::Cleared:
        qCWarning(lcData, "Cleared away a restore that stopped before it changed the books.");
        break;
    case Recovery::RolledBack:
    case Recovery::Completed:
        qCWarning(lcData, "%s", qPrintable(recoveryText(result)));
        break;
    case Recovery::Nothing:
        break;
    }
    return result;
}

QString recoveryText(Recovery recovery) {
    switch (recovery) {
    case Recovery::RolledBack:
        return QStringLiteral("A restore was interrupted before it finished. The books were put back as they were "
                              "before that restore.");
    case Recovery::Completed:
        return QStringLiteral("A restore was interrupted after its last step. It has been completed: the books are "
                              "those of the restored backup.");
    default:
        return QString();
    }
}

} // namespace RestoreJournal
