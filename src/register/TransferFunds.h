#pragma once

#include <QDate>
#include <QString>

class Books;
class TableView;

// A transfer between two accounts as the transfer window makes it: the typed
// amount read, then the books engine writes the two rows linked by the next
// "TransferID" (both or neither) and moves both stored balances, whichever
// account is current.
class TransferFunds {
public:
    struct Side {
        int account = 0;
        QString name; // as listed, used in the memo of the other side's row
    };

    // `registerView`, when given, is the window's register: a row being typed
    // there is stored first, and it is left on the transfer's row.
    explicit TransferFunds(Books& books, TableView* registerView = nullptr)
        : m_books(books), m_register(registerView) {}

    // Moves the amount typed in `amountText` (user's number format) from
    // `from` to `to` on `date`; returns the transfer identifier. A `note`
    // (blanks around it dropped) follows both rows' memo after a colon:
    // "Transfer to Savings: monthly saving", as `ledgrove-cli transfer --memo`
    // writes it. Errors, with
    // nothing written: "'%s' is not a valid floating point value", "Cannot
    // transfer within the same account.", "IDGenerator missing key: TransferID";
    // a row that cannot be stored gives its own error and leaves neither row;
    // a balance that would go beyond what it can hold names the account.
    int transfer(const Side& from, const Side& to, const QString& amountText, const QDate& date,
                 const QString& note = QString());
    // "Transfer to " + `other` with the note after a colon (none when blank).
    static QString memo(const QString& lead, const QString& other, const QString& note);

private:
    Books& m_books;
    TableView* m_register;
};
