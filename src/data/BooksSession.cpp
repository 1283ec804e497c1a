#include "BooksSession.h"

#include "BooksLock.h"
#include "DataLog.h"
#include "Schema.h"
#include "SchemaMigrations.h"
#include "StartupMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

Q_LOGGING_CATEGORY(lcData, "ledgrove.data", QtWarningMsg)

QString BooksSession::defaultDataFolder() {
    const QString env = qEnvironmentVariable("LEDGROVE_DATA_DIR");
    return env.isEmpty() ? QStringLiteral("/var/lib/ledgrove/CheckbookData") : env;
}

BooksSession::BooksSession(const QString& dataFolder, QObject* parent)
    : QObject(parent), m_folder(dataFolder), m_books(std::make_unique<Books>(m_db)) {}

BooksSession::~BooksSession() {
    m_db.close();
}

void BooksSession::takeLock() {
    if (!m_lock)
        m_lock = std::make_unique<BooksLock>(m_folder);
}

bool BooksSession::lastRunUnfinished() const {
    return m_lock && m_lock->lastRunUnfinished();
}

bool BooksSession::balancesNeedRepair() const {
    return lastRunUnfinished() || m_restoreRecovery != RestoreJournal::Recovery::Nothing;
}

void BooksSession::start() {
    initializeDatabase();
    // The tables every face reads first are read now, so that a damaged one
    // stops the start-up with its name and the way back, before any work.
    for (const char* table :
         {"Accounts", "Chart", "CheckRegister", "Names", "DailyBalance", "FutureReminders", "Reminders"}) {
        if (!m_unreadable.contains(QLatin1String(table)))
            continue;
        try {
            m_db.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(table)));
        } catch (const std::exception& e) {
            throw StartupFailure(startupFailureText(errorMessage(e)));
        }
    }
    findUnpairedTransfers();
}

void BooksSession::close() {
    m_db.close();
    m_started = false;
}

void BooksSession::findUnpairedTransfers() {
    m_started = true;
    // Half a transfer is reported, never repaired on a guess: the user knows
    // which row was meant to be there.
    m_unpairedAtOpen.clear();
    try {
        m_unpairedAtOpen = m_books->unpairedTransfers();
    } catch (const std::exception& e) {
        qCWarning(lcData, "Cannot look for unpaired transfer rows: %s", qPrintable(errorMessage(e)));
    }
    for (const UnpairedTransfer& u : m_unpairedAtOpen)
        qCWarning(lcData, "%s", qPrintable(u.describe()));
}

int BooksSession::repairBalances(QStringList* beyond) {
    return m_books->repairBalances(beyond);
}

QString BeyondBalanceWarning(const QStringList& beyond) {
    return QStringLiteral("The rows of account %1 add up to more than a balance can hold; its stored balance is "
                          "left as it was. Delete or correct the rows that overflow it.")
        .arg(beyond.join(QStringLiteral(", ")));
}

bool BooksSession::tableFileExists(const QString& table) const {
    QString path = m_folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QFileInfo::exists(path + table + QStringLiteral(".nx1"));
}

void BooksSession::announceTableWritten(const QString& table) {
    emit tableWritten(table);
}

namespace {

void refuseIfAccountsReferenced(Database& db) {
    // A new accounts table would hand account number 1 (and so on) to the
    // next account created, which would adopt another account's rows. Only a
    // first start, or books where nothing names an account, get a new one.
    for (const char* table : {"CheckRegister", "Reminders", "FutureReminders", "Names", "CSVMapping"}) {
        const QString name = QString::fromLatin1(table);
        if (!db.tableFileExists(name))
            continue;
        // Closing releases the tables read here and leaves no journal files
        // behind: the folder stays exactly as it was found.
        bool holdsRows = false;
        try {
            holdsRows = !db.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(name)).rows.isEmpty();
        } catch (const std::exception& e) {
            db.close();
            throw StartupFailure(startupFailureText(errorMessage(e)));
        }
        if (holdsRows) {
            db.close();
            throw StartupFailure(startupFailureText(
                QStringLiteral("The table file %1 is missing, while the other tables still hold data. "
                               "Nothing was changed.")
                    .arg(QDir::toNativeSeparators(db.tableFilePath(QStringLiteral("Accounts"))))));
        }
    }
}

// A counters table made afresh hands out transfer identifiers after the
// highest one the register already uses, never one of them again.
void continueTransferIds(Database& db) {
    const SqlResult r = db.query(QStringLiteral("SELECT MAX(CrTransferID) FROM CheckRegister"));
    const qint64 highest = r.rows.isEmpty() ? 0 : r.rows.first().value(0).toLongLong();
    db.exec(QStringLiteral("UPDATE IDGenerator SET NextID = :N WHERE KeyName = 'TransferID' AND NextID <= :Highest"),
            {{QStringLiteral("N"), highest + 1}, {QStringLiteral("Highest"), highest}});
}

} // namespace

QString BooksSession::unpairedWarning() const {
    if (m_unpairedAtOpen.isEmpty())
        return {};
    QStringList lines;
    for (const UnpairedTransfer& u : m_unpairedAtOpen)
        lines << u.describe();
    return lines.join(QLatin1Char('\n')) +
           QStringLiteral("\nThe other row of each was deleted or never written; correct the register by hand "
                          "(\"ledgrove-cli check\" lists them).");
}

void BooksSession::initializeDatabase() {
    const QFileInfo info(m_folder);
    if (!info.isDir()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(m_folder.toStdString()), ec);
        if (ec || !QFileInfo(m_folder).isDir())
            throw LedgroveError(QStringLiteral("Cannot create the data folder %1: %2")
                                    .arg(QDir::toNativeSeparators(m_folder),
                                         QString::fromLocal8Bit(ec ? ec.message().c_str() : "not a folder")));
    }
    m_restoreRecovery = RestoreJournal::recover(m_folder);
    m_db.open(m_folder);

    // First what would refuse the books, before anything in the folder changes.
    QStringList missing;                    // no file
    QStringList tableless;                  // a file left by a creation that stopped: it holds nothing
    QStringList& unreadable = m_unreadable; // reported, naming the file, when the table is opened
    unreadable.clear();
    QStringList outdated; // of an older layout, or not yet stamped with its version
    for (const TableDef& t : Schema::tables()) {
        const Database::TableFileState state = m_db.inspectTableFile(t.name);
        switch (state.kind) {
        case Database::TableFileState::Missing:
            missing << t.name;
            break;
        case Database::TableFileState::NoTable:
            tableless << t.name;
            break;
        case Database::TableFileState::Present:
            if (!state.writable)
                throw LedgroveError(m_db.readOnlyMessage(t.name));
            if (state.version > Schema::currentVersion(t.name))
                throw LedgroveError(m_db.newerVersionMessage(t.name, state.version));
            if (state.version < Schema::currentVersion(t.name) || !state.stamped)
                outdated << t.name;
            break;
        case Database::TableFileState::Unreadable:
        case Database::TableFileState::Other:
            unreadable << t.name;
            break;
        }
    }
    const QString accounts = QStringLiteral("Accounts");
    const bool firstStart = missing.contains(accounts) || tableless.contains(accounts);
    // The books exist but a table of their own is missing: it is left to
    // fail at opening, and nothing in the folder changes.
    if (!firstStart)
        for (const QString& name : missing)
            if (Schema::require(name).createdAtStartup)
                return;
    for (const QString& name : tableless) {
        qCWarning(lcData, "The table file %s holds no table; it is made afresh.",
                  qPrintable(QDir::toNativeSeparators(m_db.tableFilePath(name))));
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(m_db.tableFilePath(name) + QLatin1String(suffix));
    }
    if (firstStart) {
        refuseIfAccountsReferenced(m_db);
        createMissingTables();
        return;
    }
    // A table the program provides beside the books' own (counters, payees,
    // CSV settings, search results, report work tables) holds nothing the
    // user typed: when it is missing it is made afresh.
    for (const QString& name : missing + tableless) {
        m_db.createTable(Schema::require(name));
        if (missing.contains(name) && Schema::require(name).addedLater)
            qCInfo(lcData, "The books gain the table file %s.",
                   qPrintable(QDir::toNativeSeparators(m_db.tableFilePath(name))));
        else if (missing.contains(name))
            qCWarning(lcData, "The table file %s was missing; it is made afresh, empty.",
                      qPrintable(QDir::toNativeSeparators(m_db.tableFilePath(name))));
        if (name == QLatin1String("IDGenerator"))
            continueTransferIds(m_db);
    }
    // Every file of an older layout is brought up to date now, so that no
    // view meets one in the middle of its work. A file of the current layout
    // is attached when a statement first needs it (attaching all of them
    // would also detach and attach again the ones the views then read).
    for (const TableDef& t : Schema::tables())
        if (!unreadable.contains(t.name) && outdated.contains(t.name))
            m_db.prepareTable(t.name);
}

void BooksSession::createMissingTables() {
    // The ten tables of the books, then the ones the program provides beside
    // them (counters, payees, search results, report work tables). Each file
    // appears whole or not at all; the accounts file comes last, so that the
    // books count as made only when every table is there, and a start that
    // was stopped half-way is finished by the next one.
    std::vector<const TableDef*> order;
    for (const TableDef& t : Schema::tables())
        if (t.name != QLatin1String("Accounts"))
            order.push_back(&t);
    order.push_back(&Schema::require(QStringLiteral("Accounts")));
    for (const TableDef* t : order)
        if (!tableFileExists(t->name))
            m_db.createTable(*t);
}
