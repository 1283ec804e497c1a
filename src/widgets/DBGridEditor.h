#pragma once

#include "Choice.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>

class QComboBox;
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
// - Delete (and Ctrl+Delete) deletes the current row after "Delete record?"
//   (OK/Cancel), or the question setDeleteConfirmation() gives;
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
    // The drop-down of `field` (a pick list) also takes typing: it completes
    // both the entries' texts and their keys (codes), case-insensitively, and
    // a text that is neither is refused like an unreadable one.
    void setPickListTyping(const QString& field) { m_typedPicks.insert(field.toLower()); }
    // The column of `field` offers `choices` while typing; any text can still be stored.
    void setTypingChoices(const QString& field, const QStringList& choices);
    QStringList typingChoices(const QString& field) const;
    // The text editor of `field` completes what is typed from `completions`
    // (asked each time the cell opens), case-insensitively, in their order.
    using CompletionsFn = std::function<QStringList()>;
    void setCompletions(const QString& field, CompletionsFn completions);
    // Called after text typed into `field` was written to the view (the cell
    // was left or its row stored).
    void setAfterWrite(const QString& field, std::function<void()> afterWrite);
    // A check of a readable value typed into `field`: a non-empty message
    // refuses it as an unreadable text is refused (the cell keeps it).
    using CheckFn = std::function<QString(const QVariant& value)>;
    void setCheck(const QString& field, CheckFn check);
    // Asked before the user starts changing a row the view is not editing
    // (typing into or double-clicking a cell); false leaves the row as it is.
    void setEditGuard(std::function<bool()> mayEdit) { m_editGuard = std::move(mayEdit); }
    // Asked before the current row is deleted from the keyboard; true deletes.
    void setDeleteConfirmation(std::function<bool()> confirm) { m_confirmDelete = std::move(confirm); }
    // The delete confirmation in use (the default asks "Delete record?").
    bool confirmDelete() const;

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
    QHash<QString, CompletionsFn> m_completions;
    QSet<QString> m_typedPicks;
    // The entry a pick list's editor stands on: its current entry, or for one
    // that takes typing the entry whose text or key the typed text is (0 for
    // none typed, -1 for a text that is neither).
    static int pickIndex(QComboBox* combo);
    QHash<QString, std::function<void()>> m_afterWrite;
    QHash<QString, CheckFn> m_checks;
    std::function<bool()> m_editGuard;
    std::function<bool()> m_confirmDelete;
    bool mayStartEditing();
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
    bool m_committing = false;
    bool m_justReported = false;
};
