/*
 * Runs one SQLite connection for a folder of books, where each table lives in its own ".nx1" file
 * that is attached only while needed, and the connection's main database is a small file that
 * counts commits. Each statement is scanned by tablesIn for known table names, and attachFor
 * attaches those tables, releasing the least recently used unpinned ones when the attach limit is
 * reached. A single statement is prepared once and kept in m_cache; scripts and statements that
 * are already running are prepared afresh each time. begin, commit and rollback nest as one SQLite
 * transaction with savepoints inside it, and pin their tables until they end; m_rolledBack and
 * m_rollbackCause remember when SQLite ended the transaction by itself. open must come before any
 * other call, and close undoes all of it.
 */
#include "Database.h"
#include "DataLog.h"

#include "Currency.h"
#include "FileSystem.h"
#include "LedgroveError.h"
#include "Schema.h"
#include "SchemaMigrations.h"
#include "SqliteCalls.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

#include <QLoggingCategory>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

// "ledgrove.data", defined with the data module.

int SqlResult::columnIndex(const QString& name) const {
    // Compares case-insensitively in column order, so when two columns share a name the first one
    // wins; returns -1 when no column matches.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Throws for an unknown column name rather than returning an invalid QVariant; `row` must be a
// valid index into rows.
QVariant SqlResult::value(int row, const QString& column) const {
    const int c = columnIndex(column);
    if (c < 0)
        throw LedgroveError(QStringLiteral("Field '%1' not found").arg(column));
    return rows.at(row).at(c);
}

// Owns a statement that is prepared for one run only; it is finalized when the unique_ptr goes,
// and sqlite3_finalize(nullptr) does nothing, so an empty statement costs nothing.
struct Database::Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// A kept statement together with what each rerun needs: the tables it names (attached again before
// every run), its parameter names by position and its result columns.
struct Database::Cached {
    sqlite3_stmt* stmt = nullptr;
    QStringList tables;
    QStringList paramNames; // by position, without the leading ':' (empty for '?')
    QStringList columns;
    // Set and cleared by KeptRun. While it is true, cached() hands out no second use of the
    // statement and dropCache() keeps it.
    bool running = false;
    ~Cached() { sqlite3_finalize(stmt); }
};

namespace {
// How many statements are kept at most; beyond it the cache starts afresh.
constexpr int kMaxCached = 64;
} // namespace

namespace {

// Binds `v` by its runtime type. Invalid and null values become SQL NULL, every integral type
// becomes a 64-bit integer and true becomes 1; any type not listed goes in as UTF-8 text.
void bindValue(sqlite3_stmt* stmt, int i, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, i);
        return;
    }
    const int type = v.metaType().id();
    // Currency is a registered user type whose id is not a compile-time constant, so it is tested
    // before the switch; it is stored as its raw integer.
    if (type == qMetaTypeId<Currency>()) {
        sqlite3_bind_int64(stmt, i, v.value<Currency>().raw());
        return;
    }
    switch (type) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, i, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        sqlite3_bind_int64(stmt, i, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, i, v.toDouble());
        return;
    // An invalid date is stored as NULL rather than as empty text. Valid dates are stored as ISO
    // text, which sorts in date order.
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid()) {
            sqlite3_bind_null(stmt, i);
            return;
        }
        const QByteArray text = d.toString(Qt::ISODate).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `text` is
        // destroyed when the function returns.
        sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

// Converts by the value's storage class in this row, not by the column's declared type. Integers
// come back as qint64, so a Currency column reads as a plain number, and NULL comes back as an
// invalid QVariant.
QVariant columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
    default:
        return QVariant();
    }
}

// The names are the ones SQLite reports for the result columns (the alias where there is one); a
// statement that returns no rows still has them.
QStringList columnNames(sqlite3_stmt* stmt) {
    QStringList names;
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(sqlite3_column_name(stmt, i));
    return names;
}

// How long a statement waits for another program's write to the same books
// (the window and the command line) before it gives up.
constexpr int kBusyTimeoutMs = 5000;

// ATTACH the file at `path` under `name` with the given URI mode ("rw": it
// must exist; "rwc": it may be created). Throws naming the file.
void attachFile(sqlite3* db, const QString& name, const QString& path, const char* mode) {
    // A file: URI lets the "mode" query parameter apply; open() sets SQLITE_OPEN_URI on the
    // connection, so ATTACH accepts it.
    QUrl uri = QUrl::fromLocalFile(path);
    uri.setScheme(QStringLiteral("file"));
    const QByteArray uriText = uri.toEncoded() + "?mode=" + mode;
    sqlite3_stmt* stmt = nullptr;
    // The path is bound as ?1, so quotes inside it cannot change the SQL. The schema name is
    // placed in double quotes inside the text.
    const QByteArray sql = QStringLiteral("ATTACH DATABASE ?1 AS \"%1\"").arg(name).toUtf8();
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, uriText.constData(), int(uriText.size()), SQLITE_TRANSIENT);
        rc = stepStatement(stmt);
    }
    // When prepare fails, stmt stays null and rc is not SQLITE_DONE, so this finalize does nothing
    // and the connection's error message ends up in the exception.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw LedgroveError(QStringLiteral("Cannot open table file %1: %2")
                                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(sqlite3_errmsg(db))));
}

// Removes the file and every journal SQLite may have left beside it. Names that do not exist are
// passed over, because QFile::remove only returns false for them.
void removeWithJournals(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// fsync of a file or a folder; false with the system's reason on failure.
bool syncPath(const QString& path, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    // O_RDONLY also opens a directory, which is how createTable syncs the folder entry after a
    // rename.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// POSIX rename replaces an existing target in one step when both paths are on the same file
// system.
bool renamePath(const QString& from, const QString& to, QString* why) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(to), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

} // namespace

Database::Database() = default;

Database::~Database() {
    try {
        close();
    } catch (...) {
        // Destruction never throws; close() has already released what it could.
    }
}

namespace {

// ledgrove_contains(text, part): 1 when `part` occurs in `text` with case
// ignored as QString::contains(part, Qt::CaseInsensitive) ignores it; 0 when
// it does not or either is NULL. ASCII text is compared byte by byte; other
// text goes through QString, whose case folding covers all of Unicode.
void sqlContains(sqlite3_context* context, int, sqlite3_value** argv) {
    // sqlite3_value_text returns null for SQL NULL, which sends either NULL argument to the result
    // 0 below. The bytes are read after the text, so the lengths are those of the UTF-8 form.
    const auto* text = sqlite3_value_text(argv[0]);
    const int textSize = sqlite3_value_bytes(argv[0]);
    const auto* part = sqlite3_value_text(argv[1]);
    const int partSize = sqlite3_value_bytes(argv[1]);
    if (!text || !part) {
        sqlite3_result_int(context, 0);
        return;
    }
    // One byte at or above 0x80 in either argument sends both to the QString comparison; the
    // byte-wise search below handles only pure ASCII.
    bool ascii = true;
    for (int i = 0; i < textSize && ascii; ++i)
        ascii = text[i] < 0x80;
    for (int i = 0; i < partSize && ascii; ++i)
        ascii = part[i] < 0x80;
    if (!ascii) {
        const QString haystack = QString::fromUtf8(reinterpret_cast<const char*>(text), textSize);
        const QString needle = QString::fromUtf8(reinterpret_cast<const char*>(part), partSize);
        sqlite3_result_int(context, haystack.contains(needle, Qt::CaseInsensitive) ? 1 : 0);
        return;
    }
    // ASCII letters only (the locale's tolower() could map a byte otherwise).
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : char(c); };
    // An empty `part` matches any text that is not NULL, which agrees with QString::contains on an
    // empty needle.
    if (partSize == 0) {
        sqlite3_result_int(context, 1);
        return;
    }
    const char first = lower(part[0]);
    // Tries each start at which `part` still fits. Example: for text "Hello World" (11 bytes) and
    // part "WOR" (3 bytes), start runs from 0 to 8; at 6 the 'W' lowers to 'w', then "or" matches,
    // i reaches 3 and the result is 1.
    for (int start = 0; start + partSize <= textSize; ++start) {
        if (lower(text[start]) != first)
            continue;
        int i = 1;
        while (i < partSize && lower(text[start + i]) == lower(part[i]))
            ++i;
        if (i == partSize) {
            sqlite3_result_int(context, 1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

} // namespace

// Replaces any connection already open. If the commit file cannot be used, the connection falls
// back to an in-memory main database with m_counting false, and only when even that fails does it
// throw.
void Database::open(const QString& folder) {
    close();
    if (!QFileInfo(folder).isDir())
        throw LedgroveError(QStringLiteral("Data folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)));
    // The main database is an empty file of its own: the super-journal that
    // makes a commit over several table files atomic lies beside it. In a
    // folder where it cannot be made (read-only books) nothing is written
    // anyway, and the connection's main database stays in memory.
    const QString commitFile = QDir(folder).filePath(commitFileName());
    // SQLITE_OPEN_URI is needed so that attachFile can attach through file: URIs with a mode; the
    // in-memory fallback passes it for the same reason.
    int rc = sqlite3_open_v2(QFile::encodeName(commitFile).constData(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    // It counts the commits: after a commit that reported an error, the
    // count read back says whether the change was stored all the same (the
    // disk can fail after the point where the commit is made).
    m_counting = rc == SQLITE_OK && execSql(m_db,
                                            "PRAGMA main.journal_mode=DELETE; PRAGMA main.synchronous=FULL; "
                                            "CREATE TABLE IF NOT EXISTS main.LedgroveCommits (n INTEGER NOT NULL); "
                                            "INSERT INTO main.LedgroveCommits SELECT 0 WHERE NOT EXISTS "
                                            "(SELECT 1 FROM main.LedgroveCommits);",
                                            nullptr, nullptr, nullptr) == SQLITE_OK;
    if (rc != SQLITE_OK || !m_counting) {
        qCInfo(lcData, "Cannot open %s (%s): changes over several table files are not made together",
               qPrintable(QDir::toNativeSeparators(commitFile)), m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_counting = false;
        rc = sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    }
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw LedgroveError(QStringLiteral("Cannot open the database: %1").arg(msg));
    }
    // Extended codes let describeFailure tell, for example, SQLITE_IOERR_FSYNC from a plain
    // SQLITE_IOERR; it takes the primary code from the low byte.
    sqlite3_extended_result_codes(m_db, 1);
    // A short overlap with another program writing the books waits instead of failing.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Passing -1 to sqlite3_limit reads the limit without changing it. The main database does not
    // count against it, so up to this many table files are attached at once.
    m_maxAttached = qMin(10, sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, -1));
    // Registers sqlContains as a deterministic, innocuous two-argument function, so that SQL can
    // write ledgrove_contains(text, part).
    sqlite3_create_function_v2(m_db, "ledgrove_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, sqlContains, nullptr, nullptr, nullptr);
    // The folder is recorded only after the connection works; tableFilePath builds every path from
    // it.
    m_folder = folder;
}

// Frees and removes every kept statement except running ones, so the stepping loop of a running
// statement never loses its handle. erase returns the next iterator, so the walk continues without
// skipping.
void Database::dropCache() {
    // A statement still running (a forEach whose callback runs others) stays.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if ((*it)->running) {
            ++it;
            continue;
        }
        delete *it;
        it = m_cache.erase(it);
    }
}

QString Database::commitFileName() {
    return QStringLiteral("ledgrove.commit");
}

// A prefix match, so the commit file's journals (for example its "-mj" super-journals) also count
// as the commit file.
bool Database::isCommitFile(const QString& fileName) {
    return fileName.startsWith(commitFileName());
}

// Does nothing when already closed. An open transaction is rolled back and every level and pin is
// dropped before the tables are detached.
void Database::close() {
    if (!m_db)
        return;
    if (!m_levels.empty()) {
        execSql(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_levels.clear();
        m_pins.clear();
    }
    m_rolledBack = false;
    dropCache();
    // Copied because detach() removes entries from m_lru while the loop runs; a table that cannot
    // be detached is passed over.
    const std::list<QString> attached = m_lru;
    for (const QString& t : attached) {
        try {
            detach(t);
        } catch (...) {
        }
    }
    // sqlite3_close_v2 lets the connection go once any statements still alive are finalized,
    // instead of failing with SQLITE_BUSY.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_lru.clear();
    m_pins.clear();
}

// Adds a slash only when the folder lacks one. Example: folder "/books" and table "Accounts" give
// "/books/Accounts.nx1".
QString Database::tableFilePath(const QString& table) const {
    QString path = m_folder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QDir::separator()))
        path += QLatin1Char('/');
    return path + table + QStringLiteral(".nx1");
}

bool Database::tableFileExists(const QString& table) const {
    return QFileInfo::exists(tableFilePath(table));
}

// Throws with the connection's latest error, prefixed by `context` when one is given.
void Database::fail(const QString& context) const {
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
    throw LedgroveError(context.isEmpty() ? msg : context + QStringLiteral(": ") + msg);
}

// Moves the table to the front (most recently used) without copying; a table that is not attached
// is left out.
void Database::touch(const QString& table) {
    auto it = std::find(m_lru.begin(), m_lru.end(), table);
    if (it != m_lru.end())
        m_lru.splice(m_lru.begin(), m_lru, it);
}

// Requires an open connection and an existing file; an attach never creates a file, and
// createTable is the only way to make one.
void Database::attach(const QString& table) {
    if (!m_db)
        throw LedgroveError(QStringLiteral("The database is closed."));
    const QString path = tableFilePath(table);
    if (!QFileInfo::exists(path))
        throw LedgroveError(QStringLiteral("Table %1 cannot be opened: its file %2 does not exist.")
                                .arg(table, QDir::toNativeSeparators(path)));
    // Make room: release the least recently used table that no running
    // statement holds. While a statement streams rows, tables read in the
    // meantime keep their read transaction and cannot be released yet.
    while (int(m_lru.size()) >= m_maxAttached) {
        // Least recently used first. Example: with 10 attached and the limit 10, a pinned last
        // entry is skipped and the next-to-last one is released instead.
        const QStringList candidates(m_lru.rbegin(), m_lru.rend());
        bool freed = false;
        for (const QString& name : candidates) {
            if (m_pins.value(name))
                continue;
            try {
                detach(name);
                freed = true;
                break;
            } catch (const LedgroveError&) {
            }
        }
        // Every attached table is pinned, or could not be detached, so no room can be made.
        if (!freed)
            throw LedgroveError(QStringLiteral("Too many tables in use at once."));
    }
    attachFile(m_db, table, path, "rw");
    // Listed before the checks below so that refuse() finds it and detaches it again.
    m_lru.push_front(table);
    // Everything below leaves the file as it was found when it refuses it.
    auto refuse = [&](const QString& message) {
        try {
            detach(table);
        } catch (const LedgroveError&) {
        }
        throw LedgroveError(message);
    };
    // sqlite3_db_readonly returns 1 when SQLite opened the attached file read-only, even though
    // "rw" was asked for.
    if (sqlite3_db_readonly(m_db, table.toUtf8().constData()) == 1)
        refuse(readOnlyMessage(table));
    // Reading the header touches the file: a file that is not a database is
    // reported here, naming the file, and left as it is.
    int version = 0;
    bool unstamped = false; // written before versions were recorded
    {
        const QByteArray sql = QStringLiteral("PRAGMA \"%1\".user_version").arg(table).toUtf8();
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK && (rc = stepStatement(stmt)) == SQLITE_ROW) {
            // A raw header value of 0 means the version was never written. The value that is
            // compared is the one Schema::versionOfHeader derives from the header.
            unstamped = sqlite3_column_int(stmt, 0) == 0;
            version = Schema::versionOfHeader(sqlite3_column_int(stmt, 0));
        }
        sqlite3_finalize(stmt);
        // Covers both a failed prepare and a failed read, such as a file that is not a database;
        // the message names the file.
        if (rc != SQLITE_ROW)
            refuse(QStringLiteral("Cannot open table file %1: %2")
                       .arg(QDir::toNativeSeparators(path), QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    const int current = Schema::currentVersion(table);
    if (version > current)
        refuse(newerVersionMessage(table, version));
    char* err = nullptr;
    if (version < current) {
        try {
            // A failed upgrade is turned into a refusal, so the table is detached again and stays
            // unattached.
            upgrade(table, version);
        } catch (const LedgroveError& e) {
            refuse(e.message());
        }
    } else if (unstamped) {
        // The first layout, unchanged: it only records its version.
        const QByteArray stamp = QStringLiteral("PRAGMA \"%1\".user_version = %2").arg(table).arg(current).toUtf8();
        if (execSql(m_db, stamp.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "unknown error");
            sqlite3_free(err);
            refuse(QStringLiteral("Cannot open table file %1: %2").arg(QDir::toNativeSeparators(path), msg));
        }
    }
    // A rollback journal, so that a commit over several files is atomic
    // (after an upgrade: the copy set aside is the file as it was).
    const QByteArray pragmas =
        QStringLiteral("PRAGMA \"%1\".journal_mode=DELETE; PRAGMA \"%1\".synchronous=FULL;").arg(table).toUtf8();
    // Runs after any upgrade, so the files this connection commits together all use a rollback
    // journal.
    if (execSql(m_db, pragmas.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        refuse(QStringLiteral("Cannot open table file %1: %2").arg(QDir::toNativeSeparators(path), msg));
    }
}

// The migrations found must lead exactly from fromVersion to the current version. Example: from 2
// to 4 needs two steps; if only one is found, this throws before anything is copied or changed.
void Database::upgrade(const QString& table, int fromVersion) {
    const QString path = tableFilePath(table);
    const int current = Schema::currentVersion(table);
    const auto steps = Schema::migrationsFrom(table, fromVersion);
    if (steps.empty() || fromVersion + int(steps.size()) != current)
        throw LedgroveError(QStringLiteral("The table file %1 has the layout version %2, which this program cannot "
                                           "bring up to date. Nothing was changed.")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(fromVersion));
    // Returns the error rather than throwing it, so each caller writes `throw failed(...)`.
    auto failed = [&](const QString& what) {
        return LedgroveError(QStringLiteral("Cannot bring the table file %1 up to date (version %2 to %3): %4")
                                 .arg(QDir::toNativeSeparators(path))
                                 .arg(fromVersion)
                                 .arg(current)
                                 .arg(what));
    };
    // The copy is taken from the file alone: put what a WAL journal of an
    // earlier version holds into it first.
    char* err = nullptr;
    // TRUNCATE folds the WAL into the file and empties it; on a file that is not in WAL mode it
    // changes nothing.
    const QByteArray checkpoint = QStringLiteral("PRAGMA \"%1\".wal_checkpoint(TRUNCATE)").arg(table).toUtf8();
    if (execSql(m_db, checkpoint.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw failed(msg);
    }
    // The copy is made before any migration statement runs, so it holds the file as it was at
    // fromVersion.
    const QString copy = Schema::setAsidePath(path, fromVersion);
    FileSystem::copyFile(path, copy);
    qCWarning(lcData, "Set aside a copy of %s (layout version %d) as %s before bringing it to version %d",
              qPrintable(QDir::toNativeSeparators(path)), fromVersion, qPrintable(QDir::toNativeSeparators(copy)),
              current);
    // One script from BEGIN to COMMIT, so that all steps and the new user_version are stored
    // together or not at all. Each migration's statements are joined with ";" and closed with one.
    QString script = QStringLiteral("BEGIN;\n");
    for (const Migration* m : steps)
        script += m->statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n");
    script += QStringLiteral("PRAGMA \"%1\".user_version = %2;\nCOMMIT;").arg(table).arg(current);
    if (execSql(m_db, script.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        // Rolls back only if the script stopped inside its transaction; if autocommit is already
        // back, SQLite ended it or BEGIN never ran.
        if (!sqlite3_get_autocommit(m_db))
            execSql(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw failed(msg);
    }
    qCInfo(lcData, "Brought %s from layout version %d to %d", qPrintable(QDir::toNativeSeparators(path)), fromVersion,
           current);
}

// Compares the definition's own name rather than the argument, so the attachment list holds one
// spelling of each table.
void Database::prepareTable(const QString& table) {
    const TableDef& def = Schema::require(table);
    if (std::find(m_lru.begin(), m_lru.end(), def.name) != m_lru.end())
        return;
    attachFor({def.name});
}

QString Database::newerVersionMessage(const QString& table, int fileVersion) const {
    return QStringLiteral("The table file %1 was written by a newer Ledgrove: its layout is version %2, and this "
                          "program knows version %3 at most. Nothing was changed; open these books with the newer "
                          "Ledgrove.")
        .arg(QDir::toNativeSeparators(tableFilePath(table)))
        .arg(fileVersion)
        .arg(Schema::currentVersion(table));
}

QString Database::readOnlyMessage(const QString& table) const {
    return QStringLiteral("The table file %1 cannot be written: it or its folder is read-only. "
                          "Make it writable and start again.")
        .arg(QDir::toNativeSeparators(tableFilePath(table)));
}

// A missing file returns the default state. `writable` also needs the folder to be writable,
// because SQLite makes its journal files beside the file.
Database::TableFileState Database::inspectTableFile(const QString& table) const {
    TableFileState state;
    const QString path = tableFilePath(table);
    const QFileInfo info(path);
    if (!info.exists())
        return state;
    state.writable = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
    // A connection of its own, so that nothing is attached, migrated or
    // switched to another journal mode. Closing it applies a journal left by
    // a run that stopped, which changes no content.
    //
    // A file with no journal beside it holds all of its content itself: it
    // is read as it lies (read-only, no locks), which spares making and
    // removing the -wal and -shm files a connection to a WAL file needs.
    // Every open inspects every table file, so this is most of what opening
    // the books costs. A journal beside the file means another connection or
    // an interrupted write: then the file is read through a full connection.
    sqlite3* db = nullptr;
    // Neither a WAL nor a rollback journal lies beside the file, so the file alone holds all of
    // its content.
    const bool settled =
        !QFileInfo::exists(path + QLatin1String("-wal")) && !QFileInfo::exists(path + QLatin1String("-journal"));
    int rc = SQLITE_OK;
    if (settled) {
        QUrl uri = QUrl::fromLocalFile(path);
        uri.setScheme(QStringLiteral("file"));
        // immutable=1 makes SQLite read the file without taking locks and without looking for
        // journals.
        const QByteArray uriText = uri.toEncoded() + "?immutable=1";
        rc = sqlite3_open_v2(uriText.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    } else {
        const QByteArray file = QFile::encodeName(path);
        // A full read-write connection, so that a journal left behind can be dealt with while the
        // file is read.
        rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    auto unreadable = [&](const QString& why) {
        state.kind = TableFileState::Unreadable;
        state.error = why;
    };
    // sqlite3_close_v2 accepts a null handle when opening did not even produce one.
    if (rc != SQLITE_OK) {
        unreadable(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        return state;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_stmt* stmt = nullptr;
    // One query returns both the number of tables in the file and whether this table is among
    // them, compared without case.
    rc = sqlite3_prepare_v2(db,
                            "SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'), "
                            "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE)",
                            -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        rc = stepStatement(stmt);
    }
    if (rc == SQLITE_ROW) {
        const int tables = sqlite3_column_int(stmt, 0);
        const int ours = sqlite3_column_int(stmt, 1);
        // Example: a file with tables "X" and "Y", inspected for "Accounts", gives tables 2 and
        // ours 0, so Other; a file with no tables gives NoTable.
        state.kind = ours > 0 ? TableFileState::Present : tables == 0 ? TableFileState::NoTable : TableFileState::Other;
    } else {
        unreadable(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(stmt);
    // The version is read only when the table is present; `stamped` stays false when the header's
    // user_version is 0.
    if (state.kind == TableFileState::Present) {
        stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
            stepStatement(stmt) == SQLITE_ROW) {
            state.stamped = sqlite3_column_int(stmt, 0) != 0;
            state.version = Schema::versionOfHeader(sqlite3_column_int(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return state;
}

// Does nothing for a table that is not attached. The entry is removed before the DETACH and put
// back at the least recently used end when the DETACH fails, for example while a transaction holds
// the file.
void Database::detach(const QString& table) {
    auto it = std::find(m_lru.begin(), m_lru.end(), table);
    if (it == m_lru.end())
        return;
    m_lru.erase(it);
    const QByteArray sql = QStringLiteral("DETACH DATABASE \"%1\"").arg(table).toUtf8();
    char* err = nullptr;
    if (execSql(m_db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        m_lru.push_back(table);
        throw LedgroveError(QStringLiteral("Cannot release table %1: %2").arg(table, msg));
    }
}

bool Database::isAttached(const QString& table) const {
    return std::find(m_lru.begin(), m_lru.end(), table) != m_lru.end();
}

// Ordered from most to least recently used.
QStringList Database::attachedTables() const {
    return QStringList(m_lru.begin(), m_lru.end());
}

// Throws at once when the statement names more tables than may be attached. Otherwise it attaches
// the missing ones, pinning all of the statement's tables around each attach so that making room
// never releases a table this statement needs.
void Database::attachFor(const QStringList& tables) {
    if (tables.size() > m_maxAttached)
        throw LedgroveError(QStringLiteral("A statement names more tables than can be open at once."));
    // Touch the ones already attached first so that making room never drops them.
    for (const QString& t : tables)
        touch(t);
    for (const QString& t : tables) {
        if (std::find(m_lru.begin(), m_lru.end(), t) != m_lru.end())
            continue;
        // SQLite attaches nothing inside a transaction: the guard may end
        // the one under way here, or the statement is refused.
        if (!m_levels.empty() && !(m_levels.size() == 1 && m_attachGuard && m_attachGuard()))
            throw LedgroveError(QStringLiteral("Table %1 cannot join the change under way.").arg(t));
        // Pin the tables this statement needs while others are attached.
        for (const QString& p : tables)
            ++m_pins[p];
        // The pins are undone on failure as well, so a refused attach leaves m_pins as it was.
        try {
            attach(t);
        } catch (...) {
            for (const QString& p : tables)
                --m_pins[p];
            throw;
        }
        for (const QString& p : tables)
            --m_pins[p];
    }
}

// The outermost level attaches its tables, opens the SQLite transaction, clears the rollback state
// and notes the change count. Inner levels need a live transaction and tables that are already
// attached, and open a savepoint. Every level pins its tables until commit or rollback.
void Database::begin(const QStringList& tables) {
    if (!m_db)
        throw LedgroveError(QStringLiteral("The database is closed."));
    Level level{tables, {}};
    if (m_levels.empty()) {
        attachFor(tables);
        char* err = nullptr;
        if (execSql(m_db, "BEGIN", nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "unknown error");
            sqlite3_free(err);
            QStringList files;
            for (const QString& t : tables)
                files << QDir::toNativeSeparators(tableFilePath(t));
            throw LedgroveError(describeFailure(sqlite3_extended_errcode(m_db), msg, files, true));
        }
        m_rolledBack = false;
        m_rollbackCause.clear();
        // commit() compares against this count to tell whether the transaction wrote anything and
        // so must count itself.
        m_changesAtBegin = sqlite3_total_changes64(m_db);
    } else {
        requireLiveTransaction();
        for (const QString& t : tables)
            if (std::find(m_lru.begin(), m_lru.end(), t) == m_lru.end())
                throw LedgroveError(QStringLiteral("Table %1 cannot join the change under way.").arg(t));
        // Named by depth. Example: with one level open, the new savepoint is "lg1".
        level.savepoint = QByteArray("lg") + QByteArray::number(qsizetype(m_levels.size()));
        char* err = nullptr;
        if (execSql(m_db, ("SAVEPOINT " + level.savepoint).constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "unknown error");
            sqlite3_free(err);
            throw LedgroveError(msg);
        }
    }
    for (const QString& t : tables)
        ++m_pins[t];
    m_levels.push_back(std::move(level));
}

// Pops and unpins the level before anything can throw, so a failed commit never leaves the level
// open. The outermost level issues COMMIT and inner ones RELEASE their savepoint.
void Database::commit() {
    if (m_levels.empty())
        return;
    const Level level = std::move(m_levels.back());
    m_levels.pop_back();
    for (const QString& t : level.tables)
        --m_pins[t];
    const bool outermost = m_levels.empty();
    // m_rolledBack is kept while outer levels remain, so each of their commits reports the same
    // loss.
    if (m_rolledBack || sqlite3_get_autocommit(m_db)) {
        // SQLite ended the transaction on an earlier error: nothing of it is stored.
        const QString cause = m_rollbackCause.isEmpty()
                                  ? QStringLiteral("The change was abandoned; nothing of it was stored.")
                                  : m_rollbackCause;
        if (outermost)
            m_rolledBack = false;
        throw LedgroveError(cause);
    }
    char* err = nullptr;
    // A transaction that wrote something counts itself in the same commit.
    qint64 counted = -1;
    // The count is raised inside the same transaction, so it moves only when the commit is stored.
    // Example: n is 41, so counted is 42; if COMMIT then reports an error but 42 reads back, the
    // change is kept.
    if (outermost && m_counting && sqlite3_total_changes64(m_db) != m_changesAtBegin) {
        counted = commitCount() + 1;
        // commitCount() returns -1 when it cannot read the count, which makes counted 0; the
        // transaction is then rolled back rather than stored without its count.
        if (counted <= 0 ||
            execSql(m_db, "UPDATE main.LedgroveCommits SET n = n + 1", nullptr, nullptr, &err) != SQLITE_OK) {
            const int code = sqlite3_extended_errcode(m_db);
            const QString msg = QString::fromUtf8(err ? err : "unknown error");
            sqlite3_free(err);
            if (!sqlite3_get_autocommit(m_db))
                execSql(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            m_rolledBack = false;
            QStringList files;
            for (const QString& t : level.tables)
                files << QDir::toNativeSeparators(tableFilePath(t));
            throw LedgroveError(describeFailure(code, msg, files, true));
        }
    }
    // Only the outermost level commits to disk; RELEASE just merges the savepoint into the
    // enclosing level.
    const QByteArray sql = outermost ? QByteArray("COMMIT") : "RELEASE " + level.savepoint;
    if (execSql(m_db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db);
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        if (outermost) {
            if (!sqlite3_get_autocommit(m_db))
                execSql(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            m_rolledBack = false;
            // Past the point where the commit is made, the disk may still
            // fail (syncing the folder, removing a journal): then the change
            // is stored, and the count says so.
            if (counted > 0 && committedDespiteError(counted)) {
                qCWarning(lcData, "The disk reported an error after a change was stored (%s); the change is kept",
                          qPrintable(msg));
                return;
            }
        } else {
            // When a failed RELEASE has ended the whole transaction, outer levels are marked so
            // that their own commit or statements report it.
            m_rolledBack = sqlite3_get_autocommit(m_db);
        }
        // The error names the files of this level and of every level still open, each once.
        QStringList tables = level.tables;
        for (const Level& l : m_levels)
            tables += l.tables;
        tables.removeDuplicates();
        QStringList files;
        for (const QString& t : tables)
            files << QDir::toNativeSeparators(tableFilePath(t));
        throw LedgroveError(describeFailure(code, msg, files, true));
    }
}

// Returns -1 when the count cannot be prepared or read.
qint64 Database::commitCount() {
    sqlite3_stmt* stmt = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(m_db, "SELECT n FROM main.LedgroveCommits", -1, &stmt, nullptr) == SQLITE_OK &&
        stepStatement(stmt) == SQLITE_ROW)
        n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

// Reading through the connection is tried first; the file on disk is read only when the connection
// itself cannot read the count.
bool Database::committedDespiteError(qint64 counted) {
    const qint64 seen = commitCount();
    if (seen >= 0)
        return seen == counted;
    // The connection cannot read its own main file any more (the disk still
    // fails). The change is stored when the main file on disk holds the new
    // count and no super-journal is left that the next open would roll the
    // table files back by.
    const QString path = QDir(m_folder).filePath(commitFileName());
    QUrl uri = QUrl::fromLocalFile(path);
    uri.setScheme(QStringLiteral("file"));
    // immutable=1 reads the file without locks and without its journals, as it lies on disk.
    const QByteArray uriText = uri.toEncoded() + "?immutable=1";
    sqlite3* probe = nullptr;
    qint64 onDisk = -1;
    if (sqlite3_open_v2(uriText.constData(), &probe, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(probe, "SELECT n FROM LedgroveCommits", -1, &stmt, nullptr) == SQLITE_OK &&
            stepStatement(stmt) == SQLITE_ROW)
            onDisk = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(probe);
    if (onDisk != counted)
        return false;
    // SQLite names a super-journal after the main file with "-mj" and a suffix; Hidden and System
    // make sure no such file is left out of the listing.
    return QDir(m_folder)
        .entryList({commitFileName() + QStringLiteral("-mj*")}, QDir::Files | QDir::Hidden | QDir::System)
        .isEmpty();
}

// Pops and unpins the level first. Nothing is sent when SQLite has already ended the transaction;
// the outermost level sends ROLLBACK, and an inner one rolls back to its savepoint and releases
// it, which keeps the outer transaction open.
void Database::rollback() {
    if (m_levels.empty())
        return;
    const Level level = std::move(m_levels.back());
    m_levels.pop_back();
    for (const QString& t : level.tables)
        --m_pins[t];
    const bool ended = m_rolledBack || sqlite3_get_autocommit(m_db);
    // The flag lives only as long as the transaction; once the last level is gone, the next begin
    // starts clean.
    if (m_levels.empty())
        m_rolledBack = false;
    if (ended)
        return; // SQLite has rolled it back already
    if (level.savepoint.isEmpty()) {
        execSql(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    const QByteArray sql = "ROLLBACK TO " + level.savepoint + "; RELEASE " + level.savepoint;
    // Marked only when the failure also ended the whole transaction, so outer levels learn of it.
    if (execSql(m_db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK && sqlite3_get_autocommit(m_db))
        m_rolledBack = true;
}

// On an exception from `work` the level is rolled back and the exception rethrown. A throwing
// commit has already popped its level, so no rollback follows it.
void Database::transaction(const QStringList& tables, const std::function<void()>& work) {
    begin(tables);
    try {
        work();
    } catch (...) {
        rollback();
        throw;
    }
    commit();
}

// Returns when there is no transaction or it is still alive; otherwise throws the recorded cause,
// so no statement runs in autocommit mode as if it were part of the change.
void Database::requireLiveTransaction() const {
    if (m_levels.empty() || !(m_rolledBack || sqlite3_get_autocommit(m_db)))
        return;
    throw LedgroveError(m_rollbackCause.isEmpty()
                            ? QStringLiteral("The change was abandoned; nothing of it was stored.")
                            : m_rollbackCause);
}

// Turns an SQLite failure into a message that names the table files. Example: SQLITE_IOERR_FSYNC
// on one file gives primary SQLITE_IOERR and forces writing, so the text reads "Cannot write table
// file ...: the disk reported an input/output error".
QString Database::describeFailure(int sqliteCode, const QString& sqliteMessage, const QStringList& tableFiles,
                                  bool writing) {
    // Extended codes keep the primary code in their low 8 bits.
    const int primary = sqliteCode & 0xff;
    // Extended I/O codes that only a write gives.
    switch (sqliteCode) {
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_DELETE:
    case SQLITE_IOERR_DIR_CLOSE:
        writing = true;
        break;
    default:
        break;
    }
    const bool known = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR ||
                       primary == SQLITE_CANTOPEN || primary == SQLITE_FULL || primary == SQLITE_READONLY ||
                       primary == SQLITE_PERM;
    // Errors such as constraint or syntax failures, and failures with no files named, keep
    // SQLite's own message.
    if (tableFiles.isEmpty() || !known)
        return sqliteMessage;
    const QString files = tableFiles.join(QStringLiteral(", "));
    const QString what = tableFiles.size() == 1 ? QStringLiteral("table file %1").arg(files)
                                                : QStringLiteral("table files %1").arg(files);
    if (primary == SQLITE_FULL)
        return QStringLiteral("Cannot write %1: the disk is full. Nothing of this change was stored; free some space "
                              "on the disk and try again.")
            .arg(what);
    if (writing && primary == SQLITE_IOERR)
        return QStringLiteral("Cannot write %1: the disk reported an input/output error (%2). Nothing of this "
                              "change was stored; check the disk and try again.")
            .arg(what, sqliteMessage);
    if (writing && (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_CANTOPEN))
        return QStringLiteral("Cannot write %1: %2. Nothing of this change was stored; check that the file and its "
                              "folder may be written, then try again.")
            .arg(what, sqliteMessage);
    // Read-side failures, and known codes while not writing, such as SQLITE_CORRUPT, SQLITE_NOTADB
    // or a read SQLITE_IOERR.
    return QStringLiteral("Cannot read %1: %2").arg(what, sqliteMessage);
}

// A statement that is not read-only counts as writing; a failed prepare (stmt null) counts as
// reading.
void Database::failStatement(sqlite3_stmt* stmt, const QStringList& tables) {
    const int code = sqlite3_extended_errcode(m_db);
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
    const bool writing = stmt && !sqlite3_stmt_readonly(stmt);
    QStringList files;
    for (const QString& t : tables)
        files << QDir::toNativeSeparators(tableFilePath(t));
    const QString text = describeFailure(code, msg, files, writing);
    // Records the cause only the first time, when this failure made SQLite end the transaction, so
    // later calls report the original reason.
    if (!m_levels.empty() && sqlite3_get_autocommit(m_db) && !m_rolledBack) {
        m_rolledBack = true;
        m_rollbackCause = text;
    }
    throw LedgroveError(text);
}

// Returns false when the file already exists. The table is built in "-creating", then synced,
// renamed to its name and the folder synced, so the real name only ever points at a finished file.
bool Database::createTable(const TableDef& table) {
    if (!m_db)
        throw LedgroveError(QStringLiteral("The database is closed."));
    if (tableFileExists(table.name))
        return false;
    const QString path = tableFilePath(table.name);
    const QString building = path + QStringLiteral("-creating");
    // Clears whatever a run that stopped while building left under this name.
    removeWithJournals(building);
    // Built under its own attachment name, so that a table of the same name
    // attached meanwhile is never confused with it.
    const QString schema = QStringLiteral("creating_%1").arg(table.name);
    // No journal: the file is thrown away unless it is finished.
    QString sql =
        QStringLiteral("PRAGMA \"%1\".journal_mode=OFF;\nPRAGMA \"%1\".synchronous=OFF;\nBEGIN;\n").arg(schema);
    QStringList script = Schema::createStatements(table);
    for (QString& statement : script)
        statement.replace(QStringLiteral("\"%1\".").arg(table.name), QStringLiteral("\"%1\".").arg(schema));
    sql += script.join(QStringLiteral(";\n")) + QStringLiteral(";\n");
    sql += QStringLiteral("PRAGMA \"%1\".user_version = %2;\n").arg(schema).arg(Schema::currentVersion(table.name));
    for (const auto& row : table.seedRows) {
        QStringList names, values;
        for (const auto& [name, value] : row) {
            names << QStringLiteral("\"%1\"").arg(name);
            // Strings are quoted with single quotes doubled, so it's becomes 'it''s'; every other
            // value goes in as its toString() text.
            values << (value.typeId() == QMetaType::QString ? QStringLiteral("'%1'").arg(value.toString().replace(
                                                                  QLatin1Char('\''), QStringLiteral("''")))
                                                            : value.toString());
        }
        sql += QStringLiteral("INSERT INTO \"%1\".\"%2\" (%3) VALUES (%4);\n")
                   .arg(schema, table.name, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    }
    sql += QStringLiteral("COMMIT;\nPRAGMA \"%1\".journal_mode=DELETE;").arg(schema);
    // Detaches the building file, deletes it with its journals and throws, so no partial file
    // stays.
    auto giveUp = [&](const QString& msg) {
        execSql(m_db, QStringLiteral("DETACH DATABASE \"%1\"").arg(schema).toUtf8().constData(), nullptr, nullptr,
                nullptr);
        removeWithJournals(building);
        throw LedgroveError(QStringLiteral("Cannot create table %1: %2").arg(table.name, msg));
    };
    try {
        attachFile(m_db, schema, building, "rwc");
    } catch (const LedgroveError& e) {
        giveUp(e.message());
    }
    char* err = nullptr;
    if (execSql(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        // Rolls back only when the script stopped between its BEGIN and COMMIT.
        if (!sqlite3_get_autocommit(m_db))
            execSql(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        giveUp(msg);
    }
    execSql(m_db, QStringLiteral("DETACH DATABASE \"%1\"").arg(schema).toUtf8().constData(), nullptr, nullptr, nullptr);
    // The file is whole on disk before it takes the table's name, and the
    // name is on disk before anything relies on it.
    QString why;
    if (!syncPath(building, &why) || !renamePath(building, path, &why) || !syncPath(m_folder, &why)) {
        // When the rename already took place, the finished file keeps its name, and only the error
        // is reported.
        if (!QFileInfo::exists(path))
            removeWithJournals(building);
        throw LedgroveError(QStringLiteral("Cannot create table %1: %2").arg(table.name, why));
    }
    return true;
}

// A light scan that finds which known tables a statement names. It skips string literals, comments
// and parameter names, checks quoted and bare words against Schema::table, and passes over a word
// right after a dot. Each table is listed once, in order of first appearance.
QStringList Database::tablesIn(const QString& sql) {
    QStringList found;
    const int n = int(sql.size());
    int i = 0;
    auto addWord = [&found](const QString& word) {
        if (const TableDef* t = Schema::table(word))
            if (!found.contains(t->name))
                found << t->name;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) { // string literal, '' escapes a quote
            ++i;
            while (i < n) {
                if (sql[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps past the closing quote; an unclosed literal runs i beyond n, which ends the
            // scan.
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const int end = sql.indexOf(close, i + 1);
            // The word is the text between the quotes; an unclosed quote takes the rest of the
            // text.
            addWord(sql.mid(i + 1, (end < 0 ? n : end) - i - 1));
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) {
            ++i; // a parameter name is never a table
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_')))
                ++i;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_')))
                ++i;
            // "x.Name" is a column of x, not a table
            if (start > 0 && sql[start - 1] == QLatin1Char('.'))
                continue;
            addWord(sql.mid(start, i - start));
        } else {
            ++i;
        }
    }
    return found;
}

// Prepares only the first statement. `consumed` is counted in UTF-8 bytes, not in QString
// characters, and the statement is null when the text holds only space or comments.
std::unique_ptr<Database::Statement> Database::prepare(const QString& sql, const SqlParams& params, int& consumed) {
    const QByteArray utf8 = sql.toUtf8();
    auto st = std::make_unique<Statement>();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st->stmt, &tail) != SQLITE_OK)
        failStatement(nullptr, tablesIn(sql));
    consumed = int(tail - utf8.constData());
    if (!st->stmt)
        return st;
    const int count = sqlite3_bind_parameter_count(st->stmt);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st->stmt, i);
        // A bare '?' has no name and is left unbound, so it stays NULL; a named parameter with no
        // matching key is bound to NULL.
        if (!raw)
            continue;
        // raw + 1 drops the prefix character, such as ':', '@' or '$'.
        const QString name = QString::fromUtf8(raw + 1);
        QVariant value;
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                value = it.value();
                break;
            }
        bindValue(st->stmt, i, value);
    }
    return st;
}

// Looks up the exact SQL text. Returns null when that statement is running, when the text holds no
// statement or more than one, so the caller prepares it afresh. A hit still attaches its tables
// again, since they may have been released since.
Database::Cached* Database::cached(const QString& sql) {
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        if ((*it)->running)
            return nullptr;
        attachFor((*it)->tables);
        return *it;
    }
    const QStringList tables = tablesIn(sql);
    attachFor(tables);
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK)
        failStatement(nullptr, tables);
    if (!stmt)
        return nullptr;
    // Only ';' and white space may follow. Example: "DELETE FROM a; " is kept, while "DELETE FROM
    // a; DELETE FROM b" is finalized and run as a script.
    for (const char* p = tail; p && *p; ++p)
        if (*p != ';' && !isspace(static_cast<unsigned char>(*p))) {
            sqlite3_finalize(stmt); // a script: run statement by statement
            return nullptr;
        }
    // At 64 entries the cache is emptied, except for running statements, rather than evicting one
    // by one.
    if (m_cache.size() >= kMaxCached)
        dropCache();
    auto* c = new Cached;
    c->stmt = stmt;
    c->tables = tables;
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        // Positional parameters get an empty name, which bindNamed finds in no map and so binds to
        // NULL.
        c->paramNames << (raw && raw[0] != '?' ? QString::fromUtf8(raw + 1) : QString());
    }
    c->columns = columnNames(stmt);
    m_cache.insert(sql, c);
    return c;
}

// Every parameter is bound on each run, so no value from an earlier run stays. An exact key lookup
// comes first, then a case-insensitive search.
void Database::bindNamed(Cached& c, const SqlParams& params) {
    for (int i = 0; i < c.paramNames.size(); ++i) {
        const QString& name = c.paramNames[i];
        auto it = params.constFind(name);
        if (it == params.cend())
            for (it = params.cbegin(); it != params.cend(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
        bindValue(c.stmt, i + 1, it == params.cend() ? QVariant() : it.value());
    }
}

namespace {
// Steps a kept statement to its end and leaves it reset for its next run.
struct KeptRun {
    sqlite3_stmt* stmt;
    bool& running;
    KeptRun(sqlite3_stmt* s, bool& r) : stmt(s), running(r) { running = true; }
    // Runs on every exit, including a throw from failStatement: the statement is reset so it can
    // run again and loses its read position, and it may be reused or dropped again.
    ~KeptRun() {
        sqlite3_reset(stmt);
        running = false;
    }
};
} // namespace

// Needs a live transaction whenever one is open. A kept statement returns its own change count; a
// script runs statement by statement and returns the count of the last one.
int Database::exec(const QString& sql, const SqlParams& params) {
    if (!m_db)
        throw LedgroveError(QStringLiteral("The database is closed."));
    requireLiveTransaction();
    if (Cached* c = cached(sql)) {
        KeptRun run(c->stmt, c->running);
        bindNamed(*c, params);
        int rc;
        while ((rc = stepStatement(c->stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            failStatement(c->stmt, c->tables);
        return sqlite3_changes(m_db);
    }
    const QStringList tables = tablesIn(sql);
    attachFor(tables);
    QByteArray utf8 = sql.toUtf8();
    int offset = 0;
    int changed = 0;
    // offset counts UTF-8 bytes; the rest is decoded again for each statement, so consumed always
    // matches the text just prepared.
    while (offset < utf8.size()) {
        int consumed = 0;
        auto st = prepare(QString::fromUtf8(utf8.mid(offset)), params, consumed);
        if (consumed <= 0)
            break;
        offset += consumed;
        // A stretch that is only space or a comment gives no statement and is skipped.
        if (!st->stmt)
            continue;
        int rc;
        while ((rc = stepStatement(st->stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            failStatement(st->stmt, tables);
        // Overwritten each time. Example: "DELETE ...; INSERT ..." returns only the rows the
        // INSERT made.
        changed = sqlite3_changes(m_db);
    }
    return changed;
}

// Binds by position: missing trailing values become NULL and extra values are ignored. The SQL
// must be one statement that can be kept and is not running, or this throws.
int Database::execPositional(const QString& sql, const SqlRow& values) {
    if (!m_db)
        throw LedgroveError(QStringLiteral("The database is closed."));
    requireLiveTransaction();
    Cached* c = cached(sql);
    if (!c)
        throw LedgroveError(QStringLiteral("One statement expected: %1").arg(sql));
    KeptRun run(c->stmt, c->running);
    for (int i = 0; i < c->paramNames.size(); ++i)
        bindValue(c->stmt, i + 1, i < values.size() ? values[i] : QVariant());
    int rc;
    while ((rc = stepStatement(c->stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        failStatement(c->stmt, c->tables);
    return sqlite3_changes(m_db);
}

// Collects every row; the columns come from the first row, and when there are none, from the kept
// statement or from preparing the text once more.
SqlResult Database::query(const QString& sql, const SqlParams& params) {
    SqlResult result;
    forEach(sql, params, [&result](const QStringList& columns, const SqlRow& row) {
        if (result.columns.isEmpty())
            result.columns = columns;
        result.rows.push_back(row);
        return true;
    });
    if (result.columns.isEmpty()) {
        // No rows: still tell the caller which columns the statement has.
        if (auto it = m_cache.constFind(sql); it != m_cache.cend()) {
            result.columns = (*it)->columns;
            return result;
        }
        int consumed = 0;
        // Prepared only to read its column names; it is never stepped.
        auto st = prepare(sql, params, consumed);
        if (st->stmt)
            result.columns = columnNames(st->stmt);
    }
    return result;
}

// Runs the first statement of `sql` and hands each row to `row`; a false return stops early. Its
// tables stay pinned while it steps, so statements run from the callback cannot release them.
void Database::stepThrough(const QString& sql, const SqlParams& params,
                           const std::function<bool(sqlite3_stmt*, const QStringList& columns)>& row) {
    if (!m_db)
        throw LedgroveError(QStringLiteral("The database is closed."));
    Cached* c = cached(sql);
    std::unique_ptr<Statement> own;
    std::optional<KeptRun> run;
    QStringList tables;
    sqlite3_stmt* stmt = nullptr;
    QStringList columns;
    if (c) {
        run.emplace(c->stmt, c->running);
        bindNamed(*c, params);
        stmt = c->stmt;
        tables = c->tables;
        columns = c->columns;
    } else {
        tables = tablesIn(sql);
        attachFor(tables);
        int consumed = 0;
        own = prepare(sql, params, consumed);
        if (!own->stmt)
            return;
        stmt = own->stmt;
        columns = columnNames(stmt);
    }
    for (const QString& t : tables)
        ++m_pins[t];
    // Declared after `tables`, so it is destroyed first, while the list it refers to still exists;
    // the pins are undone on every exit, throws included.
    struct Unpin {
        Database* db;
        const QStringList& tables;
        ~Unpin() {
            for (const QString& t : tables)
                --db->m_pins[t];
        }
    } unpin{this, tables};
    int rc;
    while ((rc = stepStatement(stmt)) == SQLITE_ROW)
        if (!row(stmt, columns))
            return;
    if (rc != SQLITE_DONE)
        failStatement(stmt, tables);
}

void Database::forEach(const QString& sql, const SqlParams& params,
                       const std::function<bool(const QStringList&, const SqlRow&)>& row) {
    // One vector is refilled for each row, so a callback that keeps rows must copy them, as
    // query() does.
    SqlRow values;
    stepThrough(sql, params, [&](sqlite3_stmt* stmt, const QStringList& columns) {
        const int n = int(columns.size());
        values.resize(n);
        for (int i = 0; i < n; ++i)
            values[i] = columnValue(stmt, i);
        return row(columns, values);
    });
}

std::vector<qint64> Database::integers(const QString& sql, const SqlParams& params) {
    std::vector<qint64> out;
    // Reads only the first column; SQLite converts NULL to 0 and text by its numeric prefix.
    stepThrough(sql, params, [&out](sqlite3_stmt* stmt, const QStringList&) {
        out.push_back(sqlite3_column_int64(stmt, 0));
        return true;
    });
    return out;
}

QStringList Database::integrityCheck(const QString& table, CheckDepth depth) {
    const TableDef& def = Schema::require(table);
    QStringList findings;
    try {
        const SqlResult r = query(QStringLiteral("PRAGMA %1.%2")
                                      .arg(def.name, depth == CheckDepth::Full ? QStringLiteral("integrity_check")
                                                                               : QStringLiteral("quick_check")));
        // Rows reading "ok" are dropped, so an empty list means the check passed; an error becomes
        // a finding instead of being thrown.
        for (const SqlRow& row : r.rows)
            if (row.value(0).toString() != QLatin1String("ok"))
                findings << row.value(0).toString();
    } catch (const LedgroveError& e) {
        findings << e.message();
    }
    return findings;
}

// Returns 0 when no connection is open.
qint64 Database::lastInsertRowId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}
