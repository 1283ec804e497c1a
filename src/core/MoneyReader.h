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
// - bank: what banks write in statement files, whatever the user's region:
//   a bare number (readBankNumber) or a spreadsheet cell with its
//   decorations (readBank). The file, not the desktop, gives the decimal mark.
//   Decimals past the fourth are rounded half away from zero.
//
// Every reader refuses magnitudes beyond kMaxAmountRaw; all but the bank
// readers refuse more than four decimals (unless the extra digits are zeros).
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

// A bare number as statement files write it: blanks and control characters
// around it, an optional leading "-" or "+", digits and at most one `decimal`
// mark; no grouping, no symbol.
std::optional<Currency> readBankNumber(const QString& text, QChar decimal);
// A bank file's amount cell, with `decimal` ("." or ",") as the decimal mark
// and the other one, apostrophes and blanks as thousands separators (groups
// of three digits, or two before another separator in lakh grouping), never
// after the decimal mark; currency symbols and codes before or after the
// number, signs before it, "(x)" as negative; invisible direction marks are
// ignored. Nothing for anything else ("12.00-", two decimal marks, no digits,
// "-4,50" read with a decimal point).
std::optional<Currency> readBank(const QString& text, QChar decimal);

// The throwing forms: LedgroveError with unreadableMessage(text); for an
// ambiguous option the message goes on to name both readings.
Currency typed(const QString& text, const QLocale& locale = QLocale());
Currency option(const QString& text, const QLocale& locale = QLocale());

} // namespace MoneyReader
