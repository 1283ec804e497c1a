#pragma once

#include "Books.h"
#include "Currency.h"

#include <QDate>
#include <QString>
#include <optional>

class TableView;

// Guards for changing register rows that a reconciliation has settled, and
// the words that name a row, for the register window and the command line.
//
// A row is settled when its cleared code is the reconciled one ("R"), or when
// it is one side of a transfer whose other side is: changing either side
// changes what a statement was agreed on. The reconciliation that settled a
// row is the account's first one dated on or after the row.
class RegisterGuard {
public:
    // How the words are written: the user's forms (the window) or the
    // command line's (YYYY-MM-DD dates, amounts "-25.00").
    enum class Style { User, Plain };

    struct Settled {
        qint64 rowid = 0;     // the reconciled row: the one asked about, or its transfer partner
        bool partner = false; // the reconciled row is the other side of a transfer
        int account = 0;      // the reconciled row's account
        QString accountName;
        QDate statementDate; // invalid when no reconciliation is recorded for it
        std::optional<Currency> statementBalance;
    };

    explicit RegisterGuard(Books& books) : m_books(books) {}

    // Whether the stored row `rowid` (or its transfer partner) is reconciled.
    std::optional<Settled> settled(qint64 rowid) const;
    // The same for a row's values, as a view holds them (its rowid 0 for a new row).
    std::optional<Settled> settled(qint64 rowid, const RegisterRow& row) const;

    // "6/1/2025, GROCER, -25.00": date, payee (or "(no description)") and amount.
    static QString describe(const RegisterRow& row, Style style);
    // "It is reconciled with the statement of 5/31/2025 (ending balance 1,234.00)."
    // or, for a partner, "Its other transfer row in Savings is reconciled ...".
    QString settledText(const Settled& s, Style style) const;

    // The window's question before a settled row is changed (Yes/No, No the default).
    QString changeQuestion(qint64 rowid, const RegisterRow& row, const Settled& s) const;
    // The window's question before a row is deleted, naming it (and its reconciliation when settled).
    QString deleteQuestion(qint64 rowid, const RegisterRow& row) const;
    // The command line's refusal to change (`deleting`: delete) a settled row
    // without --force; empty when the row is not settled.
    QString refusal(qint64 rowid, const RegisterRow& row, const QString& accountArgument, bool deleting) const;

    // The current row of a register view as the engine's row type (stored columns).
    static RegisterRow currentRowOf(const TableView& reg);
    // Before the user changes the register view's current row: true when it
    // is not settled, else the answer to changeQuestion() (Yes/No, No the
    // default). A new row is never settled.
    bool confirmChange(const TableView& reg) const;
    // Before the current row is deleted: the answer to deleteQuestion().
    bool confirmDelete(const TableView& reg) const;

private:
    Books& m_books;
};

// A negative figure typed under "Credit" or "Debit" (`title`) is refused with
// this message, naming the column and what to type instead; empty for any
// other amount. Both columns take the figure as a positive number.
QString NegativeFigureRefusal(const QString& title, const QString& otherTitle, Currency amount);
