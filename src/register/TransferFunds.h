#pragma once

#include <QDate>
#include <QString>

class TDataModule2;

// A transfer between two accounts: two register rows written through the
// register view, linked by the next "TransferID", and both stored balances
// recomputed, whichever account is current.
class TransferFunds {
public:
    struct Side {
        int account = 0;
        QString name; // as listed, used in the memo of the other side's row
    };

    explicit TransferFunds(TDataModule2& dm) : m_dm(dm) {}

    // Moves the amount typed in `amountText` (user's number format) from
    // `from` to `to` on `date`; returns the transfer identifier. Errors, with
    // nothing written: "'%s' is not a valid floating point value", "Cannot
    // transfer within the same account.", "IDGenerator missing key: TransferID";
    // a row that cannot be stored gives its own error and leaves neither row.
    int transfer(const Side& from, const Side& to, const QString& amountText, const QDate& date);

private:
    void writeRow(int account, const QDate& date, qint64 signedRaw, const QString& memo, int transferId);
    void undo(int fromAccount, qint64 sourceRow, int transferId);

    TDataModule2& m_dm;
};
