#pragma once

#include "Choice.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QTableView;
class TableView;
class TableViewModel;

// In-place editing of a grid bound to a table view, the way a data-aware grid
// behaves:
// - typing into a cell starts editing the row; the cell's text is written to
//   the view when the cell is left, and at the latest when the view stores or
//   leaves the row;
// - editors respect the column's width in characters; dates are read in every
//   form a DateEntry reads; dates and amounts that cannot be read are refused
//   with the conversion message and the form expected, and the cell keeps the
//   typed text until it is corrected or abandoned;
// - Esc reverts the cell being typed into, and abandons the row's unstored
//   changes when the cell was not changed (or no cell is open); a new row
//   holding typed values is abandoned only after the user agrees (Yes/No);
// - Enter stores the row being edited and moves to the next row, in the same
//   column; on the last row it starts a new row;
// - Ctrl+Delete deletes the current row after "Delete record?" (OK/Cancel);
// - Insert, or Down on the last row, starts a new row, with the cursor in the
//   first editable column.
// The editor is the grid's item delegate and lives as long as the grid.
class DBGridEditor : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Choice = ::Choice;
    using ChoiceFn = std::function<QList<Choice>()>;

    DBGridEditor(QTableView* grid, TableViewModel* model);

    // The column of `field` is chosen from a drop-down list (built by `choices`
    // each time the list opens, plus an empty entry that clears the choice);
    // choosing stores the entry's key in `keyField`.
    void setPickList(const QString& field, const QString& keyField, ChoiceFn choices);
    // The column of `field` offers `choices` while typing; any text can still be stored.
    void setTypingChoices(const QString& field, const QStringList& choices);
    QStringList typingChoices(const QString& field) const;

    // The cell editor currently open, or null.
    QWidget* openEditor() const;
    // Writes the open editor's changed text to the view. Throws LedgroveError
    // when the text cannot be read; the editor stays open with its text.
    void commitEditor();
    // The conversion message for `text` typed into `field`, or an empty string
    // if it is readable. A second line names the column and the form expected.
    QString problem(const QString& field, const QString& text) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PickList {
        QString keyField;
        ChoiceFn choices;
    };
    bool isOpen(QWidget* editor) const;
    bool isDateField(const QString& field) const;
    static QVariant readDate(const QString& text); // null for blank or unreadable text
    QString editorProblem(QWidget* editor) const;
    bool editorModified(QWidget* editor) const;
    void markUnmodified(QWidget* editor) const;
    void reportProblem(const QString& message);
    void keepEditing();
    void startRowEdit() const;
    bool gridKeyPress(QKeyEvent* key);
    int firstEditableColumn() const;
    void goToFirstColumn();
    bool abandonRow(); // false when the user keeps the new row
    void storeAndMoveNext();
    bool editorKeyPress(QWidget* editor, QKeyEvent* key);

    QTableView* m_grid;
    // The grid and its viewport as the event filter meets them. Compared by
    // address only: while the grid is destroyed its viewport still sends
    // events here, and the half-destroyed grid must not be called then.
    const QObject* m_gridObject;
    const QObject* m_viewportObject;
    TableViewModel* m_model;
    TableView* m_view;
    QHash<QString, PickList> m_pickLists;
    QHash<QString, QStringList> m_typingChoices;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
    bool m_committing = false;
    bool m_justReported = false;
};
