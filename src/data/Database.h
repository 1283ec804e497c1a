#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <list>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct TableDef;

// Named statement parameters: name without the ':' → value. Names match
// without regard to case; a name used several times in a statement takes its
// one value everywhere. Values: QString, integers, double, bool (0/1), QDate
// (YYYY-MM-DD), Currency (ten-thousandths), null QVariant (NULL).
using SqlParams = QHash<QString, QVariant>;

// One result row: values by position, as SQLite returns them (qint64, double,
// QString, QByteArray or a null QVariant).
using SqlRow = QVector<QVariant>;

struct SqlResult {
    QStringList columns;
    QVector<SqlRow> rows;

    int columnIndex(const QString& name) const; // case-insensitive; -1 if absent
    QVariant value(int row, const QString& column) const;
};

// The one SQLite connection of the program. Every table lives in its own file
// "<Table>.nx1" in the data folder and is attached under the table's name on
// demand: before a statement is prepared the tables it names are attached,
// the least recently used being detached when every slot is taken. Tables
// must exist already (mode=rw) unless created through createTable().
//
// Table files keep a rollback journal, and the connection's main database is
// an empty file of its own in the data folder (commitFileName()): SQLite then
// commits a transaction that writes several table files through a
// super-journal beside that file, so the files change together or not at
// all, whenever the program stops or a write fails.
//
// Besides SQLite's own functions, statements may call
// ledgrove_contains(text, part): 1 when `part` occurs in `text` with case
// ignored as QString::contains(Qt::CaseInsensitive) ignores it (all of
// Unicode, where SQLite's lower() knows only ASCII), else 0 (also when either
// is NULL).
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the connection on a data folder (which must exist). Throws LedgroveError.
    void open(const QString& folder);
    // Detaches every table (no journal remains beside a table file) and closes.
    void close();
    // The connection's main database file in the data folder, and whether a
    // name in the data folder belongs to it (its journals and super-journals
    // included): never part of the books, never backed up.
    static QString commitFileName();
    static bool isCommitFile(const QString& fileName);
    bool isOpen() const { return m_db != nullptr; }
    const QString& folder() const { return m_folder; }

    QString tableFilePath(const QString& table) const;
    bool tableFileExists(const QString& table) const;

    // Creates the table's file with its columns, indexes, seed rows and the
    // schema version this program writes. The file is built under a
    // temporary name ("<Table>.nx1-creating"), synced and renamed into place,
    // so "<Table>.nx1" appears whole or not at all, even when the program is
    // killed half-way. Never touches an existing file: returns false if the
    // table file exists. Throws LedgroveError naming the table.
    bool createTable(const TableDef& table);

    // What a table file holds, read without changing it (no migration, no
    // journal mode set). `version` is the layout version of its header
    // (0 read as 1); meaningful when kind is Present.
    struct TableFileState {
        enum Kind {
            Missing,    // no file
            Unreadable, // not an SQLite database, or cannot be read: `error` says why
            NoTable,    // a database holding no table at all (a file left by a creation that stopped)
            Present,    // holds the table
            Other,      // holds tables, but not this one
        } kind = Missing;
        int version = 0;
        bool stamped = false; // the header records a version (files of the first layout may not)
        bool writable = true; // false: the file (or its folder) is read-only
        QString error;
    };
    TableFileState inspectTableFile(const QString& table) const;

    // The refusal of a file newer than this program, naming it and both versions.
    QString newerVersionMessage(const QString& table, int fileVersion) const;
    // "The table file X cannot be written ...": a read-only file found at open.
    QString readOnlyMessage(const QString& table) const;

    // Attaches the table now (if not attached), which brings an older file up
    // to date: see attach(). Throws what attach throws.
    void prepareTable(const QString& table);

    // Runs one statement or a script of several and returns the number of rows
    // the last statement changed. Throws LedgroveError with SQLite's message.
    // A single statement is prepared once and kept for the next run of the
    // same text (its tables are remembered with it, not searched for again).
    int exec(const QString& sql, const SqlParams& params = {});
    // One statement with positional parameters (?1, ?2, ...) bound in order.
    int execPositional(const QString& sql, const SqlRow& values);
    // Runs a statement to its end and returns every row.
    SqlResult query(const QString& sql, const SqlParams& params = {});
    // Streams rows to `row` until it returns false. The tables the statement
    // reads stay attached while it runs, so the callback may run statements
    // of its own.
    void forEach(const QString& sql, const SqlParams& params,
                 const std::function<bool(const QStringList& columns, const SqlRow& row)>& row);
    // The first column of every row, as integers (NULL as 0): for long lists
    // of keys, read without a QVariant per value.
    std::vector<qint64> integers(const QString& sql, const SqlParams& params = {});
    qint64 lastInsertRowId() const;
    // Runs `work` in one transaction: every change it makes to `tables`
    // commits together, or none does (the transaction is rolled back and the
    // exception passes on), across table files too. The tables are attached
    // first and stay attached throughout. Inside a running transaction it is
    // a savepoint: a failure undoes what `work` did and passes on, the outer
    // transaction goes on.
    void transaction(const QStringList& tables, const std::function<void()>& work);
    // The same in steps, for work that spans calls (an import's batches).
    // begin() attaches and pins `tables`; commit() and rollback() end the
    // innermost level. A table not attached cannot join a running
    // transaction (SQLite attaches nothing inside one): the attach guard, when
    // set, may end the transaction at that point (returns true) so that the
    // table can be attached; otherwise the statement is refused.
    void begin(const QStringList& tables);
    void commit();
    void rollback();
    bool inTransaction() const { return !m_levels.empty(); }
    bool isAttached(const QString& table) const;
    void setAttachGuard(std::function<bool()> guard) { m_attachGuard = std::move(guard); }
    // The user's words for a failed write to `tables` (the disk full, an I/O
    // error, a read-only file), or for a damaged file; public for the callers
    // that report a failure they caught.
    static QString describeFailure(int sqliteCode, const QString& sqliteMessage, const QStringList& tableFiles,
                                   bool writing);
    // How deep integrityCheck looks: Quick is PRAGMA quick_check (pages,
    // records and constraints; linear in the file's size), Full is PRAGMA
    // integrity_check (also that every index holds exactly its table's rows).
    enum class CheckDepth { Quick, Full };
    // The check of one table's file: empty when it is sound, else SQLite's
    // findings (or the error that stopped the check).
    QStringList integrityCheck(const QString& table, CheckDepth depth = CheckDepth::Full);

    // Tables named in a statement (outside literals and comments), as spelled
    // in the catalogue. Public for the tests of the attach logic.
    static QStringList tablesIn(const QString& sql);
    QStringList attachedTables() const; // most recently used first
    int maxAttached() const { return m_maxAttached; }

private:
    // Runs `sql` and hands each result row to `row` (the statement stands on
    // it) until `row` returns false; what forEach() and integers() share.
    void stepThrough(const QString& sql, const SqlParams& params,
                     const std::function<bool(sqlite3_stmt*, const QStringList& columns)>& row);
    struct Statement;
    struct Cached;
    // The kept statement for `sql` with its tables attached, or null when the
    // text holds more than one statement (or the kept one is already running).
    Cached* cached(const QString& sql);
    void bindNamed(Cached& c, const SqlParams& params);
    void dropCache();
    void attachFor(const QStringList& tables);
    // Attaches an existing table file. Refuses a read-only file and a file of
    // a newer layout version (both left untouched); brings a file of an older
    // version up to date: its WAL is checkpointed, a copy is set aside
    // (Schema::setAsidePath) and the migrations run in one transaction that
    // also records the new version.
    void attach(const QString& table);
    void upgrade(const QString& table, int fromVersion);
    void detach(const QString& table);
    void touch(const QString& table);
    [[noreturn]] void fail(const QString& context) const;
    std::unique_ptr<Statement> prepare(const QString& sql, const SqlParams& params, int& consumed);

    sqlite3* m_db = nullptr;
    QString m_folder;
    std::list<QString> m_lru;   // attached tables, most recent first
    QHash<QString, int> m_pins; // tables in use by a running forEach
    int m_maxAttached = 10;
    QHash<QString, Cached*> m_cache; // kept statements by text
    struct Level {
        QStringList tables;
        QByteArray savepoint; // empty for the outermost level
    };
    std::vector<Level> m_levels; // running transaction, outermost first
    bool m_rolledBack = false;   // SQLite ended the running transaction on an error
    QString m_rollbackCause;     // ...with these words
    std::function<bool()> m_attachGuard;
    bool m_counting = false;     // the main database counts the commits
    qint64 m_changesAtBegin = 0; // sqlite3_total_changes64 when the outermost level began
    qint64 commitCount();        // -1 when it cannot be read
    // Whether a commit that reported an error stored the change (the count
    // it wrote is the one stored).
    bool committedDespiteError(qint64 counted);
    // Throws when the running transaction was ended by SQLite under its feet.
    void requireLiveTransaction() const;
    [[noreturn]] void failStatement(sqlite3_stmt* stmt, const QStringList& tables);
};
