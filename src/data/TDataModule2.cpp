#include "TDataModule2.h"

#include "BalanceRepair.h"
#include "Books.h"
#include "Dates.h"
#include "Currency.h"
#include "Schema.h"
#include "SchemaMigrations.h"
#include "StartupMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

Q_LOGGING_CATEGORY(lcData, "ledgrove.data", QtWarningMsg)

QString TDataModule2::defaultDataFolder() {
    const QString env = qEnvironmentVariable("LEDGROVE_DATA_DIR");
    return env.isEmpty() ? QStringLiteral("/var/lib/ledgrove/CheckbookData") : env;
}

TDataModule2::TDataModule2(const QString& dataFolder, QObject* parent)
    : QObject(parent), m_folder(dataFolder), qryIDGen(m_db, QStringLiteral("qryIDGen")),
      qryAccounts(m_db, QStringLiteral("qryAccounts"), QStringLiteral("SELECT AccName, AccNumber  FROM Accounts")),
      nxQuery1(m_db, QStringLiteral("nxQuery1")), nxQuery2(m_db, QStringLiteral("nxQuery2")),
      qTransQuery(m_db, QStringLiteral("qTransQuery")) {
    setObjectName(QStringLiteral("DataModule2"));
    m_books = std::make_unique<Books>(m_db);
    m_owned << QStringLiteral("nxSession1") << QStringLiteral("nxDatabase1");

    nxAccounts = addView(QStringLiteral("Accounts"), QStringLiteral("nxAccounts"));
    dsnxAccounts = addSource(QStringLiteral("dsnxAccounts"), nxAccounts);
    nxChartMajor = addView(QStringLiteral("Chart"), QStringLiteral("nxChartMajor"));
    dsnxChartMajor = addSource(QStringLiteral("dsnxChartMajor"), nxChartMajor);
    nxChartMinor = addView(QStringLiteral("ChartSub"), QStringLiteral("nxChartMinor"));
    dsnxChartMinor = addSource(QStringLiteral("dsnxChartMinor"), nxChartMinor);
    nxCkReg = addView(QStringLiteral("CheckRegister"), QStringLiteral("nxCkReg"));
    dsnxCkReg = addSource(QStringLiteral("dsnxCkReg"), nxCkReg);
    nxDailyBalance = addView(QStringLiteral("DailyBalance"), QStringLiteral("nxDailyBalance"));
    nxFutureReminders = addView(QStringLiteral("FutureReminders"), QStringLiteral("nxFutureReminders"));
    nxReminders = addView(QStringLiteral("Reminders"), QStringLiteral("nxReminders"));
    dsnxReminders = addSource(QStringLiteral("dsnxReminders"), nxReminders);
    nxNames = addView(QStringLiteral("Names"), QStringLiteral("nxNames"));
    dsnxNames = addSource(QStringLiteral("dsnxNames"), nxNames);
    nxCalendarReminders = addView(QStringLiteral("CalendarReminders"), QStringLiteral("nxCalendarReminders"));
    nxcsvMapping = addView(QStringLiteral("CSVMapping"), QStringLiteral("nxcsvMapping"));
    nxPayees = addView(QStringLiteral("Payees"), QStringLiteral("nxPayees"));
    dsPayees = addSource(QStringLiteral("dsPayees"), nxPayees);
    nxCheckRegisterAll = addView(QStringLiteral("CheckRegister"), QStringLiteral("nxCheckRegisterAll"));
    nxSearchResults = addView(QStringLiteral("SearchResults"), QStringLiteral("nxSearchResults"));
    m_owned << qryIDGen.name() << qryAccounts.name() << nxQuery1.name() << nxQuery2.name() << qTransQuery.name()
            << QStringLiteral("dsqTransQuery");

    // Orders
    nxDailyBalance->setIndexName(QStringLiteral("idxMain"));
    nxFutureReminders->setOrderColumns({QStringLiteral("RmAccount")});
    nxReminders->setOrderColumns({QStringLiteral("RmAccount")});
    nxNames->setIndexName(QStringLiteral("idxName"));
    nxPayees->setIndexName(QStringLiteral("Index_1"));

    // Derived columns and links
    nxAccounts->addCalculatedColumn(QStringLiteral("AccHeader"), ColumnType::Text, 60,
                                    [this](const TableView&, int row) { return nxAccountsCalcFields(row); });
    nxChartMinor->addLookupColumn(QStringLiteral("ChartMajorDesc"), QStringLiteral("ChartMajorID"), nxChartMajor,
                                  QStringLiteral("ChartMajID"), QStringLiteral("ChartMajorDesc"), 50);
    nxCkReg->setMasterLink(nxAccounts, QStringLiteral("AccNumber"), QStringLiteral("CrAcct"));
    nxCkReg->addLookupColumn(QStringLiteral("CrChartMajorDesc"), QStringLiteral("CrChartMajorID"), nxChartMajor,
                             QStringLiteral("ChartMajID"), QStringLiteral("ChartMajorDesc"), 25);
    nxCkReg->addLookupColumn(QStringLiteral("CrChartMinorDesc"), QStringLiteral("CrChartMinorID"), nxChartMinor,
                             QStringLiteral("ChartMinorID"), QStringLiteral("ChartMinorDesc"), 50);
    nxFutureReminders->setMasterLink(nxAccounts, QStringLiteral("AccNumber"), QStringLiteral("RmAccount"));
    nxReminders->setMasterLink(nxAccounts, QStringLiteral("AccNumber"), QStringLiteral("RmAccount"));

    const std::pair<const char*, const char*> titles[] = {
        {"CrDate", "Date"},           {"CrNumber", "Check #"},     {"CrPayee", "Description"},
        {"CrChartMajorID", "Budget Code"}, {"CrChartMinorID", "Sub Code"}, {"CrClearedStat", "Cleared"},
        {"CrAmountDebit", "Credit"},  {"CrAmountCredit", "Debit"}, {"CrTransAmount", "Amount"},
        {"CrBalance", "Balance"},     {"CrChartMajorDesc", "Budget Description"}};
    for (const auto& [field, title] : titles)
        nxCkReg->setDisplayTitle(QString::fromLatin1(field), QString::fromLatin1(title));

    // Writes of the register and the accounts go to the books engine, which
    // holds their rules; the views only cache rows and follow what it announces.
    nxCkReg->setRowStore(m_books->registerStore(true));
    // An account may hold decades of rows: the register reads them as they are shown.
    nxCkReg->setFetchOnDemand(true);
    nxCheckRegisterAll->setRowStore(m_books->registerStore(false));
    nxAccounts->setRowStore(m_books->accountStore());
    connect(m_books.get(), &Books::rowsChanged, this, &TDataModule2::registerWritten);
    connect(m_books.get(), &Books::balanceChanged, this, &TDataModule2::accountWritten);
}

TDataModule2::~TDataModule2() {
    // Views first, so nothing holds a table while the connection closes.
    // Nothing is stored at exit: a row still being edited is abandoned, so
    // closing a master never tries (and fails) to store its detail's row.
    for (TableView* v : m_views)
        v->cancel();
    for (TableView* v : m_views)
        v->close();
    m_db.close();
}

TableView* TDataModule2::addView(const QString& table, const QString& name) {
    auto* v = new TableView(m_db, table, name, this);
    m_views << v;
    m_owned << name;
    return v;
}

DataSource* TDataModule2::addSource(const QString& name, TableView* view) {
    m_owned << name;
    return new DataSource(name, view, this);
}

// --- Start-up ---

namespace {
const QString kAccNumber = QStringLiteral("AccNumber");
} // namespace

RegisterSum RegisterTotal(TDataModule2& dm, int accNumber) {
    return dm.books().registerSum(accNumber);
}

QString BeyondBalanceWarning(const QStringList& beyond) {
    return QStringLiteral("The rows of account %1 add up to more than a balance can hold; its stored balance is "
                          "left as it was. Delete or correct the rows that overflow it.")
        .arg(beyond.join(QStringLiteral(", ")));
}

int RepairStoredBalances(TDataModule2& dm, QStringList* beyond) {
    const int repaired = dm.books().repairBalances(beyond);
    TableView* nxAccounts = dm.nxAccounts;
    if (repaired > 0 && nxAccounts->isOpen() && !nxAccounts->isEditing()) {
        const QVariant current =
            nxAccounts->currentRow() >= 0 ? nxAccounts->value(QStringLiteral("AccNumber")) : QVariant();
        nxAccounts->refresh();
        if (current.isValid())
            nxAccounts->locate(QStringLiteral("AccNumber"), current);
    }
    return repaired;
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

void TDataModule2::DataModuleCreate() {
    InitializeDatabase();
    try {
        OpenForRegister();
    } catch (const std::exception& e) {
        throw StartupFailure(startupFailureText(errorMessage(e)));
    }
    // Half a transfer is reported, never repaired on a guess: the user knows
    // which row was meant to be there.
    try {
        m_unpairedAtOpen = m_books->unpairedTransfers();
    } catch (const std::exception& e) {
        qCWarning(lcData, "Cannot look for unpaired transfer rows: %s", qPrintable(errorMessage(e)));
    }
    for (const UnpairedTransfer& u : m_unpairedAtOpen)
        qCWarning(lcData, "%s", qPrintable(u.describe()));
}

QString TDataModule2::unpairedWarning() const {
    if (m_unpairedAtOpen.isEmpty())
        return {};
    QStringList lines;
    for (const UnpairedTransfer& u : m_unpairedAtOpen)
        lines << u.describe();
    return lines.join(QLatin1Char('\n')) +
           QStringLiteral("\nThe other row of each was deleted or never written; correct the register by hand "
                          "(\"ledgrove-cli check\" lists them).");
}

void TDataModule2::InitializeDatabase() {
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
    QStringList missing;    // no file
    QStringList tableless;  // a file left by a creation that stopped: it holds nothing
    QStringList unreadable; // reported, naming the file, when the table is opened
    QStringList outdated;   // of an older layout, or not yet stamped with its version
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
        CreateMissingTables();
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

bool TDataModule2::TableFileExists(const QString& table) const {
    QString path = m_folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QFileInfo::exists(path + table + QStringLiteral(".nx1"));
}

void TDataModule2::CreateMissingTables() {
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
        if (!TableFileExists(t->name))
            m_db.createTable(*t);
}

void TDataModule2::OpenForRegister() {
    for (TableView* v : {nxAccounts, nxChartMajor, nxCkReg, nxNames, nxDailyBalance, nxFutureReminders, nxReminders})
        if (!v->isOpen())
            v->open();
    nxCheckRegisterAll->open();
}

void TDataModule2::CloseAllTables() {
    for (TableView* v : m_views)
        v->close();
}

void TDataModule2::OpenAllTables() {
    qCDebug(lcData, "--- OpenAllTables starting ---");
    for (TableView* v : m_views)
        qCDebug(lcData, "ORDER %d: %s", int(m_owned.indexOf(v->name())), qPrintable(v->name()));
    for (TableView* v : m_views) {
        if (v->isOpen())
            qCDebug(lcData, "WARNING: %s is already OPEN before OpenAllTables", qPrintable(v->name()));
        try {
            v->open();
        } catch (const std::exception& e) {
            qCDebug(lcData, "ERROR opening %s: %s", qPrintable(v->name()), qPrintable(errorMessage(e)));
            throw;
        }
        qCDebug(lcData, "OPENED: %s", qPrintable(v->name()));
    }
    qCDebug(lcData, "--- OpenAllTables finished ---");
}

int TDataModule2::GetNextID(const QString& key) {
    return m_books->GetNextID(key);
}

// --- Balances and what shows them ---

QString TDataModule2::nxAccountsCalcFields(int row) const {
    const int name = nxAccounts->fieldIndex(QStringLiteral("AccName"));
    const int balance = nxAccounts->fieldIndex(QStringLiteral("AccBalance"));
    const QVariant b = nxAccounts->valueAt(row, balance);
    const Currency amount = b.isValid() ? b.value<Currency>() : Currency();
    return (nxAccounts->valueAt(row, name).toString() + QStringLiteral("    ") + amount.format()).left(60);
}

void TDataModule2::UpdateAccountBalance(int accNumber) {
    m_books->recomputeBalance(accNumber);
}

void TDataModule2::UpdateAccountBalanceFromSQL() {
    if (!nxAccounts->isOpen() || nxAccounts->currentRow() < 0 || nxAccounts->state() == TableView::State::Insert)
        return;
    m_books->recomputeBalance(int(nxAccounts->storedValue(kAccNumber).toLongLong()));
}

void TDataModule2::refreshAccountsView() {
    // Re-reading would store a pending account edit first: leave an account
    // being edited or added alone.
    if (nxAccounts->isOpen() && nxAccounts->currentRow() >= 0 && !nxAccounts->isEditing()) {
        const QVariant acc = nxAccounts->value(kAccNumber);
        nxAccounts->refresh();
        nxAccounts->locate(kAccNumber, acc);
    }
}

void TDataModule2::ApplyBalanceAndRefreshUI() {
    if (!nxAccounts->isOpen() || nxAccounts->currentRow() < 0)
        return;
    UpdateAccountBalanceFromSQL();
    refreshAccountsView();
    emit balanceRefreshed();
}

void TDataModule2::holdBalanceRefresh() {
    m_books->beginBatch();
}

void TDataModule2::releaseBalanceRefresh() {
    m_books->endBatch();
}

void TDataModule2::registerWritten(int account, QObject* origin, const QList<qint64>& rowids) {
    for (TableView* v : {nxCkReg, nxCheckRegisterAll}) {
        if (v == origin || !v->isOpen())
            continue;
        if (v->master() && (!v->linkValue().isValid() || v->linkValue().toLongLong() != account))
            continue;
        if (rowids.isEmpty())
            v->rowsWrittenElsewhere();
        else
            v->rowsWrittenElsewhere(rowids);
    }
}

void TDataModule2::accountWritten(int account) {
    if (!nxAccounts->isOpen())
        return;
    try {
        const SqlResult r = m_db.query(
            QStringLiteral("SELECT AccBalance, AccLastImportDate FROM Accounts WHERE AccNumber = :Acc"),
            {{QStringLiteral("Acc"), account}});
        if (r.rows.isEmpty())
            return;
        const QVariant balance = r.rows.first().at(0);
        nxAccounts->syncStoredValue(account, QStringLiteral("AccBalance"),
                                    balance.isNull() ? QVariant()
                                                     : QVariant::fromValue(Currency::fromRaw(balance.toLongLong())));
        const QVariant stamp = r.rows.first().at(1);
        nxAccounts->syncStoredValue(account, QStringLiteral("AccLastImportDate"),
                                    stamp.isNull() ? QVariant() : QVariant(Dates::fromIso(stamp.toString())));
    } catch (const std::exception& e) {
        // The list shows the stored value at its next read; nothing crosses the signal.
        qCWarning(lcData, "account %d: %s", account, qPrintable(errorMessage(e)));
        return;
    }
    emit balanceRefreshed();
}
