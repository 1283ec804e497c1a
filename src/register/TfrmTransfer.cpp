/*
 * Builds the non-modal dialog that moves an amount from one account to another. Each show asked
 * for by the program resets the fields and refills both account lists from qryAccounts through
 * FormShow. OK parses the amount and hands both sides, the amount text, the date and the memo to
 * TransferFunds. m_posting and updateOk keep OK disabled while a transfer runs and while the
 * amount is blank. After a transfer, the amount and memo are cleared, the confirmation is shown
 * and transferred is emitted, and the dialog stays open for the next one.
 */
#include "TfrmTransfer.h"

#include "Clock.h"
#include "Currency.h"
#include "DateEntry.h"
#include "Dates.h"
#include "LedgroveApplication.h"
#include "LedgroveError.h"
#include "TDataModule2.h"
#include "TransferFunds.h"
#include "WindowPlacement.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// A side is the account number held as item data plus the shown name; with no selection the data
// is invalid and toInt gives 0.
TransferFunds::Side selected(const QComboBox* list) {
    return {list->currentData().toInt(), list->currentText()};
}

} // namespace

TfrmTransfer::TfrmTransfer(TDataModule2& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmTransfer"));
    setWindowTitle(QStringLiteral("frmTransfer"));
    setModal(false);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(12);
    setFont(f);

    auto* form = new QFormLayout;
    cbFrom = new QComboBox(this);
    cbFrom->setObjectName(QStringLiteral("cbFrom"));
    cbTo = new QComboBox(this);
    cbTo->setObjectName(QStringLiteral("cbTo"));
    edAmount = new QLineEdit(this);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    dtDate = new DateEntry(this);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    edMemo = new QPlainTextEdit(this);
    edMemo->setObjectName(QStringLiteral("edMemo"));
    edMemo->setFixedHeight(60);
    for (QComboBox* list : {cbFrom, cbTo})
        list->setMinimumWidth(220);
    form->addRow(QStringLiteral("From Account"), cbFrom);
    form->addRow(QStringLiteral("To Account"), cbTo);
    form->addRow(QStringLiteral("Amount"), edAmount);
    form->addRow(QStringLiteral("Date"), dtDate);
    form->addRow(QStringLiteral("Memo"), edMemo);
    lblDone = new QLabel(this);
    lblDone->setObjectName(QStringLiteral("lblDone"));
    lblDone->setStyleSheet(QStringLiteral("color: darkgreen;"));
    lblDone->setWordWrap(true);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnOK, btnCancel})
        b->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, showingErrors(this, &TfrmTransfer::btnOKClick));
    // Any change to the amount clears the last confirmation and re-enables OK once the text is not
    // blank.
    connect(edAmount, &QLineEdit::textChanged, this, [this] {
        lblDone->clear();
        updateOk();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addWidget(lblDone);
    outer->addLayout(buttons);
    updateOk();
}

void TfrmTransfer::updateOk() {
    btnOK->setEnabled(!m_posting && !edAmount->text().trimmed().isEmpty());
}

QString TfrmTransfer::confirmation(const QString& amount, const QString& from, const QString& to, const QDate& date) {
    return QStringLiteral("Moved %1 from %2 to %3 on %4").arg(amount, from, to, Dates::format(date));
}

void TfrmTransfer::showEvent(QShowEvent* event) {
    // Spontaneous shows come from the window system, as when a minimized window is restored; only
    // shows the program asks for centre and reset the dialog, so restoring keeps the typed values.
    if (!event->spontaneous())
        centreOnScreen(this); // over the main window, within the screen
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmTransfer::FormShow() {
    dtDate->setDate(Clock::today());
    edAmount->clear();
    edMemo->clear();
    lblDone->clear();
    cbFrom->clear();
    cbTo->clear();
    Query& q = m_dm.qryAccounts;
    // Closed and reopened so that accounts added since the last show are listed.
    q.close();
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString name = q.asString(QStringLiteral("AccName"));
        const int number = int(q.asInt(QStringLiteral("AccNumber")));
        cbFrom->addItem(name, number);
        cbTo->addItem(name, number);
    }
    q.close();
    // Both lists start on the first account, in the same order, so From and To match until one is
    // changed.
    cbFrom->setCurrentIndex(cbFrom->count() > 0 ? 0 : -1);
    cbTo->setCurrentIndex(cbTo->count() > 0 ? 0 : -1);
}

void TfrmTransfer::btnOKClick() {
    if (m_posting || !btnOK->isEnabled())
        return; // a second press while the first posts, or before a new amount
    // Both lists hold every account, so fewer than two items means there is only one account.
    if (cbFrom->count() < 2)
        throw LedgroveError(QStringLiteral("A transfer needs two accounts.\n"
                                           "Add a second account in Account Maintenance first."));
    const QString amountText = edAmount->text();
    // Parsed only to check the text and to format the confirmation; TransferFunds receives the
    // text as typed.
    const auto amount = Currency::parse(amountText.trimmed());
    if (!amount)
        throw LedgroveError(QStringLiteral("'%1' is not a valid floating point value\nAmount: type it as %2")
                                .arg(amountText, Currency::fromRaw(12345600).format()));
    const QDate date = dtDate->checkedDate();
    const TransferFunds::Side from = selected(cbFrom);
    const TransferFunds::Side to = selected(cbTo);
    // Set before the transfer and reset by the scope guard whether transfer returns or throws, so
    // OK cannot be pressed twice mid-transfer and comes back afterwards.
    m_posting = true;
    updateOk();
    auto done = qScopeGuard([this] {
        m_posting = false;
        updateOk();
    });
    TransferFunds(m_dm.books(), m_dm.nxCkReg).transfer(from, to, amountText, date, edMemo->toPlainText());
    const QString message = confirmation(amount->format(), from.name, to.name, date);
    // Cleared for the next transfer: OK waits for a new amount.
    edAmount->clear();
    edMemo->clear();
    lblDone->setText(message);
    // Marks the dialog accepted without closing it, so further transfers can follow.
    setResult(QDialog::Accepted);
    emit transferred(message);
}
