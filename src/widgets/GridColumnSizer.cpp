/*
 * Sizes the columns of a QTableView so that values are seen whole and spare width is used. A
 * column's least width is the largest of three: the width the user dragged it to (kept in
 * QSettings under the grid's key) or else its design width; its title's size hint; and, for dates,
 * amounts and numbers, the widest value in the rows at hand. apply() shares room to spare among
 * the columns the user has not sized, and when text may give way it first narrows text columns to
 * fit. Values are measured in full after a reset or layout change, and later rows only widen
 * columns. Requests are coalesced through schedule() into one apply() on the next event-loop turn,
 * and cut titles and cell texts are shown whole in tool tips.
 */
#include "GridColumnSizer.h"

#include "Currency.h"
#include "TableView.h"
#include "TableViewModel.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

namespace {
// Room around a cell's text: the style's margins and the focus frame.
constexpr int kCellPadding = 14;
// A text column that gives way keeps room for this many characters.
constexpr int kTextFloorChars = 3;
} // namespace

// The sizer is a child of the grid and is destroyed with it.
GridColumnSizer::GridColumnSizer(QTableView* grid, const QVector<int>& designWidths, const QString& settingsKey)
    : QObject(grid), m_grid(grid), m_viewport(grid->viewport()), m_titles(grid->horizontalHeader()->viewport()),
      m_widths(designWidths), m_key(settingsKey) {
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Sections are sized only by apply() and by the user; a stretching last section would be
    // resized by the header as well.
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->viewport()->installEventFilter(this);
    m_titles->installEventFilter(this);
    // One user width for each design column, where 0 means not set by the user, before the saved
    // widths are read.
    m_user.fill(0, m_widths.size());
    loadUserWidths();
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, &GridColumnSizer::userResized);
    if (QAbstractItemModel* model = grid->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &GridColumnSizer::valuesChanged);
        connect(model, &QAbstractItemModel::layoutChanged, this, &GridColumnSizer::valuesChanged);
        // New or changed rows can only widen a column: measure them alone.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { measureRows(first, last); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) { measureRows(from.row(), to.row()); });
        // Rows that a bound view fetches later are measured as they arrive.
        if (auto* bound = qobject_cast<TableViewModel*>(model))
            connect(bound->view(), &TableView::rowsFetched, this, &GridColumnSizer::measureRows);
    }
    // Sizes the columns once at the start.
    apply();
}

void GridColumnSizer::setDesignWidth(int column, int width) {
    // An out-of-range column is ignored, but the columns are still applied again.
    if (column >= 0 && column < m_widths.size())
        m_widths[column] = width;
    apply();
}

void GridColumnSizer::setTextGivesWay(bool givesWay) {
    m_textGivesWay = givesWay;
    // A narrowed column's title ends in an ellipsis rather than losing both ends.
    m_grid->horizontalHeader()->setTextElideMode(givesWay ? Qt::ElideRight : Qt::ElideNone);
    apply();
}

int GridColumnSizer::textFloor() const {
    return m_grid->fontMetrics().averageCharWidth() * kTextFloorChars + kCellPadding;
}

void GridColumnSizer::valuesChanged() {
    // Every earlier measurement may be stale after a reset or reordering, so all values are
    // measured again on the next apply().
    m_widestKnown = false;
    schedule();
}

void GridColumnSizer::schedule() {
    // Several requests before the event loop runs give a single apply().
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        apply();
    });
}

int GridColumnSizer::cellWidth(const QString& text) const {
    return m_grid->fontMetrics().horizontalAdvance(text) + kCellPadding;
}

bool GridColumnSizer::mustShowWhole(int column) const {
    // For a bound model the view's field type decides: date, currency and number types are shown
    // whole, and any other type may give way. A field the view does not know falls through to the
    // checks below.
    const QAbstractItemModel* model = m_grid->model();
    if (const auto* bound = qobject_cast<const TableViewModel*>(model)) {
        const int f = bound->view()->fieldIndex(bound->fieldAt(column));
        if (f >= 0) {
            switch (bound->view()->fieldType(f)) {
            case ColumnType::Date:
            case ColumnType::Currency:
            case ColumnType::Float:
            case ColumnType::Integer:
            case ColumnType::SmallInt:
            case ColumnType::AutoInc:
                return true;
            default:
                return false;
            }
        }
    }
    // A model may say what a column holds by its heading's UserRole (a value of that kind).
    if (const QVariant kind = model->headerData(column, Qt::Horizontal, Qt::UserRole); kind.isValid()) {
        const int type = kind.metaType().id();
        return type == qMetaTypeId<Currency>() || type == QMetaType::QDate || type == QMetaType::QDateTime ||
               type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
    }
    // Otherwise up to the first 50 rows are sampled. The first row whose UserRole holds a value
    // decides by its type. A row without one, but with a display value that is not a string, marks
    // a column of values. A column with neither in those rows is text.
    const int rows = model->rowCount();
    for (int r = 0; r < rows && r < 50; ++r) {
        const QVariant v = model->data(model->index(r, column), Qt::UserRole);
        if (!v.isValid() || v.isNull()) {
            const QVariant shown = model->data(model->index(r, column), Qt::DisplayRole);
            if (shown.isValid() && !shown.isNull() && shown.metaType().id() != QMetaType::QString)
                return true; // numbers and dates given as they are
            continue;
        }
        const int type = v.metaType().id();
        return type == qMetaTypeId<Currency>() || type == QMetaType::QDate || type == QMetaType::QDateTime ||
               type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
    }
    return false;
}

int GridColumnSizer::widestValue(int column, int first, int last) const {
    const QAbstractItemModel* model = m_grid->model();
    const auto* bound = qobject_cast<const TableViewModel*>(model);
    const TableView* view = bound ? bound->view() : nullptr;
    const QFontMetrics fm = m_grid->fontMetrics();
    int widest = 0;
    // Ranges past the last row are cut, and an empty model measures nothing.
    last = std::min(last, model->rowCount() - 1);
    for (int r = std::max(first, 0); r <= last; ++r) {
        // Rows a large view has not read yet are measured when they come.
        if (view && !view->isRowFetched(r))
            continue;
        widest = std::max(widest, fm.horizontalAdvance(model->data(model->index(r, column)).toString()));
    }
    // 0 means nothing was measured, which leastWidth() then ignores; otherwise the padding is
    // added once, so a widest text of 60 px gives 74.
    return widest > 0 ? widest + kCellPadding : 0;
}

void GridColumnSizer::measureRows(int first, int last) {
    // Before the first full measurement there is nothing to widen, and a negative row comes from
    // an invalid index.
    if (!m_widestKnown || !m_grid->model() || first < 0)
        return; // the next apply() measures every row at hand
    bool wider = false;
    for (int c = 0; c < m_widest.size(); ++c)
        if (c < m_whole.size() && m_whole[c]) {
            const int w = widestValue(c, first, last);
            if (w > m_widest[c]) {
                m_widest[c] = w;
                wider = true;
            }
        }
    if (wider)
        schedule();
}

int GridColumnSizer::leastWidth(int column) const {
    // A user width replaces the design width, but neither may go below the title's hint or the
    // widest value: design 80, title 60 and widest 95 give 95.
    const int base = m_user.value(column) > 0 ? m_user[column] : m_widths.value(column);
    const int title = m_grid->horizontalHeader()->sectionSizeHint(column);
    return std::max({base, title, m_widest.value(column)});
}

void GridColumnSizer::apply() {
    QAbstractItemModel* model = m_grid->model();
    // m_applying stops re-entry from the sectionResized signals that the resizes below send.
    if (!model || m_applying)
        return;
    // Only columns that have both a design width and a model column are sized.
    const int n = std::min(int(m_widths.size()), model->columnCount());
    m_user.resize(m_widths.size());
    // Every row is measured only when the column count changes or the values were invalidated;
    // hidden columns are not measured.
    if (!m_widestKnown || m_widest.size() != n) {
        m_widest.fill(0, n);
        m_whole.fill(false, n);
        for (int c = 0; c < n; ++c)
            if (!m_grid->isColumnHidden(c) && mustShowWhole(c)) {
                m_whole[c] = true;
                m_widest[c] = widestValue(c, 0, model->rowCount() - 1);
            }
        m_widestKnown = true;
    }
    QVector<int> width(n);
    qint64 total = 0, growable = 0;
    for (int c = 0; c < n; ++c) {
        // Hidden columns count as 0 and are never resized.
        width[c] = m_grid->isColumnHidden(c) ? 0 : leastWidth(c);
        total += width[c];
        // growable is the sum of the least widths of the columns the user has not sized, and it
        // weights how spare room is shared.
        if (m_user[c] == 0)
            growable += width[c];
    }
    // Room to spare is shared by the columns the user has not sized.
    const int available = m_viewport->width();
    // Narrowing comes before sharing and leaves total at the narrowed sum, so usually nothing is
    // left to share afterwards.
    if (m_textGivesWay && total > available)
        narrowText(width, total, available);
    if (available > total && growable > 0) {
        const qint64 extra = available - total;
        qint64 given = 0;
        int last = -1;
        for (int c = 0; c < n; ++c)
            if (m_user[c] == 0 && width[c] > 0) {
                // Each growable column gets extra in proportion to its width, and the last one
                // takes what integer division leaves: 10 spare pixels over three columns of 100
                // give 3, 3 and 4.
                const int more = int(extra * width[c] / growable);
                width[c] += more;
                given += more;
                last = c;
            }
        if (last >= 0)
            width[last] += int(extra - given);
    }
    // While this is set, userResized() ignores the sectionResized signals these calls emit, so
    // computed widths are not saved as user widths.
    m_applying = true;
    for (int c = 0; c < n; ++c)
        if (!m_grid->isColumnHidden(c))
            m_grid->horizontalHeader()->resizeSection(c, width[c]);
    m_applying = false;
}

void GridColumnSizer::narrowText(QVector<int>& width, qint64& total, int available) const {
    // The text columns the user has not sized give up what the grid lacks, in
    // proportion to their widths; a column that would fall below the floor
    // stays at the floor and the others give up the rest. Dates, amounts,
    // numbers and the widths the user set stay as they are.
    const int floor = textFloor();
    const int n = int(width.size());
    QVector<bool> settled(n);
    // Columns already at or below the floor, value columns and user-sized columns are settled from
    // the start.
    for (int c = 0; c < n; ++c)
        settled[c] = width[c] <= floor || m_whole.value(c) || m_user.value(c) > 0;
    // Each pass either holds at least one more column at the floor and repeats, or shares the room
    // and stops, so the loop always ends.
    for (;;) {
        qint64 kept = 0, narrowing = 0;
        for (int c = 0; c < n; ++c)
            (settled[c] ? kept : narrowing) += width[c];
        if (narrowing == 0)
            break;
        const qint64 room = available - kept;
        bool atFloor = false;
        for (int c = 0; c < n; ++c)
            if (!settled[c] && room * width[c] / narrowing < floor) {
                width[c] = floor;
                settled[c] = true;
                atFloor = true;
            }
        if (atFloor)
            continue; // the others share what is left
        qint64 given = 0;
        int last = -1;
        for (int c = 0; c < n; ++c)
            if (!settled[c]) {
                const int share = int(room * width[c] / narrowing);
                width[c] = share;
                given += share;
                last = c;
            }
        // last is set here, because narrowing is non-zero only while some column is unsettled. It
        // takes the rounding remainder so that the shares add up to room.
        width[last] += int(room - given);
        break;
    }
    // Recomputed for apply(). With columns held at the floor, the total can stay above the
    // available width, and the grid then scrolls.
    total = 0;
    for (int w : width)
        total += w;
}

bool GridColumnSizer::showCutTitle(const QPoint& at, const QPoint& globalAt) {
    // A title with a tool tip of its own keeps it; otherwise a cut title is shown whole.
    QHeaderView* header = m_grid->horizontalHeader();
    const int section = header->logicalIndexAt(at);
    const QAbstractItemModel* model = m_grid->model();
    if (section < 0 || !model || model->headerData(section, Qt::Horizontal, Qt::ToolTipRole).isValid())
        return false;
    const QString title = model->headerData(section, Qt::Horizontal).toString();
    // A title counts as cut only when its size hint is wider than its section.
    if (title.isEmpty() || header->sectionSizeHint(section) <= header->sectionSize(section))
        return false;
    QToolTip::showText(globalAt, title, header->viewport());
    return true;
}

bool GridColumnSizer::showCutText(const QPoint& at, const QPoint& globalAt) {
    // A cell that has a tool tip of its own keeps it; otherwise a cut text is
    // shown whole.
    const QModelIndex index = m_grid->indexAt(at);
    if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    // cellWidth() adds the same padding used for sizing, so a text counts as cut once it and its
    // padding exceed the cell's width.
    if (text.isEmpty() || cellWidth(text) <= m_grid->visualRect(index).width())
        return false;
    // The tip is tied to the cell's rectangle, so it closes when the pointer leaves that cell.
    QToolTip::showText(globalAt, text, m_viewport, m_grid->visualRect(index));
    return true;
}

QString GridColumnSizer::columnKey(int column) const {
    // Widths are saved by column title, so a saved width follows its column if the model's order
    // changes; an untitled column uses its number.
    const QString title = m_grid->model()->headerData(column, Qt::Horizontal).toString();
    return title.isEmpty() ? QString::number(column) : title;
}

void GridColumnSizer::loadUserWidths() {
    // Without a key or a model nothing is read, and every column stays unsized by the user.
    if (m_key.isEmpty() || !m_grid->model())
        return;
    QSettings settings;
    settings.beginGroup(QStringLiteral("grids/") + m_key);
    // A negative saved value is read as not set.
    for (int c = 0; c < m_user.size(); ++c)
        m_user[c] = std::max(0, settings.value(columnKey(c), 0).toInt());
}

void GridColumnSizer::resetUserWidths() {
    m_user.fill(0);
    if (!m_key.isEmpty()) {
        QSettings settings;
        // Removes this grid's whole group of saved widths.
        settings.remove(QStringLiteral("grids/") + m_key);
    }
    apply();
}

void GridColumnSizer::userResized(int column, int, int newWidth) {
    // Ignores the resizes made by apply() and any column beyond the design widths.
    if (m_applying || column < 0 || column >= m_user.size())
        return;
    // A column of values is never made narrower than its widest value.
    const int least = std::max(m_widest.value(column), m_grid->horizontalHeader()->sectionSizeHint(column));
    // A column dragged to 40 with a widest value of 90 and a title hint of 70 keeps 90, which is
    // also the width saved.
    m_user[column] = std::max(newWidth, least);
    if (!m_key.isEmpty()) {
        QSettings settings;
        settings.beginGroup(QStringLiteral("grids/") + m_key);
        settings.setValue(columnKey(column), m_user[column]);
    }
    schedule();
}

bool GridColumnSizer::eventFilter(QObject* watched, QEvent* event) {
    // Compare with the viewports kept at hand: while the grid is being torn
    // down it is no longer a scroll area and must not be asked for it.
    if (event->type() == QEvent::ToolTip && watched == m_titles) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (showCutTitle(help->pos(), help->globalPos()))
            return true;
    }
    if (watched == m_viewport) {
        // A viewport resize applies at once rather than being scheduled, so the columns follow the
        // window as it is resized.
        if (event->type() == QEvent::Resize)
            apply();
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            if (showCutText(help->pos(), help->globalPos()))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Cuts the title with an ellipsis to fit the section, less the header margin on each side, before
// the header draws it.
void ElidingHeaderView::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, sectionSize(logicalIndex) - 2 * margin);
}

GridColumnSizer* sizeGridColumns(QTableView* grid) {
    // The grid's current column widths become the design widths. The key names both the window and
    // the grid, so each grid's user widths are saved apart. The returned sizer is owned by the
    // grid.
    QVector<int> widths;
    const int n = grid->model() ? grid->model()->columnCount() : 0;
    for (int c = 0; c < n; ++c)
        widths << grid->columnWidth(c);
    const QString window = grid->window() ? grid->window()->objectName() : QString();
    return new GridColumnSizer(grid, widths, window + QLatin1Char('/') + grid->objectName());
}
