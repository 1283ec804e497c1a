#pragma once

#include <QObject>
#include <QPointer>

#include <QLineEdit>
class TableView;

// Binds an edit box (or an editable combo box's edit line) to one field of a
// view's current row, as a data-aware edit box does: it shows the field of the
// current row, typing puts the row into edit mode, and the typed text is
// written to the field when the box is left and whenever the view stores or
// leaves the row. Unreadable text is refused with the conversion message and
// stays in the box.
class DBFieldEdit : public QObject {
    Q_OBJECT
public:
    DBFieldEdit(TableView* view, const QString& field, QLineEdit* edit);

    const QString& field() const { return m_field; }
    QLineEdit* edit() const { return m_edit; }
    // A locked box shows the field but cannot be typed into.
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    // Writes typed text to the view; throws LedgroveError if it cannot be read.
    void commit();
    // Shows the current row's value, dropping typed text.
    void load();
    // Text was put into the box by a choice (a combo box's list) rather than typed.
    void markTyped() { typed(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typed();

    TableView* m_view;
    QString m_field;
    QPointer<QLineEdit> m_edit;
    bool m_locked = false;
    bool m_dirty = false;
    bool m_loading = false;
};
