#pragma once

#include <QString>

#include <iterator>

// One account's CSV column mapping: the header name of each column, empty when
// the column is not mapped. Stored as the account's row of CSVMapping.
struct TCSVMap {
    QString DateCol;
    QString AmountCol;
    QString AmountDebitCol;
    QString AmountCreditCol;
    QString MemoCol;
    QString CategoryCol;
    QString FITIDCol;
    QString TransIDCol;
    QString NoteCol;    // a second text column, kept in the row's memo
    QString BalanceCol; // the balance after each row, as the bank gives it

    bool operator==(const TCSVMap&) const = default;
};

// The list of mapping keys. Each entry says everything the program needs of
// one mapped column: its key on the command line, its column in CSVMapping,
// the mapping window's list for it and the field of TCSVMap it fills. The
// table's storage, the window's lists and the command line's --map keys come
// from this list, in its order; a new key is one entry here, its field above
// and its meaning in the CSV reader.
struct CSVMapKey {
    const char* key;    // "date": --map date=NAME
    const char* column; // "csvDateCol": its column in CSVMapping
    const char* label;  // "Date Column": the mapping window's label of its list
    const char* list;   // "cbDate": the object name of that list
    QString TCSVMap::*field;
    bool required; // NOT NULL in CSVMapping (an unmapped column is stored as an empty name)
    // The column's place among CSVMapping's columns (after csvAccount): table
    // files keep the column order they were created with.
    int storedAt;
    // The layout of CSVMapping that brought the column (1: the first);
    // opening a table file of an older layout adds it.
    int layout;
};

inline constexpr CSVMapKey kCSVMapKeys[] = {
    {"date", "csvDateCol", "Date Column", "cbDate", &TCSVMap::DateCol, true, 1, 1},
    {"amount", "csvAmountCol", "Amount Column", "cbAmount", &TCSVMap::AmountCol, true, 2, 1},
    {"debit", "csvAmountDebitCol", "Debit Amount Column", "cbAmountDebit", &TCSVMap::AmountDebitCol, false, 6, 1},
    {"credit", "csvAmountCreditCol", "Credit Amount Column", "cbAmountCredit", &TCSVMap::AmountCreditCol, false, 7, 1},
    {"memo", "csvMemoCol", "Memo Column", "cbMemo", &TCSVMap::MemoCol, true, 3, 1},
    {"category", "csvCategoryCol", "Category Column", "cbCategory", &TCSVMap::CategoryCol, true, 4, 1},
    {"fitid", "csvFitIDCol", "FITID Column (optional)", "cbFITID", &TCSVMap::FITIDCol, false, 5, 1},
    {"transid", "csvTransIDCol", "TransID Column (optional)", "cbTransID", &TCSVMap::TransIDCol, false, 8, 1},
    {"note", "csvNoteCol", "Note Column (optional)", "cbNote", &TCSVMap::NoteCol, false, 9, 2},
    {"balance", "csvBalanceCol", "Balance Column (optional)", "cbBalance", &TCSVMap::BalanceCol, false, 10, 2},
};
inline constexpr int kCSVMapKeyCount = int(std::size(kCSVMapKeys));

// The width CSVMapping declares for a header name, in characters.
inline constexpr int kCSVMapNameWidth = 30;
