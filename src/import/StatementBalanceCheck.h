#pragma once

#include "ImportRecords.h"

#include <QLocale>
#include <QString>

#include <optional>

class TDataModule2;

// After an import, the bank's own balance (as its file states it) is set
// beside the books' balance of the same day, and kept in StatementBalances.

// The balance to compare for a statement: the newest the file states for the
// account ID its records come from (the later one in the file when two share
// a date). Nothing when it states none, or when the records (or, without
// records, the balances) come from more than one account ID: statements of
// several accounts imported into one register have no one balance.
std::optional<TStatementBalance> BalanceToCompare(const TStatementRecords& statement);

// Keeps `balance` as the account's statement balance of its day (through the
// books engine) and compares it with AccBegBal plus every row of the account
// dated on or before that day. `source` is "OFX" or "CSV". Throws the
// database's error.
TBalanceCheck CompareStatementBalance(TDataModule2& dm, int account, const TStatementBalance& balance,
                                      const QString& source);

// "Agrees with the bank's balance of 1,234.56 on 12/1/2026" or "Differs from
// the bank's balance of 1,234.56 on 12/1/2026 by 5.80", money and dates in
// `locale`'s form.
QString BalanceCheckText(const TBalanceCheck& check, const QLocale& locale = QLocale());
