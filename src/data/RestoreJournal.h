#pragma once

#include <QString>
#include <QStringList>

// Replaces files of a data folder as one step that a kill or a power loss
// cannot split: afterwards the folder holds either every old file or every
// new one, never a mix.
//
// The work area is the folder ".ledgrove-restore" inside the data folder (on
// the same disk, so every move is a rename): the caller unpacks the new files
// into its "new" folder, then apply() writes and syncs a journal naming every
// move before the first one, moves each replaced file into "old" and each new
// file into place, syncs the folders, and marks the journal committed. The
// next open of the books calls recover() before anything reads a table: a
// journal without its mark is rolled back (the old files return), a committed
// one is finished; either way the work area is removed.
namespace RestoreJournal {

// <dataFolder>/.ledgrove-restore, and its "new" folder that receives the files.
QString workFolder(const QString& dataFolder);
QString newFilesFolder(const QString& dataFolder);
// True for paths (relative to the data folder) inside the work area.
bool isWorkPath(const QString& relativePath);

// Moves every file of `newFiles` (paths relative to the new-files folder and
// to the data folder alike) into the data folder, replacing the files there,
// and moves the files `setAside` of the data folder out of it. A table file's
// leftover "-wal", "-shm" and "-journal" files go with it. On a failure part
// way the moves already done are undone and the error is thrown (LedgroveError
// naming the file and the system's reason); the work area stays only if even
// the undoing failed, for the next open to finish. On success the work area
// is removed.
void apply(const QString& dataFolder, const QStringList& newFiles, const QStringList& setAside);

enum class Recovery {
    Nothing,    // no work area
    Cleared,    // a restore stopped before its journal: nothing had changed
    RolledBack, // a restore stopped part way: the books are as before it
    Completed,  // a restore stopped after its last move: the restored books stand
};

// Finishes or undoes what an interrupted apply() left, then removes the work
// area. Throws LedgroveError when a file cannot be moved back (the journal
// stays for the next try). Writes a line on ledgrove.data unless Nothing.
Recovery recover(const QString& dataFolder);

// What the user is told after RolledBack or Completed; empty otherwise.
QString recoveryText(Recovery recovery);

} // namespace RestoreJournal
