/*
 * Reads an account's reconciliation state from the StatementBalances, Reconciliations and
 * CheckRegister tables and writes it through Books::reconcile. The constructor captures the
 * reconciled start balance, the newest reconciliation and the newest kept bank balance once.
 * proposal, rowsUpTo and difference work from those captured values. finish updates the start
 * balance and last mark, so a further reconciliation with the same object starts from the
 * statement just finished. The free functions read the newest statement mark, or set it against
 * the books' balance of that day.
 */
#include "Reconciliation.h"

#include "Books.h"
#include "BooksSession.h"
#include "Dates.h"

#include <QSet>

#include <limits>

namespace {

// The given query must put an ISO date and a raw currency amount in its first two columns, newest
// first (ORDER BY date DESC LIMIT 1). Only row 0 is read, and no rows means no mark.
std::optional<StatementMark> newestOf(BooksSession& session, const QString& sql, int account) {
    const SqlResult r = session.database().query(sql, {{QStringLiteral("Acc"), account}});
    if (r.rows.isEmpty())
        return std::nullopt;
    return StatementMark{Dates::fromIso(r.rows[0][0].toString()), Currency::fromRaw(r.rows[0][1].toLongLong())};
}

} // namespace

std::optional<StatementMark> NewestBankBalance(BooksSession& session, int account) {
    return newestOf(session,
                    QStringLiteral("SELECT sbDate, sbBalance FROM StatementBalances WHERE sbAcct = :Acc "
                                   "ORDER BY sbDate DESC LIMIT 1"),
                    account);
}

std::optional<StatementMark> LastReconciliation(BooksSession& session, int account) {
    return newestOf(session,
                    QStringLiteral("SELECT rcDate, rcBalance FROM Reconciliations WHERE rcAcct = :Acc "
                                   "ORDER BY rcDate DESC LIMIT 1"),
                    account);
}

std::optional<BankAgreement> NewestBankAgreement(BooksSession& session, int account) {
    const std::optional<StatementMark> bank = NewestBankBalance(session, account);
    if (!bank)
        return std::nullopt;
    const RegisterSum books = session.books().balanceAsOf(account, bank->date);
    // A books sum that fails Books::fitsBalance is clamped to the largest qint64 of its sign. A
    // negative one gets -max rather than the minimum, so it can still be turned into a Currency.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    return BankAgreement{bank->date, bank->balance,
                         Currency::fromRaw(Books::fitsBalance(books) ? qint64(books)
                                           : books < 0               ? -most
                                                                     : most)};
}

QString BankAgreement::shortText() const {
    if (agrees())
        return QStringLiteral("agrees on %1").arg(Dates::format(date));
    return QStringLiteral("differs by %1 on %2").arg((books - bank).abs().format(), Dates::format(date));
}

Reconciliation::Reconciliation(BooksSession& session, int account) : m_session(session), m_account(account) {
    const RegisterSum start = session.books().reconciledBalance(account);
    // Unlike the agreement above, an unfitting reconciled balance starts the reconciliation at 0.
    m_start = Currency::fromRaw(Books::fitsBalance(start) ? qint64(start) : 0);
    m_last = LastReconciliation(session, account);
    m_bank = NewestBankBalance(session, account);
}

std::optional<StatementMark> Reconciliation::proposal() const {
    // The bank balance is proposed only when it is strictly newer than the last reconciliation. A
    // kept balance dated on or before that day counts as already reconciled, so nothing is
    // proposed.
    if (m_bank && (!m_last || m_bank->date > m_last->date))
        return m_bank;
    return std::nullopt;
}

QVector<ReconcileRow> Reconciliation::rowsUpTo(const QDate& day) const {
    QVector<ReconcileRow> rows;
    // An invalid day returns no rows without querying.
    if (!day.isValid())
        return rows;
    // CrDate < day + 1 keeps every row dated on `day`. COALESCE makes a null cleared code count as
    // unreconciled and a null amount read as 0. TRIM lets a padded reconciled code still be
    // excluded.
    m_session.database().forEach(
        QStringLiteral("SELECT rowid, CrDate, CrNumber, CrPayee, COALESCE(CrTransAmount, 0), CrClearedStat "
                       "FROM CheckRegister WHERE CrAcct = :Acc AND CrDate < :End "
                       "AND TRIM(COALESCE(CrClearedStat, '')) <> :Code ORDER BY CrDate, rowid"),
        {{QStringLiteral("Acc"), m_account},
         {QStringLiteral("End"), day.addDays(1)},
         {QStringLiteral("Code"), Books::reconciledCode()}},
        [&](const QStringList&, const SqlRow& v) {
            rows.append(ReconcileRow{v[0].toLongLong(), Dates::fromIso(v[1].toString()), v[2].toString(),
                                     v[3].toString(), Currency::fromRaw(v[4].toLongLong()), v[5].toString()});
            return true;
        });
    return rows;
}

Currency Reconciliation::difference(Currency statementBalance, const QVector<ReconcileRow>& rows,
                                    const QList<qint64>& ticked) const {
    // Ticked ids that are not in `rows` add nothing, and an id ticked twice counts once. Example:
    // start 100.00, ticked rows +50.00 and -20.00, statement 130.00; cleared becomes 130.00 and
    // the difference 0.00.
    const QSet<qint64> marked(ticked.cbegin(), ticked.cend());
    Currency cleared = m_start;
    for (const ReconcileRow& r : rows)
        if (marked.contains(r.rowid))
            cleared += r.amount;
    return statementBalance - cleared;
}

void Reconciliation::finish(const QDate& day, Currency statementBalance, const QList<qint64>& ticked) {
    // Books::reconcile runs first, so if it throws, m_start and m_last keep their old values.
    m_session.books().reconcile(m_account, day, statementBalance, ticked);
    m_start = statementBalance;
    m_last = StatementMark{day, statementBalance};
}
