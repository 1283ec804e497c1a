#pragma once

#include <QList>
#include <QVariant>
#include <QVector>

class TableView;

// Where a view hands its writes when its table's rows carry rules (the books
// engine). Calls come from the view on the thread that changes it, never
// through a signal; an exception thrown here refuses the change and reaches
// the caller of setValue/post/remove with the view unchanged.
class RowStore {
public:
    virtual ~RowStore() = default;
    // A stored column of the row being edited was given a value (`row` holds
    // it already). May change other columns of `row`; returns their indexes.
    virtual QList<int> columnChanged(const TableView& view, int field, QVector<QVariant>& row);
    // Writes a new row, which it may complete (cut texts, computed columns,
    // the auto-increment key). Returns its rowid.
    virtual qint64 insertRow(TableView& view, QVector<QVariant>& row) = 0;
    // Replaces the stored row `rowid` with `row` (which it may complete).
    virtual void updateRow(TableView& view, qint64 rowid, QVector<QVariant>& row) = 0;
    virtual void deleteRow(TableView& view, qint64 rowid) = 0;
};
