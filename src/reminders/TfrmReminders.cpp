/*
 * Edits the reminders view in a grid and expands the current account's reminders into the
 * calendar. The constructor hangs the week-number store rule on the reminders view and builds the
 * heading and a TableGrid over it. FormShow reopens the view in Index_1 order on each program
 * show, and FormActivate returns it to the first row when the window is activated. The button
 * takes the current account's number to a TReminderExpander built for that one click.
 */
#include "TfrmReminders.h"

#include "GridColumnSizer.h"
#include "LedgroveApplication.h"
#include "ReminderSchedule.h"
#include "TDataModule2.h"
#include "TableGrid.h"
#include "TableViewModel.h"
#include "WindowPlacement.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// These are the grid's columns, in display order.
const char* const reminderFields[] = {"RmAccount", "RmDate",   "RmDescription", "RmEndDate",       "RmTimes",
                                      "RmType",    "RmAmount", "RmJoint",       "RmDateIndicator", "RmWeekNumber"};

} // namespace

TfrmReminders::TfrmReminders(TDataModule2& dm, QWidget* parent) : QWidget(parent, Qt::Window), m_dm(dm) {
    setObjectName(QStringLiteral("frmReminders"));
    setWindowTitle(QStringLiteral("Reminders"));
    closeWithEscape(this);
    // From here on, every post of the reminders view, wherever it comes from, is refused for a
    // rule 2 reminder whose week number is outside 1 to 5.
    TReminderExpander::installStoreRule(*dm.nxReminders);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QWidget(this);
    heading->setObjectName(QStringLiteral("pnlHeading"));
    heading->setFixedHeight(60);
    auto* headingLayout = new QHBoxLayout(heading);
    lblHeading = new QLabel(QStringLiteral("Reminders"), heading);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont big = lblHeading->font();
    big.setPixelSize(28);
    big.setBold(true);
    lblHeading->setFont(big);
    lblHeading->setAlignment(Qt::AlignCenter);
    btnCalendar = new QPushButton(QStringLiteral("Add To Calendar"), heading);
    btnCalendar->setObjectName(QStringLiteral("btnCalendar"));
    btnCalendar->setMinimumWidth(140);
    // The heading stays centred across the window: a spacer as wide as the button on the left.
    auto* balance = new QWidget(heading);
    balance->setFixedWidth(btnCalendar->minimumWidth());
    headingLayout->addWidget(balance);
    headingLayout->addWidget(lblHeading, 1);
    headingLayout->addWidget(btnCalendar);
    layout->addWidget(heading);

    QStringList fields;
    for (const char* f : reminderFields)
        fields << QString::fromLatin1(f);
    // Only the grid widget and its model are kept; the TableGrid value itself ends with the
    // constructor.
    TableGrid grid(dm.nxReminders, fields, this);
    DBGrid1 = grid.grid;
    m_model = grid.model;
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1->verticalHeader()->setFixedWidth(20);
    sizeGridColumns(DBGrid1);
    layout->addWidget(DBGrid1, 1);

    connect(btnCalendar, &QPushButton::clicked, this, showingErrors(this, &TfrmReminders::btnCalendarClick));
}

void TfrmReminders::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmReminders::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// Pending data is refreshed before the close, and the index is set while the view is closed, so it
// opens already in that order.
void TfrmReminders::FormShow() {
    maximizeOnScreen(this);
    TableView* v = m_dm.nxReminders;
    if (v->isOpen())
        v->refresh();
    v->close();
    v->setIndexName(QStringLiteral("Index_1"));
    v->open();
}

void TfrmReminders::FormActivate() {
    TableView* v = m_dm.nxReminders;
    // A reminder being edited stays as it is: moving would store it, and a
    // refused store would come back on every activation.
    if (!v->isOpen() || v->isEditing())
        return;
    v->setIndexName(QStringLiteral("Index_1"));
    if (!v->isEmpty())
        v->first();
}

// The click does nothing without a current account row, or while that row is still being inserted
// and so has no stored number.
void TfrmReminders::btnCalendarClick() {
    TableView* accounts = m_dm.nxAccounts;
    if (!accounts->isOpen() || accounts->currentRow() < 0 || accounts->state() == TableView::State::Insert)
        return;
    TReminderExpander(m_dm.session())
        .AddToCalendarShown(*m_dm.nxReminders, int(accounts->storedValue(QStringLiteral("AccNumber")).toLongLong()));
}
