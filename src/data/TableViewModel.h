#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QItemSelectionModel;
class TableView;

// Shows a TableView in a grid. Columns are chosen fields of the view; the
// grid's current row and the view's current row are kept in step both ways
// once bindSelection() has been called.
class TableViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableViewModel(TableView* view, QObject* parent = nullptr);

    TableView* view() const { return m_view; }
    // Fields shown, in order; default: every field of the view.
    void setFields(const QStringList& fields);
    QString fieldAt(int column) const;
    int columnOf(const QString& field) const; // -1 if not shown
    void setAlignment(const QString& field, Qt::Alignment alignment);
    void setTitle(const QString& field, const QString& title); // overrides the view's display title
    void setToolTip(const QString& field, const QString& tip); // the column heading's tool tip
    void setEditable(bool editable) { m_editable = editable; }
    void setReadOnly(const QString& field, bool readOnly);

    void bindSelection(QItemSelectionModel* selection);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edit role: text is parsed as the user typed it and may throw LedgroveError
    // ("'%s' is not a valid date"); other values are assigned as they are.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void syncGridToView();
    void syncViewToGrid(const QModelIndex& current);
    int fieldIndexAt(int column) const;

    TableView* m_view;
    QStringList m_fields;
    QVector<int> m_fieldIndexes;
    QHash<QString, Qt::Alignment> m_alignment;
    QHash<QString, QString> m_titles;
    QHash<QString, QString> m_tips;
    QSet<QString> m_readOnly;
    bool m_editable = false;
    QPointer<QItemSelectionModel> m_selection;
    bool m_syncing = false;
    bool m_removing = false; // between rowAboutToBeRemoved and rowRemoved
    int m_rowsShown = 0;
    int m_indicatorRow = -1;
};
