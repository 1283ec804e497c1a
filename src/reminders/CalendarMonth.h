#pragma once

#include "Currency.h"

#include <QDate>
#include <QStringList>
#include <array>
#include <optional>

class Database;
class TableView;

// A day whose balance, as the calendar shows it, is below the account's minimum.
struct TLowBalanceDay {
    QDate Date;
    Currency Balance;
};

// One day cell of the calendar.
struct TCalendarDay {
    QDate DayDate;
    QStringList EntryLines;    // register lines of the day: payee (12 characters), two blanks, amount
    QStringList ReminderLines; // "Rm: " description, two blanks, amount in the locale's currency form
    Currency DayBalance;       // balance shown in the cell
};

// The month calendar of the current account, without a window: the 42 day
// cells of six weeks (Sunday first), what each lists, its balance and its
// rich text. Cells are numbered 1 (top left) to 42 (bottom right), row by row.
//
// Days up to today show the register balance at the end of the day; later days
// project it: the previous day's balance plus the day's register rows (entered
// ahead of their date) and the day's reminder occurrences.
// The account is the current row of the accounts view when the data is read.
//
// An account with a minimum balance (AccMinBalance) has every day from today
// on whose balance is below it marked; days before today are history and are
// not marked, nor is any day of an account without a minimum.
class CalendarMonth {
public:
    static constexpr int CellCount = 42;
    enum class CellKind { Outside, Today, Normal };

    // The calendar of the current account, read when the data is read (the calendar window).
    // `accounts` (the window's accounts view) outlives the calendar.
    CalendarMonth(Database& db, const TableView& accounts);
    // The calendar of `account`.
    CalendarMonth(Database& db, int account);

    // Grid rows 1 to 6 and columns 0 (Sunday) to 6 → cell index 1 to 42.
    static int cellIndex(int row, int column) { return (row - 1) * 7 + column + 1; }
    // The Sunday on or before the 1st of x's month: the date of cell 1.
    static QDate firstCellDate(const QDate& x);

    // ComputeCarriedBalance, then FillMonth.
    void BuildMonth(const QDate& x);
    // The balance at the end of the day before the first cell of x's month:
    // the register balance at the end of that day, plus, when it is after
    // today, the reminder occurrences after today up to it.
    void ComputeCarriedBalance(const QDate& x);
    // Year, month, cell dates, then register lines, reminder lines and balances.
    void FillMonth(const QDate& x);
    void LoadRegisterEntries();
    void AddRegisterLines(int index, const QString& payee, Currency debit, Currency credit);
    void LoadReminderEntries();
    void ComputeDayBalances();
    // AccBegBal plus every register row dated on or before `day`.
    Currency BalanceAsOf(const QDate& day) const;
    // Sum of the account's reminder occurrences on `day`.
    Currency RemindersTotalOn(const QDate& day) const;
    // Sum of the account's reminder occurrences from `from` through `to`.
    Currency RemindersTotalBetween(const QDate& from, const QDate& to) const;

    // Whether the cell's day (today or later) has a balance below the
    // account's minimum.
    bool isBelowMinimum(int index) const;
    // What the mark of such a cell says: "Projected balance 120.00 is below
    // the minimum balance of 500.00" (money in the user's form); empty for a
    // cell without the mark.
    QString belowMinimumText(int index) const;
    // The account's minimum balance; nothing when it has none.
    static std::optional<Currency> minimumOf(Database& db, int account);
    // The days from `from` through `to` whose balance, as the calendar shows
    // it, is below the account's minimum, oldest first; none when the account
    // has no minimum. Days before today are never listed.
    static QList<TLowBalanceDay> daysBelowMinimum(Database& db, int account, const QDate& from, const QDate& to);

    // The rich text of a day cell (index 1 to 42).
    QString CellText(int index) const;
    CellKind cellKind(int index) const;
    // The day of the month of a cell, without leading zero.
    QString dayNumberText(int index) const;
    // "mmmm yyyy" of a date in the user's locale: "March 2025".
    static QString monthTitle(const QDate& date);
    // The locale's full weekday name of grid column 0 (Sunday) to 6.
    static QString weekdayTitle(int column);
    // A reminder amount as the calendar writes it: the locale's currency form, two decimals.
    static QString reminderAmountText(Currency amount);

    quint16 FYear = 0;
    quint16 FMonth = 0;
    Currency CarriedBalance;
    std::optional<Currency> Minimum; // the account's, read with the month

    const TCalendarDay& CalendarDays(int index) const { return m_days.at(size_t(index - 1)); }
    QDate FCalDate(int index) const { return CalendarDays(index).DayDate; }

private:
    struct Account {
        bool valid = false;
        int number = 0;
        Currency begBal;
        std::optional<Currency> minimum;
    };
    Account currentAccount() const;
    TCalendarDay& day(int index) { return m_days.at(size_t(index - 1)); }
    int indexOf(const QDate& date) const; // 0 when outside the grid

    Database& m_db;
    const TableView* m_accounts = nullptr; // the current account's view, when no account is given
    std::optional<int> m_account;          // none: the current account
    std::array<TCalendarDay, CellCount> m_days;
    // While BuildMonth runs: the register balance at the end of the day
    // before the first cell (that cell's date, the balance), when the carried
    // balance read it, so that the day balances need not sum those rows again.
    std::optional<std::pair<QDate, Currency>> m_balanceBeforeGrid;
};
