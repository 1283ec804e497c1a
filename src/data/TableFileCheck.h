#pragma once

#include <QString>

struct TableDef;

// Whether a file can stand as a table file of the books: it opens as an
// SQLite database, passes SQLite's own check (PRAGMA integrity_check, or
// quick_check for a file past 64 MiB), and holds its table with every column
// the program reads. The file is opened read-only and left exactly as found
// (no journal or shared-memory file is made beside it).
//
// Returns an empty string when the file is sound, else what is wrong with it
// in a user's words, without the file's name, e.g. "it is empty (0 bytes)",
// "it is not a Ledgrove table file (file is not a database)", "it has no
// Accounts table", "its Accounts table lacks the columns AccType, AccBegBal".
QString tableFileProblem(const QString& path, const TableDef& table);
