#pragma once

#include "TableViewModel.h"

#include <QDate>
#include <QHash>
#include <QString>

class TDataModule2;

// The main window's account list: name, balance and last import date of
// every account, then the date of its last reconciliation. The balance is
// green when the books agree with the newest balance the account's bank
// stated in a file, red when they differ; the row's tool tip says which
// balance and by how much.
class AccountListModel : public TableViewModel {
    Q_OBJECT
public:
    explicit AccountListModel(TDataModule2& dm, QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The column of the last reconciled date.
    int reconciledColumn() const { return TableViewModel::columnCount(); }

private:
    struct Agreement {
        QDate reconciled;
        bool known = false; // a bank balance is kept
        bool agrees = false;
        QString text; // the tool tip
    };
    const Agreement& agreementOf(int account) const;
    void forget();

    TDataModule2& m_dm;
    mutable QHash<int, Agreement> m_cache;
};
