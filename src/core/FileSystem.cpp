#include "FileSystem.h"

#include "LedgroveError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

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
    if (!out.flush())
        cannotWrite(path, out.errorString());
    out.close();
    if (out.error() != QFileDevice::NoError)
        cannotWrite(path, out.errorString());
}

QString writeFaultFor(const QString& path, qint64 bytes) {
    return faultHook() ? faultHook()(path, bytes) : QString();
}

void setWriteFault(WriteFault fault) {
    faultHook() = std::move(fault);
}

} // namespace FileSystem
