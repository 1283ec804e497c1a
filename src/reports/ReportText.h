#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

// How reports write dates and values.
namespace ReportText {

// The user's date separator: the first character of the short date form that
// is not part of a day, month or year ("/" in the United States, "." in Germany).
QString dateSeparator(const QLocale& locale = QLocale());
// Two-digit month and day and four-digit year in the order of the user's
// short date, with its separator: "mm/dd/yyyy" in the United States,
// "dd.mm.yyyy" in Germany, "yyyy-mm-dd" where dates are ISO (the C locale).
QString periodDate(const QDate& date, const QLocale& locale = QLocale());
// The print stamp: periodDate and "hh:nn" (24-hour clock).
QString printStamp(const QDateTime& moment, const QLocale& locale = QLocale());

// A value in one of the column formats of a report project: "text", "date"
// (the user's short date), "0" (a whole number) or "#,##0.00" (money: a
// Currency or a plain number, with the user's separators and a leading minus).
// Null values are empty text.
QString formatValue(const QVariant& value, const QString& format, const QLocale& locale = QLocale());
// True for a Currency or number below zero.
bool isNegative(const QVariant& value);

} // namespace ReportText
