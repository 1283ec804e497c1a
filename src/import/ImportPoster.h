#pragma once

#include "ImportRecords.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class Progress;
class TDataModule2;
class TableView;

// Posts imported transactions to the current account's register view. One
// poster serves one import: it keeps a lookup of the register's fingerprints
// (the duplicate check never scans the register) and holds the account
// balance recomputation until finish() or its destruction, where it runs
// once. The register view must not be changed by anything else while the
// poster lives.
class TImportPoster {
public:
    // PostedRepeatedId: appended although a row carries the same fingerprint,
    // because that row's amount differs (a bank that repeats an identifier).
    enum class Outcome { Posted, PostedRepeatedId, Duplicate, ConfirmedCleared, ConfirmedPending };

    // True when the last post() appended a row although an earlier record of
    // this import had the same fingerprint and amount (identical rows of one
    // file kept as separate rows).
    bool lastWasRepeat() const { return m_lastRepeat; }

    // Posts into the register of the account numbered `account`.
    TImportPoster(TDataModule2& dm, int account);
    ~TImportPoster();
    TImportPoster(const TImportPoster&) = delete;
    TImportPoster& operator=(const TImportPoster&) = delete;

    // Duplicate: the k-th record of this import with a given fingerprint and
    // amount is one when the register held at least k rows with that
    // fingerprint and amount before the poster started; nothing changes.
    // Otherwise a cleared row without identifier, then a pending row, with the
    // same amounts within five days takes the fingerprint, but only a row that
    // carries no fingerprint yet (typed by hand): a row that came from a bank
    // file is matched by its fingerprint alone, so neither rows of this import
    // nor rows of an earlier one are ever confirmed by another bank row.
    // Otherwise a row with status `status` is appended. An error while the new
    // row is filled or posted cancels it and passes on.
    Outcome post(const TTransactionRecord& t, const QString& status);
    // post(), true when a row was appended.
    bool PostImportedTransaction(const TTransactionRecord& t, const QString& status) {
        const Outcome o = post(t, status);
        return o == Outcome::Posted || o == Outcome::PostedRepeatedId;
    }

    // The SQL tests on nxQuery2: a candidate row exists in the account within
    // five days with the same debit and credit amounts.
    bool ClearedMatchExists(const TTransactionRecord& t);
    bool PendingMatchExists(const TTransactionRecord& t);

    // Recomputes the account balance once, if anything was posted. Throws on
    // database errors; the destructor does the same silently.
    void finish();

private:
    bool matchExists(const QString& statusTest, const TTransactionRecord& t);
    // The first row, in index order, that a confirmation would change; -1 if none.
    int findClearedMatch(const TTransactionRecord& t) const;
    int findPendingMatch(const TTransactionRecord& t) const;
    // The first row dated within five days of t, with t's amounts and not
    // touched by this import, that accept takes; -1 when none.
    int findInWindow(const TTransactionRecord& t, const std::function<bool(int)>& accept) const;
    // The first row dated no earlier than `from` (rows without a date come first).
    int firstRowFrom(const QDate& from) const;
    void stampRow(int row, const TTransactionRecord& t, bool confirmPending);
    void append(const TTransactionRecord& t, const QString& status);
    bool carriesFingerprint(int row) const;
    bool sameAmounts(int row, const TTransactionRecord& t) const;
    // Rows that held t's fingerprint with t's amount when the poster started;
    // `otherAmount` tells whether a row holds it with another amount.
    int rowsHeldBefore(const TTransactionRecord& t, bool& otherAmount) const;
    Currency rowAmount(int row) const;
    void ensureHashes();
    // The register row `row` now carries the fingerprint `now`.
    void noteFingerprint(int row, const QString& now);

    TDataModule2& m_dm;
    TableView& m_reg;
    int m_dateField;
    int m_hashField;
    int m_debitField;
    int m_creditField;
    int m_bankPayeeField; // -1 in books without the column
    bool m_hashesLoaded = false;
    // Rows by the hash of their fingerprint (open addressing; row -1: free).
    // Rows keep their places while the poster lives; an entry whose row has
    // since taken another fingerprint is told apart by reading the row.
    struct Slot {
        size_t hash = 0;
        int row = -1;
        bool before = false; // the row held this fingerprint when the poster started
    };
    std::vector<Slot> m_slots;
    size_t m_slotsUsed = 0;
    void addFingerprint(size_t hash, int row, bool before);
    // Dates and amounts of the rows in order when the poster started, read
    // once for the match scans (those rows keep their places and amounts).
    std::vector<QDate> m_dates;
    std::vector<qint64> m_debits;
    std::vector<qint64> m_credits;
    // Records of this import so far, by fingerprint and amount.
    QHash<QString, int> m_seen;
    bool m_lastRepeat = false;
    bool m_holding = true;
};

// Posts a reader's records with status `status` through one poster, with
// progress per record, and counts what happened. Raises the reader's stop
// error after posting the records read before it.
TImportSummary PostStatement(TDataModule2& dm, int account, const TStatementRecords& statement, const QString& status,
                             Progress& progress);
