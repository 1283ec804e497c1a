#include "TfrmCSVMapping.h"

#include "CSVReader.h"
#include "WindowPlacement.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCSVMapping::TfrmCSVMapping(TDataModule2& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmCSVMapping"));
    setWindowTitle(QStringLiteral("CSV Mapping Form"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    lblHeading = new QLabel(QStringLiteral("CSV Column Mapping"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont big = lblHeading->font();
    big.setPixelSize(22);
    big.setBold(true);
    lblHeading->setFont(big);
    lblHeading->setAlignment(Qt::AlignCenter);
    outer->addWidget(lblHeading);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto addList = [&](const char* name, const char* label) {
        auto* cb = new QComboBox(this);
        cb->setObjectName(QString::fromLatin1(name));
        cb->setEditable(false);
        cb->setMinimumWidth(260);
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        form->addRow(QString::fromLatin1(label), cb);
        return cb;
    };
    cbDate = addList("cbDate", "Date Column");
    cbAmount = addList("cbAmount", "Amount Column");
    cbAmountDebit = addList("cbAmountDebit", "Debit Amount Column");
    cbAmountCredit = addList("cbAmountCredit", "Credit Amount Column");
    cbMemo = addList("cbMemo", "Memo Column");
    cbCategory = addList("cbCategory", "Category Column");
    cbFITID = addList("cbFITID", "FITID Column (optional)");
    cbTransID = addList("cbTransID", "TransID Column (optional)");
    outer->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmCSVMapping::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCSVMapping::btnCancelClick);
}

QList<QComboBox*> TfrmCSVMapping::lists() const {
    return {cbDate, cbAmount, cbAmountDebit, cbAmountCredit, cbMemo, cbCategory, cbFITID, cbTransID};
}

TCSVMap TfrmCSVMapping::currentMap() const {
    // The first entry of every list is "(not mapped)".
    const auto text = [](QComboBox* cb) { return cb->currentIndex() <= 0 ? QString() : cb->currentText(); };
    return TCSVMap{text(cbDate), text(cbAmount),   text(cbAmountDebit), text(cbAmountCredit),
                   text(cbMemo), text(cbCategory), text(cbFITID),       text(cbTransID)};
}

int TfrmCSVMapping::Execute(const QStringList& headers) {
    for (QComboBox* cb : lists()) {
        cb->clear();
        cb->addItem(notMappedText());
        cb->addItems(headers);
    }
    const TCSVMap stored = LoadCSVMapping(m_dm);
    const QString names[] = {stored.DateCol, stored.AmountCol,   stored.AmountDebitCol, stored.AmountCreditCol,
                             stored.MemoCol, stored.CategoryCol, stored.FITIDCol,       stored.TransIDCol};
    const QList<QComboBox*> all = lists();
    for (int i = 0; i < all.size(); ++i)
        all[i]->setCurrentIndex(FindHeaderIndex(headers, names[i]) + 1); // a stored name in any case
    return exec();
}

QString TfrmCSVMapping::notMappedText() {
    return QStringLiteral("(not mapped)");
}

void TfrmCSVMapping::btnOKClick() {
    SaveCSVMapping(m_dm, currentMap());
    accept();
}

void TfrmCSVMapping::btnCancelClick() {
    reject();
}

void TfrmCSVMapping::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    adjustSize();
    centreOnScreen(this);
}
