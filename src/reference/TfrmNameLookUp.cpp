/*
 * Builds a top-level, non-modal window over nxNames, with a navigator above a five-column grid.
 * Each time the window becomes active, FormActivate reloads the typing choices of the two category
 * columns from the major and minor tables, so categories edited meanwhile in other windows are
 * offered. The first Show centres the window once; m_placed then leaves later shows where the user
 * put it.
 */
#include "TfrmNameLookUp.h"

#include "CategoryChoices.h"
#include "DBGridEditor.h"
#include "DBNavigator.h"
#include "GridColumnSizer.h"
#include "TDataModule2.h"
#include "TableGrid.h"
#include "WindowPlacement.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTableView>
#include <QVBoxLayout>

TfrmNameLookUp::TfrmNameLookUp(TDataModule2& dm, QWidget* parent) : QWidget(parent, Qt::Window), m_dm(dm) {
    setObjectName(QStringLiteral("frmNameLookUp"));
    setWindowTitle(QStringLiteral("Name Lookup"));
    closeWithEscape(this);
    resize(820, 480);

    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    DBNavigator1 = new DBNavigator(dm.nxNames, DBNavigator::allButtons(), top);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    topLayout->addWidget(DBNavigator1);
    topLayout->addStretch(1);

    TableGrid g(dm.nxNames,
                {QStringLiteral("NaAcct"), QStringLiteral("NaBankDesc"), QStringLiteral("NaPreferred"),
                 QStringLiteral("NaChartMajorID"), QStringLiteral("NaChartMonorID")},
                this);
    DBGrid1 = g.grid;
    m_model = g.model;
    m_editor = g.editor;
    DBGrid1->setColumnWidth(0, 70);
    DBGrid1->setColumnWidth(1, 280);
    DBGrid1->setColumnWidth(2, 200);
    DBGrid1->setColumnWidth(3, 120);
    sizeGridColumns(DBGrid1);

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

void TfrmNameLookUp::FormActivate() {
    // The lists are rebuilt on every call from the tables' current rows in their current order.
    // They keep duplicates and skip empty keys and a row being inserted.
    m_editor->setTypingChoices(QStringLiteral("NaChartMajorID"),
                               CategoryChoices::values(m_dm.nxChartMajor, QStringLiteral("ChartMajID")));
    m_editor->setTypingChoices(QStringLiteral("NaChartMonorID"),
                               CategoryChoices::values(m_dm.nxChartMinor, QStringLiteral("ChartMinorID")));
}

bool TfrmNameLookUp::event(QEvent* event) {
    // WindowActivate arrives each time the window regains focus, for example after the category
    // windows were used, so the choices follow their edits.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    // Centring only on the first Show keeps a window that was moved by the user in place when it
    // is hidden and shown again.
    if (event->type() == QEvent::Show && !m_placed) {
        m_placed = true;
        centreOnScreen(this);
    }
    return QWidget::event(event);
}
