#pragma once

#include "Books.h"
#include "BooksSession.h"
#include "Currency.h"
#include "Database.h"
#include "LedgroveError.h"
#include "Query.h"
#include "RestoreJournal.h"
#include "TableView.h"

#include <QObject>
#include <memory>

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

// The windows' data module: their long-lived table views, the data sources
// and the query objects, built on the books session (the connection, the
// start-up and the books engine). Created after the session, destroyed before it.
class TDataModule2 : public QObject {
    Q_OBJECT
    // Declared first: the query objects below hold the connection.
    std::unique_ptr<BooksSession> m_ownSession; // when the module made its own
    BooksSession& m_session;
    Database& m_db;
    QString m_folder;
    Books* m_books;

public:
    // The data folder: LEDGROVE_DATA_DIR when set, else /var/lib/ledgrove/CheckbookData.
    static QString defaultDataFolder();

    // On a session of its own for `dataFolder` (without the folder's lock).
    explicit TDataModule2(const QString& dataFolder, QObject* parent = nullptr);
    // On `session`, which outlives the module.
    explicit TDataModule2(BooksSession& session, QObject* parent = nullptr);
    ~TDataModule2() override;

    BooksSession& session() { return m_session; }

    // Start-up: the session's start-up (its errors pass through unchanged)
    // unless the session is started already, then OpenForRegister, then the
    // transfer check; an opening failure is thrown as StartupFailure.
    void DataModuleCreate();
    // Before anything reads a table, finishes or undoes a restore that was
    // interrupted (RestoreJournal::recover); restoreRecovery() says which.
    void InitializeDatabase();
    RestoreJournal::Recovery restoreRecovery() const { return m_session.restoreRecovery(); }
    bool TableFileExists(const QString& table) const;
    void OpenForRegister();

    void CloseAllTables();
    void OpenAllTables();

    // The named counter's next value (Books::GetNextID).
    int GetNextID(const QString& key);

    // AccHeader of an accounts row: name, four spaces, balance "#,##0.00", at most 60 characters.
    QString nxAccountsCalcFields(int row) const;
    // Recomputes the stored balance of the current account (or of any account)
    // from the full sum of its register (Books::recomputeBalance).
    void UpdateAccountBalanceFromSQL();
    void UpdateAccountBalance(int accNumber);
    // Recomputes the current account's balance from the full sum, re-reads the
    // accounts and keeps the same account current; then announces balanceRefreshed().
    void ApplyBalanceAndRefreshUI();
    // Batch work on the register (an import): the balance writes wait for the
    // last release (Books::beginBatch/endBatch). Holds nest.
    void holdBalanceRefresh();
    void releaseBalanceRefresh();

    // The books engine: every change to the register and the balances.
    Books& books() { return *m_books; }
    // Transfer rows found without their partner by DataModuleCreate (each one
    // also a line on ledgrove.data), for the window to report.
    const QList<UnpairedTransfer>& unpairedAtOpen() const { return m_session.unpairedAtOpen(); }
    // The warning the user is shown for them; empty when there are none.
    QString unpairedWarning() const { return m_session.unpairedWarning(); }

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
    // An account's stored balance (or import stamp) changed and the accounts
    // view shows it: for what displays them (the header, the account list).
    void balanceRefreshed();

private:
    TDataModule2(std::unique_ptr<BooksSession> own, BooksSession* session, QObject* parent);
    TableView* addView(const QString& table, const QString& name);
    DataSource* addSource(const QString& name, TableView* view);
    void refreshAccountsView();
    // What the engine announces: views other than the writer re-read the
    // account's rows; the accounts view takes the stored balance. Never throw.
    void registerWritten(int account, QObject* origin, const QList<qint64>& rowids);
    void accountWritten(int account);
    // A table written outside the engine: its open views re-read it.
    void tableWritten(const QString& table);

    QList<TableView*> m_views;
    QStringList m_owned;
};
