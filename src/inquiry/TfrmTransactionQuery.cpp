/*
 * Builds an inquiry window: a panel with a Close button, a grid over the shared inquiry rows and,
 * under it, a one-row footer grid showing their sums. On the first show the program requests, the
 * window is centred and FormShow loads the rows for Mode over SumStartDate to SumEndDate and sets
 * the column widths. A double-click on the grid moves a payee or category summary to the detail of
 * the current row. Every load goes through the session's one InquiryResults, so both models here,
 * and those of other inquiry windows, reset together. The footer follows the grid's column widths
 * and horizontal scrolling.
 */
#include "TfrmTransactionQuery.h"

#include "InquiryGridModel.h"
#include "TDataModule2.h"
#include "WindowPlacement.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

// Qt::Window makes it a top-level window even though it has a parent.
TfrmTransactionQuery::TfrmTransactionQuery(TDataModule2& dm, QWidget* parent) : QWidget(parent, Qt::Window), m_dm(dm) {
    setObjectName(QStringLiteral("frmTransactionQuery"));
    setWindowTitle(QStringLiteral("frmTransactionQuery"));
    closeWithEscape(this);
    // The window is deleted when closed, so any pointer an opener kept dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(890, 441);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QHBoxLayout(panel);
    Button1 = new QPushButton(QStringLiteral("Close"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    panelLayout->addWidget(Button1);
    panelLayout->addStretch(1);
    layout->addWidget(panel);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);

    // FormCreate: the grid's look.
    DBAdvGrid1 = new QTableView(this);
    DBAdvGrid1->setObjectName(QStringLiteral("DBAdvGrid1"));
    // Both models watch the one InquiryResults of the session, so a load in any inquiry window
    // refreshes this grid too.
    m_model = new InquiryGridModel(InquiryResults::of(dm.session()), InquiryGridModel::Part::Rows, this);
    DBAdvGrid1->setModel(m_model);
    DBAdvGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBAdvGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBAdvGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBAdvGrid1->setShowGrid(true);
    DBAdvGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBAdvGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBAdvGrid1->verticalHeader()->hide();
    DBAdvGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBAdvGrid1->verticalHeader()->setMinimumSectionSize(22);
    QHeaderView* header = DBAdvGrid1->horizontalHeader();
    header->setFixedHeight(24);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    const QString line = QStringLiteral("1px solid rgb(96, 112, 128)");
    // %1 is the same border line, used in all three rules.
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(217, 227, 237); font-weight: "
                                         "bold; border: none; border-bottom: %1; padding-left: 4px; }"
                                         "QHeaderView::section:first { border-left: %1; }"
                                         "QHeaderView::section:last { border-right: %1; }")
                              .arg(line));
    DBAdvGrid1->setStyleSheet(QStringLiteral("QTableView { selection-background-color: rgb(255, 232, 216); "
                                             "selection-color: black; }"));
    // Double-clicks are caught on the viewport, which receives the view's mouse events, and
    // eventFilter consumes them.
    DBAdvGrid1->viewport()->installEventFilter(this);
    layout->addWidget(DBAdvGrid1, 1);

    // The footer stays below the rows however they scroll, its columns
    // following the grid's widths and horizontal scrolling.
    grdFooter = new QTableView(this);
    grdFooter->setObjectName(QStringLiteral("grdFooter"));
    m_footerModel = new InquiryGridModel(InquiryResults::of(dm.session()), InquiryGridModel::Part::Footer, this);
    grdFooter->setModel(m_footerModel);
    grdFooter->horizontalHeader()->hide();
    grdFooter->verticalHeader()->hide();
    grdFooter->verticalHeader()->setDefaultSectionSize(22);
    grdFooter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdFooter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdFooter->setSelectionMode(QAbstractItemView::NoSelection);
    grdFooter->setFocusPolicy(Qt::NoFocus);
    // Room for exactly one 22-pixel row plus the frame, to fit the footer model's single row.
    grdFooter->setFixedHeight(22 + 2 * grdFooter->frameWidth());
    layout->addWidget(grdFooter);
    // After the footer model resets, its view rebuilds its columns, so every width is copied again
    // from the grid.
    auto followWidths = [this] {
        for (int c = 0; c < m_model->columnCount(); ++c)
            grdFooter->setColumnWidth(c, DBAdvGrid1->columnWidth(c));
    };
    // A width the user drags on the grid's header is copied to the same footer column.
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { grdFooter->setColumnWidth(column, width); });
    connect(m_footerModel, &QAbstractItemModel::modelReset, this, followWidths);
    // The footer's hidden scroll bar is driven by the grid's, so its columns stay under the grid's
    // columns.
    connect(DBAdvGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, grdFooter->horizontalScrollBar(),
            &QScrollBar::setValue);
}

// Widths go to consecutive columns from firstColumn: {90, 200} from 1 sets column 1 to 90 and
// column 2 to 200.
void TfrmTransactionQuery::setWidths(std::initializer_list<int> widths, int firstColumn) {
    int column = firstColumn;
    for (int w : widths)
        DBAdvGrid1->setColumnWidth(column++, w);
}

// Empty when no row is current; a detail then loads the rows whose payee or major is NULL or
// empty.
QString TfrmTransactionQuery::currentText(const QString& column) const {
    const QModelIndex current = DBAdvGrid1->currentIndex();
    return current.isValid() ? m_model->text(current.row(), column) : QString();
}

void TfrmTransactionQuery::ShowPayeeSummary() {
    loadPayeeSummary(m_dm.session(), SumStartDate, SumEndDate);
}

// The payee is read before the load replaces the rows that the current index points into.
void TfrmTransactionQuery::ShowPayeeDetail() {
    const QString payee = currentText(QStringLiteral("CrPayee"));
    loadPayeeDetail(m_dm.session(), SumStartDate, SumEndDate, payee);
    // Mode becomes a detail mode, so a further double-click does nothing.
    Mode = qmPayeeDetail;
    // The same widths as the category rows, whose columns these are.
    m_model->clearAlignments();
    // Grid columns 1 to 5 are CrDate, CrPayee, CrChartMajorID, CrChartMinorID and CrTransAmount,
    // so grid column 5 holds the amount.
    setWidths({90, 200, 100, 100, 120}, 1);
    m_model->setAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
}

void TfrmTransactionQuery::ShowCategorySummary() {
    Mode = qmCategorySummary;
    loadCategorySummary(m_dm.session(), SumStartDate, SumEndDate);
    SetupCategorySummaryGrid();
}

void TfrmTransactionQuery::SetupCategorySummaryGrid() {
    // Covers major, minor, TotalAmt and TranCount. On the first show, FormShow's widths then
    // overwrite columns 1 to 3.
    setWidths({150, 150, 120, 100}, 1);
}

void TfrmTransactionQuery::ShowCategoryDetail() {
    Mode = qmCategoryDetail;
    // The major comes from the current summary row, before the load replaces the rows.
    const QString major = currentText(QStringLiteral("CrChartMajorID"));
    loadCategoryDetail(m_dm.session(), SumStartDate, SumEndDate, major);
    SetupCategoryDetailGrid();
}

void TfrmTransactionQuery::SetupCategoryDetailGrid() {
    // Alignments are keyed by grid column, so those of an earlier view would land on the wrong
    // columns.
    m_model->clearAlignments();
    setWidths({90, 200, 100, 100, 120}, 1);
    m_model->setAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
}

// Runs once, on the first show. With qmNone nothing is loaded, and the grid keeps whatever rows
// the session last loaded.
void TfrmTransactionQuery::FormShow() {
    switch (Mode) {
    case qmPayeeSummary:
        ShowPayeeSummary();
        break;
    case qmPayeeDetail:
        ShowPayeeDetail();
        break;
    case qmCategorySummary:
        ShowCategorySummary();
        break;
    case qmCategoryDetail:
        ShowCategoryDetail();
        break;
    case qmNone:
        break;
    }
    // This runs after every mode, so on the first show columns 0 to 3 always end up at 30, 300,
    // 120 and 100, whatever widths the mode set.
    setWidths({30, 300, 120, 100}, 0);
}

// Only summaries drill down; in a detail mode a double-click does nothing.
void TfrmTransactionQuery::DBAdvGrid1DblClick() {
    if (Mode == qmPayeeSummary)
        ShowPayeeDetail();
    else if (Mode == qmCategorySummary)
        ShowCategoryDetail();
}

void TfrmTransactionQuery::showEvent(QShowEvent* event) {
    // Only a show the program requests counts as the first one, not one sent by the window system.
    if (!m_shown && !event->spontaneous())
        centreOnScreen(this); // over the main window, within the screen
    QWidget::showEvent(event);
    if (!m_shown && !event->spontaneous()) {
        // m_shown is set before FormShow, so centring and loading happen only once.
        m_shown = true;
        FormShow();
    }
}

bool TfrmTransactionQuery::eventFilter(QObject* watched, QEvent* event) {
    // The event is consumed, so the view never handles the double-click itself; the current row
    // was set by the preceding press.
    if (watched == DBAdvGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        DBAdvGrid1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
