#include "BooksLock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

namespace {

// The lock's content as QLockFile writes it, or false when the file is
// empty or cannot be read (a holder stopped between creating and writing it).
bool readInfo(QLockFile& lock, qint64* pid, QString* host) {
    QString app;
    return lock.getLockInfo(pid, host, &app);
}

} // namespace

BooksLock::BooksLock(const QString& dataFolder) {
    const QString folder = QDir::cleanPath(dataFolder);
    if (!QDir().mkpath(folder))
        throw LedgroveError(QStringLiteral("Cannot create the data folder %1.").arg(QDir::toNativeSeparators(folder)));
    const QString path = QDir(folder).filePath(fileName());
    m_lock = std::make_unique<QLockFile>(path);
    // A lock is never stale by age alone: only a holder that no longer runs
    // (checked by process ID and name) gives it up.
    m_lock->setStaleLockTime(0);
    m_leftOver = QFile::exists(path);
    if (m_lock->tryLock(0))
        return;
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        if (!readInfo(*m_lock, &pid, &host)) {
            // An empty or unreadable lock names no holder. A holder that is
            // alive keeps the file locked, and one that is writing it right
            // now has written it a moment later; otherwise it is stale.
            QThread::msleep(200);
            if (!readInfo(*m_lock, &pid, &host) && m_lock->removeStaleLockFile() && m_lock->tryLock(0))
                return;
            readInfo(*m_lock, &pid, &host);
        }
        if (!host.isEmpty() && host != QSysInfo::machineHostName())
            throw BooksInUse(QStringLiteral("The books in %1 are open in Ledgrove on the computer %2 (process %3). "
                                            "If Ledgrove no longer runs there, remove the lock file %4.")
                                 .arg(QDir::toNativeSeparators(folder), host)
                                 .arg(pid)
                                 .arg(QDir::toNativeSeparators(path)));
        throw BooksInUse(QStringLiteral("The books in %1 are open in another Ledgrove (process %2).")
                             .arg(QDir::toNativeSeparators(folder))
                             .arg(pid));
    }
    throw LedgroveError(QStringLiteral("Cannot write the lock file in %1.").arg(QDir::toNativeSeparators(folder)));
}

BooksLock::~BooksLock() = default;
