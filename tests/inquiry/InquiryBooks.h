#pragma once

#include "EnteredRows.h"

// Two accounts and a period of 2024 with rows on both of its ends, rows
// without payee or category, several minor categories of one major, and
// rows outside the period:
//   Checking 2024-01-01 Grocer   FD/GR  -10.00
//   Checking 2024-01-31 Grocer   FD/RS  -5.25
//   Savings  2024-01-15 Grocer   FD/GR  -2.00
//   Savings  2024-01-20 (none)   (none)  100.00
//   Checking 2024-01-10 (none)   HM/RP  -40.00
//   Checking 2024-01-12 Landlord HM/RN  -700.00
//   Checking 2023-12-31 Grocer   FD/GR  -1.00   (before the period)
//   Checking 2024-02-01 Grocer   FD/GR  -1.00   (after it)
struct InquiryBooks {
    TestBooks books;
    int checking = 0;
    int savings = 0;
    const QDate start{2024, 1, 1};
    const QDate end{2024, 1, 31};

    InquiryBooks() {
        checking = books.addAccount(QStringLiteral("Checking"));
        savings = books.addAccount(QStringLiteral("Savings"));
        const QString grocer = QStringLiteral("Grocer");
        enterAmount(books, checking, QDate(2024, 1, 1), Currency::fromCents(-1000), grocer, "FD", "GR");
        enterAmount(books, checking, QDate(2024, 1, 31), Currency::fromCents(-525), grocer, "FD", "RS");
        enterAmount(books, savings, QDate(2024, 1, 15), Currency::fromCents(-200), grocer, "FD", "GR");
        enterAmount(books, savings, QDate(2024, 1, 20), Currency::fromCents(10000));
        enterAmount(books, checking, QDate(2024, 1, 10), Currency::fromCents(-4000), QString(), "HM", "RP");
        enterAmount(books, checking, QDate(2024, 1, 12), Currency::fromCents(-70000), QStringLiteral("Landlord"), "HM",
                    "RN");
        enterAmount(books, checking, QDate(2023, 12, 31), Currency::fromCents(-100), grocer, "FD", "GR");
        enterAmount(books, checking, QDate(2024, 2, 1), Currency::fromCents(-100), grocer, "FD", "GR");
    }
    TDataModule2& dm() { return books.dm(); }
};
