#pragma once

#include "Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>

#include <optional>

class BooksSession;

// Reconciling an account against a bank statement: the statement's date and
// ending balance, the account's rows up to that date that are not reconciled
// yet, and which of them the statement shows. The same for the window and
// for `ledgrove-cli reconcile`; the marks are written by Books::reconcile.

// A register row that a reconciliation may mark.
struct ReconcileRow {
    qint64 rowid = 0;
    QDate date;
    QString number;
    QString payee;
    Currency amount; // CrTransAmount, positive = money in
    QString cleared; // CrClearedStat as stored
    // Ticked at the start: the row is cleared ("C") already, by an import or by hand.
    bool clearedAlready() const { return cleared.trimmed() == QLatin1String("C"); }
};

// A statement balance the books keep: one the bank's file stated at an
// import, or one a reconciliation finished at.
struct StatementMark {
    QDate date;
    Currency balance;
};

class Reconciliation {
public:
    // The account's state before a statement is entered: where the last
    // reconciliation ended, the balance reconciled so far, and the newest
    // statement balance an import kept (the one proposed).
    Reconciliation(BooksSession& session, int account);

    int account() const { return m_account; }
    // AccBegBal plus every row already reconciled.
    Currency startBalance() const { return m_start; }
    const std::optional<StatementMark>& lastReconciled() const { return m_last; }
    const std::optional<StatementMark>& newestBankBalance() const { return m_bank; }
    // The date and balance to propose: the newest kept bank balance when it is
    // later than the last reconciliation; otherwise nothing.
    std::optional<StatementMark> proposal() const;

    // The rows dated on or before `day` that are not reconciled, by date.
    QVector<ReconcileRow> rowsUpTo(const QDate& day) const;
    // statement − (startBalance() + the ticked rows): 0.00 when the ticked
    // rows are exactly what the statement shows since the last reconciliation.
    Currency difference(Currency statementBalance, const QVector<ReconcileRow>& rows,
                        const QList<qint64>& ticked) const;
    // Marks the ticked rows reconciled and records the statement
    // (Books::reconcile); throws as it does, e.g. at a difference that is not 0.00.
    void finish(const QDate& day, Currency statementBalance, const QList<qint64>& ticked);

private:
    BooksSession& m_session;
    int m_account;
    Currency m_start;
    std::optional<StatementMark> m_last;
    std::optional<StatementMark> m_bank;
};

// The newest statement balance an import kept for the account, and the
// newest reconciliation; nothing when there is none.
std::optional<StatementMark> NewestBankBalance(BooksSession& session, int account);
std::optional<StatementMark> LastReconciliation(BooksSession& session, int account);

// The newest bank balance kept for the account against the books' balance of
// the same day (AccBegBal plus the rows dated on or before it).
struct BankAgreement {
    QDate date;
    Currency bank;
    Currency books;
    bool agrees() const { return bank == books; }
    // "agrees on 12/1/2026" or "differs by 5.80 on 12/1/2026", in the user's forms.
    QString shortText() const;
};
std::optional<BankAgreement> NewestBankAgreement(BooksSession& session, int account);
