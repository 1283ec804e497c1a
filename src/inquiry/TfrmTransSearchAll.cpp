/*
 * Builds the Search Transactions window: a search line and button above a grid that shows the data
 * module's nxSearchResults table through a TableViewModel. A search runs SearchAllTransactions on
 * the session with the typed text, under a wait cursor and a progress dialog whose Cancel stops
 * the scan. Double-clicking a result looks its register row up by the result's row id and either
 * emits openRegisterRow or explains that the row is gone. The window is centred the first time it
 * is shown.
 */
#include "TfrmTransSearchAll.h"

#include "FieldMeanings.h"
#include "GridColumnSizer.h"
#include "LedgroveApplication.h"
#include "Progress.h"
#include "Prompts.h"
#include "TDataModule2.h"
#include "TableViewModel.h"
#include "TransactionSearch.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The scan's progress in a modal dialog that appears when the search lasts
// and whose Cancel stops it (the rows found so far are kept).
class SearchProgressDialog final : public Progress {
public:
    explicit SearchProgressDialog(QWidget* parent) : m_parent(parent) {}
    ~SearchProgressDialog() override { end(); }

    void start(const QString& label, qint64 total) override {
        // Clamping to 1 keeps update() from dividing by zero when the total is zero or negative.
        m_total = qMax<qint64>(total, 1);
        // The bar runs from 0 to 1000, so progress is set in thousandths of the total: 250 done of
        // 1000 sets 250, and 3 of 4 sets 750.
        m_dialog = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 1000, m_parent);
        m_dialog->setWindowTitle(QStringLiteral("Search Transactions"));
        m_dialog->setWindowModality(Qt::WindowModal);
        // QProgressDialog shows itself only when the scan looks likely to outlast 300 ms, so quick
        // searches show no dialog.
        m_dialog->setMinimumDuration(300);
        m_dialog->setValue(0);
        m_clock.start();
    }
    bool update(qint64 done, qint64) override {
        // Before start() there is no dialog, and the scan is never stopped.
        if (!m_dialog)
            return true;
        m_dialog->setValue(int(done * 1000 / m_total));
        // Events are processed at most about every 50 ms, so the dialog repaints and its Cancel
        // can be clicked without slowing every step of the scan.
        if (m_clock.elapsed() > 50) {
            QApplication::processEvents();
            m_clock.restart();
        }
        // Returning false asks the scan to stop.
        return !m_dialog->wasCanceled();
    }
    // The QPointer turns null once the dialog is deleted, so the destructor's second end() deletes
    // nothing.
    void end() override { delete m_dialog; }

private:
    QWidget* m_parent;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_clock;
    qint64 m_total = 1;
};

} // namespace

// Qt::Window makes it a top-level window even though it has a parent.
TfrmTransSearchAll::TfrmTransSearchAll(TDataModule2& dm, QWidget* parent) : QWidget(parent, Qt::Window), m_dm(dm) {
    setObjectName(QStringLiteral("frmTransSearchAll"));
    setWindowTitle(QStringLiteral("Search Transactions"));
    closeWithEscape(this);
    resize(1000, 500);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    btnSearch = new QPushButton(QStringLiteral("Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    top->addWidget(edtSearch, 1);
    top->addWidget(btnSearch);
    layout->addLayout(top);

    grdResults = new QTableView(this);
    grdResults->setObjectName(QStringLiteral("grdResults"));
    // The model reads nxSearchResults directly, so the grid shows whatever rows the last search
    // left there.
    m_model = new TableViewModel(dm.nxSearchResults, this);
    const QStringList fields = {QStringLiteral("Hash"),          QStringLiteral("CrAcct"),
                                QStringLiteral("AcctName"),      QStringLiteral("CrDate"),
                                QStringLiteral("CrPayee"),       QStringLiteral("CrTransAmount"),
                                QStringLiteral("CrChartMajorID")};
    m_model->setFields(fields);
    // Each column is titled with its own field name.
    for (const QString& f : fields)
        m_model->setTitle(f, f);
    m_model->setAlignment(QStringLiteral("CrTransAmount"), Qt::AlignRight | Qt::AlignVCenter);
    grdResults->setModel(m_model);
    m_model->bindSelection(grdResults->selectionModel());
    grdResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResults->verticalHeader()->setDefaultSectionSize(22);
    grdResults->setColumnHidden(0, true);
    grdResults->setColumnWidth(m_model->columnOf(QStringLiteral("CrPayee")), 405);
    addFieldMeaningTips(m_model);
    sizeGridColumns(grdResults);
    layout->addWidget(grdResults, 1);

    // showingErrors returns a callable; it is built and called on each double-click so that the
    // clicked row can be bound into it.
    connect(grdResults, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        showingErrors([this, row = index.row()] { grdResultsDblClick(row); })();
    });
    // The button and Return in the search line run the same search.
    connect(btnSearch, &QPushButton::clicked, this, showingErrors(this, &TfrmTransSearchAll::btnSearchClick));
    connect(edtSearch, &QLineEdit::returnPressed, this, showingErrors(this, &TfrmTransSearchAll::btnSearchClick));
}

void TfrmTransSearchAll::btnSearchClick() {
    // progress is declared before the cursor guard, so when the search returns or throws, the
    // cursor is restored first and the progress dialog is deleted after.
    SearchProgressDialog progress(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // This local guard restores the cursor even when the search throws.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    SearchAllTransactions(m_dm.session(), edtSearch->text(), progress);
}

void TfrmTransSearchAll::grdResultsDblClick(int row) {
    TableView* results = m_dm.nxSearchResults;
    // A row outside the table, such as -1 from an invalid index, is ignored.
    if (row < 0 || row >= results->rowCount())
        return;
    // The stored row id is checked against the register as it is now, because the register may
    // have changed since the search.
    const auto found = RegisterRowOfResult(m_dm.database(), results->rowIdAt(row));
    if (!found) {
        // The message names the row by its date, payee, amount and account name, as the grid shows
        // them.
        Prompts::instance().information(
            QStringLiteral("The register no longer holds the row of %1, %2, %3 in %4: it was changed or deleted "
                           "after the search. Search again to see the rows as they are.")
                .arg(results->displayText(row, results->fieldIndex(QStringLiteral("CrDate"))),
                     results->displayText(row, results->fieldIndex(QStringLiteral("CrPayee"))),
                     results->displayText(row, results->fieldIndex(QStringLiteral("CrTransAmount"))),
                     results->displayText(row, results->fieldIndex(QStringLiteral("AcctName")))));
        return;
    }
    // This window doesn't open the register itself; whoever is connected to openRegisterRow does.
    emit openRegisterRow(found->account, found->rowid);
}

void TfrmTransSearchAll::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centring happens only on the first show, so a window that is hidden and shown again stays
    // where the user moved it.
    if (!m_placed) {
        m_placed = true;
        centreOnScreen(this);
    }
}
