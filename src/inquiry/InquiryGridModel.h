#pragma once

#include <QAbstractTableModel>
#include <QHash>

class InquiryResults;

// The inquiry grid over the shared inquiry rows: a narrow fixed first column
// without data, then the result columns in result order headed by their
// names; the last row is the footer with the sums of the amount and count
// columns. Data rows on even grid rows (the header being row 0) are tinted.
// Re-reads everything when the rows are loaded again, from any window.
class InquiryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit InquiryGridModel(InquiryResults& results, QObject* parent = nullptr);

    int dataRowCount() const;
    bool isFooter(int row) const { return row == dataRowCount(); }
    // The text of a result column in a data row; empty when out of range.
    QString text(int row, const QString& column) const;
    void setAlignment(int column, Qt::Alignment alignment);
    void clearAlignments();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void reload();

    InquiryResults& m_results;
    QStringList m_footer;
    QHash<int, Qt::Alignment> m_alignment;
};
