/*
 * Turns a bank file into text. readBytes loads the whole file or throws LedgroveError. decode
 * picks an encoding from a byte-order mark, or else tries strict UTF-8 and falls back to
 * Windows-1252. read chains the two. The Windows-1252 conversion is done by hand from a table
 * covering only the bytes 0x80 to 0x9F, since every other byte keeps its own value as a code
 * point.
 */
#include "BankFileText.h"

#include "LedgroveError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Windows-1252 code points for the bytes 0x80-0x9F; the five bytes the code
// page leaves undefined pass through as the C1 controls Windows maps them to.
const char16_t cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromWindows1252(const QByteArray& bytes) {
    // Each byte gives exactly one UTF-16 unit, so the string is sized to the byte count and filled
    // in place.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (const char c : bytes) {
        // Bytes below 0x80 and from 0xA0 up become the code point of the same value; only 0x80 to
        // 0x9F go through the table, so byte 0x85 reads table index 5.
        const auto b = static_cast<unsigned char>(c);
        *p++ = QChar(b >= 0x80 && b <= 0x9F ? cp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

namespace BankFileText {

QString decode(const QByteArray& bytes) {
    const auto b = [&](int i) { return static_cast<unsigned char>(bytes.at(i)); };
    // Each mark is sliced off before decoding, so it never appears as a character in the text.
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return decodeWith(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE)
        return decodeWith(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF)
        return decodeWith(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    // Without a mark the bytes are tried as UTF-8. A single invalid sequence anywhere sets
    // hasError, and then the whole file is decoded as Windows-1252 instead.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

QString read(const QString& fileName) {
    return decode(readBytes(fileName));
}

QByteArray readBytes(const QString& fileName) {
    QFile file(fileName);
    const auto fail = [&](const QString& reason) {
        throw LedgroveError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason));
    };
    // A directory is rejected with its own reason before any open is attempted.
    if (QFileInfo(fileName).isDir())
        fail(QStringLiteral("Is a directory"));
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
    const QByteArray bytes = file.readAll();
    // A read error after a successful open also throws, rather than returning part of the file.
    if (file.error() != QFileDevice::NoError)
        fail(file.errorString());
    return bytes;
}

} // namespace BankFileText
