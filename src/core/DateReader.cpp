#include "DateReader.h"

#include "Dates.h"

namespace DateReader {

QString unreadableMessage(const QString& text) {
    return QStringLiteral("'%1' is not a valid date").arg(text);
}

QDate readIso(const QString& text) {
    const QString t = text.trimmed();
    // QDate::fromString alone takes "2026-1-5" too; the form is exact here.
    if (t.size() != 10 || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-'))
        return {};
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t.at(i).unicode() < '0' || t.at(i).unicode() > '9')
            return {};
    return QDate::fromString(t, Qt::ISODate);
}

QDate readTyped(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QDate d = locale.toDate(t, Dates::shortFormat(locale));
    if (d.isValid())
        return d;
    d = locale.toDate(t, locale.dateFormat(QLocale::ShortFormat));
    if (d.isValid()) {
        // Two-digit years: Qt reads them as 19xx; a checkbook wants the nearer century.
        if (d.year() < 1950)
            d = d.addYears(100);
        return d;
    }
    d = readIso(t);
    // Without regional settings dates are shown as ISO; the month-first form
    // is read as well, as typed by a user used to it.
    if (!d.isValid() && locale.language() == QLocale::C)
        d = locale.toDate(t, QStringLiteral("M/d/yyyy"));
    return d;
}

QDate readOption(const QString& text) {
    return readIso(text);
}

} // namespace DateReader

QDate Dates::parse(const QString& text, const QLocale& locale) {
    return DateReader::readTyped(text, locale);
}
