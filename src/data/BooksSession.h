#pragma once

#include "Books.h"
#include "Database.h"
#include "LedgroveError.h"
#include "RestoreJournal.h"

#include <QObject>
#include <QString>
#include <memory>

class BooksLock;

// The start-up could not open the data files: the message is the full text
// the user is shown before the program ends.
class StartupFailure : public LedgroveError {
public:
    using LedgroveError::LedgroveError;
};

// The books of one data folder as one process holds them: the folder's lock,
// the connection, the start-up (an interrupted restore settled, older table
// files brought up to date, missing ones made) and the books engine. One per
// process: the command line holds one for its command, the windows one for
// their run (their data module is built on it). Logic libraries take the
// session, its engine or its database.
class BooksSession : public QObject {
    Q_OBJECT
public:
    // The data folder: LEDGROVE_DATA_DIR when set, else /var/lib/ledgrove/CheckbookData.
    static QString defaultDataFolder();

    // Nothing is read or written until start() (or takeLock()).
    explicit BooksSession(const QString& dataFolder, QObject* parent = nullptr);
    ~BooksSession() override;

    const QString& dataFolder() const { return m_folder; }

    // Takes the folder's lock (BooksLock: creating the folder when missing),
    // once; later calls do nothing. Throws BooksInUse or LedgroveError as
    // BooksLock does.
    void takeLock();
    bool holdsLock() const { return m_lock != nullptr; }
    // True when the lock was taken over from a run that did not close the
    // books (BooksLock::lastRunUnfinished); false without the lock.
    bool lastRunUnfinished() const;

    // Opens the books: settles an interrupted restore (restoreRecovery() says
    // how), opens the connection, refuses books it cannot use (a newer or
    // read-only table file: LedgroveError naming it), brings older table
    // files up to date, makes the tables of a first start and the program's
    // own tables when they are missing, then looks for transfer rows without
    // their partner (unpairedAtOpen()). A reading failure is thrown as
    // StartupFailure. May be called again after close().
    void start();
    bool isStarted() const { return m_started; }
    // Closes the connection (checkpointing and detaching every table file);
    // the lock stays.
    void close();

    // The steps of start(), for the windows' data module, which opens its
    // views between them: the folder, recovery and table files...
    void initializeDatabase();
    // ...then the transfer check.
    void findUnpairedTransfers();

    RestoreJournal::Recovery restoreRecovery() const { return m_restoreRecovery; }
    // Whether stored balances may be behind their rows: the last run did not
    // close the books, or a restore was settled at this start.
    bool balancesNeedRepair() const;
    // Books::repairBalances (see there), announcing the accounts it changed.
    int repairBalances(QStringList* beyond = nullptr);

    // Transfer rows found without their partner at start(), each also a line
    // on ledgrove.data; the warning the user is shown for them (empty: none).
    const QList<UnpairedTransfer>& unpairedAtOpen() const { return m_unpairedAtOpen; }
    QString unpairedWarning() const;

    bool tableFileExists(const QString& table) const;

    Database& database() { return m_db; }
    // The books engine: every change to the register and the balances.
    Books& books() { return *m_books; }

    // Work that writes a table outside the books engine (reminder expansion,
    // CSV settings, search results) says so here, so that whatever caches
    // the table's rows (a window's view) reads them again. Never throws.
    void announceTableWritten(const QString& table);

signals:
    void tableWritten(const QString& table);

private:
    void createMissingTables();

    QString m_folder;
    std::unique_ptr<BooksLock> m_lock;
    Database m_db;
    std::unique_ptr<Books> m_books;
    bool m_started = false;
    RestoreJournal::Recovery m_restoreRecovery = RestoreJournal::Recovery::Nothing;
    QList<UnpairedTransfer> m_unpairedAtOpen;
    QStringList m_unreadable; // table files the start-up could not inspect
};

// The warning shown for the accounts BooksSession::repairBalances named in `beyond`.
QString BeyondBalanceWarning(const QStringList& beyond);
