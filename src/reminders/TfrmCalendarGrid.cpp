/*
 * Shows one month of the current account as a 7 x 7 QTableView. CalendarGridModel reads the
 * window's CalendarMonth by reference, and CalendarCellDelegate paints what it returns: a
 * background, rich text, a day number and a frame for days below the minimum. FormShow opens the
 * views the month reads, builds today's month and sets FCalReady. Only after that does FormResize
 * share the viewport among the rows and columns. The Next, Prior and Today buttons each set the
 * caption, rebuild the month and signal a change over all 49 cells, since the model itself holds
 * no copy of the cells.
 */
#include "TfrmCalendarGrid.h"

#include "Clock.h"
#include "LedgroveApplication.h"
#include "TDataModule2.h"
#include "WindowPlacement.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Carries the day number apart from the rich text, so the delegate can draw it at TextOffset over
// the text; it differs from BelowMinimumRole (UserRole + 2).
constexpr int DayNumberRole = Qt::UserRole + 1;
constexpr int CellPadding = 4;
constexpr int FrameWidth = 3; // the frame of a day below the minimum balance

// A day whose balance is below the account's minimum: a red tint and a red
// frame, over whatever the day's kind would give.
const QColor kBelowMinimumBackground(255, 214, 214);
const QColor kBelowMinimumFrame(204, 0, 0);

// Normal, and any kind not listed, falls through to white.
QColor backgroundOf(CalendarMonth::CellKind kind) {
    switch (kind) {
    case CalendarMonth::CellKind::Outside:
        return QColor(240, 240, 240);
    case CalendarMonth::CellKind::Today:
        return QColor(255, 255, 230);
    case CalendarMonth::CellKind::Normal:
        break;
    }
    return QColor(Qt::white);
}

// The cell text as Qt's rich text should lay it out. In the cell text every
// line after the first is "<BR>" plus a right-aligned paragraph: the line
// break and the paragraph are one step to the reader, but Qt would make a
// break and then a new block, an empty line between each two lines.
// Qt also takes size 1 for its smallest size, too small to read on screen: the
// register lines get a small size that stays legible.
QString layoutHtml(QString cellText) {
    // The match is exact and case-sensitive, so "<br><p" in lower case keeps its break.
    cellText.replace(QStringLiteral("<BR><P"), QStringLiteral("<P"));
    // Only this exact spelling of size 1 is rewritten; other FONT sizes reach Qt unchanged.
    cellText.replace(QStringLiteral("<FONT size=\"1\""), QStringLiteral("<FONT style=\"font-size: 8pt\""));
    return cellText;
}

// Paints a calendar cell: its background, its rich text (day cells) and the
// day number or weekday name at the text offset from the top-left corner.
class CalendarCellDelegate : public QStyledItemDelegate {
public:
    CalendarCellDelegate(const QFont& headerFont, QObject* parent)
        : QStyledItemDelegate(parent), m_headerFont(headerFont) {}

    // Row 0 gets plain text in the header font. Day rows get a QTextDocument built afresh on each
    // paint, then the day number over it, then the optional frame. The clip keeps long cell text
    // from spilling into the neighbouring cells.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        painter->save();
        painter->setClipRect(r);
        // The model always supplies a colour for BackgroundRole, so the fill never falls back to
        // the view's own background.
        painter->fillRect(r, index.data(Qt::BackgroundRole).value<QColor>());
        const QPoint corner = r.topLeft() + QPoint(TfrmCalendarGrid::TextOffset, TfrmCalendarGrid::TextOffset);
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        if (index.row() == 0) {
            painter->setFont(m_headerFont);
            painter->drawText(QRect(corner, r.bottomRight()), Qt::AlignLeft | Qt::AlignTop,
                              index.data(Qt::DisplayRole).toString());
        } else {
            QTextDocument doc;
            doc.setDefaultFont(option.font);
            doc.setDocumentMargin(CellPadding);
            // The two blanks between payee and amount stay two.
            doc.setDefaultStyleSheet(QStringLiteral("p { white-space: pre-wrap; }"));
            doc.setHtml(layoutHtml(index.data(Qt::DisplayRole).toString()));
            // Wrapping at the cell width also places the right-aligned paragraphs against the
            // cell's right edge.
            doc.setTextWidth(r.width());
            // drawContents paints from the painter's origin, so the painter moves to the cell and
            // back again before the day number, which is placed in view coordinates.
            painter->translate(r.topLeft());
            doc.drawContents(painter, QRectF(0, 0, r.width(), r.height()));
            painter->translate(-r.topLeft());
            painter->setFont(option.font);
            // The day number is drawn after the document, on top of it, at TextOffset 6 while the
            // document's margin is 4.
            painter->drawText(QRect(corner, r.bottomRight()), Qt::AlignLeft | Qt::AlignTop,
                              index.data(DayNumberRole).toString());
            if (index.data(TfrmCalendarGrid::BelowMinimumRole).toBool()) {
                QPen pen(kBelowMinimumFrame, FrameWidth);
                pen.setJoinStyle(Qt::MiterJoin);
                painter->setPen(pen);
                painter->setBrush(Qt::NoBrush);
                // A 3-pixel pen is centred on the outline, so the inset is 3 / 2 + 1 = 2. For a
                // cell from 0 to 99 the outline runs from 2 to 96, and its stroke stays inside the
                // cell. The extra 1 on the right and bottom allows for a QRect outline reaching
                // one pixel past its width.
                const int inset = FrameWidth / 2 + 1;
                painter->drawRect(r.adjusted(inset, inset, -inset - 1, -inset - 1));
            }
        }
        painter->restore();
    }

private:
    // A copy taken at construction: 14 pt bold, from the grid's font at that time.
    QFont m_headerFont;
};

} // namespace

// The grid's cells: row 0 the weekday names, rows 1 to 6 the day cells.
class CalendarGridModel : public QAbstractTableModel {
public:
    // The month is held by reference, so rebuilding it changes what data() returns without a model
    // reset; repaint() announces the change.
    CalendarGridModel(const CalendarMonth& month, QObject* parent) : QAbstractTableModel(parent), m_month(month) {}

    // Fixed at 7 x 7 whatever the month. A valid parent gets 0, as a flat table requires.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 7; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 7; }
    // Enabled but neither selectable nor editable, which matches the view's NoSelection and
    // NoEditTriggers.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // FMonth 0 is taken to mean no month has been built yet, as before the first FormShow;
        // until then the day cells are empty and white.
        const bool built = m_month.FMonth != 0;
        if (index.row() == 0) {
            switch (role) {
            case Qt::DisplayRole:
                return CalendarMonth::weekdayTitle(index.column());
            case Qt::BackgroundRole:
                return QColor(Qt::white);
            case Qt::ForegroundRole:
                return QColor(Qt::black);
            default:
                return {};
            }
        }
        // Rows 1 to 6 of the view map onto the month's cells; row 0 never reaches here.
        const int i = CalendarMonth::cellIndex(index.row(), index.column());
        switch (role) {
        case Qt::DisplayRole:
            return built ? m_month.CellText(i) : QString();
        case DayNumberRole:
            return built ? m_month.dayNumberText(i) : QString();
        case Qt::BackgroundRole:
            // The below-minimum tint takes precedence over the Outside and Today colours.
            if (built && m_month.isBelowMinimum(i))
                return kBelowMinimumBackground;
            return built ? backgroundOf(m_month.cellKind(i)) : QColor(Qt::white);
        case Qt::ForegroundRole:
            return QColor(Qt::black);
        case Qt::ToolTipRole:
            return built ? m_month.belowMinimumText(i) : QString();
        case TfrmCalendarGrid::BelowMinimumRole:
            return built && m_month.isBelowMinimum(i);
        default:
            return {};
        }
    }

    // Rows and columns 0 to 6 cover all 49 cells, the weekday row included.
    void repaint() { emit dataChanged(index(0, 0), index(6, 6)); }

private:
    const CalendarMonth& m_month;
};

// The month is built over the session's database and the accounts view; nothing is read until
// FormShow.
TfrmCalendarGrid::TfrmCalendarGrid(TDataModule2& dm, QWidget* parent)
    : QWidget(parent, Qt::Window), m_dm(dm), m_month(dm.database(), *dm.nxAccounts) {
    setObjectName(QStringLiteral("frmCalendarGrid"));
    setWindowTitle(QStringLiteral("Calendar"));
    closeWithEscape(this);
    // Esc closes the calendar wherever the keyboard is in it (the month grid takes keys of its own).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    // A fixed 50-pixel header; FormResize gives the grid everything below it.
    pnlHeader->setFixedHeight(50);
    auto* header = new QGridLayout(pnlHeader);
    header->setContentsMargins(8, 0, 8, 0);
    lblCaption = new QLabel(pnlHeader);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QFont title = lblCaption->font();
    title.setPixelSize(30);
    title.setBold(true);
    lblCaption->setFont(title);
    lblCaption->setAlignment(Qt::AlignCenter);
    lblAccountName = new QLabel(pnlHeader);
    lblAccountName->setObjectName(QStringLiteral("lblAccountName"));
    QFont bold = lblAccountName->font();
    bold.setBold(true);
    lblAccountName->setFont(bold);
    lblAccountName->setStyleSheet(QStringLiteral("color: navy;"));
    auto* buttons = new QHBoxLayout;
    btnNext = new QPushButton(QStringLiteral("Next"), pnlHeader);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnPrior = new QPushButton(QStringLiteral("Prior"), pnlHeader);
    btnPrior->setObjectName(QStringLiteral("btnPrior"));
    btnToday = new QPushButton(QStringLiteral("Today"), pnlHeader);
    btnToday->setObjectName(QStringLiteral("btnToday"));
    for (QPushButton* b : {btnNext, btnPrior, btnToday})
        buttons->addWidget(b);
    // The caption spans the whole panel, centred; the name and the buttons sit on its edges.
    header->addWidget(lblCaption, 0, 0, 1, 3);
    // The name shares column 0 with the caption's span. Because column 1 stretches, columns 0 and
    // 2 take the panel's edges while the caption stays centred across all three.
    header->addWidget(lblAccountName, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    header->addLayout(buttons, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    header->setColumnStretch(1, 1);
    layout->addWidget(pnlHeader);

    CalendarGrid = new QTableView(this);
    CalendarGrid->setObjectName(QStringLiteral("CalendarGrid"));
    m_model = new CalendarGridModel(m_month, this);
    CalendarGrid->setModel(m_model);
    QFont cellFont = CalendarGrid->font();
    cellFont.setPointSize(10);
    CalendarGrid->setFont(cellFont);
    QFont headerFont = CalendarGrid->font();
    headerFont.setPointSize(14);
    headerFont.setBold(true);
    // The delegate is parented to the window, which owns it together with the model.
    CalendarGrid->setItemDelegate(new CalendarCellDelegate(headerFont, this));
    CalendarGrid->horizontalHeader()->hide();
    CalendarGrid->verticalHeader()->hide();
    // A minimum of 1 lets FormResize shrink sections to its clamped 1 pixel on a very small
    // window.
    CalendarGrid->horizontalHeader()->setMinimumSectionSize(1);
    CalendarGrid->verticalHeader()->setMinimumSectionSize(1);
    CalendarGrid->setShowGrid(true);
    CalendarGrid->setSelectionMode(QAbstractItemView::NoSelection);
    CalendarGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CalendarGrid->setFocusPolicy(Qt::NoFocus);
    CalendarGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CalendarGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the header row's height is set here; the six week rows wait for FormResize.
    CalendarGrid->setRowHeight(0, HeaderRowHeight);
    // Lets eventFilter see the viewport's own resizes.
    CalendarGrid->viewport()->installEventFilter(this);
    layout->addWidget(CalendarGrid, 1);

    // Each click handler is wrapped by showingErrors, so an error thrown while building a month is
    // shown rather than escaping the slot.
    connect(btnNext, &QPushButton::clicked, this, showingErrors(this, &TfrmCalendarGrid::btnNextClick));
    connect(btnPrior, &QPushButton::clicked, this, showingErrors(this, &TfrmCalendarGrid::btnPriorClick));
    connect(btnToday, &QPushButton::clicked, this, showingErrors(this, &TfrmCalendarGrid::btnTodayClick));
}

// Spontaneous shows come from the window system, for example a restore from minimised; only a show
// asked for by the program rebuilds the month at today.
void TfrmCalendarGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmCalendarGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

// The base result is returned, so the viewport still handles its resize itself.
bool TfrmCalendarGrid::eventFilter(QObject* watched, QEvent* event) {
    // The grid's client area gets its final size after the window's: lay out again then.
    if (watched == CalendarGrid->viewport() && event->type() == QEvent::Resize)
        FormResize();
    return QWidget::eventFilter(watched, event);
}

// The order matters. The views are opened before ShowAccountName and BuildMonth read them.
// FCalReady is set after the month exists, so earlier resizes do nothing. The queued FormResize
// runs once pending events, the maximising among them, have given the viewport its size.
void TfrmCalendarGrid::FormShow() {
    maximizeOnScreen(this);
    for (TableView* v : {m_dm.nxAccounts, m_dm.nxCkReg, m_dm.nxCalendarReminders})
        if (!v->isOpen())
            v->open();
    ShowAccountName();
    const QDate today = Clock::today();
    setCaptionFor(today);
    BuildMonth(today);
    FCalReady = true;
    QMetaObject::invokeMethod(this, &TfrmCalendarGrid::FormResize, Qt::QueuedConnection);
    m_model->repaint();
}

// Each week row is (viewport height - 35) / 6 and each column is width / 7, at least 1. For
// example, a 700 x 635 viewport gives 100 x 100 cells, and the pixels left over by the division
// stay unused.
void TfrmCalendarGrid::FormResize() {
    if (!FCalReady)
        return;
    const QSize client = CalendarGrid->viewport()->size();
    const int rowHeight = std::max(1, (client.height() - HeaderRowHeight) / 6);
    const int columnWidth = std::max(1, client.width() / 7);
    CalendarGrid->setRowHeight(0, HeaderRowHeight);
    for (int r = 1; r < 7; ++r)
        CalendarGrid->setRowHeight(r, rowHeight);
    for (int c = 0; c < 7; ++c)
        CalendarGrid->setColumnWidth(c, columnWidth);
    m_model->repaint();
}

// The label is empty when the accounts view is closed or has no current row.
void TfrmCalendarGrid::ShowAccountName() {
    TableView* accounts = m_dm.nxAccounts;
    const bool has = accounts->isOpen() && accounts->currentRow() >= 0;
    lblAccountName->setText(has ? accounts->value(QStringLiteral("AccName")).toString() : QString());
}

void TfrmCalendarGrid::setCaptionFor(const QDate& date) {
    lblCaption->setText(CalendarMonth::monthTitle(date));
}

void TfrmCalendarGrid::BuildMonth(const QDate& x) {
    // The cells are read from the account selected now; the name says which one.
    ShowAccountName();
    m_month.BuildMonth(x);
    m_model->repaint();
}

// Starts from the built month, not from today. A month of 12 stepped by 1 becomes month 1 of the
// next year. The wrap handles steps of one month.
void TfrmCalendarGrid::moveMonth(int step) {
    int year = m_month.FYear;
    int month = m_month.FMonth + step;
    if (month > 12) {
        month = 1;
        ++year;
    } else if (month < 1) {
        month = 12;
        --year;
    }
    // The first of the month stands for the whole month in the caption and in the rebuild.
    const QDate first(year, month, 1);
    setCaptionFor(first);
    BuildMonth(first);
}

void TfrmCalendarGrid::btnNextClick() {
    moveMonth(1);
}

void TfrmCalendarGrid::btnPriorClick() {
    moveMonth(-1);
}

// The month containing the current moment's date is built, whatever month is shown.
void TfrmCalendarGrid::btnTodayClick() {
    const QDate now = Clock::now().date();
    setCaptionFor(now);
    BuildMonth(now);
}
