/*
 * Edits a QTableView's cells against a TableView record set, which it reaches through a
 * TableViewModel. createEditor picks an editor for each field: a pick-list combo that writes a key
 * field, an editable combo of typing choices, a True/False combo, or a line edit with optional
 * completions. setEditorData fills the editor and records its starting value, and setModelData
 * checks the text and writes it to the view. Event filters on the grid, its viewport and the
 * editor handle Enter, Escape, moves, clicks and focus loss, and keep the user in a cell whose
 * text cannot be read. The view's updateRecord signal writes pending text, and an Insert state
 * sends the grid to the first editable column.
 */
#include "DBGridEditor.h"

#include "Clock.h"
#include "Currency.h"
#include "DateEntry.h"
#include "LedgroveApplication.h"
#include "LedgroveError.h"
#include "Prompts.h"
#include "TableView.h"
#include "TableViewModel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>

namespace {

// Dynamic property names set on each editor: its field name, its Kind as an int, and the value it
// held when last filled or written. Comparing against that last value is how modification is
// detected.
const char* const kField = "ledgroveField";
const char* const kKind = "ledgroveKind";
const char* const kInitial = "ledgroveInitial";

enum class Kind { Line, Pick, Typing, Boolean };

// A widget with no kind property reads as 0, which is Line.
Kind kindOf(const QWidget* editor) {
    return Kind(editor->property(kKind).toInt());
}

// False while the editor is being destroyed: its own class is already gone
// (QWidget's destructor still sends it the focus-out), so nothing of its
// kind may be asked of it.
bool editorAlive(const QObject* editor) {
    const auto* widget = qobject_cast<const QWidget*>(editor);
    if (!widget)
        return false;
    // The kind says which class the editor must still be: a QLineEdit for Line and a QComboBox for
    // every other kind.
    return kindOf(widget) == Kind::Line ? qobject_cast<const QLineEdit*>(widget) != nullptr
                                        : qobject_cast<const QComboBox*>(widget) != nullptr;
}

QString editorText(QWidget* editor) {
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentText();
    // Any other widget yields empty text.
    return {};
}

} // namespace

DBGridEditor::DBGridEditor(QTableView* grid, TableViewModel* model)
    : QStyledItemDelegate(grid), m_grid(grid), m_gridObject(grid), m_viewportObject(grid->viewport()), m_model(model),
      m_view(model->view()) {
    // The grid is also this delegate's QObject parent, through the base constructor.
    grid->setItemDelegate(this);
    // With AnyKeyPressed, a typed printable key opens the cell, but gridKeyPress sees it first and
    // can refuse through mayStartEditing.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // The grid is filtered for its key presses and the viewport for its mouse presses; eventFilter
    // tells them apart by object.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    // Typed text not yet written belongs to the row: write it before the row is stored or left.
    connect(m_view, &TableView::updateRecord, this, &DBGridEditor::commitEditor);
    // A closed cell lets go of its completions at once: the list must not
    // answer keys or focus changes meant for the next cell.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [](QWidget* editor) {
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->completer()) {
            line->completer()->popup()->hide();
            line->setCompleter(nullptr);
        }
    });
    // A new row is typed from its first column, however it was started.
    connect(m_view, &TableView::stateChanged, this, [this] {
        if (m_view->state() == TableView::State::Insert)
            QTimer::singleShot(0, this, [this] {
                if (m_view->state() == TableView::State::Insert)
                    goToFirstColumn();
            });
    });
}

// The current row, or row 0 when there is none, decides editability. If no column is visible and
// editable, column 0 is returned.
int DBGridEditor::firstEditableColumn() const {
    const int row = std::max(0, m_view->currentRow());
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!m_grid->isColumnHidden(c) && (m_model->flags(m_model->index(row, c)) & Qt::ItemIsEditable))
            return c;
    return 0;
}

void DBGridEditor::goToFirstColumn() {
    const int row = m_view->currentRow();
    // No current row, or one past the model's rows: the grid is left alone.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex first = m_model->index(row, firstEditableColumn());
    if (m_grid->currentIndex() != first)
        m_grid->setCurrentIndex(first);
    m_grid->scrollTo(first);
}

// Returns false only when the user keeps a modified new row. In every other state the view's
// cancel runs, including for rows being edited.
bool DBGridEditor::abandonRow() {
    // A new row holding typed values is not thrown away without a word.
    if (m_view->state() == TableView::State::Insert && m_view->isModified() &&
        !Prompts::instance().yesNo(QStringLiteral("Discard the new row?\nThe values typed into it are not stored.")))
        return false;
    m_view->cancel();
    return true;
}

void DBGridEditor::storeAndMoveNext() {
    // The column is taken before posting, because the post or the move can change the grid's
    // current index.
    const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : firstEditableColumn();
    if (m_view->state() == TableView::State::Insert && !m_view->isModified())
        return; // an untouched new row: nothing to store, and no next row
    // Only a row in an editing state is posted. A browsing row just moves down, and at the last
    // row nothing is appended.
    const bool stored = m_view->isEditing();
    if (stored) {
        try {
            m_view->post();
        } catch (const std::exception& e) {
            // A refusal leaves the row as it is, in its cell, with its message.
            LedgroveApplication::reportError(e);
            return;
        }
    }
    const int row = m_view->currentRow();
    // With 5 rows, row 3 moves to row 4 in the same column. At row 4 a new row is appended only if
    // something was just posted.
    if (row >= 0 && row < m_view->rowCount() - 1) {
        m_view->moveTo(row + 1);
        m_grid->setCurrentIndex(m_model->index(row + 1, column));
    } else if (stored) {
        m_view->append(); // past the last row: a new one, typed from its first column
    }
}

void DBGridEditor::setPickList(const QString& field, const QString& keyField, ChoiceFn choices) {
    // Every per-field table is keyed by the lower-cased field name, so setters and lookups ignore
    // case.
    m_pickLists.insert(field.toLower(), PickList{keyField, std::move(choices)});
}

void DBGridEditor::setTypingChoices(const QString& field, const QStringList& choices) {
    m_typingChoices.insert(field.toLower(), choices);
}

QStringList DBGridEditor::typingChoices(const QString& field) const {
    return m_typingChoices.value(field.toLower());
}

void DBGridEditor::setCompletions(const QString& field, CompletionsFn completions) {
    m_completions.insert(field.toLower(), std::move(completions));
}

void DBGridEditor::setAfterWrite(const QString& field, std::function<void()> afterWrite) {
    m_afterWrite.insert(field.toLower(), std::move(afterWrite));
}

void DBGridEditor::setCheck(const QString& field, CheckFn check) {
    m_checks.insert(field.toLower(), std::move(check));
}

bool DBGridEditor::confirmDelete() const {
    // A caller-supplied confirmation replaces the default OK/Cancel prompt.
    return m_confirmDelete ? m_confirmDelete() : Prompts::instance().okCancel(QStringLiteral("Delete record?"));
}

// Returns true when there is no guard, no open view, no current row, or a state other than Browse.
// The guard is asked only when leaving Browse.
bool DBGridEditor::mayStartEditing() {
    if (!m_editGuard || !m_view->isOpen() || m_view->state() != TableView::State::Browse || m_view->currentRow() < 0)
        return true;
    if (!m_editGuard())
        return false;
    // Agreed once for the row: its other cells do not ask again.
    m_view->edit();
    return true;
}

// --- Editors ---

QWidget* DBGridEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    // A cell is edited on the row the view stands on. The grid moves there
    // first; when the move was refused (the row being left could not be
    // stored), the cell of the other row stays closed.
    if (m_view->isOpen() && index.row() != m_view->currentRow())
        return nullptr;
    const QString field = m_model->fieldAt(index.column());
    const int f = m_view->fieldIndex(field);
    QWidget* editor = nullptr;
    Kind kind = Kind::Line;
    if (m_pickLists.contains(field.toLower())) {
        auto* combo = new QComboBox(parent);
        // Entry 0 is blank with no data. Choosing it clears the key field.
        combo->addItem(QString(), QVariant());
        for (const Choice& c : m_pickLists.value(field.toLower()).choices())
            combo->addItem(c.text, c.key);
        combo->setMaxVisibleItems(20);
        if (m_typedPicks.contains(field.toLower())) {
            // Typed: the entries' texts and codes complete, in any case.
            QStringList words;
            // Starts at 1 to skip the blank entry. Both the text and the code of each entry go
            // into the completion list, each word once.
            for (int i = 1; i < combo->count(); ++i)
                for (const QString& w : {combo->itemText(i), combo->itemData(i).toString()})
                    if (!w.isEmpty() && !words.contains(w))
                        words << w;
            combo->setEditable(true);
            // NoInsert keeps typed text from becoming a new entry; pickIndex resolves the text to
            // an existing entry instead.
            combo->setInsertPolicy(QComboBox::NoInsert);
            auto* completer = new QCompleter(words, combo);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            completer->setCompletionMode(QCompleter::PopupCompletion);
            combo->setCompleter(completer);
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this] { startRowEdit(); });
            // Keys typed into the text reach the cell's key handling, as in a text cell.
            combo->lineEdit()->installEventFilter(const_cast<DBGridEditor*>(this));
        }
        editor = combo;
        kind = Kind::Pick;
    } else if (m_typingChoices.contains(field.toLower())) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(m_typingChoices.value(field.toLower()));
        // A positive field size caps the typed length; zero or less leaves it unlimited.
        if (const int size = m_view->fieldSize(f); size > 0)
            combo->lineEdit()->setMaxLength(size);
        // This is the editable combo's own completer, changed only to match without regard to
        // case.
        combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this] { startRowEdit(); });
        editor = combo;
        kind = Kind::Typing;
    } else if (m_view->fieldType(f) == ColumnType::Boolean) {
        auto* combo = new QComboBox(parent);
        combo->addItem(QStringLiteral("True"), true);
        combo->addItem(QStringLiteral("False"), false);
        editor = combo;
        kind = Kind::Boolean;
    } else {
        auto* line = new QLineEdit(parent);
        const ColumnType type = m_view->fieldType(f);
        // Only text and memo columns get a length cap; numbers and dates are checked when parsed.
        if ((type == ColumnType::Text || type == ColumnType::Memo) && m_view->fieldSize(f) > 0)
            line->setMaxLength(m_view->fieldSize(f));
        connect(line, &QLineEdit::textEdited, this, [this] { startRowEdit(); });
        if (const auto it = m_completions.constFind(field.toLower()); it != m_completions.cend()) {
            // The completions function is called each time a cell opens, so the list holds its
            // values as they are at that moment.
            auto* completer = new QCompleter((*it)(), line);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            completer->setCompletionMode(QCompleter::PopupCompletion);
            completer->setMaxVisibleItems(12);
            line->setCompleter(completer);
            // A completion taken starts changing the row, as typing does.
            connect(completer, qOverload<const QString&>(&QCompleter::activated), line, [this] { startRowEdit(); });
        }
        editor = line;
    }
    // kindOf and setModelData read these properties back; every editor gets both before it is
    // returned.
    editor->setProperty(kField, field);
    editor->setProperty(kKind, int(kind));
    // Typing combos are left out here: their text is written on commit, like a line edit's.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && kind != Kind::Typing) {
        // A choice is written at once, as a data-aware drop-down column does.
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo] {
            // activated also fires when the same entry is picked again, and editorModified filters
            // that case out.
            if (editorModified(combo)) {
                startRowEdit();
                // commitData makes the view call setModelData for this editor at once.
                emit const_cast<DBGridEditor*>(this)->commitData(combo);
            }
        });
    }
    // Only the most recently created editor is tracked; openEditor checks whether it is still
    // showing.
    m_editor = editor;
    m_editorIndex = index;
    return editor;
}

void DBGridEditor::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Also keeps a model refresh during editing from undoing typed text.
    if (editorModified(editor))
        return; // never overwrite what the user is typing
    const QString text = index.data(Qt::EditRole).toString();
    switch (kindOf(editor)) {
    case Kind::Line: {
        auto* line = static_cast<QLineEdit*>(editor);
        line->setText(text);
        line->selectAll();
        break;
    }
    case Kind::Typing:
        static_cast<QComboBox*>(editor)->setEditText(text);
        static_cast<QComboBox*>(editor)->lineEdit()->selectAll();
        break;
    case Kind::Pick: {
        auto* combo = static_cast<QComboBox*>(editor);
        const QString keyField = m_pickLists.value(editor->property(kField).toString().toLower()).keyField;
        // The pick combo shows the row's key value matched as a string against entry data. An
        // invalid key or no match selects entry 0, the blank.
        const QVariant key = m_view->valueAt(index.row(), m_view->fieldIndex(keyField));
        int found = 0;
        for (int i = 1; i < combo->count(); ++i)
            if (key.isValid() && combo->itemData(i).toString() == key.toString()) {
                found = i;
                break;
            }
        combo->setCurrentIndex(found);
        if (combo->isEditable()) {
            combo->setEditText(combo->itemText(found));
            combo->lineEdit()->selectAll();
        }
        break;
    }
    case Kind::Boolean: {
        auto* combo = static_cast<QComboBox*>(editor);
        const QVariant v = index.data(Qt::UserRole);
        // Only a valid, non-null false selects False at index 1. Null or invalid values show True
        // at index 0.
        combo->setCurrentIndex(v.isValid() && !v.isNull() && !v.toBool() ? 1 : 0);
        break;
    }
    }
    // Resets the baseline so a freshly filled editor counts as unmodified.
    markUnmodified(editor);
}

void DBGridEditor::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    // An unmodified editor writes nothing, so opening and leaving a cell never touches the row.
    if (!editorModified(editor) || !index.isValid())
        return;
    const QString field = editor->property(kField).toString();
    const QString bad = editorProblem(editor);
    if (!bad.isEmpty())
        throw LedgroveError(bad);
    // The view is moved to the edited row before any value is written, so the write lands on that
    // row.
    if (index.row() != m_view->currentRow())
        m_view->moveTo(index.row());
    switch (kindOf(editor)) {
    case Kind::Line:
    case Kind::Typing:
        if (isDateField(field)) // the forms every date entry reads
            m_view->setValue(field, readDate(editorText(editor)));
        else
            m_view->setText(field, editorText(editor));
        if (const auto it = m_afterWrite.constFind(field.toLower()); it != m_afterWrite.cend())
            (*it)();
        break;
    case Kind::Pick: {
        auto* combo = static_cast<QComboBox*>(editor);
        const int entry = pickIndex(combo);
        // setModelData runs only for modified editors, and editorProblem has refused an unresolved
        // entry, so entry here is 0 or more. Entry 0, the blank, writes a null key.
        m_view->setValue(m_pickLists.value(field.toLower()).keyField, entry > 0 ? combo->itemData(entry) : QVariant());
        if (combo->isEditable())
            combo->setCurrentIndex(std::max(0, entry));
        break;
    }
    case Kind::Boolean:
        m_view->setValue(field, static_cast<QComboBox*>(editor)->currentData());
        break;
    }
    markUnmodified(editor);
}

bool DBGridEditor::editorModified(QWidget* editor) const {
    switch (kindOf(editor)) {
    case Kind::Line: {
        // A completion taken sets the text without marking it typed.
        auto* line = static_cast<QLineEdit*>(editor);
        // A completion taken fills the text without setting isModified, so a line edit with a
        // completer is also compared with its last recorded text.
        return line->isModified() || (line->completer() && editor->property(kInitial).isValid() &&
                                      editor->property(kInitial).toString() != line->text());
    }
    case Kind::Typing:
        return static_cast<QComboBox*>(editor)->lineEdit()->isModified() ||
               (editor->property(kInitial).isValid() &&
                editor->property(kInitial).toString() != static_cast<QComboBox*>(editor)->currentText());
    case Kind::Pick:
        // Pick and Boolean editors compare entry indexes. An editor never filled has no baseline
        // and counts as unmodified.
        return editor->property(kInitial).isValid() &&
               editor->property(kInitial).toInt() != pickIndex(static_cast<QComboBox*>(editor));
    case Kind::Boolean:
        return editor->property(kInitial).isValid() &&
               editor->property(kInitial).toInt() != static_cast<QComboBox*>(editor)->currentIndex();
    }
    return false;
}

void DBGridEditor::markUnmodified(QWidget* editor) const {
    switch (kindOf(editor)) {
    case Kind::Line:
        static_cast<QLineEdit*>(editor)->setModified(false);
        editor->setProperty(kInitial, static_cast<QLineEdit*>(editor)->text());
        break;
    case Kind::Typing:
        static_cast<QComboBox*>(editor)->lineEdit()->setModified(false);
        editor->setProperty(kInitial, static_cast<QComboBox*>(editor)->currentText());
        break;
    case Kind::Pick:
        editor->setProperty(kInitial, pickIndex(static_cast<QComboBox*>(editor)));
        break;
    case Kind::Boolean:
        editor->setProperty(kInitial, static_cast<QComboBox*>(editor)->currentIndex());
        break;
    }
}

bool DBGridEditor::isDateField(const QString& field) const {
    const int f = m_view->fieldIndex(field);
    // Lookup and calculated date fields are not treated as dates, so problem() skips them before
    // the date check.
    return f >= 0 && !m_view->isLookup(f) && !m_view->isCalculated(f) && m_view->fieldType(f) == ColumnType::Date;
}

QVariant DBGridEditor::readDate(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    // Short forms are read against today's date through DateEntry.
    const QDate d = DateEntry::read(text, Clock::today());
    return d.isValid() ? QVariant(d) : QVariant();
}

// An empty result means the text is acceptable. Unknown, lookup and calculated fields are never
// refused.
QString DBGridEditor::problem(const QString& field, const QString& text) const {
    const int f = m_view->fieldIndex(field);
    if (f < 0 || m_view->isLookup(f) || m_view->isCalculated(f))
        return {};
    const QString title = m_model->headerData(m_model->columnOf(field), Qt::Horizontal).toString();
    // The column header's caption names the field in messages; the view's display title is used
    // when the header is blank.
    const QString name = title.isEmpty() ? m_view->displayTitle(field) : title;
    if (isDateField(field))
        return text.trimmed().isEmpty() || readDate(text).isValid() ? QString() : DateEntry::refusal(text, name);
    try {
        // parseText throws LedgroveError for text it cannot convert. The field's check function is
        // given only a value that parsed, and returns its own message or an empty one.
        const QVariant value = m_view->parseText(field, text);
        if (const auto it = m_checks.constFind(field.toLower()); it != m_checks.cend())
            return (*it)(value);
    } catch (const LedgroveError& e) {
        // The conversion message as it stands, then what the field takes.
        switch (m_view->fieldType(f)) {
        case ColumnType::Currency:
        case ColumnType::Float:
            return e.message() +
                   QStringLiteral("\n%1: type an amount such as %2").arg(name, Currency::fromRaw(12345600).format());
        case ColumnType::AutoInc:
        case ColumnType::Integer:
        case ColumnType::SmallInt:
            return e.message() + QStringLiteral("\n%1: type a whole number such as 2").arg(name);
        default:
            return e.message();
        }
    }
    return {};
}

// A non-editable combo returns its current index. An editable one returns 0 for blank text, then
// the current entry if its caption matches the text in any case, then the first caption match,
// then the first code match, and otherwise -1.
int DBGridEditor::pickIndex(QComboBox* combo) {
    if (!combo->isEditable())
        return combo->currentIndex();
    const QString text = combo->currentText().trimmed();
    if (text.isEmpty())
        return 0;
    // The entry chosen from the list, of two with one text the one chosen.
    const int current = combo->currentIndex();
    if (current > 0 && combo->itemText(current).compare(text, Qt::CaseInsensitive) == 0)
        return current;
    // MatchFixedString compares whole strings without case, so typing abc finds an entry captioned
    // ABC.
    int i = combo->findText(text, Qt::MatchFixedString);
    if (i < 0)
        i = combo->findData(text, Qt::UserRole, Qt::MatchFixedString);
    return i;
}

QString DBGridEditor::editorProblem(QWidget* editor) const {
    // Only a modified pick editor whose text resolves to no entry is refused here; a blank text
    // resolves to entry 0.
    if (kindOf(editor) == Kind::Pick && editorModified(editor) && pickIndex(static_cast<QComboBox*>(editor)) < 0) {
        const QString field = editor->property(kField).toString();
        const QString title = m_model->headerData(m_model->columnOf(field), Qt::Horizontal).toString();
        return QStringLiteral("'%1' is not in the list.\n%2: choose an entry, or type its description or code.")
            .arg(static_cast<QComboBox*>(editor)->currentText(), title);
    }
    // Beyond that, only modified line edits are checked, through problem(); typing combos and
    // boolean combos are never refused.
    if (kindOf(editor) != Kind::Line || !editorModified(editor))
        return {};
    return problem(editor->property(kField).toString(), editorText(editor));
}

bool DBGridEditor::isOpen(QWidget* editor) const {
    // The grid hides an editor when it closes it and deletes it later.
    return editor && !editor->isHidden() && m_editorIndex.isValid();
}

QWidget* DBGridEditor::openEditor() const {
    return isOpen(m_editor) ? m_editor.data() : nullptr;
}

void DBGridEditor::startRowEdit() const {
    // The first keystroke puts the row into edit mode, as the navigator's Post expects.
    if (m_view->isOpen() && m_view->state() == TableView::State::Browse && m_view->currentRow() >= 0 &&
        m_editorIndex.isValid() && m_editorIndex.row() == m_view->currentRow())
        m_view->edit();
}

void DBGridEditor::commitEditor() {
    QWidget* editor = openEditor();
    // The flag stops a nested call from writing the same editor again while setModelData is
    // running.
    if (!editor || m_committing || !editorModified(editor))
        return;
    const QString bad = editorProblem(editor);
    if (!bad.isEmpty()) {
        // Focus goes back to the cell after the caller deals with the exception thrown below.
        keepEditing();
        throw LedgroveError(bad);
    }
    m_committing = true;
    try {
        setModelData(editor, m_model, m_editorIndex);
    } catch (...) {
        // The flag is cleared on any failure, and the failure is passed on to whoever started the
        // store.
        m_committing = false;
        throw;
    }
    m_committing = false;
}

void DBGridEditor::reportProblem(const QString& message) {
    // The flag silences the second report that the focus-out or click caused by the same problem
    // would raise. keepEditing's deferred call clears it.
    m_justReported = true;
    LedgroveApplication::reportError(LedgroveError(message));
    keepEditing();
}

void DBGridEditor::keepEditing() {
    // Focus returns to the cell once the events that took it away are done.
    QPointer<QWidget> editor = m_editor;
    // The QPointer skips the refocus if the editor has been deleted before the timer fires.
    QTimer::singleShot(0, this, [this, editor] {
        m_justReported = false;
        if (editor && isOpen(editor))
            editor->setFocus();
    });
}

// --- Keys and mouse ---

bool DBGridEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_gridObject && event->type() == QEvent::KeyPress)
        return gridKeyPress(static_cast<QKeyEvent*>(event));

    if (watched == m_viewportObject &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        QWidget* editor = openEditor();
        const QString bad = editor ? editorProblem(editor) : QString();
        if (bad.isEmpty()) {
            // A single press, or a double-click while a cell is open, gets the grid's usual
            // handling.
            if (event->type() != QEvent::MouseButtonDblClick || editor)
                return false;
            // A double-click opens a cell of the row it lands on.
            const QModelIndex at = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (!at.isValid() || !(m_model->flags(at) & Qt::ItemIsEditable))
                return false;
            // When the grid refuses the move, because the row being left could not be stored, the
            // rows differ and createEditor keeps the other row's cell closed.
            if (at.row() != m_view->currentRow())
                m_grid->setCurrentIndex(at);
            // The double-click is swallowed only when the edit guard refuses it.
            return at.row() == m_view->currentRow() && !mayStartEditing();
        }
        // The cell keeps its unreadable text: the click does not leave it.
        if (!m_justReported)
            reportProblem(bad);
        else
            keepEditing();
        return true;
    }

    // The grid and its viewport are watched for the keys and clicks above
    // only; the delegate's own key handling is for cell editors.
    if (watched == m_gridObject || watched == m_viewportObject)
        return false;
    auto* editor = qobject_cast<QWidget*>(watched);
    // Key presses on the line edit inside an editable pick or typing combo are handled as the
    // combo's own.
    if (editor && m_editor && editor != m_editor.data() && event->type() == QEvent::KeyPress &&
        editor->parentWidget() == m_editor.data() && qobject_cast<QLineEdit*>(editor))
        watched = editor = m_editor.data(); // the text of a drop-down that takes typing
    if (editor && editor == m_editor.data()) {
        // Once the editor is no longer its own kind, events go straight through, without any
        // filtering by the base class.
        if (!editorAlive(editor))
            return false;
        if (event->type() == QEvent::KeyPress && editorKeyPress(editor, static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::FocusOut) {
            // A list that pops up over the cell (the completions) leaves it open.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
                return true;
            const QString bad = editorProblem(editor);
            if (!bad.isEmpty()) {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                // Losing focus to another window or to a popup is not reported. The event is still
                // swallowed, so the base class neither writes nor closes the unreadable cell.
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_justReported)
                    reportProblem(bad);
                return true;
            }
        }
    }
    // Remaining events go to QStyledItemDelegate, which commits and closes the editor on focus
    // loss, Tab and the like.
    return QStyledItemDelegate::eventFilter(watched, event);
}

bool DBGridEditor::editorKeyPress(QWidget* editor, QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Escape: {
        const bool unchanged = !editorModified(editor);
        // Escape on an unchanged cell leaves the row through abandonRow. On a changed cell it only
        // reverts that cell, and the row stays in edit.
        if (unchanged && !abandonRow())
            return true; // the user keeps the new row and goes on typing
        // The baseline is reset so closing the editor does not write the discarded text.
        markUnmodified(editor);
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return true;
    }
    case Qt::Key_Enter:
    case Qt::Key_Return: {
        if (kindOf(editor) == Kind::Pick || kindOf(editor) == Kind::Boolean) {
            // While a combo's list is open, Enter goes to the list to choose its entry.
            if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view()->isVisible())
                return false; // the open list takes its entry
        }
        const QString bad = editorProblem(editor);
        if (!bad.isEmpty()) {
            reportProblem(bad);
            return true;
        }
        // Enter stores the row and moves on, as in a spreadsheet.
        commitEditor();
        // The editor is closed before storing, so posting sees the written value and the next
        // row's cell opens fresh.
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        storeAndMoveNext();
        return true;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // In combos, Up and Down step through entries and are never refused.
        if (kindOf(editor) != Kind::Line && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down))
            return false; // a drop-down moves through its entries
        const QString bad = editorProblem(editor);
        // Readable text lets the key go on to its usual handling, which writes the cell and moves.
        if (bad.isEmpty())
            return false;
        reportProblem(bad);
        return true;
    }
    default:
        return false;
    }
}

bool DBGridEditor::gridKeyPress(QKeyEvent* key) {
    if (!m_view->isOpen())
        return false;
    // Removing the keypad flag makes keypad Enter and Delete count as unmodified keys.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Escape:
        // In Browse state, Escape is left to the grid.
        if (!m_view->isEditing())
            return false;
        abandonRow();
        return true;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        if (mods != Qt::NoModifier)
            return false;
        storeAndMoveNext();
        return true;
    case Qt::Key_Delete:
        if (mods != Qt::ControlModifier && mods != Qt::NoModifier)
            return false;
        // Delete is consumed even when there is no row to delete or the user declines.
        if (m_view->rowCount() > 0 && m_view->currentRow() >= 0 && confirmDelete())
            m_view->remove();
        return true;
    case Qt::Key_F2:
        if (mods != Qt::NoModifier)
            return false;
        // F2 is an edit key for the grid, so passing it on opens the cell.
        return !mayStartEditing(); // refused: the key opens nothing
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier)
            return false;
        m_view->append();
        goToFirstColumn();
        return true;
    case Qt::Key_Down:
        // Down adds a row only from the last row, and never while a new row is already being
        // inserted.
        if (mods != Qt::NoModifier || m_view->state() == TableView::State::Insert ||
            m_view->currentRow() != m_view->rowCount() - 1)
            return false;
        m_view->append();
        return true;
    default: {
        // A key that types into a cell starts changing the row.
        const QString text = key->text();
        // Printable keys, with or without Shift, count; Ctrl and Alt combinations are shortcuts
        // and pass through.
        if (text.isEmpty() || !text.at(0).isPrint() || (mods & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const QModelIndex current = m_grid->currentIndex();
        if (!current.isValid() || !(m_model->flags(current) & Qt::ItemIsEditable))
            return false;
        // When the row may be edited, the key is passed on and AnyKeyPressed opens the cell with
        // it.
        return !mayStartEditing();
    }
    }
}
