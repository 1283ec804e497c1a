#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Dates as the user reads and types them: the locale's short date format with
// a four-digit year ("M/d/yyyy" for the United States).
namespace Dates {

QString shortFormat(const QLocale& locale = QLocale());
QString format(const QDate& date, const QLocale& locale = QLocale());
// Reads a date typed in the short format; two-digit years are taken as 19xx/20xx
// by the locale's short format. Returns an invalid date for unreadable text.
QDate parse(const QString& text, const QLocale& locale = QLocale());

// Storage form: "YYYY-MM-DD". toIso gives what QDate::toString(Qt::ISODate)
// gives (empty for an invalid date), fromIso what QDate::fromString(the first
// ten characters, Qt::ISODate) reads; both write and read the common form
// themselves, as they run for every row a list shows.
QString toIso(const QDate& d);
QDate fromIso(const QString& s);

} // namespace Dates
