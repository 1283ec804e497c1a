#pragma once

#include <QByteArray>
#include <QString>

// Text of a bank statement file. A byte-order mark selects UTF-8 or UTF-16;
// without one the bytes are read as UTF-8 when they are valid UTF-8 and as
// Windows-1252 otherwise (what banks write when they do not write UTF-8).
namespace BankFileText {

// Reads the whole file. A file that cannot be opened or read throws
// LedgroveError with the system's reason and the file name.
QString read(const QString& fileName);
// The file's bytes, with the same errors as read().
QByteArray readBytes(const QString& fileName);
QString decode(const QByteArray& bytes);

} // namespace BankFileText
