#pragma once

#include "TableViewModel.h"

class Books;
class RunningBalance;

// The register grid's model: the register view's columns, with a read-only
// "Balance" column (the balance after each row, RunningBalance) where the
// field list names `balanceField`. Negative balances show in red.
class RegisterGridModel : public TableViewModel {
    Q_OBJECT
public:
    static QString balanceField() { return QStringLiteral("RunningBalance"); }

    RegisterGridModel(Books& books, TableView* view, QObject* parent = nullptr);
    RunningBalance* runningBalance() const { return m_balance; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The Balance heading's UserRole is a Currency: the column holds amounts.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    RunningBalance* m_balance;
};
