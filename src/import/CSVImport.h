#pragma once

#include "CSVMapping.h"
#include "CSVReader.h"
#include "CSVSettings.h"
#include "ImportRecords.h"

class BooksSession;
class TableView;

// The mapping stored for the account numbered `account` (all names empty when
// none is).
TCSVMap LoadCSVMapping(BooksSession& session, int account);
// Stores the mapping as the account's one (edits its row or adds it).
void SaveCSVMapping(BooksSession& session, int account, const TCSVMap& map);

// One record per data row of the file for the account numbered `account`,
// through the mapping. Throws "Date column is not mapped." when the date
// column is not among the headers. Rows whose date cannot be read are
// skipped; a row shorter than a mapped column reads the missing cells as
// empty; rows whose amount cannot be read with the decimal mark `decimal`
// (null: the desktop's) are skipped and listed too.
// The settings give the decimal mark (empty: guessed from the amount cells,
// else the desktop's), the date order (empty: the desktop's short date
// format, then its order with any separator) and an indicator column.
TStatementRecords ReadCSVRecords(const TCSVFile& file, const TCSVMap& map, int account, const TCSVSettings& settings);
// The same, letting go of each row's cells once it is read (the file is left
// without rows): a large file's cells and records are not both held whole.
TStatementRecords ReadCSVRecords(TCSVFile&& file, const TCSVMap& map, int account, const TCSVSettings& settings);

// The warning shown each time CSV is chosen in the import command.
QString CSVWarningText();
