/*
 * Builds the modal window for the minor category table: a Close button above a grid over
 * nxChartMinor whose ChartMajorDesc column is picked from the major descriptions. The choices live
 * in m_majors. FormShow fills them from nxChartMajor each time the program shows the window, after
 * reopening both tables on their named indexes. The pick-list lambda reads m_majors at each call,
 * so it always offers the latest fill. Closing goes through reject, which first stores the row
 * being edited.
 */
#include "TfrmMinorBudgetCodes.h"

#include "CategoryChoices.h"
#include "DBGridEditor.h"
#include "GridColumnSizer.h"
#include "TDataModule2.h"
#include "TableGrid.h"
#include "WindowPlacement.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

TfrmMinorBudgetCodes::TfrmMinorBudgetCodes(TDataModule2& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmMinorBudgetCodes"));
    setWindowTitle(QStringLiteral("Minor Budget Codes"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(780, 460);

    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    btnClose = new QPushButton(QStringLiteral("Close"), top);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    topLayout->addWidget(btnClose);
    topLayout->addStretch(1);

    TableGrid g(dm.nxChartMinor,
                {QStringLiteral("ChartMajorDesc"), QStringLiteral("ChartMinorID"), QStringLiteral("ChartMinorDesc"),
                 QStringLiteral("ChartMinorType"), QStringLiteral("ChartMajorID")},
                this);
    DBGrid1 = g.grid;
    m_model = g.model;
    m_editor = g.editor;
    // The ChartMajorDesc column offers the (description, ChartMajID) pairs of m_majors, tied to
    // the ChartMajorID column. They are copied afresh at each call, so the list is empty until
    // FormShow has run.
    m_editor->setPickList(QStringLiteral("ChartMajorDesc"), QStringLiteral("ChartMajorID"), [this] {
        QList<DBGridEditor::Choice> out;
        for (const auto& [desc, key] : m_majors)
            out.push_back({desc, key});
        return out;
    });
    DBGrid1->setColumnWidth(0, 180);
    DBGrid1->setColumnWidth(1, 110);
    DBGrid1->setColumnWidth(2, 200);
    DBGrid1->setColumnWidth(3, 120);
    sizeGridColumns(DBGrid1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(DBGrid1, 1);
}

void TfrmMinorBudgetCodes::showEvent(QShowEvent* event) {
    // Only a show the program asks for (not one the window system makes on its own) centres the
    // window and reloads both tables and the choices.
    if (!event->spontaneous()) {
        centreOnScreen(this);
        FormShow();
    }
    QDialog::showEvent(event);
}

void TfrmMinorBudgetCodes::FormShow() {
    TableView* major = m_dm.nxChartMajor;
    // Each table is closed before its index is set and opened again afterwards, so its rows are
    // read again in that index's order.
    major->close();
    major->setIndexName(QStringLiteral("CMIndx"));
    major->open();
    TableView* minor = m_dm.nxChartMinor;
    minor->close();
    minor->setIndexName(QStringLiteral("nxChartMinornxInd1"));
    minor->open();
    // Cleared first so that showing the window again does not add the majors a second time.
    m_majors.clear();
    for (const DBGridEditor::Choice& c :
         CategoryChoices::described(major, QStringLiteral("ChartMajorDesc"), QStringLiteral("ChartMajID")))
        m_majors.push_back({c.text, c.key.toString()});
}

void TfrmMinorBudgetCodes::reject() {
    // QDialog::close, used by btnClose, also ends here through the dialog's close handling. A row
    // that cannot be stored keeps the window open with its changes.
    if (storePendingRow(m_dm.nxChartMinor))
        QDialog::reject();
}
