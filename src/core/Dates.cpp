#include "Dates.h"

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

} // namespace Dates
