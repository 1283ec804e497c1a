#pragma once

#include "LedgroveError.h"

#include <QString>
#include <memory>

class QLockFile;

// The books of one data folder are open in one Ledgrove at a time (the
// windows or one command of ledgrove-cli). The holder keeps a lock file
// ("ledgrove.lock") in the data folder for as long as the books are open; a
// lock left by a process that no longer runs is taken over, and so is an
// empty or unreadable lock file that no running process holds (a holder
// stopped while creating it).
class BooksLock {
public:
    // Takes the lock of `dataFolder`, creating the folder when it is missing.
    // Throws BooksInUse when another live process holds it, LedgroveError when
    // the lock file cannot be written (its message names the folder).
    explicit BooksLock(const QString& dataFolder);
    ~BooksLock();
    BooksLock(const BooksLock&) = delete;
    BooksLock& operator=(const BooksLock&) = delete;

    static QString fileName() { return QStringLiteral("ledgrove.lock"); }

    // True when a lock file was already there and was taken over: the last
    // run on these books did not close them (it was killed, or the machine
    // stopped), so a write may have stopped between a row and its balance.
    bool lastRunUnfinished() const { return m_leftOver; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_leftOver = false;
};

// "The books in <folder> are open in another Ledgrove (process <pid>)."; a
// lock of another computer names that computer and the lock file to remove.
class BooksInUse : public LedgroveError {
public:
    using LedgroveError::LedgroveError;
};
