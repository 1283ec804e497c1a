#include "TfrmMajorBudgetCodes.h"

#include "WindowPlacement.h"
#include "TableGrid.h"
#include "TDataModule2.h"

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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGrid1);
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
