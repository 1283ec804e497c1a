/*
 * TableView caches the rows of one table as packed byte rows. The rows can be filtered by a master
 * view's current key and are sorted by index columns and then rowid. The view keeps a current row
 * and an edit buffer, with Browse, Edit and Insert states, and writes either through a RowStore or
 * through its own prepared SQL. Rows load on first need via ensureLoaded and load; with
 * fetch-on-demand only the rowids load, and fetchAround fills pages of cells as cellAt reaches
 * them. m_ordered counts the leading rows known to be in order; rows past it wait for releaseOrder
 * to merge them. Signals keep bound controls and linked views in step.
 */
#include "TableView.h"

#include "Currency.h"
#include "Database.h"
#include "DateReader.h"
#include "Dates.h"
#include "LedgroveError.h"
#include "MoneyReader.h"
#include "TextCut.h"

#include <QDate>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// Orders two values of one column. The type is taken from `a` alone, so both must be of the same
// kind. Nulls and invalid values come first and equal each other. Currency compares by raw units,
// strings case-sensitively, and anything else (int, bool) as 64-bit integers. For example, (null,
// 5) gives -1 and (7, 7) gives 0.
int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1); // nulls first, as SQLite orders them
    const int t = a.metaType().id();
    if (t == qMetaTypeId<Currency>()) {
        const qint64 x = a.value<Currency>().raw(), y = b.value<Currency>().raw();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    switch (t) {
    case QMetaType::QDate: {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case QMetaType::QString:
        return a.toString().compare(b.toString(), Qt::CaseSensitive);
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}

// Null or invalid equals only null or invalid; otherwise two values are the same when
// compareValues finds no order between them.
bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an && bn;
    return compareValues(a, b) == 0;
}

// Turns a value read from SQLite into the column's type. Money stored as REAL is rounded to the
// nearest raw unit (12.6 becomes 13), and an unreadable date text becomes null. A non-zero integer
// is true for a Boolean. Integer columns are cut to int.
QVariant fromSql(const ColumnDef& c, const QVariant& raw) {
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (c.type) {
    case ColumnType::Currency:
        if (raw.metaType().id() == QMetaType::Double)
            return QVariant::fromValue(Currency::fromRaw(std::llround(raw.toDouble())));
        return QVariant::fromValue(Currency::fromRaw(raw.toLongLong()));
    case ColumnType::Date: {
        const QDate d = Dates::fromIso(raw.toString());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnType::Boolean:
        return raw.toLongLong() != 0;
    case ColumnType::AutoInc:
    case ColumnType::Integer:
    case ColumnType::SmallInt:
        return int(raw.toLongLong());
    case ColumnType::Float:
        return raw.toDouble();
    case ColumnType::Text:
    case ColumnType::Memo:
        return raw.toString();
    }
    return raw;
}

// Wraps a name in double quotes so SQL reads it as an identifier even when it is a keyword or has
// mixed case.
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

// The empty index name selects the table's default index order, or no order when the table has
// none.
TableView::TableView(Database& db, const QString& table, const QString& name, QObject* parent)
    : QObject(parent), m_db(db), m_table(Schema::require(table)), m_name(name) {
    setObjectName(name);
    setIndexName(QString());
}

TableView::~TableView() = default;

// An empty name means the table's default index. A table without one leaves only the rowid order
// that load and lessThan always add. An unknown name throws before the order is touched.
void TableView::setIndexName(const QString& index) {
    const QString name = index.isEmpty() ? m_table.defaultIndex : index;
    if (name.isEmpty()) {
        setOrder({});
        return;
    }
    const IndexDef* def = m_table.index(name);
    if (!def)
        throw LedgroveError(QStringLiteral("Index '%1' not found in table %2").arg(name, m_table.name));
    setOrder(def->columns);
}

void TableView::setOrderColumns(const QStringList& columns) {
    setOrder(columns);
}

// m_orderFields keeps the column numbers so lessThan need not look names up. Rows already loaded
// keep their places: the new order is used by lessThan at once, and by the SQL from the next load.
void TableView::setOrder(const QStringList& columns) {
    m_order = columns;
    m_orderFields.clear();
    for (const QString& c : columns)
        m_orderFields.push_back(m_table.columnIndex(c));
}

// The detail registers in the master's m_details so the master stores a pending detail row before
// it moves. All three master signals call masterMoved, which re-reads only when the link value
// actually changes.
void TableView::setMasterLink(TableView* master, const QString& masterField, const QString& detailField) {
    m_master = master;
    m_masterField = masterField;
    m_detailField = requireField(detailField);
    master->m_details.push_back(this);
    connect(master, &TableView::currentRowChanged, this, &TableView::masterMoved);
    connect(master, &TableView::rowsReset, this, &TableView::masterMoved);
    connect(master, &TableView::stateChanged, this, &TableView::masterMoved);
}

void TableView::addLookupColumn(const QString& name, const QString& keyField, TableView* source,
                                const QString& sourceKey, const QString& sourceResult, int size) {
    // The key field must exist in this view. The lookup is numbered after the stored columns in
    // the order the lookups are added.
    m_lookups.push_back(Lookup{name, requireField(keyField), source, sourceKey, sourceResult, size});
    // When the source stores, deletes or re-reads rows, this view announces a reset so its
    // controls redraw the looked-up descriptions.
    auto changed = [this] { sourceChanged(); };
    connect(source, &TableView::afterPost, this, changed);
    connect(source, &TableView::afterDelete, this, changed);
    connect(source, &TableView::rowsReset, this, changed);
}

void TableView::addCalculatedColumn(const QString& name, ColumnType type, int size, CalcFn fn) {
    m_calcs.push_back(Calculated{name, type, size, std::move(fn)});
}

void TableView::setDisplayTitle(const QString& field, const QString& title) {
    // Titles are keyed in lower case, so lookups of a field's title ignore case.
    m_titles.insert(field.toLower(), title);
}

QString TableView::displayTitle(const QString& field) const {
    const QString t = m_titles.value(field.toLower());
    if (!t.isEmpty())
        return t;
    const int f = fieldIndex(field);
    // With no title set, the field's name comes back as the view defines it; a name the view does
    // not know comes back as given.
    return f >= 0 ? fieldNames().at(f) : field;
}

// By default a store changes no other column when one is set.
QList<int> RowStore::columnChanged(const TableView&, int, QVector<QVariant>&) {
    return {};
}

// --- Lifecycle ---

void TableView::open() {
    if (isOpen())
        return;
    // Lookup sources open first, so descriptions can be read as soon as this view shows rows.
    for (const auto& l : m_lookups)
        l.source->open();
    // The table must exist: reading its catalogue entry attaches its file.
    m_db.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 0").arg(quoted(m_table.name)));
    // State changes only after the check query succeeded, so a missing table leaves the view
    // closed. No rows are read here: m_loaded is false and the first access loads them with the
    // master's value captured just before.
    m_state = State::Browse;
    m_linkValue = masterValue();
    m_loaded = false;
    m_current = -1;
    emit stateChanged();
    emit rowsReset();
    emit currentRowChanged();
}

void TableView::close() {
    if (!isOpen())
        return;
    m_state = State::Inactive;
    m_modified = false;
    m_rows.clear();
    m_ordered = 0;
    // Frees the rows' memory rather than keeping the capacity of a large register.
    m_rows.shrink_to_fit();
    m_loaded = false;
    m_current = -1;
    m_lookupCache.clear();
    emit stateChanged();
    emit rowsReset();
    emit currentRowChanged();
}

// Stores or drops a pending edit, reads again and keeps the same record current by rowid. For
// example, if rowid 42 moved from index 3 to 7 the current row becomes 7; if 42 is gone it becomes
// 0, and with no rows -1.
void TableView::refresh() {
    requireOpen();
    checkBrowseMode();
    const qint64 id = m_loaded && m_current >= 0 ? m_rows[size_t(m_current)].rowid : -1;
    load();
    int row = -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].rowid == id) {
            row = int(i);
            break;
        }
    if (row < 0 && !m_rows.empty())
        row = 0;
    m_current = row;
    emit rowsReset();
    emit currentRowChanged();
}

// A view not yet loaded has nothing stale, since it reads fresh rows when first needed.
void TableView::rowsWrittenElsewhere() {
    if (!isOpen() || !m_loaded)
        return;
    if (isEditing()) {
        // Editing defers the re-read: post and cancel check m_staleRows when the row is stored or
        // abandoned.
        m_staleRows = true; // re-read once the row is stored or abandoned
        return;
    }
    m_staleRows = false;
    try {
        refresh();
    } catch (const std::exception&) {
        invalidate(); // read again (and the error shown) where the rows are next needed
    }
}

// Patching pays off only for few rows: with 1000 rows held, 266 rowids are patched (1064 is not
// more than 1064), while 267 trigger the whole read. A held order also takes the whole read, since
// takeRows uses the hold for its own merge.
void TableView::rowsWrittenElsewhere(const QList<qint64>& rowids) {
    if (!isOpen() || !m_loaded)
        return;
    // Many rows, or rows while one is edited: the whole read (now or later).
    if (isEditing() || m_orderHolds > 0 || size_t(rowids.size()) * 4 > m_rows.size() + 64) {
        rowsWrittenElsewhere();
        return;
    }
    try {
        takeRows(rowids);
    } catch (const std::exception&) {
        invalidate(); // read again (and the error shown) where the rows are next needed
    }
}

// Patches the rows named by rowid. It re-reads them under the view's filter. A row that is still
// in order keeps its slot; the others leave. Rows new to the view or out of place are appended and
// merged into order by releaseOrder. A rowid the view does not hold maps to the maximum size_t,
// marking it as new if it is now read.
void TableView::takeRows(const QList<qint64>& rowids) {
    const qint64 current = m_current >= 0 && m_current < int(m_rows.size()) ? m_rows[size_t(m_current)].rowid : -1;
    QHash<qint64, size_t> wanted;
    for (qint64 id : rowids)
        wanted.insert(id, std::numeric_limits<size_t>::max());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (auto it = wanted.find(m_rows[i].rowid); it != wanted.end())
            *it = i;
    // The rows as stored now, those the view shows (its master's filter).
    QStringList ids;
    for (qint64 id : rowids)
        ids << QString::number(id);
    // The rowids are written into the SQL as numbers from QString::number, so no parameter is
    // needed for them.
    QString sql = selectSql() + QStringLiteral(" WHERE rowid IN (%1)").arg(ids.join(QLatin1Char(',')));
    SqlParams params;
    // The master's filter applies, so a row moved to another account leaves this view instead of
    // being patched.
    if (m_master) {
        sql += QStringLiteral(" AND %1 = :link").arg(quoted(m_table.columns[size_t(m_detailField)].name));
        params.insert(QStringLiteral("link"), m_linkValue);
    }
    QHash<qint64, Row> fresh;
    // Every row read here is fully packed, even in a fetch-on-demand view, so it can be compared
    // at once.
    m_db.forEach(sql, params, [&](const QStringList&, const SqlRow& raw) {
        Row r = packSqlRow(raw);
        fresh.insert(r.rowid, std::move(r));
        return true;
    });
    // A changed row still between its neighbours keeps its place; rows gone
    // or out of place leave (one pass), and the rest wait at the end to be
    // merged into place (one pass), as after a held order.
    constexpr qint64 kGone = std::numeric_limits<qint64>::min();
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const size_t i = it.value();
        if (i == std::numeric_limits<size_t>::max())
            continue;
        auto f = fresh.find(it.key());
        // Only a row within the ordered part can stay in place; a row waiting past m_ordered is
        // removed and re-added from the fresh rows.
        if (f != fresh.end() && i < m_ordered && (i == 0 || !lessThan(*f, m_rows[i - 1])) &&
            (i + 1 >= m_ordered || !lessThan(m_rows[i + 1], *f))) {
            m_rows[i] = std::move(*f);
            fresh.erase(f);
        } else {
            // Rows are marked rather than erased, so the indexes stored in `wanted` stay valid
            // through the loop.
            m_rows[i].rowid = kGone;
        }
    }
    // The ordered count shrinks by the removed rows that lay inside the ordered part; removals
    // from the waiting tail do not count.
    size_t orderedGone = 0;
    for (size_t i = 0; i < m_ordered; ++i)
        orderedGone += m_rows[i].rowid == kGone ? 1 : 0;
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.rowid == kGone; }),
                 m_rows.end());
    m_ordered -= orderedGone;
    m_current = -1;
    for (size_t i = 0; current >= 0 && i < m_rows.size(); ++i)
        if (m_rows[i].rowid == current) {
            m_current = int(i);
            break;
        }
    if (m_current < 0 && !m_rows.empty())
        m_current = 0;
    m_lookupCache.clear();
    // With nothing left to place, the view only announces the reset and the current row.
    if (fresh.isEmpty()) {
        emit rowsReset();
        emit currentRowChanged();
        return;
    }
    // The hold is taken so releaseOrder merges the appended rows. Callers arrive here only with no
    // hold, so this release brings the count back to zero and runs the merge.
    ++m_orderHolds;
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        m_rows.push_back(std::move(it.value()));
    releaseOrder(); // places them, keeps the current row and tells the controls
}

// Replaces one stored cell of the row with this rowid, keeping everything else. A pending edit of
// the same row gets the value too, so storing the edit does not write the old value back. An
// unknown field throws even when the view is closed. A rowid the view does not hold changes
// nothing and announces nothing. Only stored columns can be synced.
void TableView::syncStoredValue(qint64 rowid, const QString& field, const QVariant& value) {
    const int f = requireField(field);
    if (!isOpen() || !m_loaded || f >= int(m_table.columns.size()))
        return;
    const QVariant v = convertIn(f, value);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].rowid != rowid)
            continue;
        // Unpacking a row not yet fetched fetches its page first, so the repacked row holds every
        // cell.
        Buffer b = unpack(m_rows[i]);
        b.values[f] = v;
        m_rows[i].cells = pack(b).cells;
        if (m_state == State::Edit && m_buffer.rowid == rowid)
            m_buffer.values[f] = v;
        m_lookupCache.clear();
        emit rowUpdated(int(i));
        return;
    }
}

// Drops the rows but stays open; the next access reads them again through ensureLoaded.
void TableView::invalidate() {
    m_loaded = false;
    m_rows.clear();
    m_ordered = 0;
    m_current = -1;
    m_lookupCache.clear();
    emit rowsReset();
    emit currentRowChanged();
}

// The loading members are mutable, so const readers such as rowCount can load on first use.
void TableView::ensureLoaded() const {
    if (!m_loaded && m_state != State::Inactive)
        load();
}

// rowid comes first, so in each raw row column i of the table sits at position i + 1.
QString TableView::selectSql() const {
    QStringList cols;
    for (const auto& c : m_table.columns)
        cols << quoted(c.name);
    return QStringLiteral("SELECT rowid, %1 FROM %2").arg(cols.join(QStringLiteral(", ")), quoted(m_table.name));
}

TableView::Row TableView::packSqlRow(const QVector<QVariant>& raw) const {
    const auto& columns = m_table.columns;
    Row r;
    r.rowid = raw.at(0).toLongLong();
    QByteArray cells;
    cells.reserve(128);
    for (size_t i = 0; i < columns.size(); ++i)
        packCell(cells, int(i), fromSql(columns[i], raw.at(qsizetype(i + 1))));
    // The copy has exactly the packed length; the 128 bytes reserved above would otherwise stay
    // with every cached row.
    r.cells = QByteArray(cells.constData(), cells.size()); // exactly as long as it needs
    return r;
}

void TableView::load() const {
    m_rows.clear();
    m_ordered = 0;
    m_lookupCache.clear();
    m_loaded = true;
    m_current = -1;
    QString sql = m_fetchOnDemand ? QStringLiteral("SELECT rowid FROM %1").arg(quoted(m_table.name)) : selectSql();
    SqlParams params;
    if (m_master) {
        // A detail whose master has no value holds no rows. m_loaded is already true, so nothing
        // is read again until the link changes or the view is invalidated.
        if (!m_linkValue.isValid() || m_linkValue.isNull())
            return;
        sql += QStringLiteral(" WHERE %1 = :link").arg(quoted(m_table.columns[size_t(m_detailField)].name));
        params.insert(QStringLiteral("link"), m_linkValue);
    }
    QStringList order;
    for (const auto& o : m_order)
        order << quoted(o);
    // rowid ends the order so rows equal in the index columns keep a stable order, the same one
    // lessThan uses.
    order << QStringLiteral("rowid");
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    if (m_fetchOnDemand) {
        // The order alone: the cells come when a row is first looked at.
        const std::vector<qint64> ids = m_db.integers(sql, params);
        m_rows.reserve(ids.size());
        for (const qint64 id : ids)
            m_rows.push_back(Row{id, QByteArray()});
    } else {
        m_db.forEach(sql, params, [this](const QStringList&, const SqlRow& raw) {
            m_rows.push_back(packSqlRow(raw));
            return true;
        });
    }
    // Every freshly loaded row is in order, so the waiting tail starts empty.
    m_ordered = m_rows.size();
    if (!m_rows.empty())
        m_current = 0;
}

// Fills the empty cells of up to 128 rows on either side of `index`. For example, index 1000
// fetches rows 872 through 1127 (fewer near the end), and index 10 fetches rows 0 through 137. No
// master filter is needed, because the rowids come from the view's own list.
void TableView::fetchAround(size_t index) const {
    // A page of rows on either side: what a grid shows around the row, and
    // what a binary search over the order touches near its end.
    constexpr size_t kPage = 128;
    const size_t from = index > kPage ? index - kPage : 0;
    const size_t to = std::min(m_rows.size(), index + kPage);
    QHash<qint64, size_t> wanted;
    QStringList ids;
    for (size_t i = from; i < to; ++i)
        if (m_rows[i].cells.isEmpty()) {
            wanted.insert(m_rows[i].rowid, i);
            ids << QString::number(m_rows[i].rowid);
        }
    if (wanted.isEmpty())
        return;
    m_db.forEach(selectSql() + QStringLiteral(" WHERE rowid IN (%1)").arg(ids.join(QLatin1Char(','))), {},
                 [&](const QStringList&, const SqlRow& raw) {
                     Row r = packSqlRow(raw);
                     if (auto it = wanted.find(r.rowid); it != wanted.end()) {
                         m_rows[it.value()].cells = std::move(r.cells);
                         wanted.erase(it);
                     }
                     return true;
                 });
    // A row deleted behind the view since it was read shows empty until the
    // view hears of the change.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        // One zero mark byte per column reads as every field null, and also counts as fetched, so
        // the row is not asked for again.
        QByteArray nulls(qsizetype(m_table.columns.size()), '\0');
        m_rows[it.value()].cells = nulls;
    }
    // The signal is queued so controls hear of the fetched rows after the read that caused it has
    // finished. The range covers the whole window, including rows that were already fetched.
    auto* self = const_cast<TableView*>(this);
    const int first = int(from), last = int(to) - 1;
    QMetaObject::invokeMethod(
        self, [self, first, last] { emit self->rowsFetched(first, last); }, Qt::QueuedConnection);
}

// A row outside the view counts as fetched, so callers need no range check.
bool TableView::isRowFetched(int row) const {
    ensureLoaded();
    return row < 0 || row >= int(m_rows.size()) || !m_rows[size_t(row)].cells.isEmpty();
}

// A detail sees no value while the master is closed, has no row or is adding one, so it shows no
// rows for an unsaved master.
QVariant TableView::masterValue() const {
    if (!m_master || !m_master->isOpen() || m_master->currentRow() < 0 || m_master->state() == State::Insert)
        return {};
    return m_master->value(m_masterField);
}

void TableView::masterMoved() {
    if (!isOpen())
        return;
    const QVariant v = masterValue();
    // Validity is compared as well, because sameValue treats null and invalid alike while a change
    // between them still counts here.
    if (sameValue(v, m_linkValue) && v.isValid() == m_linkValue.isValid())
        return;
    // The pending detail row belongs to the old master record, so it is stored or dropped before
    // the link changes.
    checkBrowseMode();
    m_linkValue = v;
    invalidate();
}

// Only a signal: the looked-up values live in the source's cache, which the source clears itself
// when it writes or re-reads.
void TableView::sourceChanged() {
    if (isOpen() && m_loaded)
        emit rowsReset();
}

// --- Fields ---

QStringList TableView::fieldNames() const {
    // Field numbers are the stored columns, then the lookups, then the calculated columns: the
    // same numbering fieldIndex, fieldType and valueAt use.
    QStringList names;
    for (const auto& c : m_table.columns)
        names << c.name;
    for (const auto& l : m_lookups)
        names << l.name;
    for (const auto& c : m_calcs)
        names << c.name;
    return names;
}

// For example, with 10 stored columns, 2 lookups and 1 calculated column, the lookups are 10 and
// 11 and the calculated column is 12. Lookup and calculated names match case-insensitively.
int TableView::fieldIndex(const QString& field) const {
    const int stored = m_table.columnIndex(field);
    if (stored >= 0)
        return stored;
    const int base = int(m_table.columns.size());
    for (size_t i = 0; i < m_lookups.size(); ++i)
        if (m_lookups[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return base + int(i);
    for (size_t i = 0; i < m_calcs.size(); ++i)
        if (m_calcs[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return base + int(m_lookups.size() + i);
    return -1;
}

int TableView::requireField(const QString& field) const {
    const int f = fieldIndex(field);
    if (f < 0)
        throw LedgroveError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
    return f;
}

bool TableView::isLookup(int field) const {
    const int base = int(m_table.columns.size());
    return field >= base && field < base + int(m_lookups.size());
}

// Any number past the lookups counts as calculated, out-of-range numbers included.
bool TableView::isCalculated(int field) const {
    return field >= int(m_table.columns.size() + m_lookups.size());
}

ColumnType TableView::fieldType(int field) const {
    const int base = int(m_table.columns.size());
    if (field < base)
        return m_table.columns[size_t(field)].type;
    // Looked-up descriptions are always treated as text, whatever the source column holds.
    if (isLookup(field))
        return ColumnType::Text;
    return m_calcs[size_t(field - base) - m_lookups.size()].type;
}

int TableView::fieldSize(int field) const {
    const int base = int(m_table.columns.size());
    if (field < base)
        return m_table.columns[size_t(field)].size;
    if (isLookup(field))
        return m_lookups[size_t(field - base)].size;
    return m_calcs[size_t(field - base) - m_lookups.size()].size;
}

// --- Rows ---

int TableView::rowCount() const {
    ensureLoaded();
    // A row being added is not in m_rows until it is stored, so it is counted on top; the current
    // row then equals the stored row count.
    return int(m_rows.size()) + (m_state == State::Insert ? 1 : 0);
}

int TableView::currentRow() const {
    ensureLoaded();
    return m_current;
}

qint64 TableView::rowIdAt(int row) const {
    ensureLoaded();
    // The current row being edited answers from the buffer, which may hold a rowid a stored row
    // does not have yet.
    if (isEditing() && row == m_current)
        return m_buffer.rowid;
    return storedRow(row).rowid;
}

const TableView::Row& TableView::storedRow(int row) const {
    ensureLoaded();
    // Throws for rows outside the cache, including the pending new row one past the end.
    if (row < 0 || row >= int(m_rows.size()))
        throw LedgroveError(QStringLiteral("%1: row %2 out of range").arg(m_name).arg(row));
    return m_rows[size_t(row)];
}

// The edited current row answers from the buffer, so controls show pending values before they are
// stored.
QVariant TableView::storedCell(int row, int field) const {
    ensureLoaded();
    if (isEditing() && row == m_current)
        return m_buffer.values.at(field);
    return cell(storedRow(row), field);
}

// --- Packed rows ---
// Each stored cell is one mark byte (0: null, 1: a value) followed, for a
// value, by its payload: money 8 bytes (ten-thousandths), a date 4 bytes
// (Julian day), a boolean 1 byte, an integer 4 bytes, a float 8 bytes, text
// its UTF-8 length (1 byte below 255, else 255 and 4 bytes) and its bytes.

namespace {

// Copies the value's own bytes in the machine's byte order; the packed layout lives only in
// memory, never on disk.
template <typename T> void put(QByteArray& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// Packed payloads are not aligned, so values are read by memcpy rather than through a cast
// pointer.
template <typename T> T get(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// -1 marks a variable-length payload with a length prefix; every other type has a fixed payload
// after its mark byte.
int fixedSize(ColumnType t) {
    switch (t) {
    case ColumnType::Currency:
    case ColumnType::Float:
        return 8;
    case ColumnType::Date:
    case ColumnType::AutoInc:
    case ColumnType::Integer:
    case ColumnType::SmallInt:
        return 4;
    case ColumnType::Boolean:
        return 1;
    case ColumnType::Text:
    case ColumnType::Memo:
        return -1;
    }
    return -1;
}

} // namespace

// For example, the text "Rent" packs as 01 04 followed by its 4 bytes, and a 300-byte text as 01
// FF, then a 4-byte length and its bytes. An invalid date packs as null. Integers are cut to 32
// bits. Money not held as Currency is taken as raw units.
void TableView::packCell(QByteArray& out, int field, const QVariant& v) const {
    if (!v.isValid() || v.isNull()) {
        out.append('\0');
        return;
    }
    const ColumnType type = m_table.columns[size_t(field)].type;
    switch (type) {
    case ColumnType::Currency:
        out.append('\1');
        put<qint64>(out, v.metaType().id() == qMetaTypeId<Currency>() ? v.value<Currency>().raw() : v.toLongLong());
        return;
    case ColumnType::Date: {
        const QDate d = v.toDate();
        if (!d.isValid()) {
            out.append('\0');
            return;
        }
        out.append('\1');
        put<qint32>(out, qint32(d.toJulianDay()));
        return;
    }
    case ColumnType::Boolean:
        out.append('\1');
        out.append(v.toBool() ? '\1' : '\0');
        return;
    case ColumnType::AutoInc:
    case ColumnType::Integer:
    case ColumnType::SmallInt:
        out.append('\1');
        put<qint32>(out, qint32(v.toLongLong()));
        return;
    case ColumnType::Float:
        out.append('\1');
        put<double>(out, v.toDouble());
        return;
    case ColumnType::Text:
    case ColumnType::Memo: {
        const QByteArray text = v.toString().toUtf8();
        out.append('\1');
        if (text.size() < 255) {
            out.append(char(quint8(text.size())));
        } else {
            out.append(char(quint8(255)));
            put<quint32>(out, quint32(text.size()));
        }
        out.append(text);
        return;
    }
    }
}

TableView::Row TableView::pack(const Buffer& b) const {
    Row r;
    r.rowid = b.rowid;
    for (size_t i = 0; i < m_table.columns.size(); ++i)
        packCell(r.cells, int(i), b.values.at(qsizetype(i)));
    // Drops spare capacity, since a cached row lives as long as the view keeps it.
    r.cells.squeeze();
    return r;
}

// Walks the mark bytes from the first field to `field`, so the cost grows with the field's
// position. An empty row belonging to this view's cache has its page fetched first; rows held
// elsewhere, such as takeRows' fresh rows, are always packed. A null cell, or a row that still has
// no cells, gives a null pointer and size 0.
const char* TableView::cellAt(const Row& r, int field, int* size) const {
    if (r.cells.isEmpty()) {
        // A row of the view not fetched yet (a packed row is never empty).
        if (!m_rows.empty() && &r >= m_rows.data() && &r < m_rows.data() + m_rows.size())
            fetchAround(size_t(&r - m_rows.data()));
        if (r.cells.isEmpty()) {
            *size = 0;
            return nullptr;
        }
    }
    const char* p = r.cells.constData();
    for (int i = 0;; ++i) {
        const bool present = *p++ != 0;
        const int fixed = fixedSize(m_table.columns[size_t(i)].type);
        int n = 0;
        if (present) {
            if (fixed >= 0) {
                n = fixed;
            } else {
                n = quint8(*p++);
                if (n == 255) {
                    n = int(get<quint32>(p));
                    p += 4;
                }
            }
        }
        if (i == field) {
            *size = n;
            return present ? p : nullptr;
        }
        p += n;
    }
}

// Only stored fields are valid here; lookups and calculated values go through valueAt.
QVariant TableView::cell(const Row& r, int field) const {
    int size = 0;
    const char* p = cellAt(r, field, &size);
    if (!p)
        return {};
    switch (m_table.columns[size_t(field)].type) {
    case ColumnType::Currency:
        return QVariant::fromValue(Currency::fromRaw(get<qint64>(p)));
    case ColumnType::Date:
        return QDate::fromJulianDay(get<qint32>(p));
    case ColumnType::Boolean:
        return *p != 0;
    case ColumnType::AutoInc:
    case ColumnType::Integer:
    case ColumnType::SmallInt:
        return int(get<qint32>(p));
    case ColumnType::Float:
        return get<double>(p);
    case ColumnType::Text:
    case ColumnType::Memo:
        return QString::fromUtf8(p, size);
    }
    return {};
}

// In a fetch-on-demand view the first cell read fetches the row's page, so the buffer gets real
// values.
TableView::Buffer TableView::unpack(const Row& r) const {
    Buffer b;
    b.rowid = r.rowid;
    b.values.resize(qsizetype(m_table.columns.size()));
    for (size_t i = 0; i < m_table.columns.size(); ++i)
        b.values[qsizetype(i)] = cell(r, int(i));
    return b;
}

// Reads a money cell as raw units without building a QVariant. Null reads as 0, so a caller cannot
// tell null from zero here.
qint64 TableView::moneyAt(int row, int field) const {
    if (isEditing() && row == m_current) {
        const QVariant v = m_buffer.values.at(field);
        return v.isValid() && !v.isNull() ? v.value<Currency>().raw() : 0;
    }
    int size = 0;
    const char* p = cellAt(storedRow(row), field, &size);
    return p ? get<qint64>(p) : 0;
}

QDate TableView::dateAt(int row, int field) const {
    if (isEditing() && row == m_current)
        return m_buffer.values.at(field).toDate();
    int size = 0;
    const char* p = cellAt(storedRow(row), field, &size);
    return p ? QDate::fromJulianDay(get<qint32>(p)) : QDate();
}

// Hashes the UTF-8 bytes, matching textHashAt on a packed cell, so a text can be compared with
// stored cells without decoding them.
size_t TableView::textHash(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return qHash(QByteArrayView(bytes));
}

// Returns false for a null cell, leaving `hash` untouched. The edited row hashes its pending text.
bool TableView::textHashAt(int row, int field, size_t* hash) const {
    if (isEditing() && row == m_current) {
        const QVariant v = m_buffer.values.at(field);
        if (!v.isValid() || v.isNull())
            return false;
        *hash = textHash(v.toString());
        return true;
    }
    int size = 0;
    const char* p = cellAt(storedRow(row), field, &size);
    if (!p)
        return false;
    *hash = qHash(QByteArrayView(p, size));
    return true;
}

// The row is clamped into the view: with 5 rows, 9 becomes 4 and -1 becomes 0. An empty view only
// sets both ends. Moving to the current row announces nothing and stores no detail row.
void TableView::setCurrent(int row) {
    ensureLoaded();
    const int count = int(m_rows.size());
    if (count == 0) {
        m_bof = m_eof = true;
        return;
    }
    row = std::clamp(row, 0, count - 1);
    m_bof = m_eof = false;
    if (row == m_current)
        return;
    // A detail's pending row belongs to the record we are leaving: store it first.
    for (TableView* d : m_details)
        d->checkBrowseMode();
    m_current = row;
    emit currentRowChanged();
}

// The start flag is set after setCurrent, which clears both flags.
void TableView::first() {
    requireOpen();
    checkBrowseMode();
    setCurrent(0);
    m_bof = true;
}

void TableView::last() {
    requireOpen();
    checkBrowseMode();
    ensureLoaded();
    setCurrent(int(m_rows.size()) - 1);
    m_eof = true;
}

void TableView::next() {
    requireOpen();
    checkBrowseMode();
    ensureLoaded();
    // At the last row the move sets the end flag and leaves the current row where it is.
    if (m_current >= int(m_rows.size()) - 1) {
        m_eof = true;
        return;
    }
    setCurrent(m_current + 1);
}

void TableView::prior() {
    requireOpen();
    checkBrowseMode();
    ensureLoaded();
    // At the first row the move sets the start flag and leaves the current row where it is.
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    setCurrent(m_current - 1);
}

void TableView::moveTo(int row) {
    requireOpen();
    ensureLoaded();
    if (row == m_current)
        return;
    // Storing the edited row may move it in the order: follow the record the
    // caller pointed at, not its old position.
    const qint64 target = row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].rowid : -1;
    checkBrowseMode();
    if (target >= 0)
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].rowid == target) {
                row = int(i);
                break;
            }
    setCurrent(row);
}

// The value is first converted to the column's type, which can throw; lookup and calculated fields
// compare the value as given. A value found nowhere leaves the current row unchanged and returns
// false.
bool TableView::locate(const QString& field, const QVariant& value) {
    requireOpen();
    const int f = requireField(field);
    checkBrowseMode();
    ensureLoaded();
    const QVariant wanted = f < int(m_table.columns.size()) ? convertIn(f, value) : value;
    // A null value is never asked of the table; it falls to the scan below, which fetches pages as
    // it compares.
    if (m_fetchOnDemand && f < int(m_table.columns.size()) && wanted.isValid() && !wanted.isNull()) {
        // Ask the table rather than fetch every row: the first match in the
        // view's order is the first of its rowids the view holds.
        QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE %2 = :wanted")
                          .arg(quoted(m_table.name), quoted(m_table.columns[size_t(f)].name));
        SqlParams params{{QStringLiteral("wanted"), wanted}};
        if (m_master) {
            sql += QStringLiteral(" AND %1 = :link").arg(quoted(m_table.columns[size_t(m_detailField)].name));
            params.insert(QStringLiteral("link"), m_linkValue);
        }
        QSet<qint64> matches;
        m_db.forEach(sql, params, [&](const QStringList&, const SqlRow& raw) {
            matches.insert(raw.at(0).toLongLong());
            return true;
        });
        // The view's own order decides which match comes first, not SQLite's order of the matches.
        for (size_t i = 0; !matches.isEmpty() && i < m_rows.size(); ++i)
            if (matches.contains(m_rows[i].rowid)) {
                setCurrent(int(i));
                return true;
            }
        return false;
    }
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (sameValue(valueAt(int(i), f), wanted)) {
            setCurrent(int(i));
            return true;
        }
    return false;
}

// --- Values ---

QVariant TableView::lookupValue(const Lookup& l, const QVariant& key) const {
    if (!key.isValid() || key.isNull() || !l.source->isOpen())
        return {};
    const QString cacheKey = l.sourceKey + QLatin1Char('\x1f') + l.sourceResult;
    auto& cache = l.source->m_lookupCache;
    auto it = cache.find(cacheKey);
    if (it == cache.end()) {
        QHash<QString, QVariant> map;
        const int k = l.source->requireField(l.sourceKey);
        const int r = l.source->requireField(l.sourceResult);
        l.source->ensureLoaded();
        for (const auto& row : l.source->m_rows) {
            const QString keyText = l.source->cell(row, k).toString();
            if (!map.contains(keyText))
                map.insert(keyText, l.source->cell(row, r));
        }
        it = cache.insert(cacheKey, map);
    }
    return it->value(key.toString());
}

QVariant TableView::valueAt(int row, int field) const {
    const int base = int(m_table.columns.size());
    if (field < base)
        return storedCell(row, field);
    if (isLookup(field)) {
        const Lookup& l = m_lookups[size_t(field - base)];
        return lookupValue(l, storedCell(row, l.keyField));
    }
    // A calculated field calls its function with the view and row number, so it may read any other
    // field of that row.
    return m_calcs[size_t(field - base) - m_lookups.size()].fn(*this, row);
}

// Throws on a closed view or with no current row; a row being added answers from its buffer.
QVariant TableView::value(const QString& field) const {
    requireOpen();
    requireRow();
    return valueAt(m_current, requireField(field));
}

QVariant TableView::storedValue(const QString& field) const {
    requireOpen();
    requireRow();
    const int f = requireField(field);
    // A row being added has no stored values yet.
    if (m_state == State::Insert)
        return {};
    if (f >= int(m_table.columns.size()))
        return valueAt(m_current, f);
    return cell(m_rows[size_t(m_current)], f); // the cache keeps the stored row while the buffer is edited
}

QString TableView::asString(const QString& field) const {
    requireOpen();
    requireRow();
    return displayText(m_current, requireField(field));
}

Currency TableView::asCurrency(const QString& field) const {
    const QVariant v = value(field);
    if (!v.isValid() || v.isNull())
        return {};
    // A value not held as Currency, such as a double from a calculated field, goes through
    // fromDouble.
    if (v.metaType().id() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    return Currency::fromDouble(v.toDouble());
}

QDate TableView::asDate(const QString& field) const {
    return value(field).toDate();
}

qint64 TableView::asInt(const QString& field) const {
    return value(field).toLongLong();
}

bool TableView::isNull(const QString& field) const {
    const QVariant v = value(field);
    return !v.isValid() || v.isNull();
}

QString TableView::displayText(int row, int field) const {
    const QVariant v = valueAt(row, field);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType().id() == qMetaTypeId<Currency>())
        return v.value<Currency>().format();
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return Dates::format(v.toDate());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return QLocale().toString(v.toDouble(), 'f', 2);
    default:
        return v.toString();
    }
}

QString TableView::editText(int row, int field) const {
    const QVariant v = valueAt(row, field);
    // Money is edited in its plain form with the locale's decimal point, so a plain "1234.50"
    // becomes "1234,50" where the comma is the decimal point.
    if (v.isValid() && v.metaType().id() == qMetaTypeId<Currency>())
        return v.value<Currency>().formatPlain().replace(QLatin1Char('.'), QLocale().decimalPoint());
    return displayText(row, field);
}

// Converts a value handed in by the program to the column's type. An empty string, or blank text
// for money, dates and integers, becomes null. Text is cut to the column's size. Dates are read
// first as ISO, then in typed forms; text that is neither throws. Integer text that does not parse
// throws. A whole number given for money goes through Currency::fromUnits.
QVariant TableView::convertIn(int field, const QVariant& v) const {
    if (!v.isValid() || v.isNull())
        return {};
    const ColumnDef& c = m_table.columns[size_t(field)];
    const bool isText = v.metaType().id() == QMetaType::QString;
    switch (c.type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
        QString s = v.toString();
        if (s.isEmpty())
            return {};
        return TextCut::toLength(s, c.size);
    }
    case ColumnType::Currency: {
        if (v.metaType().id() == qMetaTypeId<Currency>())
            return v;
        if (isText) {
            if (v.toString().trimmed().isEmpty())
                return {};
            // Text handed in by the program, not typed into a cell: the plain
            // form, or the user's own where it cannot be read another way.
            return QVariant::fromValue(MoneyReader::option(v.toString()));
        }
        if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
            return QVariant::fromValue(Currency::fromDouble(v.toDouble()));
        return QVariant::fromValue(Currency::fromUnits(v.toLongLong()));
    }
    case ColumnType::Date: {
        QDate d = v.toDate();
        if (isText) {
            if (v.toString().trimmed().isEmpty())
                return {};
            d = Dates::fromIso(v.toString());
            if (!d.isValid())
                d = DateReader::readTyped(v.toString());
            if (!d.isValid())
                throw LedgroveError(DateReader::unreadableMessage(v.toString()));
        }
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnType::Boolean:
        return v.toBool();
    case ColumnType::AutoInc:
    case ColumnType::Integer:
    case ColumnType::SmallInt: {
        if (isText && v.toString().trimmed().isEmpty())
            return {};
        bool ok = false;
        const int n = isText ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
        if (!ok)
            throw LedgroveError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return n;
    }
    case ColumnType::Float:
        return v.toDouble();
    }
    return v;
}

// Throws on a calculated field. Writing a lookup stores the key of the first source row whose
// description equals the text; no match, or empty text, stores a null key. A Browse view enters
// Edit first, which throws when there is no current row. The store may change other buffer values
// in response, and each changed column is announced.
void TableView::setValue(const QString& field, const QVariant& value) {
    requireOpen();
    const int f = requireField(field);
    if (isCalculated(f))
        throw LedgroveError(QStringLiteral("Field '%1' cannot be modified").arg(displayTitle(field)));
    if (isLookup(f)) {
        // Writing a looked-up description stores the key of the row it names.
        const Lookup& l = m_lookups[size_t(f) - m_table.columns.size()];
        QVariant key;
        if (value.isValid() && !value.toString().isEmpty()) {
            const int k = l.source->requireField(l.sourceKey);
            const int r = l.source->requireField(l.sourceResult);
            l.source->ensureLoaded();
            for (const auto& row : l.source->m_rows)
                if (l.source->cell(row, r).toString() == value.toString()) {
                    key = l.source->cell(row, k);
                    break;
                }
        }
        setValue(m_table.columns[size_t(l.keyField)].name, key);
        return;
    }
    const QVariant converted = convertIn(f, value);
    if (m_state == State::Browse)
        edit();
    m_buffer.values[f] = converted;
    m_modified = true;
    const QList<int> alsoChanged = m_store ? m_store->columnChanged(*this, f, m_buffer.values) : QList<int>();
    emit rowUpdated(m_current);
    emit fieldChanged(m_table.columns[size_t(f)].name);
    for (int other : alsoChanged)
        emit fieldChanged(m_table.columns[size_t(other)].name);
}

// Reads text typed into a cell. Blank input is null for every type except text, and text is kept
// exactly as typed. Dates and money use the typed-form readers; integers and floats must parse
// fully, floats in the user's locale. Anything unreadable throws with the user's own text.
QVariant TableView::parseText(const QString& field, const QString& text) const {
    const int f = requireField(field);
    // Types not listed below, such as Boolean, reach setValue as text for convertIn to handle.
    if (f >= int(m_table.columns.size()))
        return text; // a looked-up column takes its description as typed
    const QString trimmed = text.trimmed();
    const ColumnType type = m_table.columns[size_t(f)].type;
    if (trimmed.isEmpty() && type != ColumnType::Text && type != ColumnType::Memo)
        return {};
    switch (type) {
    case ColumnType::Date: {
        const QDate d = DateReader::readTyped(trimmed);
        if (!d.isValid())
            throw LedgroveError(DateReader::unreadableMessage(text));
        return d;
    }
    case ColumnType::Currency: {
        const auto c = MoneyReader::readTyped(trimmed);
        if (!c)
            throw LedgroveError(MoneyReader::unreadableMessage(text));
        return QVariant::fromValue(*c);
    }
    case ColumnType::AutoInc:
    case ColumnType::Integer:
    case ColumnType::SmallInt: {
        bool ok = false;
        const int n = trimmed.toInt(&ok);
        if (!ok)
            throw LedgroveError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return n;
    }
    case ColumnType::Float: {
        bool ok = false;
        const double d = QLocale().toDouble(trimmed, &ok);
        if (!ok)
            throw LedgroveError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return d;
    }
    default:
        return text;
    }
}

void TableView::setText(const QString& field, const QString& text) {
    setValue(field, parseText(field, text));
}

// --- States ---

void TableView::requireOpen() const {
    if (!isOpen())
        throw LedgroveError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(m_name));
}

void TableView::requireRow() const {
    if (currentRow() < 0)
        throw LedgroveError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(m_name));
}

// The buffer copies the current stored row. m_modified starts false, so checkBrowseMode drops an
// edit in which nothing was set.
void TableView::edit() {
    requireOpen();
    if (isEditing())
        return;
    requireRow();
    m_buffer = unpack(m_rows[size_t(m_current)]);
    m_state = State::Edit;
    m_modified = false;
    emit stateChanged();
}

// Any pending row is stored or dropped first. The row that was current is remembered so cancel can
// return to it. A detail's new row takes the master's key; while the master is itself adding, that
// key is null. The new row sits one past the last stored row.
void TableView::append() {
    requireOpen();
    checkBrowseMode();
    ensureLoaded();
    m_insertFrom = m_current;
    m_buffer = Buffer{};
    m_buffer.values.resize(qsizetype(m_table.columns.size()));
    if (m_master)
        m_buffer.values[m_detailField] = convertIn(m_detailField, masterValue());
    m_state = State::Insert;
    m_modified = false;
    m_current = int(m_rows.size());
    m_bof = m_eof = false;
    emit rowAppended(m_current);
    emit stateChanged();
    emit currentRowChanged();
}

// Three statements are kept, built on first use: an insert with the AutoInc column, an insert
// without it, and the update. Placeholders are positional. For columns ID (AutoInc), Name and Amt,
// the update reads UPDATE "T" SET "Name" = ?1, "Amt" = ?2 WHERE rowid = ?3.
const QString& TableView::writeSql(bool withAutoInc) const {
    // Built once per view: the statement is then kept prepared by the database.
    QString& sql = m_state == State::Insert ? m_insertSql[withAutoInc ? 1 : 0] : m_updateSql;
    if (!sql.isEmpty())
        return sql;
    QStringList names, placeholders, sets;
    int n = 0;
    for (const ColumnDef& c : m_table.columns) {
        if (c.type == ColumnType::AutoInc && (m_state == State::Edit || !withAutoInc))
            continue;
        const QString p = QStringLiteral("?%1").arg(++n);
        names << quoted(c.name);
        placeholders << p;
        sets << quoted(c.name) + QStringLiteral(" = ") + p;
    }
    if (m_state == State::Insert)
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(m_table.name), names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    else
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                  .arg(quoted(m_table.name), sets.join(QStringLiteral(", ")))
                  .arg(n + 1);
    return sql;
}

// Values go in column order, skipping AutoInc when editing, or when adding with it null so SQLite
// assigns it. This order must match writeSql's placeholders. After an insert, every AutoInc column
// in the buffer takes the new rowid.
void TableView::writeRow() {
    if (m_store) {
        if (m_state == State::Insert)
            m_buffer.rowid = m_store->insertRow(*this, m_buffer.values);
        else
            m_store->updateRow(*this, m_buffer.rowid, m_buffer.values);
        return;
    }
    SqlRow values;
    values.reserve(qsizetype(m_table.columns.size()) + 1);
    bool withAutoInc = false;
    for (size_t i = 0; i < m_table.columns.size(); ++i) {
        const ColumnDef& c = m_table.columns[i];
        const QVariant& v = m_buffer.values[qsizetype(i)];
        if (c.type == ColumnType::AutoInc) {
            if (m_state == State::Edit || !v.isValid())
                continue;
            withAutoInc = true;
        }
        values << v;
    }
    if (m_state == State::Insert) {
        m_db.execPositional(writeSql(withAutoInc), values);
        m_buffer.rowid = m_db.lastInsertRowId();
        for (size_t i = 0; i < m_table.columns.size(); ++i)
            if (m_table.columns[i].type == ColumnType::AutoInc)
                m_buffer.values[qsizetype(i)] = int(m_buffer.rowid);
    } else {
        values << m_buffer.rowid;
        m_db.execPositional(writeSql(false), values);
    }
}

// Compares the order columns and then rowid, the same order load asks SQLite for, so binary
// searches over the cache agree with a fresh read.
bool TableView::lessThan(const Row& a, const Row& b) const {
    for (const int f : m_orderFields) {
        const int c = compareValues(cell(a, f), cell(b, f));
        if (c != 0)
            return c < 0;
    }
    return a.rowid < b.rowid;
}

// Puts a stored row into the cache and returns its index. While the order is held, a new row or a
// waiting row goes to the end or stays put. A row still between its neighbours stays. Otherwise it
// is removed and reinserted by binary search: ordered dates [2, 3, 5] with the first changed to 4
// become [3, 4, 5], at index 1.
int TableView::placeRow(Row row, int from) {
    const int ordered = int(m_ordered);
    if (m_orderHolds > 0 && (from < 0 || from >= ordered)) {
        // A row stored while the order is held stands at the end.
        if (from >= 0) {
            m_rows[size_t(from)] = std::move(row);
            return from;
        }
        m_rows.push_back(std::move(row));
        return int(m_rows.size()) - 1;
    }
    if (from >= 0) {
        // Still between its neighbours: stays where it is, moving no other row.
        const bool afterPrevious = from == 0 || !lessThan(row, m_rows[size_t(from - 1)]);
        const bool beforeNext = from + 1 >= ordered || !lessThan(m_rows[size_t(from + 1)], row);
        if (afterPrevious && beforeNext) {
            m_rows[size_t(from)] = std::move(row);
            return from;
        }
        m_rows.erase(m_rows.begin() + from);
        --m_ordered;
    }
    const auto end = m_rows.begin() + qsizetype(m_ordered);
    auto pos =
        std::upper_bound(m_rows.begin(), end, row, [this](const Row& a, const Row& b) { return lessThan(a, b); });
    const int index = int(pos - m_rows.begin());
    m_rows.insert(pos, std::move(row));
    ++m_ordered;
    return index;
}

void TableView::holdOrder() {
    requireOpen();
    // Rows are loaded first, so rows stored during the hold land after the loaded ones.
    ensureLoaded();
    ++m_orderHolds;
}

void TableView::releaseOrder() {
    // Holds nest: only the last release merges, and with nothing waiting it announces nothing.
    if (m_orderHolds == 0 || --m_orderHolds > 0)
        return;
    if (m_ordered >= m_rows.size())
        return;
    // The rows stored meanwhile go into place in one pass.
    const qint64 current =
        m_current >= 0 && m_current < int(m_rows.size()) && !isEditing() ? m_rows[size_t(m_current)].rowid : -1;
    const auto less = [this](const Row& a, const Row& b) { return lessThan(a, b); };
    std::vector<Row> waiting(std::make_move_iterator(m_rows.begin() + qsizetype(m_ordered)),
                             std::make_move_iterator(m_rows.end()));
    // A stable sort keeps rows that are equal in the order in the sequence they were stored.
    std::stable_sort(waiting.begin(), waiting.end(), less);
    // Merged from the back: each waiting row finds its place by a binary
    // search, and every ordered row moves once at most.
    auto end = m_rows.begin() + qsizetype(m_ordered); // end of the ordered rows not yet placed
    auto out = m_rows.end();
    for (auto w = waiting.rbegin(); w != waiting.rend(); ++w) {
        const auto pos = std::upper_bound(m_rows.begin(), end, *w, less);
        // For example, ordered [1, 4, 7] with waiting [2, 5]: 5 goes before 7, then 2 before 4,
        // giving [1, 2, 4, 5, 7] with each ordered row moved once at most.
        out = std::move_backward(pos, end, out);
        end = pos;
        *--out = std::move(*w);
    }
    m_ordered = m_rows.size();
    m_lookupCache.clear();
    if (current >= 0)
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].rowid == current) {
                m_current = int(i);
                break;
            }
    emit rowsReset();
    emit currentRowChanged();
}

// Bound controls first push their text into the buffer; if nothing is being edited afterwards,
// nothing is stored. A missing required value, or a failed write, throws and leaves the edit
// pending. Once stored, the row takes its place in the order, moves are announced, and deferred
// rows written elsewhere are read.
void TableView::post() {
    requireOpen();
    emit updateRecord();
    if (!isEditing())
        return;
    emit beforePost();
    for (size_t i = 0; i < m_table.columns.size(); ++i) {
        const ColumnDef& c = m_table.columns[i];
        const QVariant& v = m_buffer.values[qsizetype(i)];
        if (c.required && c.type != ColumnType::AutoInc && (!v.isValid() || v.isNull()))
            throw LedgroveError(QStringLiteral("Field '%1' must have a value").arg(displayTitle(c.name)));
    }
    writeRow();
    const bool inserting = m_state == State::Insert;
    // A new row stands at the end until it is stored; then it takes its place in the order.
    const int from = m_current;
    const int index = placeRow(pack(m_buffer), inserting ? -1 : from);
    m_state = State::Browse;
    m_modified = false;
    m_lookupCache.clear();
    m_current = index;
    m_bof = m_eof = false;
    // rowMoved lets a grid move the row rather than reset, when storing changed its place in the
    // order.
    if (index != from)
        emit rowMoved(from, index);
    emit rowUpdated(index);
    emit stateChanged();
    emit afterPost();
    emit currentRowChanged();
    if (m_staleRows)
        rowsWrittenElsewhere();
}

// Nothing was written for the pending row, so dropping it only restores the state. An abandoned
// new row returns to the row current before it, or to the last row when that one is gone. An
// abandoned edit only redraws its row.
void TableView::cancel() {
    if (!isEditing())
        return;
    const bool inserting = m_state == State::Insert;
    const int row = m_current;
    m_state = State::Browse;
    m_modified = false;
    if (inserting) {
        // Back to the row that was current before the new one was started.
        const int last = int(m_rows.size()) - 1;
        m_current = m_rows.empty() ? -1 : (m_insertFrom >= 0 && m_insertFrom <= last ? m_insertFrom : last);
        emit rowRemoved(row);
        emit stateChanged();
        emit currentRowChanged();
    } else {
        emit rowUpdated(row);
        emit stateChanged();
    }
    if (m_staleRows)
        rowsWrittenElsewhere();
}

// A row being added is only dropped. An edited row has its edit dropped, then the stored row is
// deleted. The write comes before the cache changes, so a failed delete leaves the view as it was.
// Afterwards the same index stays current, or the new last row when the last row went.
void TableView::remove() {
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireRow();
    if (m_state == State::Edit)
        cancel();
    const int row = m_current;
    if (m_deleteSql.isEmpty())
        m_deleteSql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoted(m_table.name));
    if (m_store)
        m_store->deleteRow(*this, m_rows[size_t(row)].rowid);
    else
        m_db.execPositional(m_deleteSql, {m_rows[size_t(row)].rowid});
    emit rowAboutToBeRemoved(row);
    m_rows.erase(m_rows.begin() + row);
    if (size_t(row) < m_ordered)
        --m_ordered;
    m_lookupCache.clear();
    m_current = m_rows.empty() ? -1 : std::min(row, int(m_rows.size()) - 1);
    emit rowRemoved(row);
    emit afterDelete();
    emit currentRowChanged();
}

// Each call counts one hold down, and only reaching zero announces it; a call with no holds does
// nothing.
void TableView::enableControls() {
    if (m_controlsHeld > 0 && --m_controlsHeld == 0)
        emit controlsEnabled();
}

// Brings the view back to Browse: a modified row is stored, which can throw, and an untouched one
// is dropped.
void TableView::checkBrowseMode() {
    if (!isOpen())
        return;
    emit updateRecord();
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}
