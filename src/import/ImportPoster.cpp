#include "ImportPoster.h"

#include "ImportCommon.h"

#include "LedgroveError.h"
#include "Progress.h"
#include "TDataModule2.h"

#include <QLoggingCategory>
#include <algorithm>

namespace {

const QString kCrDate = QStringLiteral("CrDate");
const QString kCrHash = QStringLiteral("CrHash");
const QString kCrFitID = QStringLiteral("CrFitID");
const QString kCrClearedStat = QStringLiteral("CrClearedStat");
const QString kCrAmountDebit = QStringLiteral("CrAmountDebit");
const QString kCrAmountCredit = QStringLiteral("CrAmountCredit");
const QString kCrMemo = QStringLiteral("CrMemo");

// |a - b| < 0.005 in currency units (a null amount reads as 0).
bool sameAmount(qint64 stored, Currency wanted) {
    const qint64 d = stored - wanted.raw();
    return (d < 0 ? -d : d) < 50;
}

// Reports progress every this many records.
constexpr int kProgressEvery = 64;

} // namespace

namespace {

// The register view, showing the account.
TableView& registerOf(TDataModule2& dm, int account) {
    TableView& acc = *dm.nxAccounts;
    if (acc.isOpen() && (acc.currentRow() < 0 || acc.value(QStringLiteral("AccNumber")).toInt() != account))
        acc.locate(QStringLiteral("AccNumber"), account);
    return *dm.nxCkReg;
}

} // namespace

TImportPoster::TImportPoster(TDataModule2& dm, int account)
    : m_dm(dm), m_reg(registerOf(dm, account)), m_dateField(m_reg.fieldIndex(kCrDate)),
      m_hashField(m_reg.fieldIndex(kCrHash)), m_debitField(m_reg.fieldIndex(kCrAmountDebit)),
      m_creditField(m_reg.fieldIndex(kCrAmountCredit)),
      m_bankPayeeField(m_reg.fieldIndex(QStringLiteral("CrBankPayee"))) {
    m_dm.holdBalanceRefresh();
    m_reg.disableControls(); // the register grid catches up once at the end
    // New rows wait at the end of the register and go into place once at the
    // end: placing each at once would move every later row, every time.
    m_reg.holdOrder();
}

TImportPoster::~TImportPoster() {
    try {
        finish();
    } catch (const std::exception& e) {
        // Already unwinding from the error the user will see; the balance is
        // recomputed by the next post or refresh of the account.
        qCWarning(lcData, "balance refresh after a failed import: %s", qPrintable(errorMessage(e)));
    }
}

void TImportPoster::finish() {
    if (!m_holding)
        return;
    m_holding = false;
    m_reg.releaseOrder();
    m_reg.enableControls();
    m_dm.releaseBalanceRefresh();
}

Currency TImportPoster::rowAmount(int row) const {
    return Currency::fromRaw(m_reg.moneyAt(row, m_debitField) - m_reg.moneyAt(row, m_creditField));
}

void TImportPoster::addFingerprint(size_t hash, int row, bool before) {
    if ((m_slotsUsed + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old;
        old.swap(m_slots);
        size_t size = 1024;
        while (size < (m_slotsUsed + 1) * 4)
            size *= 2;
        m_slots.assign(size, Slot{});
        m_slotsUsed = 0;
        for (const Slot& s : old)
            if (s.row >= 0)
                addFingerprint(s.hash, s.row, s.before);
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].row >= 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, row, before};
    ++m_slotsUsed;
}

void TImportPoster::ensureHashes() {
    if (m_hashesLoaded)
        return;
    m_hashesLoaded = true;
    const int count = m_reg.rowCount() - (m_reg.state() == TableView::State::Insert ? 1 : 0);
    m_slots.clear();
    m_slotsUsed = 0;
    size_t size = 1024;
    while (size < (size_t(count) + 4096) * 2) // room for the rows an import adds
        size *= 2;
    m_slots.assign(size, Slot{});
    m_dates.resize(size_t(count));
    m_debits.resize(size_t(count));
    m_credits.resize(size_t(count));
    // Read from the packed rows: no text is built for the rows.
    for (int row = 0; row < count; ++row) {
        m_dates[size_t(row)] = m_reg.dateAt(row, m_dateField);
        m_debits[size_t(row)] = m_reg.moneyAt(row, m_debitField);
        m_credits[size_t(row)] = m_reg.moneyAt(row, m_creditField);
        size_t h = 0;
        if (m_reg.textHashAt(row, m_hashField, &h))
            addFingerprint(h, row, true);
    }
}

void TImportPoster::noteFingerprint(int row, const QString& now) {
    if (now.isEmpty())
        return;
    addFingerprint(TableView::textHash(now), row, false);
}

int TImportPoster::rowsHeldBefore(const TTransactionRecord& t, bool& otherAmount) const {
    otherAmount = false;
    int held = 0;
    const size_t h = TableView::textHash(t.Hash);
    const size_t mask = m_slots.size() - 1;
    // Some banks give one identifier to different transactions: only a row
    // with the same amount is the same transaction.
    for (size_t i = h & mask; m_slots[i].row >= 0; i = (i + 1) & mask) {
        if (m_slots[i].hash != h)
            continue;
        const int row = m_slots[i].row;
        if (m_reg.valueAt(row, m_hashField).toString() != t.Hash)
            continue; // another fingerprint with the same hash
        const qint64 d = rowAmount(row).raw() - t.TransAmount.raw();
        if ((d < 0 ? -d : d) >= 50)
            otherAmount = true;
        else if (m_slots[i].before)
            ++held;
    }
    return held;
}

TImportPoster::Outcome TImportPoster::post(const TTransactionRecord& t, const QString& status) {
    ensureHashes();
    m_lastRepeat = false;
    // Identical rows of one file (three card payments of one day) are three
    // transactions: the k-th is present only when the register held k of them
    // before this import, so a re-import posts none and a statement that
    // overlaps by one of them posts the others.
    const int occurrence = ++m_seen[t.Hash + QLatin1Char('|') + QString::number(t.TransAmount.raw())];
    bool repeatedId = false;
    if (occurrence <= rowsHeldBefore(t, repeatedId))
        return Outcome::Duplicate;
    // Each rule scans the register once for its row and confirms it once with
    // its SQL test. The scans accept every row the SQL tests accept (statuses
    // trimmed, amounts within half a cent, null amounts as 0), so when no row of
    // the window passes a scan the test cannot find one either and is skipped.
    const int cleared = findClearedMatch(t);
    if (cleared >= 0 && ClearedMatchExists(t)) {
        stampRow(cleared, t, false);
        return Outcome::ConfirmedCleared;
    }
    const int pending = findPendingMatch(t);
    if (pending >= 0 && PendingMatchExists(t)) {
        stampRow(pending, t, true);
        return Outcome::ConfirmedPending;
    }
    append(t, status);
    m_lastRepeat = occurrence > 1;
    return repeatedId ? Outcome::PostedRepeatedId : Outcome::Posted;
}

void TImportPoster::append(const TTransactionRecord& t, const QString& status) {
    m_reg.append();
    try {
        m_reg.setValue(QStringLiteral("CrAcct"), t.AcctNumber);
        m_reg.setValue(kCrDate, t.TxDate);
        // Debit and credit are written once; the sign rule derives CrTransAmount.
        m_reg.setValue(kCrAmountDebit, QVariant::fromValue(t.AmountDebit));
        m_reg.setValue(kCrAmountCredit, QVariant::fromValue(t.AmountCredit));
        m_reg.setValue(kCrHash, t.Hash);
        m_reg.setValue(kCrClearedStat, status);
        if (!t.FitID.isEmpty())
            m_reg.setValue(kCrFitID, t.FitID);
        if (!t.CheckNumber.isEmpty())
            m_reg.setValue(QStringLiteral("CrNumber"), t.CheckNumber);
        QString payee = t.Payee;
        QString category;
        bool found = false;
        LookupBankName(*m_dm.nxNames, payee, category, found);
        m_reg.setValue(QStringLiteral("CrPayee"), found ? payee : t.Payee);
        m_reg.setValue(QStringLiteral("CrChartMajorID"), found ? category : t.Category);
        // The bank's own words stay with the row: its memo, and the payee it
        // sent when a mapping renamed it (so the renaming can be seen and undone).
        const BankWords words = KeptBankWords(t, found, m_bankPayeeField >= 0);
        if (!words.memo.isEmpty())
            m_reg.setValue(kCrMemo, words.memo);
        if (m_bankPayeeField >= 0 && !words.bankPayee.isEmpty())
            m_reg.setValue(QStringLiteral("CrBankPayee"), words.bankPayee);
        m_reg.post();
    } catch (...) {
        m_reg.cancel();
        throw;
    }
    noteFingerprint(m_reg.currentRow(), t.Hash);
}

bool TImportPoster::matchExists(const QString& statusTest, const TTransactionRecord& t) {
    Query& q = m_dm.nxQuery2;
    q.close();
    // Only rows without a fingerprint: a row from a bank file is matched by
    // its fingerprint alone.
    q.setSql(QStringLiteral("SELECT * FROM CheckRegister\n") + statusTest +
             QStringLiteral("\nAND CrAcct = :AcctNumber"
                            "\nAND (CrHash IS NULL OR CrHash = '')"
                            "\nAND CrDate BETWEEN :DateFrom AND :DateTo"
                            "\nAND COALESCE(CrAmountDebit, 0) = :Debit"
                            "\nAND COALESCE(CrAmountCredit, 0) = :Credit"));
    q.setParam(QStringLiteral("AcctNumber"), t.AcctNumber);
    q.setParam(QStringLiteral("DateFrom"), t.TxDate.addDays(-5));
    q.setParam(QStringLiteral("DateTo"), t.TxDate.addDays(5));
    q.setParam(QStringLiteral("Debit"), QVariant::fromValue(t.AmountDebit));
    q.setParam(QStringLiteral("Credit"), QVariant::fromValue(t.AmountCredit));
    q.open();
    const bool found = !q.isEmpty();
    q.close();
    return found;
}

bool TImportPoster::ClearedMatchExists(const TTransactionRecord& t) {
    return matchExists(QStringLiteral("WHERE CrClearedStat IN ('C', 'R')\n"
                                      "AND (CrFitID IS NULL OR CrFitID = '')"),
                       t);
}

bool TImportPoster::PendingMatchExists(const TTransactionRecord& t) {
    return matchExists(QStringLiteral("WHERE CrClearedStat = 'P'"), t);
}

int TImportPoster::firstRowFrom(const QDate& from) const {
    // The register is in date order (nulls first) within the one account it
    // shows. Rows this import appended wait after the ordered ones and the
    // scans never take them (they are this import's own): they are not here.
    return int(std::lower_bound(m_dates.begin(), m_dates.end(), from) - m_dates.begin());
}

bool TImportPoster::carriesFingerprint(int row) const {
    return !TrimmedCellText(m_reg.valueAt(row, m_hashField)).isEmpty();
}

bool TImportPoster::sameAmounts(int row, const TTransactionRecord& t) const {
    return sameAmount(m_debits[size_t(row)], t.AmountDebit) && sameAmount(m_credits[size_t(row)], t.AmountCredit);
}

int TImportPoster::findInWindow(const TTransactionRecord& t, const std::function<bool(int)>& accept) const {
    const int count = int(m_dates.size());
    const QDate last = t.TxDate.addDays(5);
    for (int row = firstRowFrom(t.TxDate.addDays(-5)); row < count; ++row) {
        if (m_dates[size_t(row)] > last)
            break;
        // The amounts first: they rule out nearly every row, and cheaply.
        if (sameAmounts(row, t) && !carriesFingerprint(row) && accept(row))
            return row;
    }
    return -1;
}

int TImportPoster::findClearedMatch(const TTransactionRecord& t) const {
    const int fitField = m_reg.fieldIndex(kCrFitID);
    const int statusField = m_reg.fieldIndex(kCrClearedStat);
    return findInWindow(t, [&](int row) {
        const QString status = TrimmedCellText(m_reg.valueAt(row, statusField));
        return (status == QLatin1String("C") || status == QLatin1String("R")) &&
               TrimmedCellText(m_reg.valueAt(row, fitField)).isEmpty();
    });
}

int TImportPoster::findPendingMatch(const TTransactionRecord& t) const {
    const int statusField = m_reg.fieldIndex(kCrClearedStat);
    return findInWindow(
        t, [&](int row) { return TrimmedCellText(m_reg.valueAt(row, statusField)) == QLatin1String("P"); });
}

void TImportPoster::stampRow(int row, const TTransactionRecord& t, bool confirmPending) {
    m_reg.moveTo(row);
    m_reg.edit();
    try {
        // A cleared row keeps its empty identifier when the file gives none; a
        // confirmed pending row takes the file's, empty or not.
        if (confirmPending || !t.FitID.isEmpty())
            m_reg.setValue(kCrFitID, t.FitID);
        m_reg.setValue(kCrHash, t.Hash);
        if (confirmPending)
            m_reg.setValue(kCrClearedStat, QStringLiteral("C"));
        m_reg.post();
    } catch (...) {
        m_reg.cancel();
        throw;
    }
    noteFingerprint(row, t.Hash);
}

TImportSummary PostStatement(TDataModule2& dm, int account, const TStatementRecords& statement, const QString& status,
                             Progress& progress) {
    TImportSummary summary;
    summary.Skipped = statement.Skipped;
    summary.EmptyReason = statement.EmptyReason;
    const qsizetype total = statement.Records.size();
    progress.start(QStringLiteral("Importing transactions..."), total);
    {
        TImportPoster poster(dm, account);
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
