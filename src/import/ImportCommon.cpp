#include "ImportCommon.h"

#include "Clock.h"
#include "LedgroveError.h"
#include "TDataModule2.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QLoggingCategory>
#include <algorithm>
#include <limits>

namespace {

const QString kCrDate = QStringLiteral("CrDate");
const QString kCrHash = QStringLiteral("CrHash");
const QString kCrFitID = QStringLiteral("CrFitID");
const QString kCrClearedStat = QStringLiteral("CrClearedStat");
const QString kCrAmountDebit = QStringLiteral("CrAmountDebit");
const QString kCrAmountCredit = QStringLiteral("CrAmountCredit");

// Trims blanks and control characters, as the register scans compare statuses.
QString trimmedText(const QVariant& v) {
    QString s = v.toString();
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

Currency currencyOf(const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.value<Currency>() : Currency();
}

// |a - b| < 0.005 in currency units.
bool sameAmount(const QVariant& stored, Currency wanted) {
    const qint64 d = (currencyOf(stored) - wanted).raw();
    return (d < 0 ? -d : d) < 50;
}

} // namespace

int SelectedAccountNumber(TDataModule2& dm) {
    TableView* acc = dm.nxAccounts;
    if (!acc->isOpen() || acc->currentRow() < 0 || acc->state() == TableView::State::Insert ||
        acc->isNull(QStringLiteral("AccNumber")))
        throw LedgroveError(QStringLiteral("No account is selected."));
    return int(acc->asInt(QStringLiteral("AccNumber")));
}

namespace {

// The largest amount Ledgrove takes in, as Currency::parse: 999,999,999,999.99.
constexpr qint64 kMaxAmountRaw = 9'999'999'999'999'900;

bool withinAmountLimit(const Currency& c) {
    return c.raw() >= -kMaxAmountRaw && c.raw() <= kMaxAmountRaw;
}

std::optional<Currency> readCurrencyUnlimited(const QString& text) {
    const QString s = trimmedText(text);
    const QString dp = QLocale().decimalPoint();
    const QChar decimal = dp.isEmpty() ? QLatin1Char('.') : dp.at(0);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        negative = s.at(i++) == QLatin1Char('-');
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 10;
    qint64 raw = 0; // ten-thousandths
    int fracDigits = 0;
    bool seenDecimal = false, anyDigit = false, roundUp = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == decimal && !seenDecimal) {
            seenDecimal = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        anyDigit = true;
        const int d = c.unicode() - '0';
        if (seenDecimal && fracDigits >= 4) {
            if (fracDigits++ == 4)
                roundUp = d >= 5;
            continue;
        }
        if (raw > limit)
            return std::nullopt;
        raw = raw * 10 + d;
        if (seenDecimal)
            ++fracDigits;
    }
    if (!anyDigit)
        return std::nullopt;
    for (int k = fracDigits; k < 4; ++k) {
        if (raw > limit)
            return std::nullopt;
        raw *= 10;
    }
    if (roundUp)
        ++raw;
    return Currency::fromRaw(negative ? -raw : raw);
}

} // namespace

std::optional<Currency> ReadCurrencyValue(const QString& text) {
    const auto value = readCurrencyUnlimited(text);
    if (value && !withinAmountLimit(*value))
        return std::nullopt;
    return value;
}

bool AmountBeyondLimit(const QString& text) {
    const auto value = readCurrencyUnlimited(text);
    // Too many digits for the type at all is beyond the limit too.
    if (!value) {
        QString digits = trimmedText(text);
        if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
            digits.remove(0, 1);
        const QString dp = QLocale().decimalPoint();
        const qsizetype point = dp.isEmpty() ? -1 : digits.indexOf(dp.at(0));
        const QString whole = point < 0 ? digits : digits.left(point);
        if (whole.size() < 13)
            return false;
        for (const QChar c : whole)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    }
    return !withinAmountLimit(*value);
}

QString MakeTransactionHash(const QString& account, const QString& identifier, const QString& dateText,
                            const QString& amountText, const QString& memoText) {
    const QString bar = QStringLiteral("|");
    const QString text = identifier.isEmpty() ? account + bar + dateText + bar + amountText + bar + memoText
                                              : account + bar + identifier;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

void ClearStalePending(TDataModule2& dm) {
    const int changed = dm.database().exec(QStringLiteral("UPDATE CheckRegister\n"
                                                          "SET CrClearedStat = 'C'\n"
                                                          "WHERE CrClearedStat = 'P'\n"
                                                          "AND CrDate < :CutoffDate"),
                                           {{QStringLiteral("CutoffDate"), Clock::today().addDays(-5)}});
    // The register view shows (and the matching scans read) the promoted rows.
    if (changed > 0 && dm.nxCkReg->isOpen())
        dm.nxCkReg->refresh();
}

void LookupBankName(TableView& names, QString& payee, QString& category, bool& found) {
    found = false;
    if (!names.isOpen())
        return;
    const int desc = names.fieldIndex(QStringLiteral("NaBankDesc"));
    const int preferred = names.fieldIndex(QStringLiteral("NaPreferred"));
    const int major = names.fieldIndex(QStringLiteral("NaChartMajorID"));
    const int count = names.rowCount() - (names.state() == TableView::State::Insert ? 1 : 0);
    for (int row = 0; row < count; ++row) {
        const QString bankDesc = names.valueAt(row, desc).toString();
        if (bankDesc.isEmpty() || !payee.contains(bankDesc, Qt::CaseSensitive))
            continue;
        payee = names.valueAt(row, preferred).toString();
        category = names.valueAt(row, major).toString();
        found = true;
        return;
    }
}

// --- TImportPoster ---

TImportPoster::TImportPoster(TDataModule2& dm, TableView& reg)
    : m_dm(dm), m_reg(reg), m_dateField(reg.fieldIndex(kCrDate)), m_hashField(reg.fieldIndex(kCrHash)) {
    m_dm.holdBalanceRefresh();
    m_reg.disableControls(); // the register grid catches up once at the end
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
    m_reg.enableControls();
    m_dm.releaseBalanceRefresh();
}

void TImportPoster::ensureHashes() {
    if (m_hashesLoaded)
        return;
    m_hashesLoaded = true;
    m_hashes.clear();
    const int count = m_reg.rowCount() - (m_reg.state() == TableView::State::Insert ? 1 : 0);
    m_hashes.reserve(count);
    for (int row = 0; row < count; ++row) {
        const QVariant h = m_reg.valueAt(row, m_hashField);
        if (h.isValid() && !h.isNull())
            ++m_hashes[h.toString()];
    }
}

void TImportPoster::replaceHash(const QVariant& old, const QString& now) {
    if (old.isValid() && !old.isNull()) {
        auto it = m_hashes.find(old.toString());
        if (it != m_hashes.end() && --it.value() <= 0)
            m_hashes.erase(it);
    }
    if (!now.isEmpty())
        ++m_hashes[now];
}

bool TImportPoster::PostImportedTransaction(const TTransactionRecord& t, const QString& status) {
    ensureHashes();
    if (m_hashes.contains(t.Hash))
        return false;
    // The register scans accept every row the SQL tests accept (statuses
    // trimmed, amounts within half a cent, null amounts as 0), so when no row of
    // the window passes a scan the test cannot find one either and is skipped.
    if (findClearedMatch(t) >= 0 && ClearedMatchExists(t)) {
        StampClearedMatch(t);
        return false;
    }
    if (findPendingMatch(t) >= 0 && PendingMatchExists(t)) {
        ClearPendingMatch(t);
        return false;
    }
    m_reg.append();
    try {
        m_reg.setValue(QStringLiteral("CrAcct"), t.AcctNumber);
        m_reg.setValue(kCrDate, t.TxDate);
        m_reg.setValue(QStringLiteral("CrTransAmount"), QVariant::fromValue(t.TransAmount));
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
        m_reg.post();
    } catch (...) {
        m_reg.cancel();
        throw;
    }
    replaceHash(QVariant(), t.Hash);
    return true;
}

bool TImportPoster::matchExists(const QString& statusTest, const TTransactionRecord& t) {
    Query& q = m_dm.nxQuery2;
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM CheckRegister\n") + statusTest +
             QStringLiteral("\nAND CrAcct = :AcctNumber"
                            "\nAND CrDate BETWEEN :DateFrom AND :DateTo"
                            "\nAND CrAmountDebit = :Debit"
                            "\nAND CrAmountCredit = :Credit"));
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
    // shows, so every row before this one is dated before `from`.
    int lo = 0, hi = m_reg.rowCount() - (m_reg.state() == TableView::State::Insert ? 1 : 0);
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const QVariant d = m_reg.valueAt(mid, m_dateField);
        if (!d.isValid() || d.isNull() || d.toDate() < from)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TImportPoster::editRow(int row, const std::function<void()>& fill) {
    m_reg.moveTo(row);
    m_reg.edit();
    try {
        fill();
        m_reg.post();
    } catch (...) {
        m_reg.cancel();
        throw;
    }
}

int TImportPoster::findClearedMatch(const TTransactionRecord& t) const {
    const int fitField = m_reg.fieldIndex(kCrFitID);
    const int statusField = m_reg.fieldIndex(kCrClearedStat);
    const int debitField = m_reg.fieldIndex(kCrAmountDebit);
    const int creditField = m_reg.fieldIndex(kCrAmountCredit);
    const int count = m_reg.rowCount();
    for (int row = firstRowFrom(t.TxDate.addDays(-5)); row < count; ++row) {
        if (m_reg.valueAt(row, m_dateField).toDate() > t.TxDate.addDays(5))
            break;
        const QString status = trimmedText(m_reg.valueAt(row, statusField));
        if ((status == QLatin1String("C") || status == QLatin1String("R")) &&
            trimmedText(m_reg.valueAt(row, fitField)).isEmpty() &&
            sameAmount(m_reg.valueAt(row, debitField), t.AmountDebit) &&
            sameAmount(m_reg.valueAt(row, creditField), t.AmountCredit))
            return row;
    }
    return -1;
}

int TImportPoster::findPendingMatch(const TTransactionRecord& t) const {
    const int statusField = m_reg.fieldIndex(kCrClearedStat);
    const int debitField = m_reg.fieldIndex(kCrAmountDebit);
    const int creditField = m_reg.fieldIndex(kCrAmountCredit);
    const int count = m_reg.rowCount();
    for (int row = firstRowFrom(t.TxDate.addDays(-5)); row < count; ++row) {
        if (m_reg.valueAt(row, m_dateField).toDate() > t.TxDate.addDays(5))
            break;
        if (trimmedText(m_reg.valueAt(row, statusField)) == QLatin1String("P") &&
            sameAmount(m_reg.valueAt(row, debitField), t.AmountDebit) &&
            sameAmount(m_reg.valueAt(row, creditField), t.AmountCredit))
            return row;
    }
    return -1;
}

void TImportPoster::StampClearedMatch(const TTransactionRecord& t) {
    ensureHashes();
    const int row = findClearedMatch(t);
    if (row < 0)
        return;
    const QVariant oldHash = m_reg.valueAt(row, m_hashField);
    editRow(row, [&] {
        m_reg.setValue(kCrHash, t.Hash);
        if (!t.FitID.isEmpty())
            m_reg.setValue(kCrFitID, t.FitID);
    });
    replaceHash(oldHash, t.Hash);
}

void TImportPoster::ClearPendingMatch(const TTransactionRecord& t) {
    ensureHashes();
    const int row = findPendingMatch(t);
    if (row < 0)
        return;
    const QVariant oldHash = m_reg.valueAt(row, m_hashField);
    editRow(row, [&] {
        m_reg.setValue(kCrFitID, t.FitID);
        m_reg.setValue(kCrHash, t.Hash);
        m_reg.setValue(kCrClearedStat, QStringLiteral("C"));
    });
    replaceHash(oldHash, t.Hash);
}
