/*
 * Presents dm.nxAccounts through the base table model, adding one extra column after the base
 * columns for the last reconciliation date. For each account it computes an Agreement on first
 * need: the reconciliation date, whether a bank balance is known and agrees, and the tool tip
 * text. The Agreement is cached by account number. Changes to the books' rows or balances, and
 * refreshes of the data module's balances, clear the cache and mark every cell as changed. A model
 * reset only clears the cache.
 */
#include "AccountListModel.h"

#include "Dates.h"
#include "Reconciliation.h"
#include "TDataModule2.h"

#include <QBrush>
#include <QColor>

AccountListModel::AccountListModel(TDataModule2& dm, QObject* parent)
    : TableViewModel(dm.nxAccounts, parent), m_dm(dm) {
    setFields({QStringLiteral("AccName"), QStringLiteral("AccBalance"), QStringLiteral("AccLastImportDate")});
    // What is known of an account changes with its rows, its balance and
    // each reconciliation (which announces the rows it marked).
    connect(&dm.books(), &Books::rowsChanged, this, &AccountListModel::forget);
    connect(&dm.books(), &Books::balanceChanged, this, &AccountListModel::forget);
    connect(&dm, &TDataModule2::balanceRefreshed, this, &AccountListModel::forget);
    // After a reset the rows may belong to other accounts, so cached agreements keyed by account
    // number are dropped.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { m_cache.clear(); });
}

void AccountListModel::forget() {
    m_cache.clear();
    const int rows = rowCount();
    // With no rows the signal is skipped, because index(rows - 1, ...) would be invalid.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
}

const AccountListModel::Agreement& AccountListModel::agreementOf(int account) const {
    auto it = m_cache.constFind(account);
    if (it != m_cache.cend())
        return *it;
    Agreement a;
    QStringList lines;
    // Without a reconciliation the date stays invalid, so the extra column shows nothing.
    if (const auto last = LastReconciliation(m_dm.session(), account)) {
        a.reconciled = last->date;
        lines << QStringLiteral("Reconciled on %1 at %2.").arg(Dates::format(last->date), last->balance.format());
    } else {
        lines << QStringLiteral("Not reconciled yet.");
    }
    // Without a bank balance, known stays false and the balance gets no colour.
    if (const auto bank = NewestBankAgreement(m_dm.session(), account)) {
        a.known = true;
        a.agrees = bank->agrees();
        lines << (a.agrees ? QStringLiteral("Agrees with the bank's balance of %1 on %2.")
                                 .arg(bank->bank.format(), Dates::format(bank->date))
                           : QStringLiteral("Differs from the bank's balance of %1 on %2 by %3.")
                                 .arg(bank->bank.format(), Dates::format(bank->date),
                                      (bank->books - bank->bank).abs().format()));
    }
    a.text = lines.join(QLatin1Char('\n'));
    return *m_cache.insert(account, a);
}

int AccountListModel::columnCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no columns. The top level has the base columns plus
    // the reconciled column.
    return parent.isValid() ? 0 : TableViewModel::columnCount() + 1;
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const bool extra = index.column() == reconciledColumn();
    // Only three cases are handled here: any role in the reconciled column, the tool tip in any
    // column, and the foreground of the balance column. Everything else goes to the base model.
    const bool wanted = extra || role == Qt::ToolTipRole ||
                        (role == Qt::ForegroundRole && fieldAt(index.column()) == QLatin1String("AccBalance"));
    if (!wanted)
        return TableViewModel::data(index, role);
    TableView* accounts = view();
    const QVariant number = accounts->valueAt(index.row(), accounts->fieldIndex(QStringLiteral("AccNumber")));
    // A row without an account number, such as a new unsaved row, gets no value.
    if (number.isNull())
        return {};
    const Agreement& a = agreementOf(number.toInt());
    switch (role) {
    case Qt::DisplayRole:
        return extra && a.reconciled.isValid() ? Dates::format(a.reconciled) : QVariant();
    case Qt::ToolTipRole:
        return a.text;
    case Qt::ForegroundRole:
        if (!a.known)
            return {};
        // The reconciled column also falls through to this case, so it is coloured like the
        // balance.
        return QBrush(a.agrees ? QColor(0, 110, 0) : QColor(190, 0, 0));
    case Qt::TextAlignmentRole:
        return extra ? QVariant(int(Qt::AlignCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant AccountListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == reconciledColumn()) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("Reconciled");
        if (role == Qt::ToolTipRole)
            return QStringLiteral("The date of the last reconciliation; the balance is green when it agrees "
                                  "with the bank's newest balance, red when it differs");
        return {};
    }
    return TableViewModel::headerData(section, orientation, role);
}

Qt::ItemFlags AccountListModel::flags(const QModelIndex& index) const {
    if (index.isValid() && index.column() == reconciledColumn())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return TableViewModel::flags(index);
}
