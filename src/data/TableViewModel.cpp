/*
 * Presents a TableView to Qt item views as a flat table model. Each column maps a field name to
 * the view's field index, and cells are read straight from the view. The view's row signals become
 * the model's insert, remove, move and reset notifications. After construction, m_rowsShown (the
 * row count attached views were last told) changes only between a begin/end pair. While the view's
 * controls are held most signals are dropped, and controlsEnabled resets everything once. An
 * optional selection model follows the view's current row both ways, with m_syncing keeping each
 * direction from re-triggering the other.
 */
#include "TableViewModel.h"

#include "Currency.h"
#include "Prompts.h"
#include "TableView.h"

#include <QItemSelectionModel>
#include <QSet>

TableViewModel::TableViewModel(TableView* view, QObject* parent) : QAbstractTableModel(parent), m_view(view) {
    setFields(view->fieldNames());
    m_rowsShown = m_view->rowCount();
    connect(view, &TableView::rowsReset, this, [this] {
        if (m_view->controlsDisabled())
            return;
        // The count is re-read inside the reset, so attached views see the new count only after
        // beginResetModel; the selection is then moved to the view's current row.
        beginResetModel();
        m_rowsShown = m_view->rowCount();
        endResetModel();
        syncGridToView();
    });
    connect(view, &TableView::rowUpdated, this, [this](int row) {
        if (m_view->controlsDisabled())
            return;
        // A row beyond those the views were told of is skipped, since no index for it exists yet.
        if (row >= 0 && row < m_rowsShown)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(view, &TableView::rowAppended, this, [this](int row) {
        if (m_view->controlsDisabled())
            return;
        // The view has already added the row, so its count includes it and is taken between the
        // begin and end calls.
        beginInsertRows(QModelIndex(), row, row);
        m_rowsShown = m_view->rowCount();
        endInsertRows();
    });
    // A deleted row is announced before it leaves the view, so attached views
    // see the model's rows unchanged until the removal begins.
    connect(view, &TableView::rowAboutToBeRemoved, this, [this](int row) {
        if (m_view->controlsDisabled())
            return;
        // Only a row the views know of begins a removal; m_removing lets rowRemoved end it even if
        // controls were disabled in between, so a begun removal is never left open.
        if (row >= 0 && row < m_rowsShown) {
            beginRemoveRows(QModelIndex(), row, row);
            m_removing = true;
        }
    });
    connect(view, &TableView::rowRemoved, this, [this](int row) {
        if (m_view->controlsDisabled() && !m_removing)
            return;
        if (m_removing) {
            m_removing = false;
            m_rowsShown = m_view->rowCount();
            endRemoveRows();
        } else if (row < 0 || row >= m_rowsShown) {
            // A removal not announced beforehand for a row outside the shown range cannot be
            // removed on its own, so the whole model is reset.
            beginResetModel();
            m_rowsShown = m_view->rowCount();
            endResetModel();
        } else {
            // A shown row removed without a prior announcement is begun and ended here in one
            // step.
            beginRemoveRows(QModelIndex(), row, row);
            m_rowsShown = m_view->rowCount();
            endRemoveRows();
        }
        syncGridToView();
    });
    connect(view, &TableView::rowMoved, this, [this](int from, int to) {
        if (m_view->controlsDisabled())
            return;
        // Qt's destination is the row before which the moved row lands.
        if (from < 0 || from >= m_rowsShown || to < 0 || to >= m_rowsShown ||
            !beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to)) {
            // An index outside the shown rows, or a move beginMoveRows refuses, falls back to a
            // reset.
            beginResetModel();
            m_rowsShown = m_view->rowCount();
            endResetModel();
            return;
        }
        // For example, moving row 2 to stand at 5 passes destination 6, while moving 5 to 2 passes
        // 2.
        endMoveRows();
    });
    connect(view, &TableView::currentRowChanged, this, [this] {
        if (!m_view->controlsDisabled())
            syncGridToView();
    });
    connect(view, &TableView::controlsEnabled, this, [this] {
        // One reset covers everything skipped during the hold; the marked row is forgotten because
        // it may no longer exist.
        beginResetModel();
        m_rowsShown = m_view->rowCount();
        m_indicatorRow = -1;
        endResetModel();
        syncGridToView();
    });
    auto indicator = [this] {
        if (m_view->controlsDisabled())
            return;
        // Only the rows that gain or lose the mark: a range over a long
        // register would make the header walk every row.
        const int now = m_view->isOpen() ? m_view->currentRow() : -1;
        for (int row : {m_indicatorRow, now})
            if (row >= 0 && row < m_rowsShown)
                emit headerDataChanged(Qt::Vertical, row, row);
        // Remembered so the next change clears this row's mark; -1 when the view is closed or has
        // no rows. stateChanged also triggers this because the mark's text depends on the state.
        m_indicatorRow = now;
    };
    connect(view, &TableView::currentRowChanged, this, indicator);
    connect(view, &TableView::stateChanged, this, indicator);
}

// Each name is resolved to the view's field index once; an unknown name gives -1, and data and
// flags then treat that column as empty and not editable.
void TableViewModel::setFields(const QStringList& fields) {
    beginResetModel();
    m_fields = fields;
    m_fieldIndexes.clear();
    for (const QString& f : fields)
        m_fieldIndexes << m_view->fieldIndex(f);
    endResetModel();
}

QString TableViewModel::fieldAt(int column) const {
    return column >= 0 && column < m_fields.size() ? m_fields[column] : QString();
}

// Case-insensitive like the view's own fieldIndex; the first matching column wins.
int TableViewModel::columnOf(const QString& field) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TableViewModel::fieldIndexAt(int column) const {
    return column >= 0 && column < m_fieldIndexes.size() ? m_fieldIndexes[column] : -1;
}

void TableViewModel::setAlignment(const QString& field, Qt::Alignment alignment) {
    // Keys are lower-cased, and data and headerData lower-case the column's name before looking
    // them up, so any spelling matches.
    m_alignment.insert(field.toLower(), alignment);
}

void TableViewModel::setToolTip(const QString& field, const QString& tip) {
    m_tips.insert(field.toLower(), tip);
}

void TableViewModel::setTitle(const QString& field, const QString& title) {
    m_titles.insert(field.toLower(), title);
    // Only a column currently shown gets its header repainted.
    const int c = columnOf(field);
    if (c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

void TableViewModel::setReadOnly(const QString& field, bool readOnly) {
    if (readOnly)
        m_readOnly.insert(field.toLower());
    else
        m_readOnly.remove(field.toLower());
}

int TableViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowsShown;
}

int TableViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TableViewModel::data(const QModelIndex& index, int role) const {
    // Checked against the view's live count rather than m_rowsShown, so a row the model still
    // shows but the view no longer holds reads as empty.
    if (!index.isValid() || index.row() >= m_view->rowCount())
        return {};
    const int f = fieldIndexAt(index.column());
    if (f < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_view->displayText(index.row(), f);
    case Qt::EditRole:
        return m_view->editText(index.row(), f);
    case Qt::TextAlignmentRole: {
        const auto it = m_alignment.constFind(m_fields[index.column()].toLower());
        if (it != m_alignment.cend())
            return QVariant::fromValue(int(*it));
        // Amounts and numbers line up on their last digit in every grid.
        switch (m_view->fieldType(f)) {
        case ColumnType::Currency:
        case ColumnType::Float:
        case ColumnType::Integer:
        case ColumnType::SmallInt:
            return QVariant::fromValue(int(Qt::AlignRight | Qt::AlignVCenter));
        default:
            return {};
        }
    }
    case Qt::UserRole:
        // The typed value (Currency, QDate, bool, number) for code that needs more than text.
        return m_view->valueAt(index.row(), f);
    default:
        return {};
    }
}

QVariant TableViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The indicator column: the current row is marked, with its state.
        if (role != Qt::DisplayRole)
            return {};
        // Only the current row is marked: "*" while inserting, "I" while editing, a pointer in
        // browse; every other row gets empty text.
        if (section != m_view->currentRow())
            return QString();
        switch (m_view->state()) {
        case TableView::State::Insert:
            return QStringLiteral("*");
        case TableView::State::Edit:
            return QStringLiteral("I");
        default:
            return QStringLiteral("\u25B6");
        }
    }
    if (section < 0 || section >= m_fields.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        const QString t = m_titles.value(m_fields[section].toLower());
        // An absent title is a null string, so a title set to empty but non-null text still
        // overrides the view's display title.
        return t.isNull() ? m_view->displayTitle(m_fields[section]) : t;
    }
    if (role == Qt::ToolTipRole) {
        const QString tip = m_tips.value(m_fields[section].toLower());
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    return {};
}

Qt::ItemFlags TableViewModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int field = fieldIndexAt(index.column());
    // Lookup columns stay editable, since the view stores the matching key; calculated columns
    // never are.
    if (m_editable && field >= 0 && !m_view->isCalculated(field) &&
        !m_readOnly.contains(m_fields[index.column()].toLower()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TableViewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Moving first stores or abandons the row being left, as every view move does, before the new
    // value is assigned.
    if (index.row() != m_view->currentRow())
        m_view->moveTo(index.row());
    const QString field = m_fields[index.column()];
    // Text goes through setText, so the user's typed form is parsed and refused when unreadable;
    // other types are assigned as they are.
    if (value.metaType().id() == QMetaType::QString)
        m_view->setText(field, value.toString());
    else
        m_view->setValue(field, value);
    return true;
}

void TableViewModel::bindSelection(QItemSelectionModel* selection) {
    m_selection = selection;
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { syncViewToGrid(current); });
    // The grid is aligned with the view at once, without waiting for the view's next move.
    syncGridToView();
}

void TableViewModel::syncGridToView() {
    if (!m_selection || m_syncing)
        return;
    // setCurrentIndex emits the selection's currentRowChanged; the flag makes syncViewToGrid
    // ignore that echo.
    m_syncing = true;
    const int row = m_view->isOpen() ? m_view->currentRow() : -1;
    if (row >= 0 && row < m_rowsShown) {
        const int column = m_selection->currentIndex().isValid() ? m_selection->currentIndex().column() : 0;
        // The grid's current column is kept, and the whole row is selected.
        m_selection->setCurrentIndex(index(row, std::max(0, column)),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        m_selection->clearCurrentIndex();
    }
    m_syncing = false;
}

void TableViewModel::syncViewToGrid(const QModelIndex& current) {
    if (m_syncing || !current.isValid() || !m_view->isOpen())
        return;
    // A click within the current row needs no move.
    if (current.row() == m_view->currentRow())
        return;
    m_syncing = true;
    try {
        m_view->moveTo(current.row());
    } catch (const std::exception& e) {
        // The move was refused (a row could not be stored): stay where the
        // view is, and say why here; this runs inside the selection's signal,
        // under widget code that an exception must not unwind.
        m_syncing = false;
        syncGridToView();
        Prompts::showError(e);
        return;
    }
    m_syncing = false;
    // The grid is set again from the view, so it shows the row the view actually holds as current.
    syncGridToView();
}
