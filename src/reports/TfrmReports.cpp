/*
 * Builds the reports window in code: a radio item for each ReportKind, start and end pickers, a
 * read-only account box that starts hidden, and a run button. Showing the window from code, or
 * activating it, calls FormActivate. That re-reads the main window's current account into the box
 * and opens any work table that is closed. A click on the run button takes the two picker dates,
 * the chosen item's index into ReportKind::all() and the account current at that moment, and hands
 * them to TReportManager::Run. The chosen item and the dates persist between showings, because the
 * widget is only hidden and never rebuilt.
 */
#include "TfrmReports.h"

#include "Clock.h"
#include "DateEntry.h"
#include "Dates.h"
#include "LedgroveApplication.h"
#include "ReportKind.h"
#include "TDataModule2.h"
#include "TReportManager.h"
#include "TableView.h"
#include "TdmReports.h"
#include "WindowPlacement.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmReports::TfrmReports(TDataModule2& dm, TdmReports& reports, TReportManager& manager, QWidget* parent)
    : QWidget(parent, Qt::Window), m_dm(dm), m_reports(reports), m_manager(manager) {
    setObjectName(QStringLiteral("frmReports"));
    setWindowTitle(QStringLiteral("frmReports"));
    closeWithEscape(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);

    RadioGroup1 = new QGroupBox(QStringLiteral("Reports"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1Items = new QButtonGroup(this);
    RadioGroup1Items->setExclusive(true);
    auto* items = new QVBoxLayout(RadioGroup1);
    // One item per entry of the table of reports, in its order.
    int id = 0;
    for (const ReportKind& kind : ReportKind::all()) {
        auto* item = new QRadioButton(kind.caption, RadioGroup1);
        // Button ids are assigned 0, 1, 2 and so on, in the order of ReportKind::all(). ItemIndex
        // can therefore be used directly as an index into that list.
        RadioGroup1Items->addButton(item, id++);
        items->addWidget(item);
    }
    layout->addWidget(RadioGroup1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    auto picker = [panel](const char* name) {
        auto* p = new DateEntry(panel);
        p->setObjectName(QString::fromLatin1(name));
        return p;
    };
    DateTimePicker1 = picker("DateTimePicker1");
    DateTimePicker2 = picker("DateTimePicker2");
    auto* startLabel = new QLabel(QStringLiteral("Start"), panel);
    startLabel->setBuddy(DateTimePicker1);
    auto* endLabel = new QLabel(QStringLiteral("End"), panel);
    endLabel->setBuddy(DateTimePicker2);
    grid->addWidget(startLabel, 0, 0);
    grid->addWidget(DateTimePicker1, 1, 0);
    grid->addWidget(endLabel, 0, 1);
    grid->addWidget(DateTimePicker2, 1, 1);
    layout->addWidget(panel);

    LabeledEdit1Label = new QLabel(QStringLiteral("Account"), this);
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1->setReadOnly(true);
    LabeledEdit1Label->setBuddy(LabeledEdit1);
    LabeledEdit1Label->hide();
    LabeledEdit1->hide();
    layout->addWidget(LabeledEdit1Label);
    layout->addWidget(LabeledEdit1);

    Button1 = new QPushButton(QStringLiteral("Run Report"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Button1, 0, Qt::AlignRight);
    layout->addStretch(1);

    connect(RadioGroup1Items, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });
    connect(Button1, &QPushButton::clicked, this, showingErrors(this, &TfrmReports::Button1Click));
    resize(340, 380);
    // FormCreate runs only after both pickers exist, because it sets both of them to today.
    FormCreate();
}

int TfrmReports::ItemIndex() const {
    // checkedId returns -1 while no item is checked, which is how the "no report chosen" case
    // reaches the callers.
    return RadioGroup1Items->checkedId();
}

void TfrmReports::setItemIndex(int index) {
    // An index with no button does nothing: no item is checked and no click is simulated.
    if (QAbstractButton* item = RadioGroup1Items->button(index)) {
        item->setChecked(true);
        RadioGroup1Click();
    }
}

void TfrmReports::FormCreate() {
    DateTimePicker1->setDate(Clock::today());
    DateTimePicker2->setDate(Clock::today());
}

void TfrmReports::showEvent(QShowEvent* event) {
    // The window is centred only on its first showing, so later showings keep wherever the user
    // moved it.
    if (!m_centred) {
        m_centred = true;
        centreOnScreen(this);
    }
    QWidget::showEvent(event);
    // Only shows requested by the program trigger this. Shows from the window system are left to
    // the activation handler below.
    if (!event->spontaneous())
        FormActivate();
}

void TfrmReports::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Each time this window becomes active, the account and the work tables are refreshed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

int TfrmReports::shownAccount() {
    // The account selected in the main window's list is the one this screen
    // shows and runs its reports for.
    TableView* a = m_dm.nxAccounts;
    // There is no account when the table is closed or empty, when it has no current row, or when
    // the current row is an insert not yet saved. In each of these cases the box is emptied and 0
    // is returned.
    const bool none = !a->isOpen() || a->isEmpty() || a->currentRow() < 0 || a->state() == TableView::State::Insert;
    LabeledEdit1->setText(none ? QString() : a->asString(QStringLiteral("AccName")));
    return none ? 0 : int(a->asInt(QStringLiteral("AccNumber")));
}

void TfrmReports::FormActivate() {
    shownAccount();
    RunReports();
}

void TfrmReports::RadioGroup1Click() {
    const int index = ItemIndex();
    if (index >= 0 && index < int(ReportKind::all().size()) &&
        ReportKind::all()[size_t(index)].account == ReportKind::Account::Required) {
        LabeledEdit1Label->show();
        LabeledEdit1->show();
    }
}

void TfrmReports::Button1Click() {
    const QDate start = DateTimePicker1->checkedDate();
    const QDate end = DateTimePicker2->checkedDate();
    const int index = ItemIndex();
    // With no item chosen, or an id outside the table, the click does nothing.
    if (index < 0 || index >= int(ReportKind::all().size()))
        return;
    // shownAccount is read at click time, so the main window's current selection is used. Run
    // replaces it with 0 for a report that has no account.
    m_manager.Run(ReportKind::all()[size_t(index)], start, end, shownAccount());
}

void TfrmReports::RunReports() {
    for (TableView* t : m_reports.workTables())
        if (!t->isOpen())
            t->open();
}
