#pragma once

#include <QDialog>

class DBGridEditor;
class DBNavigator;
class QTableView;
class TDataModule2;
class TableViewModel;

// The major categories window ("Categories"): the Chart table edited in place,
// with a record navigator over it.
// Created for one use, shown modally and freed when closed.
class TfrmMajorBudgetCodes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMajorBudgetCodes(TDataModule2& dm, QWidget* parent = nullptr);

    QTableView* DBGrid1 = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    TableViewModel* gridModel() const { return m_model; }
    DBGridEditor* gridEditor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    TDataModule2& m_dm;
    TableViewModel* m_model;
    DBGridEditor* m_editor;
};
