#include "ImportPoster.h"
#include "DataLog.h"

#include "Books.h"
#include "Database.h"
#include "Dates.h"
#include "LedgroveError.h"
#include "Progress.h"
#include "Schema.h"

#include <QLoggingCategory>
#include <algorithm>

namespace {

// A bank row confirms a typed or pending row dated this many days either side.
constexpr int kMatchDays = 5;

const QString kCrDate = QStringLiteral("CrDate");
const QString kCrHash = QStringLiteral("CrHash");
const QString kCrFitID = QStringLiteral("CrFitID");
const QString kCrClearedStat = QStringLiteral("CrClearedStat");
const QString kCrAmountDebit = QStringLiteral("CrAmountDebit");
const QString kCrAmountCredit = QStringLiteral("CrAmountCredit");
const QString kCrMemo = QStringLiteral("CrMemo");

// |a - b| < 0.005 in currency units: the same amount.
bool sameAmount(qint64 a, qint64 b) {
    const qint64 d = a - b;
    return (d < 0 ? -d : d) < 50;
}

// Reports progress every this many records.
constexpr int kProgressEvery = 64;

// An import stores its rows in parts of this many records, each part in one
// commit with its balance: a failure or a stop loses only the part under way,
// and importing the file again completes it.
constexpr int kRecordsPerCommit = 1000;

} // namespace

TImportPoster::TImportPoster(Books& books, int account) : m_books(books), m_db(books.database()), m_account(account) {
    m_books.beginBatch();
}

TImportPoster::~TImportPoster() {
    if (!m_holding)
        return;
    // Not finished: an error is on its way to the user. The part under way is
    // undone; the parts committed before it stay, each with its balance.
    try {
        m_books.abortBatch();
    } catch (const std::exception& e) {
        qCWarning(lcData, "undoing the part of an import under way: %s", qPrintable(errorMessage(e)));
    }
}

void TImportPoster::commitPart() {
    if (m_holding)
        m_books.commitBatch();
}

void TImportPoster::finish() {
    if (!m_holding)
        return;
    m_holding = false;
    m_books.endBatch();
}

void TImportPoster::load() {
    if (m_loaded)
        return;
    m_loaded = true;
    m_bankPayeeColumn =
        Schema::require(QStringLiteral("CheckRegister")).columnIndex(QStringLiteral("CrBankPayee")) >= 0;
    m_names = LoadBankNames(m_db);
    loadCandidates(false);
    if (m_anyIdentifier)
        loadCandidates(true);
}

void TImportPoster::loadCandidates(bool imported) {
    // The rows a rule may confirm, with a span of dates only those within the
    // matching window of it. Each condition is written as the register's
    // index of those rows states it, so that they are read from it and not
    // from the account's rows: rows typed by hand (no fingerprint), cleared or
    // pending; and rows an import posted that a bank row may still confirm
    // (pending, or cleared without identifier).
    const bool typed = !imported;
    QString sql = QStringLiteral("SELECT rowid, CrDate, COALESCE(CrAmountDebit, 0), COALESCE(CrAmountCredit, 0), "
                                 "CrClearedStat, CrFitID IS NULL OR CrFitID = '' FROM CheckRegister WHERE ");
    sql += typed ? QStringLiteral("IFNULL(CrHash, '') = '' AND CrClearedStat IN ('C', 'R', 'P')")
                 : QStringLiteral("IFNULL(CrHash, '') <> '' AND (CrClearedStat = 'P' OR "
                                  "(CrClearedStat IN ('C', 'R') AND IFNULL(CrFitID, '') = ''))");
    sql += QStringLiteral(" AND CrAcct = :Acct");
    SqlParams params{{QStringLiteral("Acct"), m_account}};
    if (m_spanFirst.isValid() && m_spanLast.isValid()) {
        sql += QStringLiteral(" AND CrDate BETWEEN :From AND :To");
        params.insert(QStringLiteral("From"), m_spanFirst.addDays(-kMatchDays));
        params.insert(QStringLiteral("To"), m_spanLast.addDays(kMatchDays));
    }
    sql += QStringLiteral(" ORDER BY CrDate, rowid");
    m_db.forEach(sql, params, [&](const QStringList&, const SqlRow& r) {
        const QDate date = Dates::fromIso(r.at(1).toString());
        if (!date.isValid())
            return true;
        const QString status = r.at(4).toString();
        const bool pending = status == QLatin1String("P");
        GroupKey key{r.at(2).toLongLong(), r.at(3).toLongLong(), date.toJulianDay(), Rule::Imported};
        if (typed) {
            // A cleared row typed by hand is matched only while it has no identifier.
            if (!pending && r.at(5).toLongLong() == 0)
                return true;
            key.rule = pending ? Rule::TypedPending : Rule::TypedCleared;
        }
        m_groups[key].rows.push_back({r.at(0).toLongLong(), pending});
        m_importedCandidates = m_importedCandidates || imported;
        return true;
    });
}

void TImportPoster::expect(const QVector<TTransactionRecord>& records) {
    m_anyIdentifier = false;
    QDate first, last;
    bool undated = false;
    for (const TTransactionRecord& t : records) {
        m_anyIdentifier = m_anyIdentifier || !t.FitID.isEmpty();
        if (!t.TxDate.isValid()) {
            undated = true; // no span: every row stays a candidate
            continue;
        }
        first = first.isValid() ? std::min(first, t.TxDate) : t.TxDate;
        last = last.isValid() ? std::max(last, t.TxDate) : t.TxDate;
    }
    if (!undated) {
        m_spanFirst = first;
        m_spanLast = last;
    }
    load();
    // The rows the records find by fingerprint are theirs, wherever in the
    // file the records stand: no other record confirms them. Only a row an
    // import posted can be both, so without such candidates there is nothing
    // to set aside, and each fingerprint is asked for when its record comes.
    if (!m_importedCandidates)
        return;
    for (const TTransactionRecord& t : records) {
        Occurrences& o = occurrences(t);
        ++o.expected;
        setAside(t, o, std::min(o.expected, o.held));
    }
}

TImportPoster::Fingerprint& TImportPoster::fingerprint(const TransactionHash& hash, const TTransactionRecord* record) {
    auto it = m_fingerprints.find(hash);
    if (it != m_fingerprints.end())
        return *it;
    Fingerprint f;
    f.first = qsizetype(m_held.size());
    // Each row found is held with its amount; the fingerprint spans their amounts.
    const auto hold = [&](const QStringList&, const SqlRow& r) {
        const qint64 amount = r.at(1).toLongLong();
        m_held.push_back({r.at(0).toLongLong(), amount});
        f.low = f.any ? std::min(f.low, amount) : amount;
        f.high = f.any ? std::max(f.high, amount) : amount;
        f.any = true;
        return true;
    };
    if (!hash.isEmpty())
        m_db.forEach(QStringLiteral("SELECT rowid, COALESCE(CrAmountDebit, 0) - COALESCE(CrAmountCredit, 0) "
                                    "FROM CheckRegister WHERE CrHash = :Hash AND CrAcct = :Acct ORDER BY rowid"),
                     {{QStringLiteral("Hash"), hash.toString()}, {QStringLiteral("Acct"), m_account}}, hold);
    // A row an import posted and a bank row with an identifier confirmed
    // keeps its own fingerprint and takes the identifier: the bank's file
    // finds it again by the identifier (and the amount).
    if (record && !record->FitID.isEmpty())
        m_db.forEach(QStringLiteral("SELECT rowid, COALESCE(CrAmountDebit, 0) - COALESCE(CrAmountCredit, 0) "
                                    "FROM CheckRegister WHERE CrAcct = :Acct AND CrTransAmount = :Amount AND "
                                    "CrFitID = :Fit AND IFNULL(CrHash, '') <> :Hash ORDER BY rowid"),
                     {{QStringLiteral("Acct"), m_account},
                      {QStringLiteral("Amount"), record->TransAmount.raw()},
                      {QStringLiteral("Fit"), record->FitID},
                      {QStringLiteral("Hash"), hash.toString()}},
                     hold);
    f.count = qsizetype(m_held.size()) - f.first;
    return *m_fingerprints.insert(hash, f);
}

TImportPoster::Occurrences& TImportPoster::occurrences(const TTransactionRecord& t) {
    const OccurrenceKey key{t.Hash, t.TransAmount.raw()};
    auto it = m_occurrences.find(key);
    if (it != m_occurrences.end())
        return *it;
    // Some banks give one identifier to different transactions: only a row
    // with the same amount is the same transaction.
    const Fingerprint& f = fingerprint(t.Hash, &t);
    Occurrences o;
    o.cursor = f.first;
    for (qsizetype i = f.first; i < f.first + f.count; ++i)
        o.held += sameAmount(m_held[size_t(i)].amount, t.TransAmount.raw()) ? 1 : 0;
    return *m_occurrences.insert(key, o);
}

void TImportPoster::setAside(const TTransactionRecord& t, Occurrences& o, int upTo) {
    const Fingerprint& f = m_fingerprints[t.Hash];
    while (o.setAside < upTo && o.cursor < f.first + f.count) {
        const HeldRow& h = m_held[size_t(o.cursor++)];
        if (sameAmount(h.amount, t.TransAmount.raw())) {
            // Only a row an import posted can be a candidate as well.
            if (m_importedCandidates)
                m_taken.insert(h.rowid);
            ++o.setAside;
        }
    }
}

void TImportPoster::noteRow(const TTransactionRecord& t) {
    Fingerprint& f = m_fingerprints[t.Hash];
    const qint64 amount = t.TransAmount.raw();
    f.low = f.any ? std::min(f.low, amount) : amount;
    f.high = f.any ? std::max(f.high, amount) : amount;
    f.any = true;
}

TImportPoster::Outcome TImportPoster::post(const TTransactionRecord& t, const QString& status) {
    load();
    m_lastRepeat = false;
    // Identical rows of one file (three card payments of one day) are three
    // transactions: the k-th is present only when the register held k of them
    // before this import, so a re-import posts none and a statement that
    // overlaps by one of them posts the others.
    Occurrences& o = occurrences(t);
    const int occurrence = ++o.seen;
    if (occurrence <= o.held) {
        setAside(t, o, occurrence);
        return Outcome::Duplicate;
    }
    const Fingerprint& f = m_fingerprints[t.Hash];
    const qint64 amount = t.TransAmount.raw();
    const bool repeatedId = f.any && (!sameAmount(f.low, amount) || !sameAmount(f.high, amount));
    for (const Rule rule : {Rule::TypedCleared, Rule::TypedPending, Rule::Imported}) {
        if (rule == Rule::Imported && t.FitID.isEmpty())
            break; // a row without identifier is matched by its fingerprint alone
        if (const std::optional<Candidate> c = take(t, rule)) {
            stampRow(c->rowid, t, c->pending);
            noteRow(t);
            return c->pending ? Outcome::ConfirmedPending : Outcome::ConfirmedCleared;
        }
    }
    append(t, status);
    noteRow(t);
    m_lastRepeat = occurrence > 1;
    return repeatedId ? Outcome::PostedRepeatedId : Outcome::Posted;
}

std::optional<TImportPoster::Candidate> TImportPoster::take(const TTransactionRecord& t, Rule rule) {
    if (!t.TxDate.isValid())
        return std::nullopt;
    const qint64 day = t.TxDate.toJulianDay();
    GroupKey key{t.AmountDebit.raw(), t.AmountCredit.raw(), 0, rule};
    const auto takeFrom = [&](qint64 d) -> std::optional<Candidate> {
        key.day = d;
        auto it = m_groups.find(key);
        if (it == m_groups.end())
            return std::nullopt;
        Group& g = *it;
        while (g.next < g.rows.size()) {
            const Candidate c = g.rows[g.next++];
            if (!m_taken.contains(c.rowid)) {
                m_taken.insert(c.rowid);
                return c;
            }
        }
        return std::nullopt;
    };
    if (rule == Rule::Imported) {
        // The nearest in date, the earlier of two as near.
        for (int away = 0; away <= kMatchDays; ++away) {
            if (auto c = takeFrom(day - away))
                return c;
            if (away > 0)
                if (auto c = takeFrom(day + away))
                    return c;
        }
        return std::nullopt;
    }
    // The first in register order: by date, then as stored.
    for (qint64 d = day - kMatchDays; d <= day + kMatchDays; ++d)
        if (auto c = takeFrom(d))
            return c;
    return std::nullopt;
}

void TImportPoster::append(const TTransactionRecord& t, const QString& status) {
    RegisterRow row;
    row.date = t.TxDate;
    row.debit = t.AmountDebit;
    row.credit = t.AmountCredit;
    row.transAmount = Books::signedAmount(QVariant::fromValue(t.AmountDebit), QVariant::fromValue(t.AmountCredit));
    row.hash = t.Hash.toString();
    row.cleared = status;
    if (!t.FitID.isEmpty())
        row.fitId = t.FitID;
    if (!t.CheckNumber.isEmpty())
        row.number = t.CheckNumber;
    QString payee = t.Payee;
    QString category;
    bool found = false;
    PayeeMapping::rename(m_names, PayeeMapping::CaseRule::Exact, payee, category, found);
    row.payee = found ? payee : t.Payee;
    row.major = found ? category : t.Category;
    // The bank's own words stay with the row: its memo, and the payee it
    // sent when a mapping renamed it (so the renaming can be seen and undone).
    const BankWords words = KeptBankWords(t, found, m_bankPayeeColumn);
    if (!words.memo.isEmpty())
        row.memo = words.memo;
    if (m_bankPayeeColumn && !words.bankPayee.isEmpty())
        row.bankPayee = words.bankPayee;
    m_books.append(m_account, row);
}

void TImportPoster::stampRow(qint64 rowid, const TTransactionRecord& t, bool confirmPending) {
    std::optional<RegisterRow> stored = m_books.row(rowid);
    if (!stored)
        throw LedgroveError(QStringLiteral("Register row %1 does not exist.").arg(rowid));
    // A cleared row keeps its empty identifier when the file gives none; a
    // confirmed pending row takes the file's, empty or not.
    if (confirmPending || !t.FitID.isEmpty())
        stored->fitId = t.FitID;
    // A row an earlier import posted keeps its fingerprint, so that its own
    // file finds it again; the identifier it takes finds it for this file.
    if (!stored->hash || stored->hash->isEmpty() || t.FitID.isEmpty())
        stored->hash = t.Hash.toString();
    if (confirmPending)
        stored->cleared = QStringLiteral("C");
    m_books.update(rowid, *stored);
}

TImportSummary PostStatement(Books& books, int account, const TStatementRecords& statement, const QString& status,
                             Progress& progress) {
    TImportSummary summary;
    summary.Skipped = statement.Skipped;
    summary.EmptyReason = statement.EmptyReason;
    const qsizetype total = statement.Records.size();
    // A file whose amounts would take the balance beyond what it can hold is
    // refused before any of it is posted.
    RegisterSum sum = 0;
    for (const TTransactionRecord& t : statement.Records)
        sum += t.TransAmount.raw();
    books.checkFits(account, sum);
    progress.start(QStringLiteral("Importing transactions..."), total);
    TImportSummary stored; // what the committed parts hold
    qsizetype storedRecords = 0;
    try {
        TImportPoster poster(books, account);
        poster.expect(statement.Records);
        for (qsizetype i = 0; i < total; ++i) {
            if (i > 0 && i % kRecordsPerCommit == 0) {
                poster.commitPart();
                stored = summary;
                storedRecords = i;
            }
            switch (poster.post(statement.Records.at(i), status)) {
            case TImportPoster::Outcome::Posted:
                ++summary.Posted;
                summary.KeptSeparate += poster.lastWasRepeat() ? 1 : 0;
                break;
            case TImportPoster::Outcome::PostedRepeatedId:
                ++summary.Posted;
                summary.KeptSeparate += poster.lastWasRepeat() ? 1 : 0;
                summary.RepeatedIds.append({i < statement.Lines.size() ? statement.Lines.at(i) : 0,
                                            QStringLiteral("identifier repeated with another amount, posted"),
                                            statement.Records.at(i).FitID});
                break;
            case TImportPoster::Outcome::Duplicate:
                ++summary.Matched;
                break;
            case TImportPoster::Outcome::ConfirmedCleared:
            case TImportPoster::Outcome::ConfirmedPending:
                ++summary.Confirmed;
                break;
            }
            if ((i + 1) % kProgressEvery == 0)
                progress.update(i + 1, total);
        }
        poster.finish();
    } catch (const std::exception& e) {
        progress.end();
        if (storedRecords == 0)
            throw;
        throw LedgroveError(QStringLiteral("%1\nThe first %2 records of the file were stored before the failure "
                                           "(%3 new rows, %4 confirmed); nothing after them was. Importing the "
                                           "file again adds the rest and nothing twice.")
                                .arg(errorMessage(e))
                                .arg(storedRecords)
                                .arg(stored.Posted)
                                .arg(stored.Confirmed));
    }
    progress.update(total, total);
    progress.end();
    return summary;
}
