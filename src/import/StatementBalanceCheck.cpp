/*
 * Picks which of a statement's stated balances to check, records each through the books engine
 * beside the books' own balance of that day, and words the outcome for display. BalancesToCompare
 * filters the file's balances and keeps one per date. CompareStatementBalance is then called for
 * each balance it returns: it writes the statement balance first and then reads the books' balance
 * as of that date. BalanceCheckText turns the resulting check into a sentence.
 */
#include "StatementBalanceCheck.h"

#include "BooksSession.h"
#include "Dates.h"

#include <QMap>
#include <QSet>

#include <limits>

QVector<TStatementBalance> BalancesToCompare(const TStatementRecords& statement) {
    // Empty when the statement has no account IDs, in which case no ID filters the balances.
    const QSet<QString> read(statement.AccountIds.cbegin(), statement.AccountIds.cend());
    QSet<QString> ids;
    QMap<QDate, TStatementBalance> byDay; // a later one of the same day replaces an earlier one
    for (const TStatementBalance& b : statement.Balances) {
        if (!read.isEmpty() && !read.contains(b.AccountId))
            continue;
        ids.insert(b.AccountId);
        // Keyed by date, so the result comes out oldest first.
        byDay.insert(b.Date, b);
    }
    // With no IDs to choose by, balances from two or more IDs give nothing; for example, IDs A and
    // B give an empty list rather than a guess.
    if (read.isEmpty() && ids.size() > 1)
        return {};
    return QVector<TStatementBalance>(byDay.cbegin(), byDay.cend());
}

TBalanceCheck CompareStatementBalance(BooksSession& session, int account, const TStatementBalance& balance,
                                      const QString& source) {
    Books& books = session.books();
    books.recordStatementBalance(account, balance.Date, balance.Ledger, balance.Available, source);
    TBalanceCheck check;
    check.AccountId = balance.AccountId;
    check.Date = balance.Date;
    check.Bank = balance.Ledger;
    check.Available = balance.Available;
    // A day's balance beyond what a balance holds (rows that cancel out later)
    // cannot agree with any bank's: it is shown at the limit.
    const RegisterSum asOf = books.balanceAsOf(account, balance.Date);
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // A sum that fitsBalance rejects is clamped to plus or minus the largest qint64, keeping its
    // sign.
    check.Books = Currency::fromRaw(Books::fitsBalance(asOf) ? qint64(asOf) : asOf < 0 ? -most : most);
    return check;
}

QString BalanceCheckText(const TBalanceCheck& check, const QLocale& locale) {
    const QString bank = check.Bank.format(locale);
    const QString day = Dates::format(check.Date, locale);
    if (check.agrees())
        return QStringLiteral("Agrees with the bank's balance of %1 on %2").arg(bank, day);
    return QStringLiteral("Differs from the bank's balance of %1 on %2 by %3")
        .arg(bank, day, check.difference().abs().format(locale));
}
