#pragma once

#include "Currency.h"

#include <QDate>
#include <QString>

// One transaction read from a bank file, on its way into the register.
struct TTransactionRecord {
    int AcctNumber = 0;    // AccNumber of the account that receives the row
    QString FitID;         // the bank's transaction identifier; empty when the file gives none
    QDate TxDate;          // posting date; invalid when the file gave none that could be read
    Currency AmountDebit;  // money in: the amount when TransAmount >= 0, else 0
    Currency AmountCredit; // money out: |TransAmount| when TransAmount < 0, else 0
    Currency TransAmount;  // signed, positive = money in; always AmountDebit - AmountCredit
    QString Payee;
    QString Category; // text for CrChartMajorID, or empty
    QString Memo;     // the bank's memo (OFX MEMO, a CSV note column); kept in CrMemo unless it is the payee
    QString Hash;     // fingerprint, see MakeTransactionHash
    QString CheckNumber;

    // Empties every field and sets the receiving account.
    void clear(int account) {
        *this = TTransactionRecord();
        AcctNumber = account;
    }
    // Sets TransAmount and splits it into AmountDebit / AmountCredit.
    void setSignedAmount(Currency amount) {
        TransAmount = amount;
        AmountDebit = amount.isNegative() ? Currency() : amount;
        AmountCredit = amount.isNegative() ? amount.abs() : Currency();
    }
};
