#include "QuickFill.h"

#include "Database.h"
#include "RegisterColumns.h"
#include "TableView.h"

#include <QSet>

namespace {

QString payeeKey(const QString& payee) {
    return payee.trimmed().toCaseFolded();
}

const char* const kFilled[] = {"CrChartMajorID", "CrChartMinorID", "CrMemo"};
const char* const kAmounts[] = {"CrAmountDebit", "CrAmountCredit", "CrTransAmount"};

} // namespace

QStringList QuickFill::payees(int account) const {
    // One pass over the register: each spelling's latest row, this account's first.
    const SqlResult r = m_books.database().query(
        QStringLiteral("SELECT CrPayee, CrAcct = :A AS Own, MAX(CrDate) AS D, MAX(rowid) AS R FROM CheckRegister "
                       "WHERE CrPayee IS NOT NULL AND CrPayee <> '' GROUP BY CrPayee, CrAcct = :A "
                       "ORDER BY Own DESC, D DESC, R DESC"),
        {{QStringLiteral("A"), account}});
    QStringList names;
    QSet<QString> seen;
    for (const SqlRow& row : r.rows) {
        const QString name = row[0].toString().trimmed();
        if (!name.isEmpty() && !seen.contains(payeeKey(name))) {
            seen.insert(payeeKey(name));
            names << name;
        }
    }
    return names;
}

std::optional<qint64> QuickFill::latestRowOf(int account, const QString& payee) const {
    const QString key = payeeKey(payee);
    if (key.isEmpty())
        return std::nullopt;
    // The account's spellings of the payee (SQLite folds ASCII letters only).
    const SqlResult spellings = m_books.database().query(
        QStringLiteral("SELECT DISTINCT CrPayee FROM CheckRegister WHERE CrAcct = :A AND CrPayee IS NOT NULL"),
        {{QStringLiteral("A"), account}});
    std::optional<qint64> best;
    QString bestDate;
    for (const SqlRow& s : spellings.rows) {
        if (payeeKey(s[0].toString()) != key)
            continue;
        const SqlResult r = m_books.database().query(
            QStringLiteral("SELECT rowid, CrDate FROM CheckRegister WHERE CrAcct = :A AND CrPayee = :P "
                           "ORDER BY CrDate DESC, rowid DESC LIMIT 1"),
            {{QStringLiteral("A"), account}, {QStringLiteral("P"), s[0]}});
        if (r.rows.isEmpty())
            continue;
        const qint64 rowid = r.rows[0][0].toLongLong();
        const QString date = r.rows[0][1].toString();
        if (!best || date > bestDate || (date == bestDate && rowid > *best)) {
            best = rowid;
            bestDate = date;
        }
    }
    return best;
}

void QuickFill::fillFrom(const RegisterRow& from, RegisterRow& row) {
    // A minor category belongs to its major one: a major category given keeps
    // its own minor one (or none).
    const bool majorGiven = row.major.has_value();
    if (!row.major)
        row.major = from.major;
    if (!majorGiven && !row.minor)
        row.minor = from.minor;
    if (!row.memo)
        row.memo = from.memo;
    const bool amountGiven = row.debit || row.credit || row.transAmount;
    // The amount as the register writes one: its sign picks Credit or Debit.
    if (!amountGiven && from.transAmount)
        row.setAmount(from.amount());
}

bool QuickFill::fillNewRow(TableView& reg, int account) const {
    if (reg.state() != TableView::State::Insert)
        return false;
    const std::optional<qint64> latest = latestRowOf(account, reg.value(RegisterColumns::Payee).toString());
    if (!latest)
        return false;
    const std::optional<RegisterRow> from = m_books.row(*latest);
    if (!from)
        return false;
    bool filled = false;
    const bool majorTyped = !reg.value(RegisterColumns::Major).isNull();
    for (const char* column : kFilled) {
        const QString c = QString::fromLatin1(column);
        // A minor category typed or not, it follows the major category it belongs to.
        if (c == QLatin1String("CrChartMinorID") && majorTyped)
            continue;
        const QVariant stored = from->values().at(reg.table().columnIndex(c));
        if (reg.value(c).isNull() && !stored.isNull()) {
            reg.setValue(c, stored);
            filled = true;
        }
    }
    bool amountGiven = false;
    for (const char* column : kAmounts)
        amountGiven = amountGiven || !reg.value(QString::fromLatin1(column)).isNull();
    if (!amountGiven && from->transAmount) {
        // The amount as the register writes one: its sign picks Credit or Debit; the sign rule gives Amount.
        const Currency amount = from->amount();
        if (amount < Currency())
            reg.setValue(RegisterColumns::Credit, QVariant::fromValue(amount.abs()));
        else
            reg.setValue(RegisterColumns::Debit, QVariant::fromValue(amount));
        filled = true;
    }
    return filled;
}
