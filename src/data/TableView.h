#pragma once

#include "RowStore.h"
#include "Schema.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

class Currency;
class Database;
class QDate;
class TableView;

// A long-lived view over one table, as a desktop register program uses it: a
// current row, an order, an optional master/detail filter, browse/edit/insert
// states, looked-up and calculated columns and display titles.
//
// Rows are read with one SELECT in the view's order when first needed and
// cached, each row's cells packed into one block of bytes (a register of a
// million rows stays small); writes go through INSERT/UPDATE/DELETE by rowid
// and keep the cache in order. Values are typed: Currency, QDate, bool, int/qint64, QString, or a
// null QVariant. Errors are thrown as LedgroveError.
class TableView : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using CalcFn = std::function<QVariant(const TableView& view, int row)>;

    TableView(Database& db, const QString& table, const QString& name, QObject* parent = nullptr);
    ~TableView() override;

    const QString& name() const { return m_name; }
    const TableDef& table() const { return m_table; }
    Database& database() const { return m_db; }

    // --- Configuration, before open() ---
    // Order by one of the table's indexes; an empty name means the default
    // index, and a table without one keeps its rows in stored order.
    void setIndexName(const QString& index);
    void setOrderColumns(const QStringList& columns);
    // Rows of the detail show only rows whose `detailField` equals the master's
    // current `masterField`; moving the master re-filters at once, and a row
    // appended here takes the master's value.
    void setMasterLink(TableView* master, const QString& masterField, const QString& detailField);
    TableView* master() const { return m_master; }
    // A column read from `source`: the `sourceResult` of the first source row
    // whose `sourceKey` equals this row's `keyField`. Writing it stores the key
    // of the first source row whose result equals the written value.
    void addLookupColumn(const QString& name, const QString& keyField, TableView* source, const QString& sourceKey,
                         const QString& sourceResult, int size);
    void addCalculatedColumn(const QString& name, ColumnType type, int size, CalcFn fn);
    void setDisplayTitle(const QString& field, const QString& title);
    QString displayTitle(const QString& field) const;
    // Stores, edits and deletes go to `store` instead of plain SQL (not owned;
    // null: plain INSERT/UPDATE/DELETE by rowid).
    void setRowStore(RowStore* store) { m_store = store; }
    RowStore* rowStore() const { return m_store; }
    // Rows read on demand, for tables that may hold a million rows: a read
    // takes only the rowids in the view's order (one scan of the order's
    // index), and the cells of a row, with its neighbours, the first time
    // any of them is asked for. Everything else behaves as for a view read
    // whole; only the cost moves to the rows actually looked at.
    void setFetchOnDemand(bool onDemand) { m_fetchOnDemand = onDemand; }

    // --- Lifecycle ---
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // Re-reads the rows and keeps the current row on the same record when it still exists.
    void refresh();
    // Rows were written behind the view: re-read them now if they are loaded
    // and the view is not editing a row, else at the next read. Never throws.
    void rowsWrittenElsewhere();
    // The same for the rows `rowids` alone (written, added or deleted): only
    // they are read again, and new ones go into their places, so a view of a
    // large table catches up with a small change at once.
    void rowsWrittenElsewhere(const QList<qint64>& rowids);
    // The value the detail rows are filtered on (null: no master, or no master row).
    const QVariant& linkValue() const { return m_linkValue; }
    // Takes a value another writer stored by SQL into the cached copy of the
    // row `rowid` (a no-op when the view does not hold it). A row being edited
    // takes it too and stays in its edit state with its other changes; meant
    // for columns only the program writes, such as a stored balance.
    void syncStoredValue(qint64 rowid, const QString& field, const QVariant& value);

    // --- Fields ---
    QStringList fieldNames() const;             // stored columns, then looked-up, then calculated
    int fieldIndex(const QString& field) const; // case-insensitive; -1 if absent
    ColumnType fieldType(int field) const;
    int fieldSize(int field) const;
    bool isCalculated(int field) const;
    bool isLookup(int field) const;

    // --- Rows and moves ---
    int rowCount() const;
    int currentRow() const; // -1 when there are no rows
    bool isEmpty() const { return rowCount() == 0; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Every move first stores a changed row and abandons an unchanged new one.
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);
    // Makes the first row (in view order) whose field equals `value` current.
    bool locate(const QString& field, const QVariant& value);
    qint64 rowIdAt(int row) const;
    // Whether the cells of a row are at hand (always, unless the view fetches
    // on demand; a row being inserted always); asking for a value fetches them.
    bool isRowFetched(int row) const;
    // For scans over many rows, read without building a QVariant: the amount
    // of a money cell in ten-thousandths (0 when null), a date, and a hash of a text
    // cell that equals textHash() of the same text (false when null).
    qint64 moneyAt(int row, int field) const;
    QDate dateAt(int row, int field) const; // invalid when null
    bool textHashAt(int row, int field, size_t* hash) const;
    static size_t textHash(const QString& text);

    // --- Values of the current row (or any row, for grids) ---
    QVariant value(const QString& field) const;
    // The value of the current row as last stored: while a row is edited,
    // what it held before the edit; null for a row being inserted.
    QVariant storedValue(const QString& field) const;
    QVariant valueAt(int row, int field) const;
    QString asString(const QString& field) const; // text as the user reads it
    Currency asCurrency(const QString& field) const;
    QDate asDate(const QString& field) const;
    qint64 asInt(const QString& field) const;
    bool isNull(const QString& field) const;
    QString displayText(int row, int field) const; // dates short, money "#,##0.00"
    QString editText(int row, int field) const;    // dates short, money "0.00"

    // Assigns a value to the current row, entering edit mode from browse. Text
    // longer than the column is cut to its width; an empty text is null.
    void setValue(const QString& field, const QVariant& value);
    // Assigns text typed by the user; unreadable dates and numbers are refused
    // with "'%s' is not a valid date" (or the number equivalent).
    void setText(const QString& field, const QString& text);
    // The value `text` stands for in `field`, read as the user types it; an
    // empty text is null. Throws the conversion message for unreadable text.
    QVariant parseText(const QString& field, const QString& text) const;
    void clearValue(const QString& field) { setValue(field, QVariant()); }

    // --- States ---
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isModified() const { return m_modified; }
    void append(); // a new empty row at the end, current, in insert state
    void edit();
    // Validates required columns ("Field '%s' must have a value", display
    // title) and writes the row. On failure the row stays in its edit state.
    void post();
    void cancel();
    // Deletes the current row (an unstored new row is abandoned instead).
    void remove();
    // Stores a changed row, abandons an unchanged one; nothing in browse state.
    void checkBrowseMode();

    // Batch work may hold the order: rows stored meanwhile stand at the end in
    // the order they were stored, moving no other row, and releasing the last
    // hold merges them into place at once (rowsReset). orderedRowCount() is
    // the number of leading rows that are in order. Holds nest.
    void holdOrder();
    void releaseOrder();
    int orderedRowCount() const {
        ensureLoaded();
        return int(m_ordered);
    }

    // Batch work (an import of thousands of rows) stops grids and navigators
    // from following every change; they catch up once when the last hold
    // ends (controlsEnabled). Holds nest. Data signals (fieldChanged,
    // afterPost, afterDelete) and master/detail links are not affected.
    void disableControls() { ++m_controlsHeld; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsHeld > 0; }

signals:
    void controlsEnabled(); // the last batch hold ended: controls re-read everything
    // Emitted before a row is stored or left (post, checkBrowseMode): controls
    // holding typed text not yet written (a grid's cell editor, an edit box)
    // write it now. A listener may throw to refuse the store or the move.
    void updateRecord();
    void fieldChanged(const QString& field);
    void beforePost();
    void afterPost();
    void afterDelete();
    void currentRowChanged();
    void stateChanged();
    void rowsReset();
    void rowUpdated(int row);
    void rowAppended(int row);
    // A stored row is about to leave the view (its values are still readable).
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowMoved(int from, int to); // the row at `from` now stands at `to`
    // Rows first..last (as they stood then) were fetched on demand. Delivered
    // from the event loop, never while a value is being read.
    void rowsFetched(int first, int last);

private:
    // A stored row: its cells packed one after the other (TableView.cpp).
    struct Row {
        qint64 rowid = 0;
        QByteArray cells;
    };
    // The row being edited or inserted: one value per stored column.
    struct Buffer {
        qint64 rowid = 0;
        QVector<QVariant> values;
    };
    struct Lookup {
        QString name;
        int keyField;
        TableView* source;
        QString sourceKey;
        QString sourceResult;
        int size;
    };
    struct Calculated {
        QString name;
        ColumnType type;
        int size;
        CalcFn fn;
    };

    void ensureLoaded() const;
    void load() const;
    void invalidate();
    void takeRows(const QList<qint64>& rowids);
    void setCurrent(int row);
    void masterMoved();
    QVariant masterValue() const;
    bool lessThan(const Row& a, const Row& b) const;
    int placeRow(Row row, int from);
    Row pack(const Buffer& b) const;
    void packCell(QByteArray& out, int field, const QVariant& v) const;
    Buffer unpack(const Row& r) const;
    // The packed bytes of one cell (its payload after the null mark); null when the cell is null.
    const char* cellAt(const Row& r, int field, int* size) const;
    // Reads the cells of the rows around m_rows[index] that have none yet.
    void fetchAround(size_t index) const;
    Row packSqlRow(const QVector<QVariant>& raw) const; // rowid, then the stored columns
    QString selectSql() const;                          // every stored column, rowid first
    QVariant cell(const Row& r, int field) const;
    // A stored column of any row; the edit buffer for the row being edited.
    QVariant storedCell(int row, int field) const;
    const Row& storedRow(int row) const;
    void setOrder(const QStringList& columns);
    QVariant convertIn(int field, const QVariant& v) const;
    QVariant lookupValue(const Lookup& l, const QVariant& key) const;
    void requireOpen() const;
    void requireRow() const;
    int requireField(const QString& field) const;
    void writeRow();
    const QString& writeSql(bool withAutoInc) const;
    void sourceChanged();

    Database& m_db;
    const TableDef& m_table;
    QString m_name;
    QStringList m_order;
    std::vector<int> m_orderFields;
    TableView* m_master = nullptr;
    std::vector<TableView*> m_details;
    QString m_masterField;
    int m_detailField = -1;
    QVariant m_linkValue;
    std::vector<Lookup> m_lookups;
    std::vector<Calculated> m_calcs;
    QHash<QString, QString> m_titles;

    State m_state = State::Inactive;
    mutable bool m_loaded = false;
    mutable std::vector<Row> m_rows;
    mutable int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    Buffer m_buffer;       // the row being edited or inserted
    int m_insertFrom = -1; // the current row before append(), restored by cancel()
    bool m_modified = false;
    int m_controlsHeld = 0;
    int m_orderHolds = 0;
    mutable size_t m_ordered = 0;   // leading rows of m_rows that are in order
    mutable QString m_insertSql[2]; // without and with the auto-increment column
    mutable QString m_updateSql;
    QString m_deleteSql;
    mutable QHash<QString, QHash<QString, QVariant>> m_lookupCache; // for views used as a lookup source
    RowStore* m_store = nullptr;
    bool m_staleRows = false; // written behind the view while a row was being edited
    bool m_fetchOnDemand = false;
};
