#include "ImportPoster.h"

#include "Books.h"
#include "Database.h"
#include "Dates.h"
#include "LedgroveError.h"
#include "Progress.h"
#include "Schema.h"

#include <QLoggingCategory>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcData)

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

// Reports progress every this many records.
constexpr int kProgressEvery = 64;

} // namespace

TImportPoster::TImportPoster(Books& books, int account)
    : m_books(books), m_db(books.database()), m_account(account) {
    m_books.beginBatch();
}

TImportPoster::~TImportPoster() {
    try {
        finish();
    } catch (const std::exception& e) {
        // Already unwinding from the error the user will see; the next open
        // brings the stored balance in line with the rows.
        qCWarning(lcData, "balance update after a failed import: %s", qPrintable(errorMessage(e)));
    }
}

void TImportPoster::finish() {
    if (!m_holding)
        return;
    m_holding = false;
    m_books.endBatch();
}

int TImportPoster::rowsHeldBefore(const TTransactionRecord& t, bool& otherAmount) {
    otherAmount = false;
    int held = 0;
    if (t.Hash.isEmpty())
        return 0;
    // Some banks give one identifier to different transactions: only a row
    // with the same amount is the same transaction.
    m_db.forEach(QStringLiteral("SELECT rowid, COALESCE(CrAmountDebit, 0) - COALESCE(CrAmountCredit, 0) "
                                "FROM CheckRegister WHERE CrHash = :Hash AND CrAcct = :Acct"),
                 {{QStringLiteral("Hash"), t.Hash.toString()}, {QStringLiteral("Acct"), m_account}},
                 [&](const QStringList&, const SqlRow& r) {
                     const qint64 d = r.at(1).toLongLong() - t.TransAmount.raw();
                     if ((d < 0 ? -d : d) >= 50)
                         otherAmount = true;
                     else if (!m_touched.contains(r.at(0).toLongLong()))
                         ++held;
                     return true;
                 });
    return held;
}

TImportPoster::Outcome TImportPoster::post(const TTransactionRecord& t, const QString& status) {
    if (!m_loaded) {
        m_loaded = true;
        m_bankPayeeColumn =
            Schema::require(QStringLiteral("CheckRegister")).columnIndex(QStringLiteral("CrBankPayee")) >= 0;
        m_names = LoadBankNames(m_db);
        loadCandidates();
    }
    m_lastRepeat = false;
    // Identical rows of one file (three card payments of one day) are three
    // transactions: the k-th is present only when the register held k of them
    // before this import, so a re-import posts none and a statement that
    // overlaps by one of them posts the others.
    const int occurrence = ++m_seen[{t.Hash, t.TransAmount.raw()}];
    bool repeatedId = false;
    if (occurrence <= rowsHeldBefore(t, repeatedId))
        return Outcome::Duplicate;
    if (const qint64 cleared = firstMatch(t, false)) {
        stampRow(cleared, t, false);
        return Outcome::ConfirmedCleared;
    }
    if (const qint64 pending = firstMatch(t, true)) {
        stampRow(pending, t, true);
        return Outcome::ConfirmedPending;
    }
    append(t, status);
    m_lastRepeat = occurrence > 1;
    return repeatedId ? Outcome::PostedRepeatedId : Outcome::Posted;
}

void TImportPoster::append(const TTransactionRecord& t, const QString& status) {
    RegisterRow row;
    row.setValue(kCrDate, t.TxDate);
    row.setValue(kCrAmountDebit, QVariant::fromValue(t.AmountDebit));
    row.setValue(kCrAmountCredit, QVariant::fromValue(t.AmountCredit));
    row.setValue(QStringLiteral("CrTransAmount"),
                 QVariant::fromValue(Books::signedAmount(QVariant::fromValue(t.AmountDebit),
                                                         QVariant::fromValue(t.AmountCredit))));
    row.setValue(kCrHash, t.Hash.toString());
    row.setValue(kCrClearedStat, status);
    if (!t.FitID.isEmpty())
        row.setValue(kCrFitID, t.FitID);
    if (!t.CheckNumber.isEmpty())
        row.setValue(QStringLiteral("CrNumber"), t.CheckNumber);
    QString payee = t.Payee;
    QString category;
    bool found = false;
    LookupBankName(m_names, payee, category, found);
    row.setValue(QStringLiteral("CrPayee"), found ? payee : t.Payee);
    row.setValue(QStringLiteral("CrChartMajorID"), found ? category : t.Category);
    // The bank's own words stay with the row: its memo, and the payee it
    // sent when a mapping renamed it (so the renaming can be seen and undone).
    const BankWords words = KeptBankWords(t, found, m_bankPayeeColumn);
    if (!words.memo.isEmpty())
        row.setValue(kCrMemo, words.memo);
    if (m_bankPayeeColumn && !words.bankPayee.isEmpty())
        row.setValue(QStringLiteral("CrBankPayee"), words.bankPayee);
    m_touched.insert(m_books.append(m_account, std::move(row)));
}

void TImportPoster::loadCandidates() {
    // Rows without a fingerprint whose status a bank row can confirm; with a
    // span of dates, only those within the matching window of it. The
    // condition is written as the register's index of these rows states it,
    // so that the rows are read from it and not from the account's rows.
    QString sql = QStringLiteral("SELECT rowid, CrDate, COALESCE(CrAmountDebit, 0), COALESCE(CrAmountCredit, 0), "
                                 "CrClearedStat, CrFitID IS NULL OR CrFitID = '' FROM CheckRegister "
                                 "WHERE IFNULL(CrHash, '') = '' AND CrAcct = :Acct "
                                 "AND CrClearedStat IN ('C', 'R', 'P')");
    SqlParams params{{QStringLiteral("Acct"), m_account}};
    if (m_spanFirst.isValid() && m_spanLast.isValid()) {
        sql += QStringLiteral(" AND CrDate BETWEEN :From AND :To");
        params.insert(QStringLiteral("From"), m_spanFirst.addDays(-kMatchDays));
        params.insert(QStringLiteral("To"), m_spanLast.addDays(kMatchDays));
    }
    sql += QStringLiteral(" ORDER BY CrDate, rowid");
    m_db.forEach(sql, params, [this](const QStringList&, const SqlRow& r) {
                     Candidate c;
                     c.rowid = r.at(0).toLongLong();
                     c.date = Dates::fromIso(r.at(1).toString());
                     c.debit = r.at(2).toLongLong();
                     c.credit = r.at(3).toLongLong();
                     c.status = r.at(4).toString();
                     c.fitEmpty = r.at(5).toLongLong() != 0;
                     m_candidates.push_back(std::move(c));
                     return true;
                 });
}

qint64 TImportPoster::firstMatch(const TTransactionRecord& t, bool pending) {
    // The rule: a row of the account dated within five days, with the same
    // debit and credit amounts and no fingerprint (a row from a bank file is
    // matched by its fingerprint alone); cleared ("C" or "R") without an
    // identifier, or pending ("P"). The first in register order.
    const QDate from = t.TxDate.addDays(-kMatchDays);
    const QDate to = t.TxDate.addDays(kMatchDays);
    auto it = std::lower_bound(m_candidates.begin(), m_candidates.end(), from,
                               [](const Candidate& c, const QDate& d) { return c.date < d; });
    for (; it != m_candidates.end() && it->date <= to; ++it) {
        if (it->taken || it->debit != t.AmountDebit.raw() || it->credit != t.AmountCredit.raw())
            continue;
        const bool accepted = pending ? it->status == QLatin1String("P")
                                      : (it->status == QLatin1String("C") || it->status == QLatin1String("R")) &&
                                            it->fitEmpty;
        if (accepted) {
            it->taken = true;
            return it->rowid;
        }
    }
    return 0;
}

void TImportPoster::stampRow(qint64 rowid, const TTransactionRecord& t, bool confirmPending) {
    std::optional<RegisterRow> stored = m_books.row(rowid);
    if (!stored)
        throw LedgroveError(QStringLiteral("Register row %1 does not exist.").arg(rowid));
    // A cleared row keeps its empty identifier when the file gives none; a
    // confirmed pending row takes the file's, empty or not.
    if (confirmPending || !t.FitID.isEmpty())
        stored->setValue(kCrFitID, t.FitID);
    stored->setValue(kCrHash, t.Hash.toString());
    if (confirmPending)
        stored->setValue(kCrClearedStat, QStringLiteral("C"));
    m_books.update(rowid, std::move(*stored));
    m_touched.insert(rowid);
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
    {
        TImportPoster poster(books, account);
        QDate first, last;
        for (const TTransactionRecord& t : statement.Records) {
            if (!t.TxDate.isValid()) {
                first = last = QDate(); // no span: every row stays a candidate
                break;
            }
            first = first.isValid() ? std::min(first, t.TxDate) : t.TxDate;
            last = last.isValid() ? std::max(last, t.TxDate) : t.TxDate;
        }
        if (first.isValid())
            poster.setDateSpan(first, last);
        for (qsizetype i = 0; i < total; ++i) {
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
    }
    progress.update(total, total);
    progress.end();
    if (!statement.StopError.isEmpty())
        throw LedgroveError(statement.StopError);
    return summary;
}
