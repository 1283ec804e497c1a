#pragma once

#include "BooksSession.h"

class TDataModule2;

// BooksSession::repairBalances, then re-reads the accounts view when one
// changed. Brings every account's stored balance in line with its beginning
// balance plus its rows (a run that ended during an import may have left one
// behind), writing a line on ledgrove.data for each one repaired. Returns how
// many. Accounts whose rows add up beyond what a balance holds are left as
// they are and named in `beyond` ("12 (Checking)"): the books open all the same.
int RepairStoredBalances(TDataModule2& dm, QStringList* beyond = nullptr);
