#pragma once

#include <QStringList>

class DBGridEditor;
class QTableView;
class QWidget;
class TableView;
class TableViewModel;

// An editable grid over a table view: the given fields, each titled with its
// field name, edited in place with DBGridEditor.
struct TableGrid {
    TableGrid(TableView* view, const QStringList& fields, QWidget* parent);

    QTableView* grid;
    TableViewModel* model;
    DBGridEditor* editor;
};

// Stores a changed row of `view` (abandoning an unchanged new one) before its
// window goes away; an error is shown and false returned when the row cannot
// be stored, so the window can stay open with the user's changes.
bool storePendingRow(TableView* view);
