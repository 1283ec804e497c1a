#include "TfrmTransfer.h"

#include "Clock.h"
#include "Dates.h"
#include "LedgroveError.h"
#include "TDataModule2.h"
#include "TransferFunds.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

TransferFunds::Side selected(const QComboBox* list) {
    if (list->currentIndex() < 0)
        throw LedgroveError(QStringLiteral("List index out of bounds (%1)").arg(list->currentIndex()));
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
    dtDate = new QDateEdit(this);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    dtDate->setDisplayFormat(Dates::shortFormat()); // the form the register shows and reads
    dtDate->setCalendarPopup(true);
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

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnOK, btnCancel})
        b->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmTransfer::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
}

void TfrmTransfer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmTransfer::FormShow() {
    dtDate->setDate(Clock::today());
    cbFrom->clear();
    cbTo->clear();
    Query& q = m_dm.qryAccounts;
    q.close();
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString name = q.asString(QStringLiteral("AccName"));
        const int number = int(q.asInt(QStringLiteral("AccNumber")));
        cbFrom->addItem(name, number);
        cbTo->addItem(name, number);
    }
    q.close();
    cbFrom->setCurrentIndex(cbFrom->count() > 0 ? 0 : -1);
    cbTo->setCurrentIndex(cbTo->count() > 0 ? 0 : -1);
}

void TfrmTransfer::btnOKClick() {
    const TransferFunds::Side from = selected(cbFrom);
    const TransferFunds::Side to = selected(cbTo);
    TransferFunds(m_dm).transfer(from, to, edAmount->text(), dtDate->date());
    setResult(QDialog::Accepted);
}
