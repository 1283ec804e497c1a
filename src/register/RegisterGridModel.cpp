/*
 * Wraps TableViewModel and takes over only the column whose field is balanceField. It answers that
 * column from a RunningBalance the model owns as its Qt parent, and gives every other column to
 * the base model.
 */
#include "RegisterGridModel.h"

#include "RunningBalance.h"

#include <QBrush>
#include <QColor>

RegisterGridModel::RegisterGridModel(Books& books, TableView* view, QObject* parent)
    : TableViewModel(view, parent), m_balance(new RunningBalance(books, *view, this)) {
    setTitle(balanceField(), QStringLiteral("Balance"));
    // The whole column, row 0 to the last, is reported changed for text and colour. This is
    // skipped when the field list has no balance column (columnOf gives -1) or there are no rows.
    connect(m_balance, &RunningBalance::changed, this, [this] {
        const int c = columnOf(balanceField());
        if (c >= 0 && rowCount() > 0)
            emit dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::DisplayRole, Qt::ForegroundRole});
    });
}

QVariant RegisterGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || fieldAt(index.column()) != balanceField())
        return TableViewModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ForegroundRole:
    case Qt::UserRole: {
        const auto balance = m_balance->balanceAt(index.row());
        // A row without a balance, as balanceAt reports it, shows empty.
        if (!balance)
            return {};
        if (role == Qt::UserRole)
            return QVariant::fromValue(*balance);
        // A negative balance is red; otherwise no brush, so the view's default colour applies.
        if (role == Qt::ForegroundRole)
            return *balance < Currency() ? QVariant(QBrush(QColor(Qt::red))) : QVariant();
        return balance->format();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(int(Qt::AlignRight | Qt::AlignVCenter));
    // Any other role, EditRole included, is empty for this column.
    default:
        return {};
    }
}

QVariant RegisterGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::UserRole && fieldAt(section) == balanceField())
        return QVariant::fromValue(Currency());
    return TableViewModel::headerData(section, orientation, role);
}

Qt::ItemFlags RegisterGridModel::flags(const QModelIndex& index) const {
    // Without ItemIsEditable, the balance column stays read-only.
    if (index.isValid() && fieldAt(index.column()) == balanceField())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return TableViewModel::flags(index);
}
