/*
 * Builds one month of the calendar for an account: the 42 cell dates, each day's register and
 * reminder lines, and a balance per cell, then renders cell text and marks days under the
 * account's minimum. BuildMonth is the entry point: ComputeCarriedBalance sets the balance before
 * the grid, then FillMonth sets the cell dates before the loaders run, since indexOf and every
 * query bound read them. Each step reads the account anew through currentAccount, from the
 * Accounts table when a number was given and from the accounts view's current row otherwise. The
 * carried-balance step hands its register sum to ComputeDayBalances through m_balanceBeforeGrid,
 * which lives only while BuildMonth runs.
 */
#include "CalendarMonth.h"

#include "Clock.h"
#include "Database.h"
#include "Dates.h"
#include "Query.h"
#include "TableView.h"

#include <QHash>
#include <QLocale>
#include <QScopeGuard>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// SUM over no matching rows yields one row holding NULL, and an empty result has no row at all;
// both read as zero here.
Currency sumOrZero(const Query& q, const QString& column) {
    return q.isEmpty() || q.isNull(column) ? Currency() : q.asCurrency(column);
}

} // namespace

CalendarMonth::CalendarMonth(Database& db, const TableView& accounts) : m_db(db), m_accounts(&accounts) {}

CalendarMonth::CalendarMonth(Database& db, int account) : m_db(db), m_account(account) {}

QDate CalendarMonth::firstCellDate(const QDate& x) {
    const QDate first(x.year(), x.month(), 1);
    // dayOfWeek is 1 for Monday to 7 for Sunday, so the modulo gives the days since Sunday: a 1st
    // on Wednesday (3) starts the grid three days earlier, and a 1st on Sunday (7 % 7 = 0) is cell
    // 1 itself.
    return first.addDays(-(first.dayOfWeek() % 7)); // back to Sunday
}

CalendarMonth::Account CalendarMonth::currentAccount() const {
    Account a;
    // With a fixed account number, an account missing from Accounts gives an invalid Account, and
    // a NULL AccMinBalance leaves minimum empty so nothing is marked; money columns are read as
    // raw integers.
    if (m_account) {
        const SqlResult r =
            m_db.query(QStringLiteral("SELECT AccBegBal, AccMinBalance FROM Accounts WHERE AccNumber = :Acc"),
                       {{QStringLiteral("Acc"), *m_account}});
        if (r.rows.isEmpty())
            return a;
        a.valid = true;
        a.number = *m_account;
        a.begBal = Currency::fromRaw(r.rows.first().at(0).toLongLong());
        if (!r.rows.first().at(1).isNull())
            a.minimum = Currency::fromRaw(r.rows.first().at(1).toLongLong());
        return a;
    }
    const TableView* accounts = m_accounts;
    // In view mode a closed view, no current row, or a row being inserted all give an invalid
    // account, so every loader clears its lines and reads nothing.
    if (!accounts || !accounts->isOpen() || accounts->currentRow() < 0 || accounts->state() == TableView::State::Insert)
        return a;
    // A row with a NULL AccNumber is still read but marked invalid.
    a.valid = !accounts->isNull(QStringLiteral("AccNumber"));
    a.number = int(accounts->asInt(QStringLiteral("AccNumber")));
    a.begBal = accounts->asCurrency(QStringLiteral("AccBegBal"));
    if (!accounts->isNull(QStringLiteral("AccMinBalance")))
        a.minimum = accounts->asCurrency(QStringLiteral("AccMinBalance"));
    return a;
}

int CalendarMonth::indexOf(const QDate& date) const {
    // Cell 1's date is day 0: a date 0 to 41 days after it maps to cells 1 to 42, and any date
    // before cell 1 or after cell 42 gives 0, which the loaders skip.
    const qint64 offset = FCalDate(1).daysTo(date);
    return offset >= 0 && offset < CellCount ? int(offset) + 1 : 0;
}

void CalendarMonth::BuildMonth(const QDate& x) {
    m_balanceBeforeGrid.reset();
    // The guard clears the cached balance however BuildMonth leaves, exceptions included, so a
    // FillMonth called on its own never reuses a balance left from an earlier build.
    const auto forget = qScopeGuard([this] { m_balanceBeforeGrid.reset(); });
    ComputeCarriedBalance(x);
    FillMonth(x);
}

void CalendarMonth::ComputeCarriedBalance(const QDate& x) {
    const QDate before = firstCellDate(x).addDays(-1);
    const QDate today = Clock::today();
    // Up to today the register balance alone is the carry, cached under cell 1's date for
    // ComputeDayBalances; when the day before the grid is still ahead, reminder occurrences from
    // tomorrow through that day are projected on top, and nothing is cached.
    if (before <= today) {
        CarriedBalance = BalanceAsOf(before);
        if (currentAccount().valid)
            m_balanceBeforeGrid.emplace(firstCellDate(x), CarriedBalance);
    } else
        CarriedBalance = BalanceAsOf(before) + RemindersTotalBetween(today.addDays(1), before);
}

void CalendarMonth::FillMonth(const QDate& x) {
    FYear = quint16(x.year());
    FMonth = quint16(x.month());
    // Minimum is read with the month, so isBelowMinimum and belowMinimumText compare against the
    // minimum as it was when this month was filled.
    Minimum = currentAccount().minimum;
    const QDate first = firstCellDate(x);
    // The dates must be set before the loaders: indexOf and the bounds FCalDate(1) and
    // FCalDate(CellCount) read them.
    for (int i = 1; i <= CellCount; ++i)
        day(i).DayDate = first.addDays(i - 1);
    LoadRegisterEntries();
    LoadReminderEntries();
    ComputeDayBalances();
}

void CalendarMonth::LoadRegisterEntries() {
    // Lines are cleared before the account check, so an invalid account leaves every cell empty
    // instead of keeping the previous month's lines.
    for (auto& d : m_days)
        d.EntryLines.clear();
    const Account account = currentAccount();
    if (!account.valid)
        return;
    // The rows of the 42 days in the register's order (account, date, then as stored).
    Query q(m_db, QStringLiteral("qRegisterEntries"),
            QStringLiteral("SELECT CrDate, CrPayee, CrAmountDebit, CrAmountCredit FROM CheckRegister "
                           "WHERE CrAcct = :A AND CrDate >= :F AND CrDate <= :L ORDER BY CrDate, rowid"));
    q.setParam(QStringLiteral("A"), account.number);
    q.setParam(QStringLiteral("F"), FCalDate(1));
    q.setParam(QStringLiteral("L"), FCalDate(CellCount));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const int i = indexOf(q.asDate(QStringLiteral("CrDate")));
        if (i > 0)
            AddRegisterLines(i, q.asString(QStringLiteral("CrPayee")), q.asCurrency(QStringLiteral("CrAmountDebit")),
                             q.asCurrency(QStringLiteral("CrAmountCredit")));
    }
}

void CalendarMonth::AddRegisterLines(int index, const QString& payee, Currency debit, Currency credit) {
    // The payee is cut to 12 characters; a row with both a debit and a credit gets two lines, a
    // row with neither gets none.
    const QString p = payee.left(12);
    if (!debit.isZero())
        day(index).EntryLines << QStringLiteral("%1  %2").arg(p, debit.format());
    if (!credit.isZero())
        day(index).EntryLines << QStringLiteral("%1  %2").arg(p, credit.format());
}

void CalendarMonth::LoadReminderEntries() {
    for (auto& d : m_days)
        d.ReminderLines.clear();
    const Account account = currentAccount();
    if (!account.valid)
        return;
    Query q(m_db, QStringLiteral("qReminderEntries"),
            QStringLiteral("SELECT RmDate, RmDescription, RmAmount FROM CalendarReminders "
                           "WHERE RmAccount = :A AND RmDate >= :F AND RmDate <= :L ORDER BY RmDate, rowid"));
    q.setParam(QStringLiteral("A"), account.number);
    q.setParam(QStringLiteral("F"), FCalDate(1));
    q.setParam(QStringLiteral("L"), FCalDate(CellCount));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        // Each occurrence is one line; a date outside the grid gives index 0 and is dropped.
        const int i = indexOf(q.asDate(QStringLiteral("RmDate")));
        if (i > 0)
            day(i).ReminderLines << QStringLiteral("Rm: ") + q.asString(QStringLiteral("RmDescription")) +
                                        QStringLiteral("  ") +
                                        reminderAmountText(q.asCurrency(QStringLiteral("RmAmount")));
    }
}

void CalendarMonth::ComputeDayBalances() {
    const QDate today = Clock::today();
    const Account account = currentAccount();
    // One statement gives the balance at the end of the day before the first
    // cell and the net change of each day of the grid; the actual balance of
    // a cell is their running sum. A day's rows are those whose date text
    // sorts before the next day's, as BalanceAsOf counts them.
    Currency before = account.begBal;
    std::vector<std::pair<QString, Currency>> changes; // date text → net change of that date, ascending
    QHash<QString, Currency> reminders;                // ISO date → the day's reminder total
    if (account.valid) {
        // The carried balance of this month summed the rows before the grid
        // already (they are most of an account's rows): only the grid's days
        // are read then.
        const bool knownBefore = m_balanceBeforeGrid && m_balanceBeforeGrid->first == FCalDate(1);
        // The cached balance is used only when it belongs to this grid, matched by cell 1's date;
        // otherwise the UNION form's first branch, marked by its NULL date, sums every row before
        // the grid.
        if (knownBefore)
            before = m_balanceBeforeGrid->second;
        Query q(m_db, QStringLiteral("qDayBalances"),
                knownBefore ? QStringLiteral("SELECT CrDate AS D, COALESCE(SUM(CrAmountDebit), 0) AS Deb, "
                                             "COALESCE(SUM(CrAmountCredit), 0) AS Cre FROM CheckRegister "
                                             "WHERE CrAcct = :A AND CrDate >= :F AND CrDate < :E GROUP BY CrDate")
                            : QStringLiteral("SELECT NULL AS D, COALESCE(SUM(CrAmountDebit), 0) AS Deb, "
                                             "COALESCE(SUM(CrAmountCredit), 0) AS Cre FROM CheckRegister "
                                             "WHERE CrAcct = :A AND CrDate < :F "
                                             "UNION ALL SELECT CrDate, COALESCE(SUM(CrAmountDebit), 0), "
                                             "COALESCE(SUM(CrAmountCredit), 0) FROM CheckRegister "
                                             "WHERE CrAcct = :A AND CrDate >= :F AND CrDate < :E GROUP BY CrDate"));
        q.setParam(QStringLiteral("A"), account.number);
        q.setParam(QStringLiteral("F"), FCalDate(1));
        // E is the day after the last cell, used with a strict less-than, the same bound the
        // per-day loop below applies.
        q.setParam(QStringLiteral("E"), FCalDate(CellCount).addDays(1));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            // Debits add to the balance and credits subtract, as in BalanceAsOf.
            const Currency change = q.asCurrency(QStringLiteral("Deb")) - q.asCurrency(QStringLiteral("Cre"));
            if (q.isNull(QStringLiteral("D")))
                before += change;
            else
                changes.emplace_back(q.asString(QStringLiteral("D")), change);
        }
        // GROUP BY and UNION ALL promise no order, and the loop below consumes changes in
        // ascending date text, so they are sorted here.
        std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Query r(m_db, QStringLiteral("qDayReminders"),
                QStringLiteral("SELECT RmDate, SUM(RmAmount) AS Total FROM CalendarReminders "
                               "WHERE RmAccount = :A AND RmDate >= :F AND RmDate <= :L GROUP BY RmDate"));
        r.setParam(QStringLiteral("A"), account.number);
        r.setParam(QStringLiteral("F"), FCalDate(1));
        r.setParam(QStringLiteral("L"), FCalDate(CellCount));
        r.open();
        // A date whose reminder total is NULL gets no entry and counts as zero through value().
        for (r.first(); !r.eof(); r.next())
            if (!r.isNull(QStringLiteral("Total")))
                reminders.insert(r.asString(QStringLiteral("RmDate")), r.asCurrency(QStringLiteral("Total")));
    }

    Currency actual = before;
    size_t next = 0;
    // c carries the shown balance from cell to cell; its start from CarriedBalance matters only
    // when cell 1 is after today, since each day up to today resets it to the register balance.
    Currency c = CarriedBalance;
    for (int i = 1; i <= CellCount; ++i) {
        TCalendarDay& d = day(i);
        const QString end = Dates::toIso(d.DayDate.addDays(1));
        const Currency dayBefore = actual;
        // With end "2025-03-06", changes dated "2025-03-05" are added while the first dated
        // "2025-03-06" waits for the next cell; dayBefore keeps the sum before them, so the day's
        // own change is actual - dayBefore.
        while (next < changes.size() && changes[next].first < end)
            actual += changes[next++].second;
        // Projected example: c is 1000.00 after today's cell, the next day's rows net -200.00 and
        // its reminders total -50.00, so that cell shows 750.00; an invalid account shows zero up
        // to today.
        if (d.DayDate <= today)
            c = account.valid ? actual : Currency();
        else // the rows already entered for the day count as surely as its reminders
            c += (actual - dayBefore) + reminders.value(Dates::toIso(d.DayDate));
        d.DayBalance = c;
    }
}

Currency CalendarMonth::BalanceAsOf(const QDate& dayDate) const {
    const Account account = currentAccount();
    if (!account.valid)
        return {};
    Query q(m_db, QStringLiteral("qBalanceAsOf"),
            QStringLiteral("SELECT SUM(CrAmountDebit) AS Deb, SUM(CrAmountCredit) AS Cre FROM CheckRegister "
                           "WHERE CrAcct = :A   AND CrDate < :D"));
    q.setParam(QStringLiteral("A"), account.number);
    // The bound is the following day with a strict less-than, so every row dated on dayDate
    // counts, as in ComputeDayBalances.
    q.setParam(QStringLiteral("D"), dayDate.addDays(1));
    q.open();
    return account.begBal + sumOrZero(q, QStringLiteral("Deb")) - sumOrZero(q, QStringLiteral("Cre"));
}

// Matches RmDate exactly; an invalid account gives zero without a query.
Currency CalendarMonth::RemindersTotalOn(const QDate& dayDate) const {
    const Account account = currentAccount();
    if (!account.valid)
        return {};
    Query q(
        m_db, QStringLiteral("qRemindersTotal"),
        QStringLiteral("SELECT SUM(RmAmount) AS Total FROM CalendarReminders WHERE RmAccount = :A   AND RmDate = :D"));
    q.setParam(QStringLiteral("A"), account.number);
    q.setParam(QStringLiteral("D"), dayDate);
    q.open();
    return sumOrZero(q, QStringLiteral("Total"));
}

Currency CalendarMonth::RemindersTotalBetween(const QDate& from, const QDate& to) const {
    const Account account = currentAccount();
    // Both ends are inclusive; a reversed range or an invalid account gives zero without a query.
    if (!account.valid || to < from)
        return {};
    Query q(m_db, QStringLiteral("qRemindersTotal"),
            QStringLiteral("SELECT SUM(RmAmount) AS Total FROM CalendarReminders "
                           "WHERE RmAccount = :A AND RmDate >= :F AND RmDate <= :L"));
    q.setParam(QStringLiteral("A"), account.number);
    q.setParam(QStringLiteral("F"), from);
    q.setParam(QStringLiteral("L"), to);
    q.open();
    return sumOrZero(q, QStringLiteral("Total"));
}

bool CalendarMonth::isBelowMinimum(int index) const {
    const TCalendarDay& d = CalendarDays(index);
    // Strictly below: a balance equal to the minimum is not marked.
    return Minimum && d.DayDate.isValid() && d.DayDate >= Clock::today() && d.DayBalance < *Minimum;
}

QString CalendarMonth::belowMinimumText(int index) const {
    if (!isBelowMinimum(index))
        return {};
    const TCalendarDay& d = CalendarDays(index);
    return QStringLiteral("%1 %2 is below the minimum balance of %3")
        .arg(d.DayDate > Clock::today() ? QStringLiteral("Projected balance") : QStringLiteral("Balance"),
             d.DayBalance.format(), Minimum->format());
}

std::optional<Currency> CalendarMonth::minimumOf(Database& db, int account) {
    const SqlResult r = db.query(QStringLiteral("SELECT AccMinBalance FROM Accounts WHERE AccNumber = :Acc"),
                                 {{QStringLiteral("Acc"), account}});
    // An account that does not exist and a NULL minimum both give nothing.
    if (r.rows.isEmpty() || r.rows.first().at(0).isNull())
        return std::nullopt;
    return Currency::fromRaw(r.rows.first().at(0).toLongLong());
}

QList<TLowBalanceDay> CalendarMonth::daysBelowMinimum(Database& db, int account, const QDate& from, const QDate& to) {
    QList<TLowBalanceDay> days;
    // Starting at the later of from and today keeps past days out of the list.
    const QDate first = std::max(from, Clock::today());
    if (!minimumOf(db, account) || !first.isValid() || !to.isValid() || to < first)
        return days;
    // Month by month as the calendar builds them, so that the days listed are
    // the days the calendar marks, with the balances it shows.
    CalendarMonth month(db, account);
    // Each month is built in full and only cells of its own month are kept, because neighbouring
    // grids share their edge weeks; that lists every day once and in date order, and days of the
    // first month before first are dropped by the filter.
    for (QDate m(first.year(), first.month(), 1); m <= to; m = m.addMonths(1)) {
        // The month reads its account by number, so no view is needed, and BuildMonth's cached
        // carry lets each month's day balances read only the grid's rows.
        month.BuildMonth(m);
        for (int i = 1; i <= CellCount; ++i) {
            const TCalendarDay& d = month.CalendarDays(i);
            if (d.DayDate.month() == m.month() && d.DayDate >= first && d.DayDate <= to && month.isBelowMinimum(i))
                days.push_back({d.DayDate, d.DayBalance});
        }
    }
    return days;
}

QString CalendarMonth::CellText(int index) const {
    const TCalendarDay& d = CalendarDays(index);
    // The balance comes first in a blue right-aligned paragraph; register lines follow separated
    // by <BR>, green when the line contains "Deposit" matched case-sensitively, then every
    // reminder line in red, each preceded by <BR>.
    QString s = QStringLiteral("<P align=\"right\"><FONT color=\"#3399FF\"><B>&nbsp;") + d.DayBalance.format() +
                QStringLiteral("</B></FONT></P>");
    // Payees and descriptions come from bank files and typing: escaped, so
    // that a "<" or "&" in them shows as written.
    for (int n = 0; n < d.EntryLines.size(); ++n) {
        const QString& line = d.EntryLines[n];
        if (n > 0)
            s += QStringLiteral("<BR>");
        if (line.contains(QStringLiteral("Deposit"), Qt::CaseSensitive))
            s += QStringLiteral("<P align=\"right\"><FONT size=\"1\" color=\"green\">");
        else
            s += QStringLiteral("<P align=\"right\"><FONT size=\"1\" color=\"black\">");
        s += line.toHtmlEscaped() + QStringLiteral("</FONT>");
    }
    for (const QString& line : d.ReminderLines)
        s += QStringLiteral("<BR><P align=\"right\"><FONT color=\"red\">") + line.toHtmlEscaped() +
             QStringLiteral("</FONT>");
    return s;
}

CalendarMonth::CellKind CalendarMonth::cellKind(int index) const {
    const QDate d = FCalDate(index);
    // Only the month number is compared, which is enough because a 42-day grid never reaches the
    // same month of another year; a today outside the shown month stays Outside.
    if (d.month() != FMonth)
        return CellKind::Outside;
    if (d == Clock::today())
        return CellKind::Today;
    return CellKind::Normal;
}

QString CalendarMonth::dayNumberText(int index) const {
    return QString::number(FCalDate(index).day());
}

QString CalendarMonth::monthTitle(const QDate& date) {
    // The default QLocale gives the user's month name, and the day is fixed to 1 so any date of
    // the month gives the same title.
    return QLocale().toString(QDate(date.year(), date.month(), 1), QStringLiteral("MMMM yyyy"));
}

// Columns 1 to 6 already equal Qt's Monday to Saturday numbers.
QString CalendarMonth::weekdayTitle(int column) {
    // Column 0 is Sunday, Qt's day 7.
    return QLocale().dayName(column == 0 ? 7 : column, QLocale::LongFormat);
}

QString CalendarMonth::reminderAmountText(Currency amount) {
    // Rounded to cents in integers first (half away from zero), so the double
    // handed to the locale already holds the two decimals that are shown.
    const qint64 raw = amount.raw();
    // raw is counted in hundredths of a cent here: 12350 becomes (12350 + 50) / 100 = 124 cents,
    // shown as 1.24, and -12350 becomes -124, so halves go away from zero.
    const qint64 cents = raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    const QLocale locale;
    return locale.toCurrencyString(double(cents) / 100.0, locale.currencySymbol(), 2);
}
