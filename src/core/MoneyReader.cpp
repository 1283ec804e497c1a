#include "MoneyReader.h"

#include "LedgroveError.h"

#include <QStringList>
#include <limits>

namespace MoneyReader {

namespace {

enum class ExtraDecimals { Refuse, Round };

// Reads [sign] digits [mark digits] once every other decoration is gone.
// Decimals past the fourth are refused unless they are zeros, or rounded half
// away from zero.
std::optional<Currency> readDecimal(QStringView s, QChar decimal, ExtraDecimals extra) {
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        negative = s.at(i++) == QLatin1Char('-');
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 10;
    qint64 raw = 0; // ten-thousandths
    int fracDigits = 0;
    bool seenDecimal = false, anyDigit = false, roundUp = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == decimal && !seenDecimal) {
            seenDecimal = true;
            continue;
        }
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
        anyDigit = true;
        const int d = c.unicode() - '0';
        if (seenDecimal && fracDigits >= 4) {
            if (extra == ExtraDecimals::Refuse) {
                if (d != 0)
                    return std::nullopt; // more precision than the type holds
            } else if (fracDigits++ == 4) {
                roundUp = d >= 5;
            }
            continue;
        }
        if (raw > limit)
            return std::nullopt;
        raw = raw * 10 + d;
        if (seenDecimal)
            ++fracDigits;
    }
    if (!anyDigit)
        return std::nullopt;
    for (int k = fracDigits; k < 4; ++k) {
        if (raw > limit)
            return std::nullopt;
        raw *= 10;
    }
    if (roundUp)
        ++raw;
    if (raw > kMaxAmountRaw)
        return std::nullopt;
    return Currency::fromRaw(negative ? -raw : raw);
}

std::optional<Currency> readDigits(const QString& text, QChar decimal) {
    return readDecimal(text, decimal, ExtraDecimals::Refuse);
}

// Marks that set the direction of text and other characters that show
// nothing; bank exports put them around amounts in right-to-left languages.
bool isInvisible(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) ||
           u == 0xFEFF || u == 0x200B;
}

bool isBlank(QChar c) {
    return c.isSpace() || c.unicode() == 0x00A0 || c.unicode() == 0x202F || isInvisible(c);
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSign(QChar c) {
    return c == QLatin1Char('-') || c == QLatin1Char('+') || c == QChar(0x2212);
}

bool isCurrencyChar(QChar c) {
    return c.isLetter() || c.category() == QChar::Symbol_Currency || c.isMark();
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

std::optional<Currency> readBankNumber(const QString& text, QChar decimal) {
    // Blanks and control characters around the number are the file's layout.
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 0x20)
        --to;
    return readDecimal(QStringView(text).sliced(from, to - from), decimal, ExtraDecimals::Round);
}

std::optional<Currency> readBank(const QString& text, QChar decimal) {
    // Blanks and invisible marks at either end go; inside, they separate the
    // currency from the number or group the number's digits.
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    bool negative = false;
    if (to - from >= 2 && text.at(from) == QLatin1Char('(') && text.at(to - 1) == QLatin1Char(')')) {
        negative = true;
        ++from;
        --to;
    }
    // A currency before the number is one whole token: letters, symbols and
    // a "." inside or after an abbreviation ("EUR", "$", "CHF", "د.إ", "Fr."),
    // with signs and blanks around it in any order ("-$220.00", "$-12.00",
    // "EUR -4,50", "- $220.00").
    int signs = 0;
    bool currencySeen = false;
    while (from < to) {
        const QChar c = text.at(from);
        if (isBlank(c)) {
            ++from;
        } else if (isSign(c)) {
            if (++signs > 1)
                return std::nullopt;
            negative = negative != (c != QLatin1Char('+'));
            ++from;
        } else if (isCurrencyChar(c) && !currencySeen) {
            currencySeen = true;
            while (from < to && (isCurrencyChar(text.at(from)) ||
                                 (text.at(from) == QLatin1Char('.') && from + 1 < to &&
                                  (isCurrencyChar(text.at(from + 1)) || isBlank(text.at(from + 1))))))
                ++from;
        } else {
            break;
        }
    }
    // A currency after the number, the same way ("4,50 €", "4.750 د.إ", "12 CHF").
    bool trailing = false;
    while (to > from) {
        const QChar c = text.at(to - 1);
        if (isBlank(c)) {
            --to;
        } else if (!trailing &&
                   (isCurrencyChar(c) || (c == QLatin1Char('.') && to - 2 > from && text.at(to - 2).isLetter()))) {
            trailing = true;
            if (c == QLatin1Char('.'))
                --to;
            while (to > from && (isCurrencyChar(text.at(to - 1)) || (text.at(to - 1) == QLatin1Char('.') &&
                                                                     to - 1 > from && isCurrencyChar(text.at(to - 2)))))
                --to;
        } else {
            break; // "12.00-" and other trailing marks stay unreadable
        }
    }
    // The number: digits, one decimal mark, and thousands separators (the
    // other mark, an apostrophe, a blank) that each group three digits (two in
    // lakh grouping, before another separator) and never follow the decimal
    // mark: "-4,50" or "1.234,56" read with a decimal point are unreadable,
    // not -450.00 or -1.23.
    const QChar thousands = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const auto isSeparator = [&](QChar c) {
        return c == thousands || c == QLatin1Char('\'') || c == QChar(0x2019) || isBlank(c);
    };
    QString number;
    number.reserve(to - from);
    bool seenDecimal = false;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (isSeparator(c)) {
            if (number.isEmpty())
                return std::nullopt;
            qsizetype digits = 0;
            while (i + 1 + digits < to && isDigit(text.at(i + 1 + digits)))
                ++digits;
            const qsizetype next = i + 1 + digits;
            const bool anotherSeparator = next < to && isSeparator(text.at(next));
            if (seenDecimal || !(digits == 3 || (digits == 2 && anotherSeparator)))
                return std::nullopt;
            continue;
        }
        seenDecimal = seenDecimal || c == decimal;
        if (!isDigit(c) && c != decimal)
            return std::nullopt;
        number += c;
    }
    if (number.isEmpty())
        return std::nullopt;
    const std::optional<Currency> value = readDecimal(number, decimal, ExtraDecimals::Round);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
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
