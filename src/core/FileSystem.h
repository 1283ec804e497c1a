#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Files that Ledgrove writes for the user (backup copies, restored table
// files, the backup log, exports) are written through these calls. They throw
// LedgroveError with a message naming the file and the system's reason, and
// they carry one test seam: a hook that can make any write fail the way a full
// disk or a read-only folder does.
namespace FileSystem {

// Copies `source` to `target`, replacing an existing target. The copy is
// written to a temporary file beside the target and renamed over it when
// complete, so a failed copy leaves the target as it was.
// Throws "Cannot read <source>: <reason>" or "Cannot write <target>: <reason>".
void copyFile(const QString& source, const QString& target);

// Writes `bytes` as the whole content of `path` (same replace-on-success rule).
void writeFile(const QString& path, const QByteArray& bytes);

// Appends `bytes` to `path`, creating the file when missing.
void appendToFile(const QString& path, const QByteArray& bytes);

// Renames `from` to `to` in one step (both on one disk), replacing a file at
// `to`. Throws "Cannot move <from> to <to>: <reason>".
void rename(const QString& from, const QString& to);

// Forces a file's contents, or a folder's list of names (the renames and
// removals done in it), onto the disk. Throws "Cannot write <path>: <reason>".
void syncFile(const QString& path);
void syncFolder(const QString& path);

// The system's reason for the last failed call (strerror of errno), e.g.
// "No space left on device".
QString systemReason(int error);

// Bytes that a user may still write on the disk holding `path`; -1 when unknown.
qint64 freeSpace(const QString& path);

// Test seam. The hook is asked before every block these calls write, with the
// path written and the size of the block; a non-empty answer is taken as the
// system's reason for the write failing (e.g. "No space left on device").
// An empty std::function removes the hook.
using WriteFault = std::function<QString(const QString& path, qint64 bytes)>;
void setWriteFault(WriteFault fault);
// The hook's answer for one block about to be written to `path` (empty when
// no hook is set), for writers that report failures in words of their own.
QString writeFaultFor(const QString& path, qint64 bytes);

} // namespace FileSystem
