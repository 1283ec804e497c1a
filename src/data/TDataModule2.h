#pragma once

#include "Currency.h"
#include "Database.h"
#include "LedgroveError.h"
#include "Query.h"
#include "RestoreJournal.h"
#include "TableView.h"

#include <QLoggingCategory>
#include <QObject>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcData)

// A register total: wide enough that no count of rows of any amount overflows it.
__extension__ typedef __int128 RegisterSum;

// The start-up could not open the data files: the message is the full text
// the user is shown before the program ends.
class StartupFailure : public LedgroveError {
public:
    using LedgroveError::LedgroveError;
};

// What a window binds a grid or edit box to: a named handle on a view.
class DataSource : public QObject {
    Q_OBJECT
public:
    DataSource(const QString& name, TableView* view, QObject* parent) : QObject(parent), m_view(view) {
        setObjectName(name);
    }
    TableView* view() const { return m_view; }

private:
    TableView* m_view;
};

// The single owner of the database connection, the long-lived table views,
// the data sources and the query objects. Created first, destroyed last.
class TDataModule2 : public QObject {
    Q_OBJECT
    // Declared first: the query objects below hold the connection.
    QString m_folder;
    Database m_db;

public:
    // The data folder: LEDGROVE_DATA_DIR when set, else /var/lib/ledgrove/CheckbookData.
    static QString defaultDataFolder();

    explicit TDataModule2(const QString& dataFolder, QObject* parent = nullptr);
    ~TDataModule2() override;

    // Start-up: InitializeDatabase (its errors pass through unchanged), then
    // OpenForRegister; an opening failure is thrown as StartupFailure.
    void DataModuleCreate();
    // Before anything reads a table, finishes or undoes a restore that was
    // interrupted (RestoreJournal::recover); restoreRecovery() says which.
    void InitializeDatabase();
    RestoreJournal::Recovery restoreRecovery() const { return m_restoreRecovery; }
    bool TableFileExists(const QString& table) const;
    void CreateMissingTables();
    void OpenForRegister();

    void CloseAllTables();
    void OpenAllTables();

    int GetNextID(const QString& key);

    // Sign rule of the register view: CrTransAmount := CrAmountDebit - CrAmountCredit.
    void nxCkRegCrAmountDebitChange();
    // AccHeader of an accounts row: name, four spaces, balance "#,##0.00", at most 60 characters.
    QString nxAccountsCalcFields(int row) const;
    // Recomputes the stored balance of the current account (or of any account)
    // from the full sum of its register.
    void UpdateAccountBalanceFromSQL();
    void UpdateAccountBalance(int accNumber);
    // Recomputes the current account's balance from the full sum, re-reads the
    // accounts and keeps the same account current; then announces balanceRefreshed().
    void ApplyBalanceAndRefreshUI();
    // Posts and deletes through nxCkReg keep the balance as a running total
    // instead: the full sum is taken once for the account (at its first
    // change, or by the operations above) and each change adds its
    // difference. The total is held wide enough that no count of rows can
    // overflow it; a balance beyond what AccBalance holds is refused.
    // Batch work on the register (an import) may hold the recomputation that
    // every post and delete through nxCkReg triggers: while a hold is active
    // those only mark the balance stale, and releasing the last hold runs
    // ApplyBalanceAndRefreshUI once when it is stale. Holds nest.
    void holdBalanceRefresh();
    void releaseBalanceRefresh();
    // Drops the running total, so the next change takes the full sum again:
    // for register rows written by SQL behind the register view.
    void forgetRunningTotal() { m_runningAccount = QVariant(); }

    const QString& dataFolder() const { return m_folder; }
    Database& database() { return m_db; }
    // The thirteen views in the module's order.
    const QList<TableView*>& tableViews() const { return m_views; }
    // Every owned object in the module's order (views, data sources, queries).
    const QStringList& ownedObjects() const { return m_owned; }

    // Views, in the module's order.
    TableView* nxAccounts;
    TableView* nxChartMajor;
    TableView* nxChartMinor;
    TableView* nxCkReg;
    TableView* nxDailyBalance;
    TableView* nxFutureReminders;
    TableView* nxReminders;
    TableView* nxNames;
    TableView* nxCalendarReminders;
    TableView* nxcsvMapping;
    TableView* nxPayees;
    TableView* nxCheckRegisterAll;
    TableView* nxSearchResults;

    DataSource* dsnxAccounts;
    DataSource* dsnxCkReg;
    DataSource* dsnxChartMajor;
    DataSource* dsnxChartMinor;
    DataSource* dsnxNames;
    DataSource* dsnxReminders;
    DataSource* dsPayees;

    Query qryIDGen;
    Query qryAccounts;
    Query nxQuery1;
    Query nxQuery2;
    Query qTransQuery;

signals:
    // The current account's stored balance was recomputed and the accounts re-read.
    void balanceRefreshed();

private:
    TableView* addView(const QString& table, const QString& name);
    DataSource* addSource(const QString& name, TableView* view);
    // AccBalance less AccBegBal: the sum of the account's register amounts.
    Currency registerTotal(const QVariant& accNumber);
    void nxCkRegBeforePost();
    void nxCkRegAfterPost();
    void nxCkRegAboutToRemove(int row);
    void nxCkRegAfterDelete();
    struct RowAmount {
        QVariant account; // null: no stored row
        qint64 amount = 0;
    };
    // Applies a register change (the row as it was, the row as it is) to the
    // running total and the stored balances, then refreshes what shows them.
    void applyRegisterChange(const RowAmount& before, const RowAmount& after);
    void addToStoredBalance(const QVariant& accNumber, qint64 delta);
    // The running register total of `accNumber`, seeded by the full sum.
    RegisterSum runningTotal(const QVariant& accNumber);
    // Stores AccBegBal + the running total as the current account's AccBalance.
    void storeCurrentBalance();
    // Takes the full sum of the current account: once when it is made
    // current, or `again` (the register was read afresh).
    void seedRunningTotal(bool again);
    void refreshAccountsView();

    QList<TableView*> m_views;
    RestoreJournal::Recovery m_restoreRecovery = RestoreJournal::Recovery::Nothing;
    QStringList m_owned;
    int m_balanceHolds = 0;
    bool m_balanceStale = false;
    RowAmount m_postedFrom;    // the row being stored, as it was before the edit
    RowAmount m_removed;       // the row being deleted
    QVariant m_runningAccount; // null: no running total yet
    RegisterSum m_runningTotal = 0;
};
