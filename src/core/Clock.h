#pragma once

#include <QDate>
#include <QDateTime>

// The one source of "today" and "now". Tests pin it; the program reads the
// system clock.
class Clock {
public:
    static QDate today();
    static QDateTime now();
    // Pins the clock to a fixed moment; an invalid value returns to the system clock.
    static void pin(const QDateTime& moment);
    static void pin(const QDate& day) { pin(QDateTime(day, QTime(12, 0))); }
    static void unpin() { pin(QDateTime()); }
};
