/*
 * Builds the account window over the data module's accounts view. A read-only grid of every
 * account sits on top, DBFieldEdit bindings for the current account's fields sit in the middle,
 * and the action buttons sit below. Each button moves the view between browsing and editing
 * through append, edit, post, cancel or remove. updateButtons then enables the buttons by the
 * view's state, and setLocked locks or unlocks the bindings held in m_lockable. The window also
 * filters events for the whole application. It keeps a locked type list closed, opens the web page
 * on a double-click, and turns key presses aimed at its own widgets into shortcuts through
 * FormKeyDown.
 */
#include "TfrmAccountsForm.h"

#include "DBFieldEdit.h"
#include "FieldMeanings.h"
#include "GridColumnSizer.h"
#include "LedgroveApplication.h"
#include "Prompts.h"
#include "TDataModule2.h"
#include "TableViewModel.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

TfrmAccountsForm::TfrmAccountsForm(TDataModule2& dm, QWidget* parent)
    : QWidget(parent, Qt::Window), m_dm(dm), m_view(dm.nxAccounts) {
    setObjectName(QStringLiteral("frmAccountsForm"));
    setWindowTitle(QStringLiteral("Accounts"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(12);
    setFont(f);
    resize(760, 560);

    auto* outer = new QVBoxLayout(this);

    // Top panel: every account, read-only; clicking a row makes it current.
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFixedHeight(220);
    // The grid model reads the same view the bindings use, so the grid and the form always show
    // the same rows.
    m_gridModel = new TableViewModel(m_view, this);
    DBGrid1->setModel(m_gridModel);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid only displays and selects; all writing goes through the bindings below.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->setFixedWidth(12);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    for (const char* money : {"AccBalance", "AccBegBal", "AccMinBalance"})
        m_gridModel->setAlignment(QString::fromLatin1(money), Qt::AlignRight | Qt::AlignVCenter);
    // Must follow setModel, because the selection model is created when the model is set.
    m_gridModel->bindSelection(DBGrid1->selectionModel());
    addFieldMeaningTips(m_gridModel);
    sizeGridColumns(DBGrid1);
    outer->addWidget(DBGrid1);

    // Middle panel: the current account's fields.
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each binding joins m_fields so Cancel can reload every field; the caller decides whether it
    // also joins m_lockable. `shown` is the widget placed in the form when the edited line belongs
    // to another widget, as the combo's line edit does.
    auto addEdit = [&](const QString& label, const QString& field, QLineEdit* edit, QWidget* shown) {
        edit->setObjectName(QStringLiteral("ed") + field);
        form->addRow(label, shown ? shown : edit);
        auto* binding = new DBFieldEdit(m_view, field, edit);
        m_fields << binding;
        return binding;
    };
    edAccNumber = new QLineEdit(this);
    // Locked here directly and kept out of m_lockable, so setLocked(false) never unlocks the
    // account number.
    addEdit(QStringLiteral("Account Number"), QStringLiteral("AccNumber"), edAccNumber, nullptr)->setLocked(true);
    edAccNumber->setStyleSheet(QStringLiteral("QLineEdit { background: #d4d4d4; }"));
    edAccNumber->setFocusPolicy(Qt::ClickFocus);
    edAccName = new QLineEdit(this);
    m_lockable << addEdit(QStringLiteral("Account Name"), QStringLiteral("AccName"), edAccName, nullptr);
    cbAccType = new QComboBox(this);
    cbAccType->setObjectName(QStringLiteral("cbAccType"));
    // Editable so the combo has a line edit for the binding; NoInsert keeps typed text out of the
    // item list.
    cbAccType->setEditable(true);
    cbAccType->setInsertPolicy(QComboBox::NoInsert);
    cbAccType->addItems({QStringLiteral("Checking"), QStringLiteral("Savings"), QStringLiteral("Credit Cards"),
                         QStringLiteral("Loans")});
    DBFieldEdit* type =
        addEdit(QStringLiteral("Account Type"), QStringLiteral("AccType"), cbAccType->lineEdit(), cbAccType);
    m_lockable << type;
    // textActivated fires only on the user's own choice from the list, not on text the binding
    // loads, so only real choices reach markTyped.
    connect(cbAccType, &QComboBox::textActivated, type, [type] { type->markTyped(); });
    cbAccType->installEventFilter(this); // a locked type keeps its list closed
    edAccBegBal = new QLineEdit(this);
    m_lockable << addEdit(QStringLiteral("Beginning Balance"), QStringLiteral("AccBegBal"), edAccBegBal, nullptr);
    edAccBalance = new QLineEdit(this);
    m_lockable << addEdit(QStringLiteral("Current Balance"), QStringLiteral("AccBalance"), edAccBalance, nullptr);
    // Typed in the user's own number format; left empty, the account has none.
    edAccMinBalance = new QLineEdit(this);
    m_lockable << addEdit(QStringLiteral("Minimum Balance"), QStringLiteral("AccMinBalance"), edAccMinBalance, nullptr);
    edAccMinBalance->setPlaceholderText(QStringLiteral("none"));
    edAccMinBalance->setToolTip(QStringLiteral("The calendar marks every day whose projected balance is below it"));
    edAccLastImportDate = new QLineEdit(this);
    m_lockable << addEdit(QStringLiteral("Last Import Date"), QStringLiteral("AccLastImportDate"), edAccLastImportDate,
                          nullptr);
    edAccBankName = new QLineEdit(this);
    // Bank name and web page stay out of m_lockable, so setLocked leaves them as they are.
    addEdit(QStringLiteral("Bank Name"), QStringLiteral("AccBankName"), edAccBankName, nullptr);
    edAccWebPage = new QLineEdit(this);
    addEdit(QStringLiteral("Web Page"), QStringLiteral("AccWebPage"), edAccWebPage, nullptr);
    edAccWebPage->setToolTip(QStringLiteral("Double-click to open the web page"));
    // The filter turns a double-click here into edWebPageDblClick.
    edAccWebPage->installEventFilter(this);
    for (QLineEdit* e : {edAccBegBal, edAccBalance, edAccMinBalance})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* middle = new QWidget(this);
    middle->setLayout(form);
    middle->setMaximumWidth(520);
    outer->addWidget(middle, 1);

    // Bottom panel: the buttons.
    auto* bottom = new QHBoxLayout;
    auto button = [&](const QString& caption, const QString& name, void (TfrmAccountsForm::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // No button is auto-default, so Enter in a field presses none of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, showingErrors(this, handler));
        bottom->addWidget(b);
        return b;
    };
    btnNew = button(QStringLiteral("New"), QStringLiteral("btnNew"), &TfrmAccountsForm::btnNewClick);
    btnEdit = button(QStringLiteral("Edit"), QStringLiteral("btnEdit"), &TfrmAccountsForm::btnEditClick);
    btnDelete = button(QStringLiteral("Delete"), QStringLiteral("btnDelete"), &TfrmAccountsForm::btnDeleteClick);
    btnSave = button(QStringLiteral("Save"), QStringLiteral("btnSave"), &TfrmAccountsForm::btnSaveClick);
    btnCancel = button(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), &TfrmAccountsForm::btnCancelClick);
    bottom->addStretch(1);
    btnClose = button(QStringLiteral("Close"), QStringLiteral("btnClose"), &TfrmAccountsForm::btnCloseClick);
    outer->addLayout(bottom);

    // Key strokes reach the window before its controls.
    qApp->installEventFilter(this);

    // Starts in browsing: the lockable fields are locked and the buttons follow the view's state
    // at construction.
    setLocked(true);
    updateButtons();
}

bool TfrmAccountsForm::isEditing() const {
    return m_view->isEditing();
}

bool TfrmAccountsForm::hasAccount() const {
    // True only when the view is open, has rows and has a current row; Edit and Delete need all
    // three.
    return m_view->isOpen() && m_view->rowCount() > 0 && m_view->currentRow() >= 0;
}

// New is enabled only while browsing, Edit and Delete only while browsing an account, Save and
// Cancel only while editing, and Close always.
void TfrmAccountsForm::updateButtons() {
    const bool editing = isEditing();
    btnNew->setEnabled(!editing);
    btnEdit->setEnabled(!editing && hasAccount());
    btnDelete->setEnabled(!editing && hasAccount());
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    btnClose->setEnabled(true);
}

void TfrmAccountsForm::setLocked(bool locked) {
    m_locked = locked;
    for (DBFieldEdit* f : m_lockable)
        f->setLocked(locked);
}

// Appends a row and unlocks the fields, so the name can be typed at once.
void TfrmAccountsForm::btnNewClick() {
    m_view->append();
    updateButtons();
    setLocked(false);
    edAccName->setFocus();
}

void TfrmAccountsForm::btnEditClick() {
    // Needed because Ctrl+E calls this directly, whatever the button's state.
    if (!hasAccount())
        return;
    m_view->edit();
    updateButtons();
    setLocked(false);
}

void TfrmAccountsForm::btnDeleteClick() {
    if (!hasAccount())
        return;
    // Removes the row only on Yes; either way the form returns to locked browsing.
    if (Prompts::instance().yesNo(QStringLiteral("Delete this account?")))
        m_view->remove();
    updateButtons();
    setLocked(true);
}

void TfrmAccountsForm::btnSaveClick() {
    // The name as typed, also when it has not been written to the row yet.
    if (edAccName->text().trimmed().isEmpty()) {
        Prompts::instance().error(QStringLiteral("Account Name is required."));
        return;
    }
    // Reached only with a non-blank name; a blank one returns above with the edit still open.
    m_view->post();
    updateButtons();
    setLocked(true);
}

void TfrmAccountsForm::btnCancelClick() {
    // After the view cancels, every binding reloads, locked or not, so no typed text outlasts the
    // edit.
    if (isEditing()) {
        m_view->cancel();
        for (DBFieldEdit* f : m_fields)
            f->load();
    }
    updateButtons();
    setLocked(true);
}

void TfrmAccountsForm::btnCloseClick() {
    close();
}

void TfrmAccountsForm::edWebPageDblClick() {
    const QString text = edAccWebPage->text().trimmed();
    if (text.isEmpty())
        return;
    // Only web addresses are handed to the system: a local file or another
    // scheme typed (or restored) into the field is not opened.
    const QUrl url = QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        QDesktopServices::openUrl(url);
}

void TfrmAccountsForm::showEvent(QShowEvent* event) {
    // Centred on the first show only; later shows keep the place the window was left at.
    if (!m_centred) {
        m_centred = true;
        centreOnScreen(this);
    }
    QWidget::showEvent(event);
}

bool TfrmAccountsForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Dropping the keypad flag lets a key from the keypad match the same shortcut as the main
    // keyboard.
    modifiers &= ~Qt::KeypadModifier;
    // Esc cancels or closes whatever modifiers are held.
    if (key == Qt::Key_Escape) {
        if (isEditing())
            btnCancelClick();
        else
            close();
        return true;
    }
    // Only Ctrl alone counts: Ctrl+Shift+S or Alt+S go on to the focused control.
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_N:
            btnNewClick();
            return true;
        case Qt::Key_E:
            btnEditClick();
            return true;
        case Qt::Key_S:
            btnSaveClick();
            return true;
        default:
            return false;
        }
    }
    return false;
}

// Receives the events of cbAccType and edAccWebPage and, through the application-wide filter,
// those of every object; returning true consumes the event.
bool TfrmAccountsForm::eventFilter(QObject* watched, QEvent* event) {
    // While locked, the combo takes no mouse press, wheel or list-moving key, so its list cannot
    // open and its item cannot change; other keys fall through to the shortcut check below.
    if (watched == cbAccType && m_locked) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                key == Qt::Key_F4 || key == Qt::Key_Home || key == Qt::Key_End)
                return true;
            break;
        }
        default:
            break;
        }
    }
    if (watched == edAccWebPage && event->type() == QEvent::MouseButtonDblClick) {
        edWebPageDblClick();
        // Consumed, so the line edit does not also act on the double-click.
        return true;
    }
    // Keys handled here are consumed on their first delivery, so a key passed
    // on from a control to its parent is never handled twice.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isVisible() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        return FormKeyDown(key->key(), key->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}
