/*
 * Builds the reconcile dialog of one account on top of a Reconciliation object. The constructor
 * shows the starting balance and fills the statement date and ending balance from the proposal, or
 * uses today's date when there is none. A date change reloads the rows up to that date through
 * loadRows, and typing the balance or ticking a row recomputes the totals in updateDifference.
 * m_loading silences updateDifference while the code itself fills the grid or the balance. Finish
 * is enabled only at a zero difference; it passes the date, balance and ticked rowids to
 * Reconciliation::finish and accepts the dialog.
 */
#include "TfrmReconcile.h"

#include "DateEntry.h"
#include "Dates.h"
#include "LedgroveApplication.h"
#include "LedgroveError.h"
#include "MoneyReader.h"
#include "Prompts.h"
#include "TDataModule2.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Clock.h"

namespace {

// Column order of grdRows; ColumnCount comes last and gives the number of columns.
enum Column { Ticked, Date, Number, Payee, Amount, Cleared, ColumnCount };

// Falls back to the account number as text when no Accounts row matches.
QString accountName(TDataModule2& dm, int account) {
    const SqlResult r = dm.database().query(QStringLiteral("SELECT AccName FROM Accounts WHERE AccNumber = :A"),
                                            {{QStringLiteral("A"), account}});
    return r.rows.isEmpty() ? QString::number(account) : r.rows[0][0].toString();
}

} // namespace

TfrmReconcile::TfrmReconcile(TDataModule2& dm, int account, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_rec(dm.session(), account) {
    setObjectName(QStringLiteral("frmReconcile"));
    setWindowTitle(QStringLiteral("Reconcile %1").arg(accountName(dm, account)));
    resize(760, 520);
    auto* outer = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    edStatementDate = new DateEntry(this);
    edStatementDate->setObjectName(QStringLiteral("edStatementDate"));
    form->addRow(QStringLiteral("Statement Date"), edStatementDate);
    edEndingBalance = new QLineEdit(this);
    edEndingBalance->setObjectName(QStringLiteral("edEndingBalance"));
    form->addRow(QStringLiteral("Ending Balance"), edEndingBalance);
    lblStart = new QLabel(this);
    lblStart->setObjectName(QStringLiteral("lblStart"));
    form->addRow(QStringLiteral("Starting Balance"), lblStart);
    outer->addLayout(form);

    grdRows = new QTableWidget(0, ColumnCount, this);
    grdRows->setObjectName(QStringLiteral("grdRows"));
    grdRows->setHorizontalHeaderLabels({QStringLiteral("On Statement"), QStringLiteral("Date"),
                                        QStringLiteral("Check #"), QStringLiteral("Description"),
                                        QStringLiteral("Amount"), QStringLiteral("Cleared")});
    grdRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRows->verticalHeader()->hide();
    grdRows->horizontalHeader()->setSectionResizeMode(Payee, QHeaderView::Stretch);
    outer->addWidget(grdRows, 1);

    auto* totals = new QHBoxLayout;
    lblCleared = new QLabel(this);
    lblCleared->setObjectName(QStringLiteral("lblCleared"));
    lblDifference = new QLabel(this);
    lblDifference->setObjectName(QStringLiteral("lblDifference"));
    QFont bold = lblDifference->font();
    bold.setBold(true);
    lblDifference->setFont(bold);
    totals->addWidget(lblCleared);
    totals->addStretch(1);
    totals->addWidget(lblDifference);
    outer->addLayout(totals);

    auto* buttons = new QDialogButtonBox(this);
    btnFinish = buttons->addButton(QStringLiteral("Finish"), QDialogButtonBox::AcceptRole);
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    outer->addWidget(buttons);
    // Enter in the balance must not finish a statement by accident.
    btnFinish->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    connect(btnFinish, &QPushButton::clicked, this, showingErrors(this, &TfrmReconcile::btnFinishClick));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edStatementDate, &DateEntry::dateChanged, this, &TfrmReconcile::loadRows);
    connect(edEndingBalance, &QLineEdit::textChanged, this, &TfrmReconcile::updateDifference);
    // itemChanged fires for every item set while loading; only ticks in the first column made
    // after loading recompute the totals.
    connect(grdRows, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_loading && item->column() == Ticked)
            updateDifference();
    });

    // The starting balance, followed by the date of the last reconciliation when there was one.
    QString start = m_rec.startBalance().format();
    if (const auto& last = m_rec.lastReconciled())
        start += QStringLiteral("  (reconciled on %1)").arg(Dates::format(last->date));
    lblStart->setText(start);
    const std::optional<StatementMark> proposed = m_rec.proposal();
    // The flag keeps textChanged from running updateDifference before any rows are loaded.
    m_loading = true;
    edEndingBalance->setText(proposed ? proposed->balance.format() : QString());
    m_loading = false;
    edStatementDate->setDate(proposed ? proposed->date : Clock::today());
    loadRows();
}

void TfrmReconcile::loadRows() {
    // Ticks survive a change of date for the rows still listed.
    QSet<qint64> before;
    // On the first load the grid is empty, so every row starts from its cleared state.
    const bool keep = grdRows->rowCount() > 0;
    for (const qint64 id : tickedRows())
        before.insert(id);
    // The rowids of the previous load. Example: rows 5 and 7 were listed with only 5 ticked. After
    // a date change, 5 stays ticked and 7 stays unticked even if cleared, while a newly listed row
    // 9 is ticked only if already cleared.
    QSet<qint64> listed;
    for (const ReconcileRow& r : m_rows)
        listed.insert(r.rowid);
    m_rows = m_rec.rowsUpTo(edStatementDate->date());
    m_loading = true;
    grdRows->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const ReconcileRow& r = m_rows.at(i);
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // && binds tighter than ?:, so the test reads (keep && listed.contains(...)).
        const bool ticked = keep && listed.contains(r.rowid) ? before.contains(r.rowid) : r.clearedAlready();
        tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        // The rowid rides in the tick item's UserRole, where tickedRows reads it back.
        tick->setData(Qt::UserRole, r.rowid);
        grdRows->setItem(i, Ticked, tick);
        grdRows->setItem(i, Date, new QTableWidgetItem(Dates::format(r.date)));
        grdRows->setItem(i, Number, new QTableWidgetItem(r.number));
        grdRows->setItem(i, Payee, new QTableWidgetItem(r.payee));
        auto* amount = new QTableWidgetItem(r.amount.format());
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdRows->setItem(i, Amount, amount);
        grdRows->setItem(i, Cleared, new QTableWidgetItem(r.cleared));
    }
    m_loading = false;
    grdRows->resizeColumnToContents(Ticked);
    // One recompute after loading, since m_loading suppressed the one per item.
    updateDifference();
}

QList<qint64> TfrmReconcile::tickedRows() const {
    QList<qint64> ids;
    // A row without a tick item is skipped.
    for (int i = 0; i < grdRows->rowCount(); ++i)
        if (const QTableWidgetItem* item = grdRows->item(i, Ticked); item && item->checkState() == Qt::Checked)
            ids << item->data(Qt::UserRole).toLongLong();
    return ids;
}

std::optional<Currency> TfrmReconcile::endingBalance() const {
    // The text is trimmed and read as typed money; an unreadable text gives nothing, which keeps
    // Finish disabled.
    return MoneyReader::readTyped(edEndingBalance->text().trimmed());
}

void TfrmReconcile::updateDifference() {
    if (m_loading)
        return;
    const QList<qint64> ticked = tickedRows();
    // At a zero balance the difference is the negative of the cleared balance, so subtracting it
    // from zero gives the cleared balance. Example: start 100.00 with ticked rows of -30.00 and
    // +5.00 gives a difference of -75.00 and a cleared balance of 75.00.
    const Currency cleared = Currency() - m_rec.difference(Currency(), m_rows, ticked); // start + ticked rows
    lblCleared->setText(
        QStringLiteral("Cleared balance: %1 (%2 row(s) ticked)").arg(cleared.format()).arg(ticked.size()));
    const std::optional<Currency> balance = endingBalance();
    // Both a readable balance and a valid date are needed before any difference is shown.
    if (!balance || !edStatementDate->date().isValid()) {
        lblDifference->setText(QStringLiteral("Difference: type the statement's ending balance"));
        lblDifference->setStyleSheet(QStringLiteral("color: #a00000;"));
        btnFinish->setEnabled(false);
        return;
    }
    const Currency difference = m_rec.difference(*balance, m_rows, ticked);
    lblDifference->setText(QStringLiteral("Difference: %1").arg(difference.format()));
    lblDifference->setStyleSheet(difference.isZero() ? QStringLiteral("color: #006000;")
                                                     : QStringLiteral("color: #a00000;"));
    // Finish is enabled only at exactly zero.
    btnFinish->setEnabled(difference.isZero());
}

void TfrmReconcile::btnFinishClick() {
    // Date and balance are read again at the click. accept runs only after finish returns, so an
    // exception from checkedDate, the balance check or finish leaves the dialog open.
    const QDate day = edStatementDate->checkedDate();
    const std::optional<Currency> balance = endingBalance();
    if (!balance)
        throw LedgroveError(QStringLiteral("'%1' is not a valid amount.").arg(edEndingBalance->text()));
    m_rec.finish(day, *balance, tickedRows());
    accept();
}
