/*
 * Computes the balance after a given row of one account's register view, lazily and in blocks of
 * BlockSize rows. balanceAt finds the row's block and asks blockStart for the balance before that
 * block. blockStart answers from m_blockStarts or else from one SQL sum, and balanceAt then adds
 * the stored amounts of the block's rows up to the row. Every connected change signal of the view
 * or the books runs invalidate, which clears the cache and the remembered account, and then emits
 * changed. The next call therefore recomputes from the current rows. The row being inserted counts
 * as unstored and is skipped, and a row being edited adds its stored amount, not its typed one.
 */
#include "RunningBalance.h"

#include "Database.h"
#include "TableView.h"

RunningBalance::RunningBalance(Books& books, TableView& view, QObject* parent)
    : QObject(parent), m_books(books), m_view(view) {
    // Clears before emitting, so a listener that asks for balances at once is answered from the
    // current rows and not from old starting balances.
    const auto forget = [this] {
        invalidate();
        emit changed();
    };
    // A braced list deduced by auto must hold member pointers of one type, so signals with other
    // signatures are connected one by one below.
    for (auto signal : {&TableView::rowsReset, &TableView::afterPost, &TableView::afterDelete,
                        &TableView::controlsEnabled, &TableView::stateChanged})
        connect(&view, signal, this, forget);
    connect(&view, &TableView::rowUpdated, this, forget);
    connect(&view, &TableView::rowAppended, this, forget);
    connect(&view, &TableView::rowRemoved, this, forget);
    connect(&view, &TableView::rowMoved, this, forget);
    connect(&books, &Books::rowsChanged, this, forget);
}

// Dropping the account as well makes the next balanceAt read the view's link value again, so a
// change of master account is followed.
void RunningBalance::invalidate() {
    m_blockStarts.clear();
    m_hasAccount = false;
}

bool RunningBalance::isUnstored(int row) const {
    return m_view.state() == TableView::State::Insert && row == m_view.currentRow();
}

// Returns raw units. The unstored insert row gives 0, and the row being edited gives the stored
// CrTransAmount (0 when null), so typing a new amount does not move any balance until it is
// posted.
qint64 RunningBalance::storedAmount(int row) const {
    if (isUnstored(row))
        return 0;
    const int amount = m_view.fieldIndex(QStringLiteral("CrTransAmount"));
    if (m_view.isEditing() && row == m_view.currentRow()) {
        const QVariant v = m_view.storedValue(QStringLiteral("CrTransAmount"));
        return v.isNull() ? 0 : v.value<Currency>().raw();
    }
    return m_view.moneyAt(row, amount);
}

// Example with BlockSize 64: row 130 lies in block 2 (130 / 64), so its balance is blockStart(2),
// the balance after row 127, plus the amounts of rows 128 through 130.
std::optional<Currency> RunningBalance::balanceAt(int row) {
    if (!m_view.isOpen() || row < 0 || row >= m_view.rowCount() || isUnstored(row))
        return std::nullopt;
    // The account is read once and kept until invalidate; a null link value means no balance at
    // all.
    if (!m_hasAccount) {
        if (m_view.linkValue().isNull())
            return std::nullopt;
        m_account = m_view.linkValue().toInt();
        m_hasAccount = true;
    }
    const int block = row / BlockSize;
    qint64 balance = blockStart(block).raw();
    for (int r = block * BlockSize; r <= row; ++r)
        balance += storedAmount(r);
    return Currency::fromRaw(balance);
}

Currency RunningBalance::blockStart(int block) {
    if (const auto it = m_blockStarts.constFind(block); it != m_blockStarts.cend())
        return Currency::fromRaw(*it);
    Database& db = m_books.database();
    const QHash<QString, QVariant> account{{QStringLiteral("A"), m_account}};
    const SqlResult beg =
        db.query(QStringLiteral("SELECT COALESCE(AccBegBal, 0) FROM Accounts WHERE AccNumber = :A"), account);
    // An account with no Accounts row begins at 0.
    const qint64 begBal = beg.rows.isEmpty() ? 0 : beg.rows[0][0].toLongLong();
    // The last stored row before the block: the balance after it starts the block.
    int last = block * BlockSize - 1;
    // Steps back over the insert row, which is not stored and so cannot key the SQL sum; with no
    // stored row left, the block starts at AccBegBal.
    while (last >= 0 && isUnstored(last))
        --last;
    qint64 start = begBal;
    if (last >= 0) {
        const int dateField = m_view.fieldIndex(QStringLiteral("CrDate"));
        // The row being edited is keyed on its stored date, so a typed but unposted date does not
        // move the cut point.
        const QDate date = m_view.isEditing() && last == m_view.currentRow()
                               ? m_view.storedValue(QStringLiteral("CrDate")).toDate()
                               : m_view.dateAt(last, dateField);
        const QHash<QString, QVariant> key{
            {QStringLiteral("A"), m_account}, {QStringLiteral("D"), date}, {QStringLiteral("R"), m_view.rowIdAt(last)}};
        // Sums whichever side of the cut lies in the smaller half of the view. With 1000 rows and
        // last = 300, the rows up to 300 are summed; with last = 700, only the rows after it are
        // summed and taken off the total.
        if (last < m_view.rowCount() / 2) {
            // Earlier dates, plus the rows on the same date up to and including this rowid, which
            // matches the view's order within a date.
            const SqlResult r =
                db.query(QStringLiteral("SELECT (SELECT COALESCE(SUM(CrTransAmount), 0) FROM CheckRegister "
                                        "WHERE CrAcct = :A AND CrDate < :D) + (SELECT COALESCE(SUM(CrTransAmount), 0) "
                                        "FROM CheckRegister WHERE CrAcct = :A AND CrDate = :D AND rowid <= :R)"),
                         key);
            start = begBal + r.rows.value(0).value(0).toLongLong();
        } else {
            // The stored balance is AccBegBal plus every row: take off the rows after.
            const QVariant stored = m_books.storedBalance(m_account);
            // With no stored balance, the total is rebuilt as AccBegBal plus the sum of every
            // register row of the account.
            const qint64 total =
                stored.isNull() ? begBal + qint64(m_books.registerSum(m_account)) : stored.value<Currency>().raw();
            const SqlResult r =
                db.query(QStringLiteral("SELECT (SELECT COALESCE(SUM(CrTransAmount), 0) FROM CheckRegister "
                                        "WHERE CrAcct = :A AND CrDate > :D) + (SELECT COALESCE(SUM(CrTransAmount), 0) "
                                        "FROM CheckRegister WHERE CrAcct = :A AND CrDate = :D AND rowid > :R)"),
                         key);
            start = total - r.rows.value(0).value(0).toLongLong();
        }
    }
    // Kept in raw units until invalidate clears it.
    m_blockStarts.insert(block, start);
    return Currency::fromRaw(start);
}
