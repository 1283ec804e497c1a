/*
 * Turns report dates, print stamps and cell values into text according to the user's locale.
 * periodDate builds its order and separator from the locale's short date format, using
 * dateSeparator for the separator, and printStamp builds on periodDate. formatValue and isNegative
 * look at a value's type, treating Currency specially and other values as plain numbers or text.
 */
#include "ReportText.h"

#include "Currency.h"
#include "Dates.h"

#include <algorithm>
#include <iterator>

namespace ReportText {

// Format letters, quotes and spaces are skipped. When every character is one of them, "/" is
// returned.
QString dateSeparator(const QLocale& locale) {
    static const QString dateLetters = QStringLiteral("dMyhHmsaAt'");
    for (const QChar ch : Dates::shortFormat(locale))
        if (!dateLetters.contains(ch) && !ch.isSpace())
            return QString(ch);
    return QStringLiteral("/");
}

QString periodDate(const QDate& date, const QLocale& locale) {
    if (!date.isValid())
        return {};
    // Day, month and year in the order the user's short date writes them:
    // month first in the United States, day first in Germany or France, year
    // first where the short date is ISO (the C locale).
    const QString format = Dates::shortFormat(locale);
    struct Part {
        qsizetype at;
        QString text;
    };
    // A letter missing from the format sorts last.
    auto at = [&](QChar letter) {
        const qsizetype i = format.indexOf(letter);
        return i < 0 ? format.size() : i;
    };
    // The stable sort keeps month, day, year as the order for ties. For "dd.MM.yyyy" the positions
    // are d=0, M=3, y=6, giving day.month.year.
    Part parts[] = {{at(QLatin1Char('M')), QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))},
                    {at(QLatin1Char('d')), QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))},
                    {at(QLatin1Char('y')), QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))}};
    std::stable_sort(std::begin(parts), std::end(parts), [](const Part& a, const Part& b) { return a.at < b.at; });
    const QString sep = dateSeparator(locale);
    return parts[0].text + sep + parts[1].text + sep + parts[2].text;
}

QString printStamp(const QDateTime& moment, const QLocale& locale) {
    // The time is always written as a 24-hour "HH:mm". An invalid date leaves the stamp starting
    // with a space.
    return periodDate(moment.date(), locale) + QLatin1Char(' ') + moment.time().toString(QStringLiteral("HH:mm"));
}

QString formatValue(const QVariant& value, const QString& format, const QLocale& locale) {
    if (!value.isValid() || value.isNull())
        return {};
    if (format == QLatin1String("#,##0.00")) {
        if (value.metaType() == QMetaType::fromType<Currency>())
            return value.value<Currency>().format(locale);
        return Currency::fromDouble(value.toDouble()).format(locale);
    }
    if (format == QLatin1String("date")) {
        const QDate d = value.metaType().id() == QMetaType::QDate ? value.toDate() : Dates::fromIso(value.toString());
        return Dates::format(d, locale);
    }
    // A Currency is turned into whole units through raw() / Scale; other values go through
    // toLongLong().
    if (format == QLatin1String("0")) {
        if (value.metaType() == QMetaType::fromType<Currency>())
            return QString::number(value.value<Currency>().raw() / Currency::Scale);
        return QString::number(value.toLongLong());
    }
    return value.toString();
}

bool isNegative(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return false;
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().isNegative();
    bool ok = false;
    // Text that does not parse as a number leaves ok false, so it never counts as negative.
    const double d = value.toDouble(&ok);
    return ok && d < 0;
}

} // namespace ReportText
