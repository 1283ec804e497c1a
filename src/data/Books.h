#pragma once

#include "Currency.h"
#include "RowStore.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class Database;

// A register total: wide enough that no count of rows of any amount overflows it.
__extension__ typedef __int128 RegisterSum;

// One CheckRegister row with a field per stored column. An empty optional
// (or an invalid date) is a NULL column; an empty text that is not NULL stays
// as it is. Money in ten-thousandths (Currency), positive = money into the
// account. The conversion to the table's columns lives in the data layer
// alone (values(), fromValues()).
struct RegisterRow {
    int account = 0;                     // CrAcct (the engine sets it on append)
    QDate date;                          // CrDate, required
    std::optional<QString> number;       // CrNumber, check number
    std::optional<QString> payee;        // CrPayee
    std::optional<QString> major;        // CrChartMajorID
    std::optional<QString> minor;        // CrChartMinorID
    std::optional<QString> cleared;      // CrClearedStat: "", "C", "P", "R"
    std::optional<Currency> debit;       // CrAmountDebit: money in, a magnitude
    std::optional<Currency> credit;      // CrAmountCredit: money out, a magnitude
    std::optional<Currency> transAmount; // CrTransAmount: debit - credit
    std::optional<Currency> balance;     // CrBalance (kept as stored)
    std::optional<QString> fitId;        // CrFitID, the bank's identifier
    std::optional<QString> hash;         // CrHash, the import fingerprint
    std::optional<qint64> transferId;    // CrTransferID, both rows of a transfer
    std::optional<QString> memo;         // CrMemo
    std::optional<QString> bankPayee;    // CrBankPayee, the bank's payee when a mapping renamed it

    // The sign rule's other direction: a positive amount into debit, the
    // magnitude of a negative one into credit (the other left empty), and the
    // amount itself into transAmount.
    void setAmount(Currency signedAmount);
    // transAmount, 0 when empty.
    Currency amount() const { return transAmount.value_or(Currency()); }

    // The row as the table's columns, in their order, typed as a TableView
    // holds them (Currency, QDate, int, QString or null), and back.
    QVector<QVariant> values() const;
    static RegisterRow fromValues(const QVector<QVariant>& values);
};

// A transfer row whose partner (the other row carrying its CrTransferID) is
// not in the register.
struct UnpairedTransfer {
    int transferId = 0;
    qint64 rowid = 0;
    int account = 0;
    QDate date;
    Currency amount;
    QString memo;

    // One line for the user: which transfer, which account, date, amount and memo.
    QString describe() const;
};

// The books engine: the one way to change the register and the stored
// balances. Windows (through the table views, which hand their stores of
// CheckRegister and Accounts rows here), the command line and the import all
// write through it. Every call takes the account number explicitly; nothing
// here reads the current row of a view.
//
// Rules it owns:
//  - the sign rule: CrTransAmount = CrAmountDebit - CrAmountCredit (null = 0),
//    applied whenever either column of a row being edited changes;
//  - field limits: text longer than its column is cut to the column's width,
//    never inside a surrogate pair;
//  - the stored balance AccBalance = AccBegBal + the sum of the account's
//    CrTransAmount, kept as a running total: each write adds its difference
//    to the stored balance (the full sum is taken only where a stored balance
//    is missing, by recomputeBalance() and by repairBalances()). A write that
//    would take a balance beyond what AccBalance holds (a signed 64-bit count
//    of ten-thousandths) is refused before anything is written, with a
//    message naming the account;
//  - every change is one transaction over the table files it writes (the
//    rows, the stored balances, the counter, the reconciliation record):
//    it is stored whole or not at all, whatever stops the program or fails;
//  - transfers: both rows and both balances in one change, the identifier
//    taken from the counter in the same change;
//  - the named counters (GetNextID), the import stamp, the start-up repair.
//
// Units: money in ten-thousandths (Currency), positive = money into the account.
// Errors are thrown as LedgroveError with the text the user sees. The engine
// says what changed through its signals after the change is stored; no
// listener may throw (a listener's exception would cross the signal).
//
// Listeners hear of a change only once it is stored; a change that failed is
// announced as a re-read of the accounts it touched, so that nothing keeps
// showing what was not stored.
class Books : public QObject {
    Q_OBJECT
public:
    explicit Books(Database& db, QObject* parent = nullptr);
    ~Books() override;

    // The books' database, for reading (every write goes through this class).
    Database& database() const { return m_db; }

    // --- Rules, usable without books ---
    // CrAmountDebit - CrAmountCredit, a null value counting as 0.
    static Currency signedAmount(const QVariant& debit, const QVariant& credit);
    // Whether a sum fits in AccBalance (a signed 64-bit count of ten-thousandths).
    static bool fitsBalance(RegisterSum sum);
    // A sum of ten-thousandths as plain text with two decimals ("-1234.50"),
    // rounded half away from zero, however large.
    static QString formatPlain(RegisterSum sum);

    // --- Register rows ---
    // Appends `row` to the register of `account` (its CrAcct is set to it).
    // CrTransAmount is stored as given (RegisterRow::setAmount keeps the three
    // amounts in step); texts are cut to their columns. Returns the rowid.
    // Throws, writing nothing: "Field 'Date' must have a value" for a row
    // without CrDate; the overflow refusal; the database's error.
    qint64 append(int account, const RegisterRow& row);
    // Replaces the stored row `rowid` with `row` (CrAcct as given in it: a row
    // may move to another account). Both accounts' balances follow. Throws as
    // append(), or "Register row %1 does not exist." leaving everything unchanged.
    void update(qint64 rowid, const RegisterRow& row);
    // Deletes the row `rowid`; its account's balance follows. A missing row is
    // a no-op.
    void remove(qint64 rowid);
    // The stored row `rowid`, or nothing.
    std::optional<RegisterRow> row(qint64 rowid);

    // --- Transfers ---
    struct TransferSide {
        int account = 0;
        QString memo; // the row's CrMemo ("Transfer to ..." / "Transfer from ...")
    };
    // Moves `amount` from `from` to `to` on `date`: takes GetNextID("TransferID"),
    // then writes the source row (-amount) and the destination row (+amount)
    // and moves both stored balances, all in one change. Returns the
    // transfer identifier. Throws, changing nothing (no identifier used):
    // "Cannot transfer within the same account.", "IDGenerator missing key:
    // TransferID", the overflow refusal, the database's error.
    int transfer(const TransferSide& from, const TransferSide& to, Currency amount, const QDate& date);
    // Transfer rows without their partner, in CrTransferID order.
    QList<UnpairedTransfer> unpairedTransfers();

    // --- Counters and stamps ---
    // The value of the named counter, leaving value + 1 in IDGenerator.
    // Throws "IDGenerator missing key: " + key, changing nothing.
    int GetNextID(const QString& key);
    // Sets the account's AccLastImportDate to `day`; no other column changes.
    void stampImport(int account, const QDate& day);
    // Promotes pending ("P") rows of every account dated before `cutoff` to
    // cleared ("C"); returns how many.
    int promotePending(const QDate& cutoff);

    // --- Balances ---
    // Refuses (throws, naming the account) when adding `delta` to the
    // account's stored balance, plus what a batch holds for it, would go
    // beyond what AccBalance holds. For callers that know a whole batch's
    // total before posting any of it (an import). Changes nothing.
    void checkFits(int account, RegisterSum delta);
    // The full SQL sum of the account's CrTransAmount.
    RegisterSum registerSum(int account);
    // AccBegBal (null = 0) plus every CrTransAmount of the account dated on or
    // before `day`: the balance at the end of that day.
    RegisterSum balanceAsOf(int account, const QDate& day);
    // The stored AccBalance (null when missing or the account does not exist).
    QVariant storedBalance(int account);
    // Stores AccBegBal + the full sum. Throws (naming the account, nothing
    // written) when that is beyond what AccBalance holds.
    void recomputeBalance(int account);
    // Brings every account's stored balance in line with its rows, writing a
    // line on ledgrove.data for each one repaired; returns how many. An
    // account whose rows add up beyond what a balance holds is left as it is
    // and named in `beyond` (when given): the books still open.
    int repairBalances(QStringList* beyond = nullptr);

    // --- Statement balances ---
    // Keeps the balance a bank stated for `account` at the end of `day`
    // (StatementBalances: one row per account and day; a later statement for
    // the same day replaces the earlier one), stamped with today. `source`
    // says where it came from ("OFX", "CSV"). Throws the database's error,
    // changing nothing.
    void recordStatementBalance(int account, const QDate& day, Currency balance, std::optional<Currency> available,
                                const QString& source);

    // --- Reconciliation ---
    // The code a reconciled row carries in CrClearedStat. The import treats it
    // as cleared: a reconciled row still matches as a cleared one does.
    static QString reconciledCode() { return QStringLiteral("R"); }
    // AccBegBal (null = 0) plus every row of the account already reconciled:
    // the balance a statement starts from.
    RegisterSum reconciledBalance(int account);
    // Finishes a reconciliation of `account` against a statement ending on
    // `day` with `statementBalance`: the rows `rowids` become reconciled and
    // the reconciliation (day, balance, number of rows) is recorded in
    // Reconciliations, replacing one of the same day, in one change. Refused (throws, nothing written) when a row is
    // not the account's, is dated after `day` or is reconciled already, or when reconciledBalance() plus the rows
    // differs from `statementBalance`
    // ("The difference is 5.80, not 0.00: ...").
    void reconcile(int account, const QDate& day, Currency statementBalance, const QList<qint64>& rowids);

    // --- Batches ---
    // Batch work (an import, a window's work over several rows) makes its
    // changes in one transaction: while a batch is open, each write only adds
    // its difference to a total kept here (still checked against what
    // AccBalance holds, before the row is written), and closing the last
    // batch stores each touched account's balance in the same transaction,
    // commits and announces. Batches nest. Each change inside a batch is
    // whole or undone by itself (a savepoint); a failure of the commit
    // stores nothing of the batch. A change that needs a table the batch's
    // transaction has not opened, or a read of one, first commits what the
    // batch holds (with its balances), so a long batch is stored in parts,
    // each whole.
    // `tables` beyond the register and the accounts join the batch's
    // transaction from its start (the statement balances of an import).
    void beginBatch(const QStringList& tables = {});
    void endBatch();
    // Stores what the batch holds so far (rows and balances together) and
    // goes on with the batch: an import commits its rows in parts, so that a
    // failure loses only the part under way.
    void commitBatch();
    // Ends every open batch, undoing what it holds since its last commit;
    // the accounts it touched are announced for re-reading.
    void abortBatch();
    bool inBatch() const { return m_batches > 0; }
    // Changes stored since the engine was made, and whether the last change
    // tried failed: a failure after stored changes, outside any change (a
    // read that shows the result), leaves those changes stored.
    int storedChanges() const { return m_stored; }
    bool lastChangeFailed() const { return m_lastFailed; }

    // The stores that table views of CheckRegister and Accounts hand their
    // writes to (TableView::setRowStore). The register store applies the sign
    // rule while a row is edited when `signRule` is set.
    RowStore* registerStore(bool signRule);
    RowStore* accountStore();

    // Test seam: called with the name of each step of a transfer as it is
    // reached ("id", "source", "destination"), so a test can stop the program
    // there. An empty function removes it.
    static void setStepHook(std::function<void(const char* step)> hook);

signals:
    // Rows of `account` were written, by `origin` (the view that stored them,
    // or null for a call of this class): the rows `rowids` (added, changed,
    // deleted or moved to another account), or any of them when the list is
    // empty. Views other than `origin` showing the account re-read them.
    void rowsChanged(int account, QObject* origin, const QList<qint64>& rowids);
    // The stored balance of `account` changed.
    void balanceChanged(int account);

private:
    class RegisterStore;
    class AccountStore;
    friend class RegisterStore;
    friend class AccountStore;

    struct Pending {
        RegisterSum stored = 0; // the stored balance when the batch first touched the account
        RegisterSum delta = 0;
        bool known = false; // false: no stored balance (account missing or AccBalance null)
    };

    // The sum of CrTransAmount over the register rows matching `where`.
    RegisterSum sumOfRows(const QString& where, const QHash<QString, QVariant>& params);
    RegisterSum beginningBalance(int account); // AccBegBal, 0 for no account
    void normalize(QVector<QVariant>& values) const;
    void requireDate(const QVector<QVariant>& values) const;
    // Refuses a delta that would take the account beyond AccBalance's range.
    void refuseBeyond(int account, RegisterSum delta);
    // Adds `delta` to the account's stored balance (or the batch's total).
    void addToBalance(int account, RegisterSum delta);
    qint64 insertRow(const QVector<QVariant>& values);
    void updateRow(qint64 rowid, const QVector<QVariant>& values);
    void removeRow(qint64 rowid, QObject* origin);
    // rowid 0: rows of the account not named one by one.
    void announce(int account, QObject* origin, qint64 rowid);
    void noteBalance(int account);
    // The bodies of promotePending, recomputeBalance and repairBalances, inside a change.
    int promote(const QDate& cutoff);
    void storeSum(int account);
    int repairAll(QStringList* beyond);
    // Runs `work` as one change over `tables` (the register and the accounts
    // are always part of it): inside the open batch, or as a batch of its own.
    void change(const QStringList& tables, const std::function<void()>& work);
    // Opens the batch's transaction over `tables` (committing the one open
    // when it lacks one of them).
    void openTransaction(const QStringList& tables);
    // Stores the held balances and commits the batch's transaction, then
    // announces; on failure nothing of it is stored and it throws.
    void commitTransaction();
    void announceHeld();
    void dropHeld();
    Pending& pending(int account);
    QString insertSql() const;
    QString updateSql() const;

    Database& m_db;
    int m_acctField;
    int m_dateField;
    int m_amountField;
    int m_debitField;
    int m_creditField;
    int m_batches = 0;
    QHash<int, Pending> m_pending;         // by account, while a batch is open
    QHash<int, QObject*> m_batchOrigins;   // accounts whose rows changed in the batch, by whom
    QHash<int, QList<qint64>> m_batchRows; // and which rows (empty: not named)
    QSet<int> m_batchBalances;             // accounts whose stored balance changed in the batch
    QStringList m_batchTables;             // tables the open batch's transaction takes besides the books'
    bool m_transaction = false;            // the batch's transaction is open
    int m_changes = 0;                     // changes running (the attach guard waits for them)
    int m_stored = 0;                      // commits made
    bool m_lastFailed = false;             // the last change (or its commit) failed
    std::unique_ptr<RegisterStore> m_registerStore[2];
    std::unique_ptr<AccountStore> m_accountStore;
};
