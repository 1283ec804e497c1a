#pragma once

#include "Reconciliation.h"

#include <QDialog>

class DateEntry;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDataModule2;

// The reconcile window of one account, opened by the "Reconcile" button
// beside the register: the statement's date and ending balance (proposed
// from the newest balance an import kept), the rows up to that date not yet
// reconciled (those already cleared ticked), the difference shown as rows
// are ticked, and "Finish", enabled only at a difference of 0.00, which marks
// the ticked rows reconciled (Books::reconcile) and closes the window.
class TfrmReconcile : public QDialog {
    Q_OBJECT
public:
    TfrmReconcile(TDataModule2& dm, int account, QWidget* parent = nullptr);

    DateEntry* edStatementDate = nullptr;
    QLineEdit* edEndingBalance = nullptr;
    QLabel* lblStart = nullptr;
    QTableWidget* grdRows = nullptr;
    QLabel* lblCleared = nullptr;
    QLabel* lblDifference = nullptr;
    QPushButton* btnFinish = nullptr;
    QPushButton* btnCancel = nullptr;

    // The rowids of the ticked rows, in list order.
    QList<qint64> tickedRows() const;
    // The typed ending balance, nothing while it cannot be read.
    std::optional<Currency> endingBalance() const;

    void btnFinishClick();

private:
    void loadRows();
    void updateDifference();

    TDataModule2& m_dm;
    Reconciliation m_rec;
    QVector<ReconcileRow> m_rows;
    bool m_loading = false;
};
