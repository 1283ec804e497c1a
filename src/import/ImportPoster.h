#pragma once

#include "ImportCommon.h"
#include "ImportRecords.h"

#include <QHash>
#include <QList>
#include <QDate>
#include <QSet>
#include <vector>
#include <QString>

class Books;
class Database;
class Progress;

// Posts imported transactions to one account's register through the books
// engine. One poster serves one import: the duplicate check asks the register
// by fingerprint (HashIndx), and the matching rules look only at the rows
// without a fingerprint, read once (in a register of bank rows, a few), so
// the account's size costs next to nothing. It holds the stored balance in one batch until finish() or its
// destruction, where it is written once. Nothing else may change the
// account's rows while it lives.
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
    TImportPoster(Books& books, int account);
    ~TImportPoster();
    TImportPoster(const TImportPoster&) = delete;
    TImportPoster& operator=(const TImportPoster&) = delete;

    // Duplicate: the k-th record of this import with a given fingerprint and
    // amount is one when the register held at least k rows with that
    // fingerprint and amount before the poster started; nothing changes.
    // Otherwise a cleared row without identifier, then a pending row, with the
    // same amounts within five days takes the fingerprint (the first such row
    // in register order), but only a row that carries no fingerprint yet
    // (typed by hand): a row that came from a bank file is matched by its
    // fingerprint alone, so neither rows of this import nor rows of an earlier
    // one are ever confirmed by another bank row. Otherwise a row with status
    // `status` is appended. An error while the row is written passes on,
    // leaving the register as it was before it.
    Outcome post(const TTransactionRecord& t, const QString& status);
    // post(), true when a row was appended.
    bool PostImportedTransaction(const TTransactionRecord& t, const QString& status) {
        const Outcome o = post(t, status);
        return o == Outcome::Posted || o == Outcome::PostedRepeatedId;
    }

    // The records to come are dated first..last (both valid): only rows
    // within the matching window of that span can be confirmed, so only they
    // are read. Without it, every row of the account is a candidate. Call
    // before the first post().
    void setDateSpan(const QDate& first, const QDate& last) {
        m_spanFirst = first;
        m_spanLast = last;
    }

    // Stores the held balance once, if anything was posted. Throws on
    // database errors; the destructor does the same silently.
    void finish();

private:
    // A row the matching rules may confirm: one without a fingerprint (typed
    // by hand, or pending), as it stood when the poster started.
    struct Candidate {
        qint64 rowid = 0;
        QDate date;
        qint64 debit = 0;  // CrAmountDebit, null as 0
        qint64 credit = 0; // CrAmountCredit, null as 0
        QString status;    // CrClearedStat as stored
        bool fitEmpty = true;
        bool taken = false; // confirmed by this import
    };
    void loadCandidates();
    // The rowid of the row the cleared (pending) rule confirms for t, taken
    // so that no later record confirms it again; 0 when none.
    qint64 firstMatch(const TTransactionRecord& t, bool pending);
    void stampRow(qint64 rowid, const TTransactionRecord& t, bool confirmPending);
    void append(const TTransactionRecord& t, const QString& status);
    // Rows that held t's fingerprint with t's amount when the poster started;
    // `otherAmount` tells whether a row holds it with another amount.
    int rowsHeldBefore(const TTransactionRecord& t, bool& otherAmount);

    Books& m_books;
    Database& m_db;
    int m_account;
    bool m_loaded = false;
    bool m_bankPayeeColumn = false;
    QList<BankName> m_names;
    std::vector<Candidate> m_candidates; // in register order (date, then as stored)
    QDate m_spanFirst, m_spanLast;
    // Rows this import appended or gave a fingerprint: not "held before".
    QSet<qint64> m_touched;
    // Records of this import so far, by fingerprint and amount.
    QHash<std::pair<TransactionHash, qint64>, int> m_seen;
    bool m_lastRepeat = false;
    bool m_holding = true;
};

// Posts a reader's records with status `status` through one poster, with
// progress per record, and counts what happened. Raises the reader's stop
// error after posting the records read before it.
TImportSummary PostStatement(Books& books, int account, const TStatementRecords& statement, const QString& status,
                             Progress& progress);
