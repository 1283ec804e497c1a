/*
 * Builds an editable grid over the listed fields of a table view, and stores a pending row with
 * its error shown to the user instead of thrown.
 */
#include "TableGrid.h"

#include "DBGridEditor.h"
#include "FieldMeanings.h"
#include "LedgroveApplication.h"
#include "TableView.h"
#include "TableViewModel.h"

#include <QHeaderView>
#include <QTableView>

TableGrid::TableGrid(TableView* view, const QStringList& fields, QWidget* parent) {
    grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    model = new TableViewModel(view, grid);
    model->setFields(fields);
    for (const QString& f : fields) {
        model->setTitle(f, f);
        const int i = view->fieldIndex(f);
        // A field the view does not have (index below zero) is treated as text and keeps the
        // default alignment.
        const ColumnType type = i >= 0 ? view->fieldType(i) : ColumnType::Text;
        // Integer, small integer, currency and float columns are right-aligned so their digits
        // line up.
        if (type == ColumnType::Integer || type == ColumnType::SmallInt || type == ColumnType::Currency ||
            type == ColumnType::Float)
            model->setAlignment(f, Qt::AlignRight | Qt::AlignVCenter);
    }
    addFieldMeaningTips(model);
    model->setEditable(true);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setFixedWidth(14);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setAlternatingRowColors(true);
    // Bound only after setModel, because the grid creates its selection model when a model is set.
    model->bindSelection(grid->selectionModel());
    editor = new DBGridEditor(grid, model);
}

bool storePendingRow(TableView* view) {
    try {
        // checkBrowseMode throws when the row cannot be stored; the error is reported here and not
        // passed on.
        view->checkBrowseMode();
    } catch (const std::exception& e) {
        LedgroveApplication::reportError(e);
        return false;
    }
    return true;
}
