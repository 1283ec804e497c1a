#pragma once

#include "Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// A bank CSV file as read: the cells of its first line and of every further line.
struct TCSVFile {
    QStringList Headers;       // as read, not trimmed
    QVector<QStringList> Rows; // one entry per further line, in file order
    QVector<int> RowLines;     // 1-based line of each row; empty: the line after the header
};

// Reads the whole file (see BankFileText for its encoding) and splits it into
// lines at CR, LF or CR LF; a line break at the very end adds no line. Every
// line is one record: a quoted cell never spans lines. Throws LedgroveError
// with the system's reason when the file cannot be read.
TCSVFile LoadCSVFile(const QString& fileName);
TCSVFile ParseCSVText(const QString& text);

// Cells of one line: only "," separates; blanks belong to the cells. A cell
// that begins with a double quote runs to the closing quote (commas inside
// stay, "" reads as one quote); text after the closing quote is kept with the
// cell, and a quote that never closes is read as an ordinary character. An
// empty line has no cells.
QStringList SplitCSVLine(const QString& line);

// Position of the first header equal to `name` (ASCII letters without regard
// to case); -1 when `name` is empty or not found.
int FindHeaderIndex(const QStringList& headers, const QString& name);

// Trimmed; "(x)" reads as "-x"; every "$" and "," removed; then a signed
// decimal with the locale's decimal separator. Throws LedgroveError
// "Invalid currency value: %s" with the text as passed in.
Currency ParseCurrencyText(const QString& text);

// The text up to its first blank, read in the user's short date format, then
// again with every "-" read as "/". Invalid date when neither reads.
QDate ParseCSVDate(const QString& text);

// An amount as banks write it in CSV files, with `decimal` ("." or ",") as the
// decimal mark and the other one, apostrophes and blanks as thousands
// separators; currency symbols and codes before or after the number, signs
// before it, "(x)" as negative; invisible direction marks are ignored.
// Nothing for anything else ("12.00-", two decimal marks, no digits).
std::optional<Currency> ReadBankAmount(const QString& text, QChar decimal);
// The desktop's decimal mark, "." unless the user's region writes ",".
QChar DesktopDecimalMark();
