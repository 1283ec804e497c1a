#pragma once

#include "Books.h"
#include "Currency.h"

#include <QHash>
#include <QObject>
#include <optional>

class TableView;

// The balance after each row of a register view, in the view's order
// (account, date, then as stored): the rule of `ledgrove-cli register`,
// AccBegBal plus every row up to and including that one.
//
// Only rows asked for are computed. The view's rows are taken in blocks; a
// block's starting balance is one SQL sum over the rows before it or after it
// (whichever side is shorter, the stored balance closing the other), and a
// row's balance adds the block's rows up to it. Starting balances are kept
// until the view's rows change.
//
// Balances are those of the rows as stored: a row being edited shows the
// balance of its stored amount until it is stored again, and a new row none.
class RunningBalance : public QObject {
    Q_OBJECT
public:
    static constexpr int BlockSize = 64;

    // `view` is a CheckRegister view filtered on one account (a detail of
    // the accounts view) and outlives this object.
    RunningBalance(Books& books, TableView& view, QObject* parent = nullptr);

    // The balance after `row` of the view; nothing for a row not stored yet
    // or outside the view.
    std::optional<Currency> balanceAt(int row);
    // Forgets the starting balances (the view's rows changed).
    void invalidate();

signals:
    // The balances may have changed: shown ones are to be asked for again.
    void changed();

private:
    Currency blockStart(int block);
    qint64 storedAmount(int row) const;
    bool isUnstored(int row) const;

    Books& m_books;
    TableView& m_view;
    QHash<int, qint64> m_blockStarts; // block → balance before its first row, ten-thousandths
    int m_account = 0;
    bool m_hasAccount = false;
};
