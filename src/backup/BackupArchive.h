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

// Writes every file under `folder` (and its subfolders) into a new archive at
// `zipPath`, replacing a file of that name only when the new archive is
// complete. Progress runs over the bytes compressed; a stop asked through it
// fails with "The backup was stopped." Throws LedgroveError naming the archive.
// A folder with no files writes no archive.
void writeArchive(const QString& folder, const QString& zipPath, Progress& progress);

// Limits that keep a hostile archive from filling the disk.
struct ExtractLimits {
    qint64 maxEntries = 1000;               // a data folder holds a few dozen files
    qint64 maxTotalBytes = qint64(2) << 30; // 2 GiB unpacked in all
    qint64 maxRatio = 1000;                 // unpacked bytes per byte of archive
    qint64 ratioFloor = qint64(16) << 20;   // the ratio is not applied below 16 MiB
};

// Why Ledgrove refuses an entry name, or an empty string when it may be
// unpacked: absolute names, drive prefixes, backslashes, NUL characters and
// ".." parts could reach outside the folder the archive is unpacked into.
QString entryNameProblem(const QByteArray& name);

// Unpacks the archive into `targetFolder` (which must exist and be empty),
// each entry under its stored relative path. Every entry is checked before
// the first byte is written: a refused name, a symbolic link, an encrypted
// entry or too many entries stop it with an error naming the entry and nothing
// is written. While unpacking, the bytes really produced are counted: an
// entry that unpacks to more than it declares, or an archive past the limits,
// stops it. Files already unpacked then stay in `targetFolder` (the caller's
// temporary folder). Returns the relative paths of the files written.
QStringList extractArchive(const QString& zipPath, const QString& targetFolder, Progress& progress,
                           const ExtractLimits& limits = {});
