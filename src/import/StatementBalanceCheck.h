#pragma once

#include "ImportRecords.h"

#include <QLocale>
#include <QString>

#include <optional>

class BooksSession;

// After an import, the bank's own balance (as its file states it) is set
// beside the books' balance of the same day, and kept in StatementBalances.

// The balances to compare for a statement, oldest first, one per day (the
// later one in the file when two share a date): those the file states for the
// account IDs its records come from. A file may hold other accounts'
// statements beside them, without rows or left out by the user's choice;
// their balances are not the account's. A file without records gives its
// balances only when they all come from one account ID (nothing tells which
// of several would be the account's).
QVector<TStatementBalance> BalancesToCompare(const TStatementRecords& statement);

// Keeps `balance` as the account's statement balance of its day (through the
// books engine) and compares it with AccBegBal plus every row of the account
// dated on or before that day. `source` is "OFX" or "CSV". Throws the
// database's error.
TBalanceCheck CompareStatementBalance(BooksSession& session, int account, const TStatementBalance& balance,
                                      const QString& source);

// "Agrees with the bank's balance of 1,234.56 on 12/1/2026" or "Differs from
// the bank's balance of 1,234.56 on 12/1/2026 by 5.80", money and dates in
// `locale`'s form.
QString BalanceCheckText(const TBalanceCheck& check, const QLocale& locale = QLocale());
