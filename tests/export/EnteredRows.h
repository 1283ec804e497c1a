#pragma once

#include "Currency.h"
#include "TDataModule2.h"
#include "TestBooks.h"

#include <QDate>
#include <QString>

// A register row as the user types it into the register of its account:
// the account is made current, the row appended through nxCkReg and posted,
// so the sign rule and the balance hooks run as in the program.
struct EnteredRow {
    QDate date;
    QString number;
    QString payee;
    QString major;
    QString minor;
    QString memo;
    Currency debit;  // money in ("Credit" on screen)
    Currency credit; // money out ("Debit" on screen)
};

inline void enterRow(TestBooks& books, int account, const EnteredRow& r) {
    books.select(account);
    TableView* reg = books.dm().nxCkReg;
    reg->append();
    reg->setValue(QStringLiteral("CrDate"), r.date);
    auto text = [reg](const char* field, const QString& value) {
        if (!value.isEmpty())
            reg->setValue(QString::fromLatin1(field), value);
    };
    text("CrNumber", r.number);
    text("CrPayee", r.payee);
    text("CrChartMajorID", r.major);
    text("CrChartMinorID", r.minor);
    text("CrMemo", r.memo);
    reg->setValue(QStringLiteral("CrAmountDebit"), QVariant::fromValue(r.debit));
    reg->setValue(QStringLiteral("CrAmountCredit"), QVariant::fromValue(r.credit));
    reg->post();
}

// A signed amount as the user enters it: positive in the money-in column,
// negative as its magnitude in the money-out column.
inline void enterAmount(TestBooks& books, int account, const QDate& date, Currency amount,
                        const QString& payee = QString(), const QString& major = QString(),
                        const QString& minor = QString()) {
    EnteredRow r;
    r.date = date;
    r.payee = payee;
    r.major = major;
    r.minor = minor;
    if (amount.isNegative())
        r.credit = amount.abs();
    else
        r.debit = amount;
    enterRow(books, account, r);
}
