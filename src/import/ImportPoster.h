#pragma once

#include "ImportCommon.h"
#include "ImportRecords.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class Books;
class Database;
class Progress;

// Posts imported transactions to one account's register through the books
// engine. One poster serves one import: the duplicate check asks the register
// once per fingerprint (HashIndx), and the matching rules look only at the
// rows a bank row may still confirm, read once over the statement's dates, so
// the account's size costs next to nothing and every record costs the same
// however many identical ones came before it. It posts in one batch of the
// books engine: commitPart() stores what is posted so far with its balance,
// finish() the rest; destroyed unfinished (an error on its way), it undoes
// what it posted since the last commitPart().
// Nothing else may change the account's rows while it lives.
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
    // fingerprint and amount before the poster started; nothing changes, and
    // the row it found is not confirmed by another record of this import.
    // Otherwise the first of these rules that finds a row of the same debit
    // and credit amounts within five days confirms it, each row at most once
    // per import:
    //  1. a row typed by hand (no fingerprint), cleared ("C" or "R") without
    //     identifier, the first in register order: it takes the fingerprint
    //     (and the identifier, when the record has one); its status stays;
    //  2. a row typed by hand, pending ("P"), the first in register order: it
    //     takes fingerprint and identifier and becomes "C";
    //  3. only for a record with a bank identifier: a row an earlier import
    //     posted without one (a CSV row, pending or promoted to cleared) or
    //     still pending, the nearest in date (the earlier of two as near): it
    //     takes the identifier and keeps its own fingerprint (its file, read
    //     again, finds it; this file finds it by the identifier), and a
    //     pending one becomes "C".
    // A record without identifier therefore never confirms a row another
    // import posted (overlapping CSV statements keep every row), and rows of
    // this import never confirm each other. Otherwise a row with status
    // `status` is appended. An error while the row is written passes on,
    // leaving the register as it was before it.
    Outcome post(const TTransactionRecord& t, const QString& status);

    // The records about to be posted, before the first post(): only rows
    // within the matching window of their dates can be confirmed, so only
    // they are read, and the rows they will find by fingerprint are set aside
    // first, whatever the order of the file. Without it, every row of the
    // account is a candidate and a row is set aside when its record comes.
    void expect(const QVector<TTransactionRecord>& records);

    // Stores what was posted, with its balance. Throws on database errors,
    // storing nothing since the last commitPart().
    void finish();
    void commitPart();

private:
    // The rows a rule may confirm, grouped by rule, amounts and date; each
    // group in register order.
    enum class Rule : quint8 { TypedCleared, TypedPending, Imported };
    struct GroupKey {
        qint64 debit = 0;  // CrAmountDebit, null as 0
        qint64 credit = 0; // CrAmountCredit, null as 0
        qint64 day = 0;    // CrDate as a Julian day
        Rule rule = Rule::TypedCleared;
        bool operator==(const GroupKey&) const = default;
    };
    friend size_t qHash(const GroupKey& k, size_t seed) {
        return qHashMulti(seed, k.debit, k.credit, k.day, quint8(k.rule));
    }
    struct Candidate {
        qint64 rowid = 0;
        bool pending = false; // status "P"
    };
    struct Group {
        std::vector<Candidate> rows;
        size_t next = 0; // rows before it are taken
    };
    // What the register held with one fingerprint when it was first asked
    // for: the rows (rowid, signed amount) in m_held[first, first + count),
    // and the range of amounts that rows with it have now.
    struct Fingerprint {
        qsizetype first = 0;
        qsizetype count = 0;
        qint64 low = 0, high = 0;
        bool any = false;
    };
    struct HeldRow {
        qint64 rowid = 0;
        qint64 amount = 0;
    };
    // One fingerprint with one amount: records seen, rows held before the
    // import, rows set aside, and where the search for the next one resumes.
    struct Occurrences {
        int seen = 0;
        int expected = 0;
        int held = 0;
        int setAside = 0;
        qsizetype cursor = 0;
    };
    using OccurrenceKey = std::pair<TransactionHash, qint64>;

    void load();
    // Rows typed by hand (cleared or pending), or rows an import posted.
    void loadCandidates(bool imported);
    // The rows holding `hash`, and for a record with an identifier the rows
    // that took that identifier with the record's amount when a bank row
    // confirmed them.
    Fingerprint& fingerprint(const TransactionHash& hash, const TTransactionRecord* record = nullptr);
    Occurrences& occurrences(const TTransactionRecord& t);
    // Sets aside held rows of t's fingerprint and amount until `upTo` are.
    void setAside(const TTransactionRecord& t, Occurrences& o, int upTo);
    // The row rule `rule` confirms for t, taken so that no later record
    // confirms it again; nothing when none.
    std::optional<Candidate> take(const TTransactionRecord& t, Rule rule);
    void stampRow(qint64 rowid, const TTransactionRecord& t, bool confirmPending);
    void append(const TTransactionRecord& t, const QString& status);
    // A row with t's fingerprint and amount now exists.
    void noteRow(const TTransactionRecord& t);

    Books& m_books;
    Database& m_db;
    int m_account;
    bool m_loaded = false;
    bool m_bankPayeeColumn = false;
    bool m_anyIdentifier = true;       // some record carries a bank identifier (or the records are not known)
    bool m_importedCandidates = false; // a row an import posted may be confirmed
    QList<BankName> m_names;
    QDate m_spanFirst, m_spanLast;
    QHash<GroupKey, Group> m_groups;
    QSet<qint64> m_taken; // rows confirmed or found by fingerprint in this import
    QHash<TransactionHash, Fingerprint> m_fingerprints;
    std::vector<HeldRow> m_held;
    QHash<OccurrenceKey, Occurrences> m_occurrences;
    bool m_lastRepeat = false;
    bool m_holding = true;
};

// Posts a reader's records with status `status` through one poster, with
// progress per record, and counts what happened.
TImportSummary PostStatement(Books& books, int account, const TStatementRecords& statement, const QString& status,
                             Progress& progress);
