#pragma once

#include "Currency.h"

#include <QLocale>
#include <QString>
#include <optional>

// Text becomes money here, by one set of rules for each kind of text:
//
// - typed: what a user types into a register cell, the transfer window or
//   the search, in the user's regional settings (QLocale()): an optional
//   leading "-" or "+", an optional currency symbol, the locale's group
//   separator only between groups of three digits of the whole part, the
//   locale's decimal mark, up to four decimals. "(100)", "100-" and "1,0,0"
//   are refused rather than guessed at.
// - plain: the form Ledgrove writes into files and scripts write:
//   "1234.56", "-0.25" (digits, one "." and an optional leading sign).
// - option: a value given on the command line: the plain form always, and
//   the user's own (typed) form as well, as long as the two do not read the
//   same text differently. Under de_DE "1.500" is 1.50 in the plain form and
//   1,500.00 in the user's; such a text is refused, never guessed.
//
// Every reader refuses magnitudes beyond kMaxAmountRaw and more than four
// decimals (unless the extra digits are zeros).
namespace MoneyReader {

// Largest magnitude an amount may have when it enters the books (typed,
// imported, transferred), in ten-thousandths: 999,999,999,999.99. No bank
// moves more at once, and with it a register needs hundreds of such rows
// before a balance overflows.
inline constexpr qint64 kMaxAmountRaw = 9'999'999'999'999'900;

inline bool withinLimit(Currency amount) {
    return amount.raw() >= -kMaxAmountRaw && amount.raw() <= kMaxAmountRaw;
}

// "'%s' is not a valid floating point value", the message for unreadable amounts.
QString unreadableMessage(const QString& text);

std::optional<Currency> readPlain(const QString& text);
std::optional<Currency> readTyped(const QString& text, const QLocale& locale = QLocale());

// The outcome of reading a command-line value: `amount` when it reads one
// way only; `ambiguous` when the plain and the user's form both read it, to
// different amounts (`amount` is then empty).
struct OptionReading {
    std::optional<Currency> amount;
    bool ambiguous = false;
};
OptionReading readOption(const QString& text, const QLocale& locale = QLocale());

// The throwing forms: LedgroveError with unreadableMessage(text); for an
// ambiguous option the message goes on to name both readings.
Currency typed(const QString& text, const QLocale& locale = QLocale());
Currency option(const QString& text, const QLocale& locale = QLocale());

} // namespace MoneyReader
