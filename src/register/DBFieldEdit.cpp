/*
 * Keeps a QLineEdit in step with one field of a TableView's current row. m_dirty marks text typed
 * since the last load or commit. m_loading mutes reactions to text this code sets itself and to
 * the row re-announcement its own write causes. m_locked blocks typing. View signals reload the
 * box unless typed text is pending during an edit; updateRecord and leaving the box commit it.
 */
#include "DBFieldEdit.h"

#include "LedgroveApplication.h"
#include "LedgroveError.h"
#include "TableView.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

DBFieldEdit::DBFieldEdit(TableView* view, const QString& field, QLineEdit* edit)
    : QObject(edit), m_view(view), m_field(field), m_edit(edit) {
    // A length limit is set only for a stored text field with a positive size; other fields leave
    // the box unlimited.
    if (const int f = view->fieldIndex(field);
        f >= 0 && view->fieldSize(f) > 0 && !view->isCalculated(f) && (view->fieldType(f) == ColumnType::Text))
        edit->setMaxLength(view->fieldSize(f));
    connect(edit, &QLineEdit::textEdited, this, &DBFieldEdit::typed);
    edit->installEventFilter(this);
    for (auto signal : {&TableView::currentRowChanged, &TableView::rowsReset, &TableView::stateChanged})
        connect(view, signal, this, [this] {
            // Typed text survives these signals only while the view is still editing. Once it is
            // back in Browse (for example after a cancel), the row's value replaces it.
            if (!m_dirty || !m_view->isEditing())
                load();
        });
    connect(view, &TableView::rowUpdated, this, [this](int row) {
        // An update of another row, or while text is pending, leaves the box as it is.
        if (!m_dirty && row == m_view->currentRow())
            load();
    });
    // The view asks for the pending text just before it stores the row.
    connect(view, &TableView::updateRecord, this, &DBFieldEdit::commit);
    load();
}

void DBFieldEdit::setLocked(bool locked) {
    m_locked = locked;
    m_edit->setReadOnly(locked);
}

void DBFieldEdit::load() {
    if (m_loading)
        return;
    m_dirty = false;
    const bool has = m_view->isOpen() && m_view->currentRow() >= 0;
    const QString text = has ? m_view->asString(m_field) : QString();
    if (m_edit->text() != text) {
        m_loading = true;
        m_edit->setText(text);
        m_loading = false;
    }
    m_edit->setModified(false);
}

void DBFieldEdit::typed() {
    if (m_loading || m_locked)
        return;
    m_dirty = true;
    // Only Browse is switched to edit mode; a row already in Edit or Insert stays so.
    if (m_view->isOpen() && m_view->state() == TableView::State::Browse && m_view->currentRow() >= 0)
        m_view->edit();
}

void DBFieldEdit::commit() {
    if (!m_dirty || m_loading || !m_view->isOpen() || m_view->currentRow() < 0)
        return;
    m_loading = true; // the write re-announces the row: keep the typed text as it is
    try {
        m_view->setText(m_field, m_edit->text());
    } catch (...) {
        // The flag is reset before the error propagates, so later loads still work. m_dirty stays
        // true: the text stays in the box and is tried again.
        m_loading = false;
        throw;
    }
    m_loading = false;
    m_dirty = false;
}

bool DBFieldEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::FocusOut && m_dirty) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or to a popup, such as a combo box's list, writes nothing;
        // the text stays pending.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            try {
                commit();
            } catch (const std::exception& e) {
                LedgroveApplication::reportError(e);
                // The refocus waits for the event loop so it comes after the current focus change.
                // QPointer skips it if the box is gone by then.
                QPointer<QLineEdit> edit = m_edit;
                QTimer::singleShot(0, this, [edit] {
                    if (edit)
                        edit->setFocus();
                });
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
