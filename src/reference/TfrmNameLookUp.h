#pragma once

#include <QWidget>

class DBGridEditor;
class DBNavigator;
class QTableView;
class TDataModule2;
class TableViewModel;

// The bank-name mapping window ("Name Lookup"): every row of the Names table,
// all accounts together, edited in the grid or with the navigator.
// Long-lived: created at start-up, hidden on close.
class TfrmNameLookUp : public QWidget {
    Q_OBJECT
public:
    explicit TfrmNameLookUp(TDataModule2& dm, QWidget* parent = nullptr);

    DBNavigator* DBNavigator1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    TableViewModel* gridModel() const { return m_model; }
    DBGridEditor* gridEditor() const { return m_editor; }

    // Offers the major keys (ChartMajID) while typing NaChartMajorID and the
    // minor keys (ChartMinorID, ChartSub's current order) while typing
    // NaChartMonorID; runs each time the window becomes active.
    void FormActivate();

protected:
    bool event(QEvent* event) override;

private:
    TDataModule2& m_dm;
    TableViewModel* m_model;
    DBGridEditor* m_editor;
    bool m_placed = false;
};
