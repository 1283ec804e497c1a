/*
 * Writes, copies, renames and flushes user files, turning each failure into a LedgroveError that
 * names the path and the system's reason. copyFile and writeFile go through QSaveFile, feed data
 * in 1 MiB blocks and commit only at the end, while appendToFile writes to the file in place.
 * Every block passes writeBlock, which first asks the test hook held in faultHook(), so a set hook
 * can fail any of these writes before that block reaches the device.
 */
#include "FileSystem.h"

#include "LedgroveError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace FileSystem {
namespace {

FileSystem::WriteFault& faultHook() {
    static WriteFault hook;
    return hook;
}

[[noreturn]] void cannotWrite(const QString& path, const QString& reason) {
    throw LedgroveError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

// Writes one block through the seam; `device` reports the system's errors.
void writeBlock(QIODevice& device, const QString& path, const char* data, qint64 size) {
    if (faultHook()) {
        const QString reason = faultHook()(path, size);
        if (!reason.isEmpty())
            cannotWrite(path, reason);
    }
    if (device.write(data, size) != size)
        cannotWrite(path, device.errorString());
}

// 1 << 20 bytes is 1 MiB. A 2.5 MiB file goes out as blocks of 1, 1 and 0.5 MiB, and the hook is
// asked once for each.
constexpr qint64 BlockSize = 1 << 20;

} // namespace

void copyFile(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw LedgroveError(
            QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), in.errorString()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        cannotWrite(target, out.errorString());
    QByteArray block;
    while (!in.atEnd()) {
        block = in.read(BlockSize);
        // read returns an empty block both at the end and on an error; only the error state tells
        // the two apart.
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            throw LedgroveError(
                QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), in.errorString()));
        writeBlock(out, target, block.constData(), block.size());
    }
    if (!out.commit())
        cannotWrite(target, out.errorString());
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        cannotWrite(path, out.errorString());
    // An empty byte array writes no block, so the hook is never asked and commit leaves an empty
    // file.
    for (qint64 at = 0; at < bytes.size(); at += BlockSize)
        writeBlock(out, path, bytes.constData() + at, qMin(BlockSize, bytes.size() - at));
    if (!out.commit())
        cannotWrite(path, out.errorString());
}

void appendToFile(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        cannotWrite(path, out.errorString());
    writeBlock(out, path, bytes.constData(), bytes.size());
    // flush and close are each checked, since buffered bytes may fail to reach the file only at
    // those steps.
    if (!out.flush())
        cannotWrite(path, out.errorString());
    out.close();
    if (out.error() != QFileDevice::NoError)
        cannotWrite(path, out.errorString());
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void rename(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw LedgroveError(
            QStringLiteral("Cannot move %1 to %2: %3")
                .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), systemReason(errno)));
}

namespace {
void syncPath(const QString& path, int flags) {
    // O_CLOEXEC keeps the descriptor out of any program started with exec while it is open.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        cannotWrite(path, systemReason(errno));
    if (::fsync(fd) != 0) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(fd);
        cannotWrite(path, systemReason(error));
    }
    ::close(fd);
}
} // namespace

void syncFile(const QString& path) {
    syncPath(path, O_RDONLY);
}

void syncFolder(const QString& path) {
    syncPath(path, O_RDONLY | O_DIRECTORY);
}

qint64 freeSpace(const QString& path) {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Blocks available to unprivileged users times the fragment size, both widened to 64 bits
    // before multiplying.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

QString writeFaultFor(const QString& path, qint64 bytes) {
    return faultHook() ? faultHook()(path, bytes) : QString();
}

void setWriteFault(WriteFault fault) {
    faultHook() = std::move(fault);
}

} // namespace FileSystem
