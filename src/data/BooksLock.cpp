#include "BooksLock.h"

#include <QDir>
#include <QLockFile>

BooksLock::BooksLock(const QString& dataFolder) {
    const QString folder = QDir::cleanPath(dataFolder);
    if (!QDir().mkpath(folder))
        throw LedgroveError(QStringLiteral("Cannot create the data folder %1.").arg(QDir::toNativeSeparators(folder)));
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(fileName()));
    // A lock is never stale by age alone: only a holder that no longer runs
    // (checked by process ID and name) gives it up.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return;
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, app;
        m_lock->getLockInfo(&pid, &host, &app);
        throw BooksInUse(QStringLiteral("The books in %1 are open in another Ledgrove (process %2).")
                             .arg(QDir::toNativeSeparators(folder))
                             .arg(pid));
    }
    throw LedgroveError(QStringLiteral("Cannot write the lock file in %1.").arg(QDir::toNativeSeparators(folder)));
}

BooksLock::~BooksLock() = default;
