#pragma once

#include <QAbstractTableModel>
#include <QHash>

class InquiryResults;

// The inquiry grid over the shared inquiry rows: a narrow fixed first column
// without data, then the result columns in result order headed by their
// names; amounts and counts are right-aligned. Data rows on even grid rows (the header being row 0) are tinted.
// The Footer part is the one row of sums of the amount and count columns,
// with the same columns, shown fixed below the rows. Both re-read everything
// when the rows are loaded again, from any window.
class InquiryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Part { Rows, Footer };
    explicit InquiryGridModel(InquiryResults& results, Part part = Part::Rows, QObject* parent = nullptr);

    int dataRowCount() const;
    bool isFooter() const { return m_part == Part::Footer; }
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
    Part m_part;
    QStringList m_footer;
    QHash<int, Qt::Alignment> m_alignment;
};
