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

// Largest magnitude an amount may have when it enters the books (typed,
// imported, transferred): 999,999,999,999.99. No bank moves more at once, and
// with it a register needs hundreds of such rows before a balance overflows.
constexpr qint64 kMaxAmountRaw = 9'999'999'999'999'900;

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

std::optional<Currency> parseNormalised(QString s, QChar decimal) {
    bool negative = false;
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    }
    if (s.startsWith(QLatin1Char('-'))) {
        negative = !negative;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1Char('+'))) {
        s.remove(0, 1);
    }
    if (s.endsWith(QLatin1Char('-'))) {
        negative = !negative;
        s.chop(1);
    }
    s = s.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    qint64 whole = 0;
    qint64 frac = 0;
    int fracDigits = 0;
    bool seenDecimal = false;
    bool anyDigit = false;
    for (const QChar ch : s) {
        if (ch == decimal && !seenDecimal) {
            seenDecimal = true;
            continue;
        }
        if (!ch.isDigit() || ch.unicode() > '9')
            return std::nullopt;
        anyDigit = true;
        const int d = ch.unicode() - '0';
        if (seenDecimal) {
            if (fracDigits >= 4) {
                if (d != 0)
                    return std::nullopt; // more precision than the type holds
                continue;
            }
            frac = frac * 10 + d;
            ++fracDigits;
        } else {
            if (whole > (std::numeric_limits<qint64>::max() / Currency::Scale - 9) / 10)
                return std::nullopt;
            whole = whole * 10 + d;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    for (int i = fracDigits; i < 4; ++i)
        frac *= 10;
    const qint64 raw = whole * Currency::Scale + frac;
    if (raw > kMaxAmountRaw)
        return std::nullopt;
    return Currency::fromRaw(negative ? -raw : raw);
}

} // namespace

QString Currency::format(const QLocale& locale) const {
    return formatCents(toCents(m_raw), locale.groupSeparator(), locale.decimalPoint(), locale.negativeSign());
}

QString Currency::formatPlain() const {
    return formatCents(toCents(m_raw), QString(), QStringLiteral("."), QStringLiteral("-"));
}

std::optional<Currency> Currency::parse(const QString& text, const QLocale& locale) {
    QString s = text.trimmed();
    const QString symbol = locale.currencySymbol();
    if (!symbol.isEmpty())
        s.remove(symbol);
    s.remove(QLatin1Char('$'));
    const QString minus = locale.negativeSign();
    if (minus != QLatin1String("-"))
        s.replace(minus, QStringLiteral("-"));
    s = s.trimmed();
    // A typed amount is negative by a leading sign only: "(100)" and "100-"
    // are refused rather than read as money moving the other way.
    if (s.contains(QLatin1Char('(')) || s.contains(QLatin1Char(')')) || s.endsWith(QLatin1Char('-')))
        return std::nullopt;
    QString group = locale.groupSeparator();
    if (group == QString(QChar(0x00A0)) || group == QString(QChar(0x202F))) {
        s.replace(QChar(0x00A0), QLatin1Char(' '));
        s.replace(QChar(0x202F), QLatin1Char(' '));
        group = QStringLiteral(" ");
    }
    const QString dp = locale.decimalPoint();
    if (!group.isEmpty() && s.contains(group)) {
        // Group separators stand between groups of three digits of the whole part only.
        QString whole = dp.isEmpty() ? s : s.section(dp, 0, 0);
        if (whole.startsWith(QLatin1Char('-')) || whole.startsWith(QLatin1Char('+')))
            whole.remove(0, 1);
        const QStringList parts = whole.trimmed().split(group);
        if (parts.first().isEmpty() || parts.first().size() > 3)
            return std::nullopt;
        for (qsizetype i = 1; i < parts.size(); ++i)
            if (parts[i].size() != 3)
                return std::nullopt;
        if (!dp.isEmpty() && s.section(dp, 1).contains(group))
            return std::nullopt;
        s.remove(group);
    }
    return parseNormalised(s.trimmed(), dp.isEmpty() ? QLatin1Char('.') : dp.at(0));
}

std::optional<Currency> Currency::parsePlain(const QString& text) {
    return parseNormalised(text.trimmed(), QLatin1Char('.'));
}
