/*
 * Gives a LedgroveError's own message, else what() decoded as local 8-bit.
 */
#include "LedgroveError.h"

QString errorMessage(const std::exception& e) {
    if (const auto* le = dynamic_cast<const LedgroveError*>(&e))
        return le->message();
    return QString::fromLocal8Bit(e.what());
}
