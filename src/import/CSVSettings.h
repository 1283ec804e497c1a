#pragma once

#include "CSVReader.h"

#include <QChar>
#include <QString>

class BooksSession;
struct TCSVMap;

// How one account's bank writes its CSV files, stored beside its column
// mapping. An empty or zero setting means "look at the file" (or the
// desktop's region, for the date order and the decimal mark).
struct TCSVSettings {
    QString Delimiter;       // ",", ";", "\t"; empty: the one that splits the lines evenly
    int HeaderLine = 0;      // 1-based line of the header; 0: the first line naming the mapped date column; -1: none
    QString DateOrder;       // "mdy", "dmy", "ymd"; empty: the desktop's short date format
    QString Decimal;         // "." or ","; empty: guessed from the amounts, else the desktop's
    QString Encoding;        // "windows-1252", "iso-8859-1", "utf-8" for files without BOM that are not UTF-8
    QString IndicatorCol;    // a debit/credit indicator column (unsigned amounts); empty: none
    QString IndicatorDebit;  // its value for money out, e.g. "D"
    QString IndicatorCredit; // its value for money in, e.g. "C"

    bool operator==(const TCSVSettings&) const = default;
};

// The settings stored for the account numbered `account` (defaults when none are).
TCSVSettings LoadCSVSettings(BooksSession& session, int account);
// Stores them as the account's (creates the table in older books).
void SaveCSVSettings(BooksSession& session, int account, const TCSVSettings& settings);

// A CSV file split with the settings: the delimiter and header line chosen
// (given or found), the header names ("Column 1", ... without a header) and
// the data lines after the header with their line numbers.
struct TCSVLayout {
    QChar Delimiter;
    int HeaderLine = 0; // 1-based; 0 without a header
    TCSVFile File;
    QVector<int> RowLines; // 1-based line of each row of File.Rows
};

// Decodes bytes: a BOM or valid UTF-8 wins, else `encoding` (default Windows-1252).
QString DecodeCSVBytes(const QByteArray& bytes, const QString& encoding);
// True when the bytes start with a byte-order mark or are valid UTF-8: the
// encoding setting then does not apply.
bool CSVBytesAreUnicode(const QByteArray& bytes);
// The delimiter that splits most lines into the same number (above one) of cells.
QChar GuessDelimiter(const QStringList& lines);
// The header line (1-based) of a file whose mapped names are not known yet:
// the last non-blank line before the first line that is as wide as the table
// and holds a date; 0 when that first line is the file's first (no header);
// 1 when no line holds a date.
int GuessHeaderLine(const QStringList& lines, QChar delimiter);
// Splits the text's lines with the settings; `dateColumn` (the mapped date
// column's name) finds the header line when none is given.
TCSVLayout SplitCSV(const QString& text, const TCSVSettings& settings, const QString& dateColumn);

// "," when the amount cells write a decimal comma ("-4,50", "1.234,56") and
// none a decimal point; "." when they write a point; empty when they cannot tell.
QString GuessDecimalMark(const TCSVFile& file, const QList<int>& amountColumns);

// A date in the given order ("mdy", "dmy", "ymd") with "/", "-", "." or " "
// between the parts, one- or two-digit days and months, two- or four-digit
// years, English month names or abbreviations, and an optional time after a
// blank or a "T". Invalid when the text does not read in that order.
QDate ParseBankDate(const QString& text, const QString& order);
// The desktop's date order ("mdy", "dmy" or "ymd").
QString DesktopDateOrder();
// The order of the column's dates: the one order that reads every cell that
// any order reads; `preferred` when it is one of several that do; else the
// order that reads the most cells (`preferred` when none reads any).
QString GuessDateOrder(const TCSVFile& file, int dateColumn, const QString& preferred);
