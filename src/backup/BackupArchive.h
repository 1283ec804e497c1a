#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Progress;

// ZIP archives of a data folder, read and written with libzip. Entries are
// files under their path relative to the folder, "/" between folder names,
// Deflate-compressed; folders get no entries of their own.

struct ArchiveEntry {
    QString name; // as stored in the archive, with any folder part
    qint64 size;  // uncompressed bytes, as the archive declares them
};

// The entries of an archive, in the archive's order. Throws LedgroveError
// "Cannot open the backup archive <path>: <reason>" for a file that is not a
// readable ZIP archive (missing, truncated, some other kind of file).
QList<ArchiveEntry> readArchiveEntries(const QString& zipPath);

// The Deflate level of the archives Ledgrove writes (1 fastest .. 9 smallest).
int archiveCompressionLevel();

// Writes every file under `folder` (and its subfolders) into a new archive at
// `zipPath`, replacing a file of that name only when the new archive is
// complete. Progress runs over the bytes compressed; a stop asked through it
// fails with "The backup was stopped." Throws LedgroveError naming the archive.
// A folder with no files writes no archive.
void writeArchive(const QString& folder, const QString& zipPath, Progress& progress);
// The same for the files `files` only (paths relative to `folder`), in that
// order, at Deflate `level`. Each is read once, straight from `folder`.
void writeArchive(const QString& folder, const QStringList& files, const QString& zipPath, Progress& progress,
                  int level = archiveCompressionLevel());

// Limits that keep a hostile archive from filling the disk.
struct ExtractLimits {
    qint64 maxEntries = 1000; // a data folder holds a few dozen files
    // Bytes unpacked in all; -1: unpackCap() of the free space on the disk
    // of the folder the archive is unpacked into.
    qint64 maxTotalBytes = -1;
};

// The most an archive may unpack to on a disk with `freeBytes` free: the free
// space less a margin (a twentieth, at least 16 MiB), never more than 4 GiB.
qint64 unpackCap(qint64 freeBytes);

// Why Ledgrove refuses an entry name, or an empty string when it may be
// unpacked: absolute names, drive prefixes, backslashes, NUL and other control
// characters and ".." parts could reach outside the folder the archive is
// unpacked into (or into the restore's journal).
QString entryNameProblem(const QByteArray& name);

// Unpacks the books held in the archive into `targetFolder` (which must exist
// and be empty). The books are the entries at the archive's top level when
// Accounts.nx1 and CheckRegister.nx1 sit there, or else, when every file sits
// under one folder holding those two, that folder's entries with the folder's
// name taken off; an archive with neither is refused. Every entry is checked
// before the first byte is written: a refused name, a name that occurs twice,
// a symbolic link, an encrypted entry or one compressed by a method libzip
// cannot read, too many entries or more declared bytes than the limit stop it
// with an error naming the entry, and nothing is written. While unpacking,
// the bytes really produced are counted: an entry that unpacks to more than it
// declares, or an archive past the limit, stops it. Files already unpacked
// then stay in `targetFolder` (the caller's work folder). Every file written
// is synced. Returns the paths written, relative to `targetFolder`.
QStringList extractArchive(const QString& zipPath, const QString& targetFolder, Progress& progress,
                           const ExtractLimits& limits = {});
