#pragma once

#include "Dates.h"
#include "TestBooks.h"
#include "TransferFunds.h"

#include <QDate>

// A small register entered as a user enters it: rows typed into the register
// view, the transfer made as the transfer window makes it.
//
//   Checking (opening balance 1,000.00)
//     2025-05-28  Paycheck         SAL:MAIN    +2,000.00
//     2025-06-01  Corner Grocer    GRO:FOOD       -45.10   check 1001
//     2025-06-01  Power Co         UTIL:ELEC     -120.00
//     2025-06-01  Bakery           GRO            -8.005   (no minor category; sub-cent)
//     2025-06-15  Farmers Market   GRO:FOOD      -30.255   (sub-cent)
//     2025-06-20  (transfer from Savings)         +500.00
//     2025-06-30  Paycheck         SAL:MAIN    +2,000.00
//     2025-07-02  Mystery          ZZZ:X           -9.99   (ZZZ unknown to Chart)
//   Savings (opening balance 500.00)
//     2024-12-31  Interest         SAL:INT          +1.25
//     2025-01-02  Transfer out     (none)        -100.00   (typed, not a transfer)
//     2025-06-01  Interest         SAL:INT          +1.30
//     2025-06-20  (transfer to Checking)          -500.00
//   Empty (opening balance 250.00, no rows)
struct ReportFixture {
    TestBooks books;
    int checking = 0;
    int savings = 0;
    int empty = 0;

    ReportFixture() {
        checking = books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(1000));
        savings = books.addAccount(QStringLiteral("Savings"), Currency::fromUnits(500), QStringLiteral("Savings"));
        empty = books.addAccount(QStringLiteral("Empty"), Currency::fromUnits(250));
        books.addMajor(QStringLiteral("GRO"), QStringLiteral("Groceries"));
        books.addMajor(QStringLiteral("SAL"), QStringLiteral("Salary"));
        books.addMajor(QStringLiteral("UTIL"), QStringLiteral("Utilities"));

        enter(checking, QDate(2025, 5, 28), "Paycheck", "2000.00", "SAL", "MAIN");
        enter(checking, QDate(2025, 6, 1), "Corner Grocer", "-45.10", "GRO", "FOOD", "1001");
        enter(checking, QDate(2025, 6, 1), "Power Co", "-120.00", "UTIL", "ELEC");
        enter(checking, QDate(2025, 6, 1), "Bakery", "-8.005", "GRO", nullptr);
        enter(checking, QDate(2025, 6, 15), "Farmers Market", "-30.255", "GRO", "FOOD");
        enter(checking, QDate(2025, 6, 30), "Paycheck", "2000.00", "SAL", "MAIN");
        enter(checking, QDate(2025, 7, 2), "Mystery", "-9.99", "ZZZ", "X");
        enter(savings, QDate(2024, 12, 31), "Interest", "1.25", "SAL", "INT");
        enter(savings, QDate(2025, 1, 2), "Transfer out", "-100.00", nullptr, nullptr);
        enter(savings, QDate(2025, 6, 1), "Interest", "1.30", "SAL", "INT");
        books.select(savings);
        TransferFunds(books.dm().books(), books.dm().nxCkReg)
            .transfer({savings, QStringLiteral("Savings")}, {checking, QStringLiteral("Checking")},
                      QLocale().toString(500.0, 'f', 2), QDate(2025, 6, 20));
        books.select(checking);
    }

    TDataModule2& dm() { return books.dm(); }

    // Types one register row into the account: the amount into "Credit" (money
    // in) or "Debit" (money out) as its sign says, then stores it.
    void enter(int account, const QDate& date, const char* payee, const char* amount, const char* major,
               const char* minor, const char* number = nullptr) {
        books.select(account);
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setText(QStringLiteral("CrDate"), Dates::format(date));
        reg->setText(QStringLiteral("CrPayee"), QString::fromLatin1(payee));
        const QString text = QString::fromLatin1(amount);
        if (text.startsWith(QLatin1Char('-')))
            reg->setText(QStringLiteral("CrAmountCredit"), text.mid(1));
        else
            reg->setText(QStringLiteral("CrAmountDebit"), text);
        if (major)
            reg->setValue(QStringLiteral("CrChartMajorID"), QString::fromLatin1(major));
        if (minor)
            reg->setValue(QStringLiteral("CrChartMinorID"), QString::fromLatin1(minor));
        if (number)
            reg->setText(QStringLiteral("CrNumber"), QString::fromLatin1(number));
        reg->post();
    }
};

inline Currency money(const char* text) {
    return *Currency::parsePlain(QString::fromLatin1(text));
}
