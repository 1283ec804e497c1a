#pragma once

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// Money as signed 64-bit fixed point in ten-thousandths (four decimals).
// Arithmetic is exact; conversions to and from text never pass through double.
class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(qint64 tenThousandths) {
        Currency c;
        c.m_raw = tenThousandths;
        return c;
    }
    static constexpr Currency fromCents(qint64 cents) { return fromRaw(cents * 100); }
    static constexpr Currency fromUnits(qint64 units) { return fromRaw(units * Scale); }
    // Rounds half away from zero to the nearest ten-thousandth.
    static Currency fromDouble(double value);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }
    constexpr Currency abs() const { return fromRaw(m_raw < 0 ? -m_raw : m_raw); }

    constexpr Currency operator-() const { return fromRaw(-m_raw); }
    constexpr Currency operator+(Currency o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_raw - o.m_raw); }
    constexpr Currency& operator+=(Currency o) {
        m_raw += o.m_raw;
        return *this;
    }
    constexpr Currency& operator-=(Currency o) {
        m_raw -= o.m_raw;
        return *this;
    }
    constexpr auto operator<=>(const Currency&) const = default;

    // "#,##0.00": grouping and decimal separators of the locale, two decimals
    // (rounded half away from zero), a leading minus for negative amounts.
    QString format(const QLocale& locale = QLocale()) const;
    // "0.00": no grouping, "." as decimal separator. Stable text for files.
    QString formatPlain() const;

    // Reads an amount as a user types it in the given locale: an optional
    // leading "-" or "+", optional currency symbol, group separators between
    // groups of three digits, up to four decimals. Returns nothing for
    // unreadable text, and for "(100)", "100-" or "1,0,0".
    static std::optional<Currency> parse(const QString& text, const QLocale& locale = QLocale());
    // Reads "1234.5", "-0.25" (C locale, no grouping).
    static std::optional<Currency> parsePlain(const QString& text);

private:
    qint64 m_raw = 0;
};

Q_DECLARE_METATYPE(Currency)
