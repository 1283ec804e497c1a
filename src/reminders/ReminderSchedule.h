#pragma once

#include "Currency.h"

#include <QDate>
#include <QString>
#include <vector>

class BooksSession;
class TableView;

// The recurrence rules of a reminder (RmDateIndicator):
//   0 or 1 - every month on the same day of the month, carried down to the
//            month's last day where the month is shorter;
//   2      - every month on the N-th (RmWeekNumber, 1 to 5) occurrence of the
//            weekday of the previous occurrence; 5 means the last one where a
//            month has only four.
// Weekdays are numbered 1 = Sunday ... 7 = Saturday.
namespace ReminderSchedule {

constexpr int MinWeekNumber = 1;
constexpr int MaxWeekNumber = 5;

// 1 = Sunday ... 7 = Saturday.
int weekdayOf(const QDate& date);
bool isValidWeekNumber(int weekNumber);

// The N-th weekday `weekday` of the month, stepped back one week when it would
// fall into the next month. Meant for N from 1 to 5.
QDate NthWeekdayOfMonth(int year, int month, int n, int weekday);

// The occurrence after `date` under the rule. Always a date of the following
// month. Throws LedgroveError "Invalid RmDateIndicator" for an unknown rule and
// "Invalid RmWeekNumber" for rule 2 with N outside 1 to 5.
QDate NextReminderDate(int indicator, int weekNumber, const QDate& date);

} // namespace ReminderSchedule

// One reminder as the expansion reads it. A null RmDateIndicator counts as 0,
// a null RmWeekNumber as 0 (which rule 2 refuses).
struct TReminder {
    int account = 0;
    QDate date;    // first occurrence
    QDate endDate; // last day an occurrence may fall on; invalid = no occurrence
    QString description;
    Currency amount;
    int dateIndicator = 0;
    int weekNumber = 0;

    // The current row of a Reminders view.
    static TReminder fromView(const TableView& view);
};

// Expands reminders into dated occurrences in CalendarReminders. Each
// expansion is written in one transaction of the CalendarReminders file: a
// program stopped part-way leaves that account's occurrences as they were.
// An error of the schedule itself (an unknown rule) keeps what the steps
// before it wrote, as the command always has; an error of the database
// writes nothing.
class TReminderExpander {
public:
    explicit TReminderExpander(BooksSession& session);

    // "Add To Calendar" in the window: stores a reminder still being edited
    // in `reminders` (the window's Reminders view), then AddToCalendar(account).
    // Re-reads `reminders` (from its first row).
    void AddToCalendarShown(TableView& reminders, int account);

    // Removes every occurrence of `account`, then expands each of its
    // reminders in date order (RmDate, then as stored); with `keepUntil`
    // valid, no occurrence after that day is written. Other accounts'
    // occurrences are untouched. Throws on the first reminder that cannot be
    // expanded, after the occurrences before it (its own first one included)
    // are written; later reminders are not expanded. Moves no view. Every
    // expansion is announced (BooksSession::announceTableWritten).
    void AddToCalendar(int account, const QDate& keepUntil = QDate());

    // Appends the reminder's occurrences, from RmDate through RmEndDate
    // (inclusive). The first occurrence is RmDate whatever the rule; a rule 2
    // reminder whose week number is outside 1 to 5 stops after it with an
    // error that names the reminder.
    void ExpandReminder(const TReminder& reminder);

    // The dates ExpandReminder writes, appended to `dates`; throws as it
    // does, after appending the dates before the error.
    static void occurrenceDates(const TReminder& reminder, std::vector<QDate>& dates);

    // Store rule of the Reminders view: a rule 2 reminder must have a week
    // number from 1 to 5. Throws LedgroveError naming the field.
    static void checkReminderRow(const TableView& reminders);
    // Hangs checkReminderRow on every post of a Reminders view.
    static void installStoreRule(TableView& reminders);

private:
    struct Occurrence {
        const TReminder* reminder;
        QDate date;
    };
    // One transaction: the account's occurrences removed (when `account` is
    // not 0), then `rows` appended in order.
    void write(int account, const std::vector<Occurrence>& rows);

    BooksSession& m_session;
};
