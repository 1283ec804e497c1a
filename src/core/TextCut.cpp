/*
 * Cuts text to a UTF-16 length. For example, "ab" plus one surrogate pair cut to 3 gives "ab".
 */
#include "TextCut.h"

namespace TextCut {

QString toLength(const QString& text, qsizetype length) {
    if (length <= 0 || text.size() <= length)
        return text;
    qsizetype cut = length;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

} // namespace TextCut
