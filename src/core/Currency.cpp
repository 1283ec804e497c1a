#include "Currency.h"

#include "LedgroveError.h"

#include <cmath>

Currency Currency::fromDouble(double value) {
    // 2^63 ten-thousandths; anything at or beyond it (or NaN) has no value here.
    constexpr double limit = 9223372036854775808.0;
    const double scaled = std::round(value * Scale);
    if (!std::isfinite(scaled) || scaled >= limit || scaled < -limit)
        throw LedgroveError(QStringLiteral("'%1' is not a valid floating point value").arg(value, 0, 'g', 17));
    return fromRaw(static_cast<qint64>(scaled));
}

namespace {

QString groupDigits(QString digits, const QString& separator) {
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    return digits;
}

// Rounds ten-thousandths to cents, half away from zero.
qint64 toCents(qint64 raw) {
    // In unsigned arithmetic: the magnitude of the most negative amount, and
    // the rounding of the largest, both fit there.
    const quint64 a = raw < 0 ? 0 - quint64(raw) : quint64(raw);
    const qint64 cents = qint64((a + 50) / 100);
    return raw < 0 ? -cents : cents;
}

QString formatCents(qint64 cents, const QString& groupSep, const QString& decimalSep, const QString& minus) {
    const bool negative = cents < 0;
    const quint64 a = negative ? quint64(-cents) : quint64(cents);
    QString whole = QString::number(a / 100);
    if (!groupSep.isEmpty())
        whole = groupDigits(whole, groupSep);
    const QString frac = QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return (negative ? minus : QString()) + whole + decimalSep + frac;
}

} // namespace

QString Currency::format(const QLocale& locale) const {
    return formatCents(toCents(m_raw), locale.groupSeparator(), locale.decimalPoint(), locale.negativeSign());
}

QString Currency::formatPlain() const {
    // What formatCents gives without group separators, written straight into
    // a buffer: the command line prints a column of these for every row.
    const qint64 cents = toCents(m_raw);
    quint64 a = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    char16_t text[32];
    int at = 32;
    const int frac = int(a % 100);
    a /= 100;
    text[--at] = char16_t(u'0' + frac % 10);
    text[--at] = char16_t(u'0' + frac / 10);
    text[--at] = u'.';
    do {
        text[--at] = char16_t(u'0' + a % 10);
        a /= 10;
    } while (a != 0);
    if (cents < 0)
        text[--at] = u'-';
    return QString(reinterpret_cast<const QChar*>(text + at), 32 - at);
}
