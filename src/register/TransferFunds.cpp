#include "TransferFunds.h"

#include "Currency.h"
#include "LedgroveError.h"
#include "TDataModule2.h"

int TransferFunds::transfer(const Side& from, const Side& to, const QString& amountText, const QDate& date) {
    const auto amount = Currency::parse(amountText.trimmed());
    if (!amount)
        throw LedgroveError(QStringLiteral("'%1' is not a valid floating point value").arg(amountText));
    if (from.account == to.account)
        throw LedgroveError(QStringLiteral("Cannot transfer within the same account."));
    const int transferId = m_dm.GetNextID(QStringLiteral("TransferID"));

    TableView* reg = m_dm.nxCkReg;
    if (!reg->isOpen())
        reg->open();
    qint64 sourceRow = -1;
    qint64 destinationRow = -1;
    try {
        writeRow(from.account, date, -amount->raw(), QStringLiteral("Transfer to ") + to.name, transferId);
        sourceRow = reg->rowIdAt(reg->currentRow());
        writeRow(to.account, date, amount->raw(), QStringLiteral("Transfer from ") + from.name, transferId);
        destinationRow = reg->rowIdAt(reg->currentRow());
    } catch (...) {
        undo(from.account, sourceRow, transferId);
        throw;
    }
    // The register shows the current account only: re-read it so the row
    // written for the other account leaves it, and stay on this transfer's row.
    reg->refresh();
    for (qint64 wanted : {destinationRow, sourceRow})
        for (int row = 0; row < reg->rowCount(); ++row)
            if (reg->rowIdAt(row) == wanted) {
                reg->moveTo(row);
                m_dm.ApplyBalanceAndRefreshUI();
                return transferId;
            }
    m_dm.ApplyBalanceAndRefreshUI();
    return transferId;
}

void TransferFunds::writeRow(int account, const QDate& date, qint64 signedRaw, const QString& memo, int transferId) {
    TableView* reg = m_dm.nxCkReg;
    reg->append();
    reg->setValue(QStringLiteral("CrAcct"), account);
    reg->setValue(QStringLiteral("CrDate"), date);
    const Currency amount = Currency::fromRaw(signedRaw);
    if (amount.isNegative())
        reg->setValue(QStringLiteral("CrAmountCredit"), QVariant::fromValue(amount.abs()));
    else
        reg->setValue(QStringLiteral("CrAmountDebit"), QVariant::fromValue(amount));
    reg->setValue(QStringLiteral("CrMemo"), memo);
    reg->setValue(QStringLiteral("CrTransferID"), transferId);
    reg->post(); // the balance hooks store the balance of the row's account, current or not
}

// A transfer is both rows or neither: take back the first row, its balance
// and the identifier when the second could not be stored.
void TransferFunds::undo(int fromAccount, qint64 sourceRow, int transferId) {
    TableView* reg = m_dm.nxCkReg;
    reg->cancel();
    Database& db = m_dm.database();
    if (sourceRow >= 0) {
        db.exec(QStringLiteral("DELETE FROM CheckRegister WHERE rowid = :Row"), {{QStringLiteral("Row"), sourceRow}});
        m_dm.UpdateAccountBalance(fromAccount);
    }
    db.exec(QStringLiteral("UPDATE IDGenerator SET NextID = :Id WHERE KeyName = 'TransferID' AND NextID = :Next"),
            {{QStringLiteral("Id"), transferId}, {QStringLiteral("Next"), transferId + 1}});
    reg->refresh();
    m_dm.ApplyBalanceAndRefreshUI();
}
