#include "MoneyReader.h"

#include "LedgroveError.h"

#include <QStringList>
#include <limits>

namespace MoneyReader {

namespace {

// Reads [sign] digits [mark digits] once every other decoration is gone.
std::optional<Currency> readDigits(const QString& text, QChar decimal) {
    QString s = text;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-'))) {
        negative = true;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1Char('+'))) {
        s.remove(0, 1);
    }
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
        if (ch.unicode() < '0' || ch.unicode() > '9')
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

QString unreadableMessage(const QString& text) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

std::optional<Currency> readPlain(const QString& text) {
    return readDigits(text.trimmed(), QLatin1Char('.'));
}

std::optional<Currency> readTyped(const QString& text, const QLocale& locale) {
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
        // French groups with a narrow no-break space; users type a plain one.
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
    return readDigits(s.trimmed(), dp.isEmpty() ? QLatin1Char('.') : dp.at(0));
}

OptionReading readOption(const QString& text, const QLocale& locale) {
    const auto plain = readPlain(text);
    const auto own = readTyped(text, locale);
    if (plain && own && *plain != *own)
        return {std::nullopt, true};
    return {plain ? plain : own, false};
}

Currency typed(const QString& text, const QLocale& locale) {
    const auto amount = readTyped(text, locale);
    if (!amount)
        throw LedgroveError(unreadableMessage(text));
    return *amount;
}

Currency option(const QString& text, const QLocale& locale) {
    const OptionReading r = readOption(text, locale);
    if (r.ambiguous) {
        const Currency plain = *readPlain(text);
        const Currency own = *readTyped(text, locale);
        throw LedgroveError(unreadableMessage(text) +
                            QStringLiteral(": it could mean %1 or %2; write %3 or %4.")
                                .arg(plain.formatPlain(), own.formatPlain(), plain.formatPlain(), own.formatPlain()));
    }
    if (!r.amount)
        throw LedgroveError(unreadableMessage(text));
    return *r.amount;
}

} // namespace MoneyReader

std::optional<Currency> Currency::parsePlain(const QString& text) {
    return MoneyReader::readPlain(text);
}

std::optional<Currency> Currency::parse(const QString& text, const QLocale& locale) {
    return MoneyReader::readTyped(text, locale);
}
