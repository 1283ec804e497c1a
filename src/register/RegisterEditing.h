#pragma once

#include <QObject>

class DBGridEditor;
class DBNavigator;
class QTableView;
class TDataModule2;
class TableViewModel;

// In-place editing of the register grid: a date editor in the user's date
// format, the drop-downs of all major and all minor category descriptions
// (storing ChartMajID / ChartMinorID), amount editors, text editors limited to
// the column widths, and the grid keys of DBGridEditor. Owned by the grid;
// `grid`, `model` and `navigator` (the register's navigator) outlive it.
class RegisterEditing : public QObject {
    Q_OBJECT
public:
    RegisterEditing(TDataModule2& dm, QTableView* grid, TableViewModel* model, DBNavigator* navigator);
    DBGridEditor* editor() const { return m_editor; }

private:
    DBGridEditor* m_editor;
};
