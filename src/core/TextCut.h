#pragma once

#include <QString>

namespace TextCut {

// The text cut to at most `length` UTF-16 units (a column's width), never
// between the two halves of a surrogate pair: a character that would be
// split is left out whole. A `length` of 0 or less means no limit.
QString toLength(const QString& text, qsizetype length);

} // namespace TextCut
