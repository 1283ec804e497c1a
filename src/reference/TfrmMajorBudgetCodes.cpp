#include "TfrmMajorBudgetCodes.h"

#include "DBNavigator.h"
#include "GridColumnSizer.h"
#include "TDataModule2.h"
#include "TableGrid.h"
#include "WindowPlacement.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

TfrmMajorBudgetCodes::TfrmMajorBudgetCodes(TDataModule2& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmMajorBudgetCodes"));
    setWindowTitle(QStringLiteral("Categories"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(560, 420);
    TableGrid g(dm.nxChartMajor,
                {QStringLiteral("ChartMajID"), QStringLiteral("ChartMajorDesc"), QStringLiteral("ChartActive"),
                 QStringLiteral("ChartType")},
                this);
    DBGrid1 = g.grid;
    m_model = g.model;
    m_editor = g.editor;
    DBGrid1->setColumnWidth(0, 110);
    DBGrid1->setColumnWidth(1, 220);
    DBGrid1->setColumnWidth(2, 90);
    DBGrid1->setColumnWidth(3, 90);
    sizeGridColumns(DBGrid1);

    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    DBNavigator1 = new DBNavigator(dm.nxChartMajor, DBNavigator::allButtons(), top);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    topLayout->addWidget(DBNavigator1);
    topLayout->addStretch(1);
    // Insert and Edit from the navigator leave the keyboard in the grid.
    connect(DBNavigator1, &DBNavigator::clicked, this, [this](DBNavigator::Button b) {
        if (b == DBNavigator::Insert || b == DBNavigator::Edit)
            DBGrid1->setFocus();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(DBGrid1, 1);
}

void TfrmMajorBudgetCodes::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        centreOnScreen(this);
    QDialog::showEvent(event);
}

void TfrmMajorBudgetCodes::reject() {
    // Closing (title bar, or Esc once the grid has nothing left to abandon)
    // stores the row being edited first; a row that cannot be stored keeps
    // the window open with its changes and the error shown.
    if (storePendingRow(m_dm.nxChartMajor))
        QDialog::reject();
}
