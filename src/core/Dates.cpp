/*
 * Turns dates into display text in the locale's short format with a four-digit year, and converts
 * to and from the YYYY-MM-DD storage form. toIso and fromIso handle the common case by hand and
 * hand anything else to Qt's ISO conversion.
 */
#include "Dates.h"

namespace Dates {

QString shortFormat(const QLocale& locale) {
    // A system without regional settings (the C locale) would show
    // "1 Jun 2025"; numeric ISO dates read better in a register.
    if (locale.language() == QLocale::C)
        return QStringLiteral("yyyy-MM-dd");
    QString f = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit pattern such as "M/d/yy" becomes "M/d/yyyy". A format already holding yyyy is
    // left alone, since replacing there would give yyyyyyyy.
    if (!f.contains(QStringLiteral("yyyy")))
        f.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return f;
}

QString format(const QDate& date, const QLocale& locale) {
    return date.isValid() ? locale.toString(date, shortFormat(locale)) : QString();
}

QString toIso(const QDate& d) {
    if (!d.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    // The four fixed digit slots below hold only years 1 to 9999; other years go to Qt.
    if (year < 1 || year > 9999)
        return d.toString(Qt::ISODate);
    const char16_t text[10] = {char16_t(u'0' + year / 1000),
                               char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10),
                               char16_t(u'0' + year % 10),
                               u'-',
                               char16_t(u'0' + month / 10),
                               char16_t(u'0' + month % 10),
                               u'-',
                               char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QDate fromIso(const QString& s) {
    // "dddd-dd-dd" in ASCII digits, alone or followed by more text: read
    // here; anything else as Qt reads it.
    const auto digit = [&s](int i) { return s.at(i).unicode() >= u'0' && s.at(i).unicode() <= u'9'; };
    if (s.size() >= 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-') && digit(0) && digit(1) &&
        digit(2) && digit(3) && digit(5) && digit(6) && digit(8) && digit(9)) {
        const auto value = [&s](int i) { return int(s.at(i).unicode() - u'0'); };
        const int year = value(0) * 1000 + value(1) * 100 + value(2) * 10 + value(3);
        // QDate has no year 0, so "0000-..." is answered invalid here.
        if (year == 0)
            return QDate();
        // An impossible month or day, e.g. "2025-13-01", yields an invalid QDate from this
        // constructor.
        return QDate(year, value(5) * 10 + value(6), value(8) * 10 + value(9));
    }
    return QDate::fromString(s.left(10), Qt::ISODate);
}

} // namespace Dates
