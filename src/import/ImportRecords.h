#pragma once

#include "TTransactionRecord.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

// A row of a bank file that was not handed to the poster, and why.
struct TSkippedRow {
    int Line = 0;   // 1-based line of the file where the row (or block) starts
    QString Reason; // "date unreadable", "no date", "no identifier", ...
    QString Detail; // the offending text, an identifier, ...
};

// A balance the bank states in its file: OFX LEDGERBAL (BALAMT, DTASOF) with
// AVAILBAL when present, or a CSV file's balance column after its last row.
struct TStatementBalance {
    QString AccountId; // OFX: the statement's account ID; empty for CSV
    QDate Date;        // the day the balance stands at, taken as written
    Currency Ledger;   // ten-thousandths, positive = money the account holds
    std::optional<Currency> Available;
    int Line = 0; // where the file states it
};

// What a reader made of a file's bytes: the transactions in file order and the
// rows it left out. A reader knows nothing of the books; only the account
// number goes into the records and their fingerprints.
struct TStatementRecords {
    QVector<TTransactionRecord> Records;
    QVector<int> Lines;          // the line each record starts on, parallel to Records
    QVector<QString> AccountIds; // OFX: the statement's account ID of each record, parallel to Records
    QVector<TSkippedRow> Skipped;
    // Why a file gave no transactions at all ("not an OFX statement", ...);
    // empty when it gave some.
    QString EmptyReason;
    // The balances the file states, in file order (one per OFX statement that
    // gives a readable LEDGERBAL; at most one for a CSV file).
    QVector<TStatementBalance> Balances;
};

// The bank's balance set beside the books' after an import: the books'
// balance is AccBegBal plus every row dated on or before the bank's date.
struct TBalanceCheck {
    QString AccountId; // the statement's account ID (OFX), as the file gives it
    QDate Date;
    Currency Bank;
    std::optional<Currency> Available;
    Currency Books;
    bool agrees() const { return Bank == Books; }
    Currency difference() const { return Books - Bank; } // positive: the books hold more
};

// What an import did: rows posted, rows already present, rows that confirmed
// a cleared or pending row, and the rows the reader skipped.
struct TImportSummary {
    int Posted = 0;
    int Matched = 0;
    int Confirmed = 0;
    int KeptSeparate = 0; // posted although an identical row of the same file came before

    QVector<TSkippedRow> Skipped;
    QVector<TSkippedRow> RepeatedIds; // posted although their identifier was in the register
    QString EmptyReason;
    // Each balance the file states for the account against the books', oldest
    // first (one per day), and the newest of them on its own.
    QVector<TBalanceCheck> Balances;
    std::optional<TBalanceCheck> Balance;
};
