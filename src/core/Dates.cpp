#include "Dates.h"

#include <QRegularExpression>

namespace Dates {

QString shortFormat(const QLocale& locale) {
    // A system without regional settings (the C locale) would show
    // "1 Jun 2025"; numeric ISO dates read better in a register.
    if (locale.language() == QLocale::C)
        return QStringLiteral("yyyy-MM-dd");
    QString f = locale.dateFormat(QLocale::ShortFormat);
    if (!f.contains(QStringLiteral("yyyy")))
        f.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return f;
}

QString format(const QDate& date, const QLocale& locale) {
    return date.isValid() ? locale.toString(date, shortFormat(locale)) : QString();
}

QDate parse(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QDate d = locale.toDate(t, shortFormat(locale));
    if (d.isValid())
        return d;
    d = locale.toDate(t, locale.dateFormat(QLocale::ShortFormat));
    if (d.isValid()) {
        // Two-digit years: Qt reads them as 19xx; a checkbook wants the nearer century.
        if (d.year() < 1950)
            d = d.addYears(100);
        return d;
    }
    d = QDate::fromString(t, Qt::ISODate);
    // Without regional settings dates are shown as ISO; the month-first form
    // is read as well, as typed by a user used to it.
    if (!d.isValid() && locale.language() == QLocale::C)
        d = locale.toDate(t, QStringLiteral("M/d/yyyy"));
    return d;
}

} // namespace Dates
