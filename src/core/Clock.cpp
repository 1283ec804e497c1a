/*
 * now() gives the pinned moment while valid, else system time; today() takes its date.
 */
#include "Clock.h"

namespace {
QDateTime& pinned() {
    static QDateTime moment;
    return moment;
}
} // namespace

QDate Clock::today() {
    return now().date();
}

QDateTime Clock::now() {
    return pinned().isValid() ? pinned() : QDateTime::currentDateTime();
}

void Clock::pin(const QDateTime& moment) {
    pinned() = moment;
}
