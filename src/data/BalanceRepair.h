#pragma once

#include "Books.h"

class TDataModule2;

// The sum of an account's register amounts (Books::registerSum).
RegisterSum RegisterTotal(TDataModule2& dm, int accNumber);

// Books::repairBalances, then re-reads the accounts view when one changed.
// Brings every account's stored balance in line with its beginning balance
// plus its rows (a run that ended during an import may have left one behind),
// writing a line on ledgrove.data for each one repaired. Returns how many.
// Accounts whose rows add up beyond what a balance holds are left as they are
// and named in `beyond` ("12 (Checking)"): the books open all the same.
int RepairStoredBalances(TDataModule2& dm, QStringList* beyond = nullptr);

// The warning shown for the accounts RepairStoredBalances named in `beyond`.
QString BeyondBalanceWarning(const QStringList& beyond);
