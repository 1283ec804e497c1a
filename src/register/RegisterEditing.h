#pragma once

#include <QObject>

class DBGridEditor;
class TfrmMain;

// In-place editing of the main window's register grid: a date editor in the
// user's date format, the drop-downs of all major and all minor category
// descriptions (storing ChartMajID / ChartMinorID), amount editors, text
// editors limited to the column widths, and the grid keys of DBGridEditor.
// Owned by the main window.
class RegisterEditing : public QObject {
    Q_OBJECT
public:
    explicit RegisterEditing(TfrmMain& main);
    DBGridEditor* editor() const { return m_editor; }

private:
    DBGridEditor* m_editor;
};
