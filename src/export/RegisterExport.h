#pragma once

#include "Currency.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>

class BooksSession;

// The register export: one account's rows of a period as a CSV file.
//
// The file is UTF-8 with a byte-order mark; every line, the last included,
// ends in CR LF. The heading "Date,Check Number,Payee,Category,Memo,Debit,
// Credit,Amount" is always the first line; then one line per row of the
// account dated within [start, end] (both ends included), ordered by date,
// then check number. A start after the end gives the heading alone.

// The heading line, without its line end.
extern const char* const ExportHeading;

// A text holding a comma, a double quote, a line feed or a carriage return is
// returned between double quotes with every inner quote doubled; any other
// text is returned unchanged.
QString QuoteCSVField(const QString& text);

// "0.00": the amount rounded half away from zero to two decimals, the
// locale's decimal separator, a leading "-" when negative, no grouping.
QString FormatAmount2(Currency amount, const QLocale& locale = QLocale());

// FormatAmount2 as a CSV field. Where the decimal separator is a comma the
// field is quoted, so that a line keeps its eight fields ("-6,60" in double
// quotes).
QString ExportAmountField(Currency amount, const QLocale& locale = QLocale());

// The whole file for `account` (an AccNumber) and the period, built in memory
// on a query of its own over the session's database, closed again afterwards. Rows of
// other accounts never appear. Throws LedgroveError when the query fails.
QByteArray BuildCheckRegisterCSV(BooksSession& session, qint64 account, const QDate& startDate, const QDate& endDate,
                                 const QLocale& locale = QLocale());

// Writes `bytes` to `fileName`, replacing any file of that name without a
// question. The bytes go to a temporary file beside it which is then renamed
// over it, so a failure leaves the earlier file (or none) as it was. Throws
// LedgroveError "Cannot write the file <name>: <system's reason>".
void WriteFileReplacing(const QString& fileName, const QByteArray& bytes);

// The export of `account` (0: no account, a file holding only the heading) to `fileName`.
void ExportCheckRegisterToCSV(BooksSession& session, qint64 account, const QString& fileName, const QDate& startDate,
                              const QDate& endDate);
