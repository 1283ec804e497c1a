#pragma once

#include <QDialog>

class DBGridEditor;
class QPushButton;
class QTableView;
class TDataModule2;
class TableViewModel;

// The minor categories window ("Minor Budget Codes"): the ChartSub table
// edited in place, its first column picked from the major descriptions.
// Created for one use, shown modally and freed when closed.
class TfrmMinorBudgetCodes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMinorBudgetCodes(TDataModule2& dm, QWidget* parent = nullptr);

    QPushButton* btnClose = nullptr;
    QTableView* DBGrid1 = nullptr;
    TableViewModel* gridModel() const { return m_model; }
    DBGridEditor* gridEditor() const { return m_editor; }

    // Reopens Chart (CMIndx) and ChartSub (nxChartMinornxInd1) and refills the
    // first column's choices with every major description in CMIndx order.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    TDataModule2& m_dm;
    TableViewModel* m_model;
    DBGridEditor* m_editor;
    QList<QPair<QString, QString>> m_majors; // description, ChartMajID
};
