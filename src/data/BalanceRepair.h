#pragma once

#include "Currency.h"

#include <QVariant>

class Database;
class TDataModule2;

// The sum of an account's register amounts. Summed so that no number of rows
// overflows it; a total beyond what a balance can hold is refused (throws
// LedgroveError) rather than wrapped around.
Currency RegisterTotal(Database& db, const QVariant& accNumber);

// Brings every account's stored balance in line with its beginning balance
// plus its rows (a run that ended during an import may have left one behind),
// writing a line on ledgrove.data for each one repaired. Returns how many.
int RepairStoredBalances(TDataModule2& dm);
