#include "TransferFunds.h"

#include "Books.h"
#include "Currency.h"
#include "LedgroveError.h"
#include "TableView.h"

QString TransferFunds::memo(const QString& lead, const QString& other, const QString& note) {
    const QString kept = note.simplified();
    return lead + other + (kept.isEmpty() ? QString() : QStringLiteral(": ") + kept);
}

int TransferFunds::transfer(const Side& from, const Side& to, const QString& amountText, const QDate& date,
                            const QString& note) {
    const auto amount = Currency::parse(amountText.trimmed());
    if (!amount)
        throw LedgroveError(QStringLiteral("'%1' is not a valid floating point value").arg(amountText));
    TableView* reg = m_register;
    // A register row being typed is stored first, as moving to a new row would store it.
    if (reg && reg->isOpen())
        reg->checkBrowseMode();
    const int transferId =
        m_books.transfer({from.account, memo(QStringLiteral("Transfer to "), to.name, note)},
                         {to.account, memo(QStringLiteral("Transfer from "), from.name, note)}, *amount, date);
    // The register has re-read the current account's rows: stay on this
    // transfer's row when the current account is one of its two sides.
    if (reg && reg->isOpen())
        reg->locate(QStringLiteral("CrTransferID"), transferId);
    return transferId;
}
