#pragma once

#include "CSVReader.h"

class Progress;
class TDataModule2;
class TableView;

// One account's CSV column mapping: the header name of each column, empty when
// the column is not mapped.
struct TCSVMap {
    QString DateCol;
    QString AmountCol;
    QString AmountDebitCol;
    QString AmountCreditCol;
    QString MemoCol;
    QString CategoryCol;
    QString FITIDCol;
    QString TransIDCol;

    bool operator==(const TCSVMap&) const = default;
};

// The mapping stored for the selected account (all names empty when none is).
TCSVMap LoadCSVMapping(TDataModule2& dm);
// Stores the mapping as the selected account's one (edits its row or adds it).
void SaveCSVMapping(TDataModule2& dm, const TCSVMap& map);

// Posts every data row of the file to the selected account's register as a
// pending ("P") row, through the mapping. Throws "Date column is not mapped."
// before reading any row when the date column is not among the headers, and
// "Invalid currency value: %s" at a row whose amount cannot be read (rows
// before it stay posted). Rows whose date cannot be read are skipped; a row
// shorter than a mapped column reads the missing cells as empty.
void ImportCSVRows(TDataModule2& dm, const TCSVFile& file, const TCSVMap& map, TableView& reg, Progress& progress);

// The warning shown each time CSV is chosen in the import command.
QString CSVWarningText();
void ShowCSVWarning();
