#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Text becomes a date here, by one set of rules for each kind of text:
//
// - typed: what a user types into a register cell or a date box, in the
//   locale's short date format (Dates::shortFormat, e.g. "M/d/yyyy" in the
//   United States), also with a two-digit year (taken as 1950-2049) and as
//   YYYY-MM-DD. Without regional settings (the C locale) dates are shown as
//   YYYY-MM-DD, and "M/d/yyyy" is read as well.
// - option: a value given on the command line: YYYY-MM-DD only. A script's
//   dates must not change meaning with the regional settings of whoever
//   runs it, and "1/2/2026" is the 2nd of January in one of them and the
//   1st of February in another.
//
// Each returns an invalid QDate for unreadable text; the caller says so with
// unreadableMessage() or a message of its own.
namespace DateReader {

QString unreadableMessage(const QString& text); // "'%s' is not a valid date"

QDate readTyped(const QString& text, const QLocale& locale = QLocale());
QDate readOption(const QString& text);

// Reads YYYY-MM-DD exactly (ten characters, a real calendar date).
QDate readIso(const QString& text);

} // namespace DateReader
