/*
 * Presents the session's shared inquiry rows as a table model, where grid column 0 is an empty
 * leading column and grid column c shows result column c - 1. A Rows model lists the data rows,
 * and a Footer model has a single row holding the sums computed by inquiryFooter. Each model
 * recomputes its footer and resets itself when the shared results emit loaded, so every view over
 * the same results refreshes together. Alignments set per grid column override the default right
 * alignment of summed columns.
 */
#include "InquiryGridModel.h"

#include "TransactionInquiry.h"

#include <QBrush>
#include <QColor>
#include <QFont>

InquiryGridModel::InquiryGridModel(InquiryResults& results, Part part, QObject* parent)
    : QAbstractTableModel(parent), m_results(results), m_part(part) {
    // The footer is also computed here, so a model created after the last load still shows its
    // sums.
    m_footer = inquiryFooter(m_results.rows());
    connect(&m_results, &InquiryResults::loaded, this, &InquiryGridModel::reload);
}

void InquiryGridModel::reload() {
    beginResetModel();
    // The footer is recomputed inside the reset, so views read the new sums together with the new
    // rows.
    m_footer = inquiryFooter(m_results.rows());
    endResetModel();
}

// Counts result rows even in a Footer model, whose own rowCount is 1.
int InquiryGridModel::dataRowCount() const {
    return int(m_results.rows().rows.size());
}

QString InquiryGridModel::text(int row, const QString& column) const {
    const SqlResult& r = m_results.rows();
    // An unknown column name (negative index) or a row outside the data gives empty text.
    const int c = r.columnIndex(column);
    if (row < 0 || row >= dataRowCount() || c < 0)
        return QString();
    return r.rows.at(row).at(c).toString();
}

// Keys are grid columns, not result columns. Only the given column is repainted; on an empty model
// the alignment is just stored for later rows.
void InquiryGridModel::setAlignment(int column, Qt::Alignment alignment) {
    m_alignment.insert(column, alignment);
    if (rowCount() > 0 && column < columnCount())
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::TextAlignmentRole});
}

void InquiryGridModel::clearAlignments() {
    m_alignment.clear();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::TextAlignmentRole});
}

int InquiryGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // A Footer model has one row even when no rows are loaded; its cells then come from an empty
    // or zero footer.
    return isFooter() ? 1 : dataRowCount();
}

int InquiryGridModel::columnCount(const QModelIndex& parent) const {
    // The +1 is the empty leading column, so even with no result columns the grid has one column.
    return parent.isValid() ? 0 : int(m_results.rows().columns.size()) + 1;
}

QVariant InquiryGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    const bool footer = isFooter();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return QString();
        if (footer)
            return m_footer.value(column - 1);
        // Data cells read result column column - 1 of the same row.
        return inquiryCellText(m_results.rows(), row, column - 1);
    case Qt::TextAlignmentRole:
        if (m_alignment.contains(column))
            return QVariant::fromValue(m_alignment.value(column));
        // Sums and counts line up on their decimals, as in the register.
        if (column > 0 && isInquirySummedColumn(m_results.rows().columns.at(column - 1)))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        // Column 0 and every footer cell take the header colour, so the footer reads as a band.
        // Example of the tint below: data row 1 is grid row 2, so it is tinted, while data row 0
        // is not.
        if (column == 0 || footer)
            return QBrush(QColor(217, 227, 237));
        // The header is grid row 0, so data row i stands on grid row i + 1.
        if ((row + 1) % 2 == 0)
            return QBrush(QColor(239, 243, 247));
        return {};
    case Qt::FontRole:
        if (footer) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant InquiryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return QString();
    // Section 0 is the empty leading column and has no title.
    if (section <= 0 || section >= columnCount())
        return QString();
    return m_results.rows().columns.at(section - 1);
}

Qt::ItemFlags InquiryGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Footer cells and column 0 can't be selected, so a selection covers data cells only.
    if (isFooter() || index.column() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
