/*
 * Builds a row of tool buttons that drive a TableView: each button is made from the fixed table in
 * info() and calls one of the view's moves or edits through click(), which then emits clicked. The
 * view's state, row, reset, update and enable signals all lead to updateStates(). It enables each
 * button from whether the view is open, whether it is editing, its row count and its current row.
 * Buttons not asked for are absent from m_buttons and are skipped.
 */
#include "DBNavigator.h"

#include "LedgroveApplication.h"
#include "Prompts.h"
#include "TableView.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace {
// Fixed text for one button: its object and accessible name, its tool tip, a style pixmap, and the
// glyph the text-only button shows.
struct ButtonInfo {
    const char* name;
    const char* tip;
    QStyle::StandardPixmap icon;
    const char* glyph;
};
ButtonInfo info(DBNavigator::Button b) {
    switch (b) {
    case DBNavigator::First:
        return {"First", "First record", QStyle::SP_MediaSkipBackward, "|<"};
    case DBNavigator::Prior:
        return {"Prior", "Prior record", QStyle::SP_MediaSeekBackward, "<"};
    case DBNavigator::Next:
        return {"Next", "Next record", QStyle::SP_MediaSeekForward, ">"};
    case DBNavigator::Last:
        return {"Last", "Last record", QStyle::SP_MediaSkipForward, ">|"};
    case DBNavigator::Insert:
        return {"Insert", "Insert record", QStyle::SP_FileDialogNewFolder, "+"};
    case DBNavigator::Delete:
        return {"Delete", "Delete record", QStyle::SP_TrashIcon, "-"};
    case DBNavigator::Edit:
        return {"Edit", "Edit record", QStyle::SP_FileDialogDetailedView, "^"};
    case DBNavigator::Post:
        return {"Post", "Post edit", QStyle::SP_DialogApplyButton, "\u2713"};
    case DBNavigator::Cancel:
        return {"Cancel", "Cancel edit", QStyle::SP_DialogCancelButton, "x"};
    case DBNavigator::Refresh:
        return {"Refresh", "Refresh data", QStyle::SP_BrowserReload, "\u21bb"};
    }
    // Reached only for a value outside the enum, and gives a button with empty names and text.
    return {"", "", QStyle::SP_CustomBase, ""};
}
} // namespace

DBNavigator::DBNavigator(TableView* view, const QList<Button>& buttons, QWidget* parent)
    : QWidget(parent), m_view(view) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (Button b : buttons) {
        const ButtonInfo i = info(b);
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(i.name));
        button->setToolTip(QString::fromLatin1(i.tip));
        button->setText(QString::fromUtf8(i.glyph));
        button->setAccessibleName(QString::fromLatin1(i.name));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumSize(32, 26);
        button->setAutoRaise(false);
        // The button value is captured by copy, so each button clicks its own action.
        connect(button, &QToolButton::clicked, this, showingErrors([this, b] { click(b); }));
        layout->addWidget(button);
        m_buttons.insert(b, button);
    }
    // Each of these changes can move the current row or change the open or editing state, so every
    // one re-evaluates all the buttons.
    for (auto signal : {&TableView::stateChanged, &TableView::currentRowChanged, &TableView::rowsReset})
        connect(view, signal, this, &DBNavigator::updateStates);
    connect(view, &TableView::rowUpdated, this, &DBNavigator::updateStates);
    connect(view, &TableView::controlsEnabled, this, &DBNavigator::updateStates);
    // Sets the first states before any signal arrives.
    updateStates();
}

void DBNavigator::click(Button b) {
    // The view is held by a QPointer, so once it is destroyed a click does nothing and emits
    // nothing.
    if (!m_view)
        return;
    switch (b) {
    case First:
        m_view->first();
        break;
    case Prior:
        m_view->prior();
        break;
    case Next:
        m_view->next();
        break;
    case Last:
        m_view->last();
        break;
    case Insert:
        m_view->append();
        break;
    case Delete:
        // Nothing is asked and nothing is removed when there is no current row (-1). A
        // confirmation given through setDeleteConfirmation() replaces the default question
        // entirely.
        if (m_view->currentRow() >= 0 &&
            (m_confirmDelete ? m_confirmDelete() : Prompts::instance().okCancel(QStringLiteral("Delete record?"))))
            m_view->remove();
        break;
    case Edit:
        m_view->edit();
        break;
    case Post:
        m_view->post();
        break;
    case Cancel:
        m_view->cancel();
        break;
    case Refresh:
        m_view->refresh();
        break;
    }
    // Emitted for every click, including a delete the user declined.
    emit clicked(b);
}

void DBNavigator::updateStates() {
    // While the view reports its controls disabled, the buttons keep the states they had.
    if (!m_view || m_view->controlsDisabled())
        return;
    const bool open = m_view->isOpen();
    const bool editing = m_view->isEditing();
    // With 5 rows and row 4, Next and Last are off (4 < 4 fails) while First and Prior are on.
    // With row -1, all four moves are off.
    const int rows = open ? m_view->rowCount() : 0;
    const int row = open ? m_view->currentRow() : -1;
    // A button that is not in this navigator is skipped.
    auto set = [this](Button b, bool on) {
        if (auto* button = m_buttons.value(b))
            button->setEnabled(on);
    };
    set(First, open && row > 0);
    set(Prior, open && row > 0);
    set(Next, open && row >= 0 && row < rows - 1);
    set(Last, open && row >= 0 && row < rows - 1);
    set(Insert, open);
    set(Delete, open && rows > 0);
    set(Edit, open && rows > 0 && !editing);
    set(Post, open && editing);
    set(Cancel, open && editing);
    set(Refresh, open);
}
