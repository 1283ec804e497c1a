#pragma once

#include "CSVReader.h"
#include "ImportRecords.h"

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

// One record per data row of the file for the account numbered `account`,
// through the mapping. Throws "Date column is not mapped." when the date
// column is not among the headers. Rows whose date cannot be read are
// skipped; a row shorter than a mapped column reads the missing cells as
// empty. An amount that cannot be read ends the reading with the error
// "Invalid currency value: %s" (the rows before it are kept).
TStatementRecords ReadCSVRecords(const TCSVFile& file, const TCSVMap& map, int account);

// Reads the records and posts them to the selected account's register as
// pending ("P") rows; an unreadable amount is raised after the rows before it
// are posted.
TImportSummary ImportCSVRows(TDataModule2& dm, const TCSVFile& file, const TCSVMap& map, TableView& reg,
                             Progress& progress);

// The warning shown each time CSV is chosen in the import command.
QString CSVWarningText();
void ShowCSVWarning();
