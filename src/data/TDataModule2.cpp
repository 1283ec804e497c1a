/*
 * Builds the windows' data module on a books session. The constructor creates every table view and
 * data source in a fixed order, then sets their orders, lookup and calculated columns, master
 * links and display titles. Writes of the register and the accounts go to the books engine's row
 * stores. Start-up (DataModuleCreate) opens the register's views. Afterwards the engine's
 * rowsChanged and balanceChanged signals and the session's tableWritten signal come back through
 * registerWritten, accountWritten and tableWritten, which re-read or patch the open views. m_views
 * and m_owned keep the creation order, which the logging, the accessors and the destructor follow.
 */
#include "TDataModule2.h"

#include "BalanceRepair.h"
#include "Books.h"
#include "Currency.h"
#include "DataLog.h"
#include "Dates.h"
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

QString TDataModule2::defaultDataFolder() {
    return BooksSession::defaultDataFolder();
}

// Makes a session of its own and hands it to the private constructor, which keeps it in
// m_ownSession and binds m_session to it.
TDataModule2::TDataModule2(const QString& dataFolder, QObject* parent)
    : TDataModule2(std::make_unique<BooksSession>(dataFolder), nullptr, parent) {}

// Borrows the caller's session. m_ownSession stays null, so the destructor leaves that session
// open.
TDataModule2::TDataModule2(BooksSession& session, QObject* parent) : TDataModule2(nullptr, &session, parent) {}

// m_session binds to `session` when one is given, else to the session just moved into
// m_ownSession. This works only because m_ownSession is declared, and so initialised, before
// m_session, m_db and the query members that read it.
TDataModule2::TDataModule2(std::unique_ptr<BooksSession> own, BooksSession* session, QObject* parent)
    : QObject(parent), m_ownSession(std::move(own)), m_session(session ? *session : *m_ownSession),
      m_db(m_session.database()), m_folder(m_session.dataFolder()), m_books(&m_session.books()),
      qryIDGen(m_db, QStringLiteral("qryIDGen")),
      qryAccounts(m_db, QStringLiteral("qryAccounts"), QStringLiteral("SELECT AccName, AccNumber  FROM Accounts")),
      nxQuery1(m_db, QStringLiteral("nxQuery1")), nxQuery2(m_db, QStringLiteral("nxQuery2")),
      qTransQuery(m_db, QStringLiteral("qTransQuery")) {
    // The object name is the one windows and ownedObjects() know the module by; the two names
    // added next stand for the session and its database, so they head the owned list.
    setObjectName(QStringLiteral("DataModule2"));
    m_owned << QStringLiteral("nxSession1") << QStringLiteral("nxDatabase1");

    // Each addView appends the view to m_views and its name to m_owned. The order of these calls
    // is therefore the order tableViews() reports and that OpenAllTables, CloseAllTables and the
    // destructor walk.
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
    // A second view on CheckRegister with no master link: it holds every account's rows, while
    // nxCkReg holds only the current account's.
    nxCheckRegisterAll = addView(QStringLiteral("CheckRegister"), QStringLiteral("nxCheckRegisterAll"));
    nxSearchResults = addView(QStringLiteral("SearchResults"), QStringLiteral("nxSearchResults"));
    // The query objects' names and dsqTransQuery follow the views and sources, so ownedObjects()
    // ends with them.
    m_owned << qryIDGen.name() << qryAccounts.name() << nxQuery1.name() << nxQuery2.name() << qTransQuery.name()
            << QStringLiteral("dsqTransQuery");

    // Orders
    nxDailyBalance->setIndexName(QStringLiteral("idxMain"));
    // Reminders are ordered by the account column alone, not by a named index of the table; rows
    // equal in it fall back to rowid order.
    nxFutureReminders->setOrderColumns({QStringLiteral("RmAccount")});
    nxReminders->setOrderColumns({QStringLiteral("RmAccount")});
    // setIndexName throws for an index name the table does not define, which would abort
    // construction here.
    nxNames->setIndexName(QStringLiteral("idxName"));
    nxPayees->setIndexName(QStringLiteral("Index_1"));

    // Derived columns and links
    nxAccounts->addCalculatedColumn(QStringLiteral("AccHeader"), ColumnType::Text, 60,
                                    [this](const TableView&, int row) { return nxAccountsCalcFields(row); });
    // Shows, for each minor row, the ChartMajorDesc of the Chart row whose ChartMajID equals its
    // ChartMajorID. Opening nxChartMinor opens nxChartMajor first, and writing a description into
    // this column stores the matching key instead.
    nxChartMinor->addLookupColumn(QStringLiteral("ChartMajorDesc"), QStringLiteral("ChartMajorID"), nxChartMajor,
                                  QStringLiteral("ChartMajID"), QStringLiteral("ChartMajorDesc"), 50);
    // nxCkReg then holds only the rows whose CrAcct equals the current account's AccNumber. It is
    // re-read when the accounts view moves, resets or changes state, and is empty while an account
    // is being added.
    nxCkReg->setMasterLink(nxAccounts, QStringLiteral("AccNumber"), QStringLiteral("CrAcct"));
    nxCkReg->addLookupColumn(QStringLiteral("CrChartMajorDesc"), QStringLiteral("CrChartMajorID"), nxChartMajor,
                             QStringLiteral("ChartMajID"), QStringLiteral("ChartMajorDesc"), 25);
    nxCkReg->addLookupColumn(QStringLiteral("CrChartMinorDesc"), QStringLiteral("CrChartMinorID"), nxChartMinor,
                             QStringLiteral("ChartMinorID"), QStringLiteral("ChartMinorDesc"), 50);
    nxFutureReminders->setMasterLink(nxAccounts, QStringLiteral("AccNumber"), QStringLiteral("RmAccount"));
    nxReminders->setMasterLink(nxAccounts, QStringLiteral("AccNumber"), QStringLiteral("RmAccount"));

    // Grid titles by field; the lookup is case-insensitive, and a field without an entry shows its
    // own name.
    const std::pair<const char*, const char*> titles[] = {{"CrDate", "Date"},
                                                          {"CrNumber", "Check #"},
                                                          {"CrPayee", "Description"},
                                                          {"CrChartMajorID", "Budget Code"},
                                                          {"CrChartMinorID", "Sub Code"},
                                                          {"CrClearedStat", "Cleared"},
                                                          {"CrAmountDebit", "Credit"},
                                                          {"CrAmountCredit", "Debit"},
                                                          {"CrTransAmount", "Amount"},
                                                          {"CrBalance", "Balance"},
                                                          {"CrChartMajorDesc", "Budget Description"}};
    for (const auto& [field, title] : titles)
        nxCkReg->setDisplayTitle(QString::fromLatin1(field), QString::fromLatin1(title));

    // Writes of the register and the accounts go to the books engine, which
    // holds their rules; the views only cache rows and follow what it announces.
    nxCkReg->setRowStore(m_books->registerStore(true));
    // An account may hold decades of rows: the register reads them as they are shown.
    nxCkReg->setFetchOnDemand(true);
    // Each register view gets its own store from the engine. registerWritten later skips the view
    // that made a write, so the engine must be able to tell the writers apart.
    nxCheckRegisterAll->setRowStore(m_books->registerStore(false));
    nxAccounts->setRowStore(m_books->accountStore());
    // These three connections are how writes made outside a view reach the views; the slots catch
    // their own errors so nothing is thrown back into the emitter.
    connect(m_books, &Books::rowsChanged, this, &TDataModule2::registerWritten);
    connect(m_books, &Books::balanceChanged, this, &TDataModule2::accountWritten);
    connect(&m_session, &BooksSession::tableWritten, this, &TDataModule2::tableWritten);
}

TDataModule2::~TDataModule2() {
    // Views first, so nothing holds a table while the connection closes.
    // Nothing is stored at exit: a row still being edited is abandoned, so
    // closing a master never tries (and fails) to store its detail's row.
    for (TableView* v : m_views)
        v->cancel();
    // All views are cancelled before any is closed. Closing a master would otherwise make its
    // detail store a pending row.
    for (TableView* v : m_views)
        v->close();
    // Only a session the module made itself is closed; a borrowed one is left to its owner.
    if (m_ownSession)
        m_ownSession->close();
}

// The view is parented to the module, so Qt deletes it with the module; its name also joins
// m_owned.
TableView* TDataModule2::addView(const QString& table, const QString& name) {
    auto* v = new TableView(m_db, table, name, this);
    m_views << v;
    m_owned << name;
    return v;
}

// Sources are parented to the module like the views; only their names are recorded, not the
// objects.
DataSource* TDataModule2::addSource(const QString& name, TableView* view) {
    m_owned << name;
    return new DataSource(name, view, this);
}

// --- Start-up ---

namespace {
const QString kAccNumber = QStringLiteral("AccNumber");
} // namespace

// Has the engine rewrite stored balances that disagree with their registers, passing `beyond`
// through. It returns how many were repaired. When any were, it re-reads the open accounts view
// and returns to the account that was current; if that account is gone, locate finds nothing and
// the first row stays current.
int RepairStoredBalances(TDataModule2& dm, QStringList* beyond) {
    const int repaired = dm.books().repairBalances(beyond);
    TableView* nxAccounts = dm.nxAccounts;
    // A view being edited is left alone, because refresh would first store or drop the pending
    // account row.
    if (repaired > 0 && nxAccounts->isOpen() && !nxAccounts->isEditing()) {
        const QVariant current =
            nxAccounts->currentRow() >= 0 ? nxAccounts->value(QStringLiteral("AccNumber")) : QVariant();
        nxAccounts->refresh();
        if (current.isValid())
            nxAccounts->locate(QStringLiteral("AccNumber"), current);
    }
    return repaired;
}

// The session's own start-up runs outside the try, so its errors reach the caller unchanged. Only
// a failure to open the views is turned into StartupFailure, carrying the user-facing text. The
// unpaired-transfer check runs only after the views opened.
void TDataModule2::DataModuleCreate() {
    if (!m_session.isStarted())
        InitializeDatabase();
    try {
        OpenForRegister();
    } catch (const std::exception& e) {
        throw StartupFailure(startupFailureText(errorMessage(e)));
    }
    m_session.findUnpairedTransfers();
}

void TDataModule2::InitializeDatabase() {
    m_session.initializeDatabase();
}

bool TDataModule2::TableFileExists(const QString& table) const {
    return m_session.tableFileExists(table);
}

// Views already open are skipped. Opening nxCkReg first opens its lookup sources nxChartMajor and
// nxChartMinor, and opening nxChartMinor opens nxChartMajor. The calendar, CSV mapping, payees and
// search views stay closed.
void TDataModule2::OpenForRegister() {
    for (TableView* v : {nxAccounts, nxChartMajor, nxCkReg, nxNames, nxDailyBalance, nxFutureReminders, nxReminders})
        if (!v->isOpen())
            v->open();
    // open() returns at once for a view already open, so no check is needed here.
    nxCheckRegisterAll->open();
}

// Closing drops each view's cached rows and any pending edit without storing it.
void TDataModule2::CloseAllTables() {
    for (TableView* v : m_views)
        v->close();
}

// Opens every view in module order. A view already open is only logged; open() then returns
// without re-reading it. The first failure is logged and rethrown, leaving the earlier views open
// and the later ones closed.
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
    // Builds AccHeader for a row by field number, so it works for any row, not only the current
    // one. For example, "Checking" with a balance of 1234.5 gives "Checking    1,234.50".
    const int name = nxAccounts->fieldIndex(QStringLiteral("AccName"));
    const int balance = nxAccounts->fieldIndex(QStringLiteral("AccBalance"));
    const QVariant b = nxAccounts->valueAt(row, balance);
    // A null balance shows as a default Currency, so a new account still gets a header.
    const Currency amount = b.isValid() ? b.value<Currency>() : Currency();
    // The cut to 60 characters matches the size the calculated column was declared with.
    return (nxAccounts->valueAt(row, name).toString() + QStringLiteral("    ") + amount.format()).left(60);
}

void TDataModule2::UpdateAccountBalance(int accNumber) {
    m_books->recomputeBalance(accNumber);
}

// Nothing is recomputed without a current account or while one is being added, since a new row has
// no stored AccNumber. storedValue reads the stored row, not the edit buffer, so an unsaved change
// to AccNumber is not used.
void TDataModule2::UpdateAccountBalanceFromSQL() {
    if (!nxAccounts->isOpen() || nxAccounts->currentRow() < 0 || nxAccounts->state() == TableView::State::Insert)
        return;
    m_books->recomputeBalance(int(nxAccounts->storedValue(kAccNumber).toLongLong()));
}

// The re-read stores nothing, and the account that was current is found again by its number,
// whatever its new position.
void TDataModule2::refreshAccountsView() {
    // Re-reading would store a pending account edit first: leave an account
    // being edited or added alone.
    if (nxAccounts->isOpen() && nxAccounts->currentRow() >= 0 && !nxAccounts->isEditing()) {
        const QVariant acc = nxAccounts->value(kAccNumber);
        nxAccounts->refresh();
        nxAccounts->locate(kAccNumber, acc);
    }
}

// Recomputes, re-reads and then announces balanceRefreshed, in that order, so listeners read the
// new balance; without a current account nothing happens and nothing is announced.
void TDataModule2::ApplyBalanceAndRefreshUI() {
    if (!nxAccounts->isOpen() || nxAccounts->currentRow() < 0)
        return;
    UpdateAccountBalanceFromSQL();
    refreshAccountsView();
    emit balanceRefreshed();
}

// Holds nest in the engine, so only the matching last release lets the held balance writes run.
void TDataModule2::holdBalanceRefresh() {
    m_books->beginBatch();
}

void TDataModule2::releaseBalanceRefresh() {
    m_books->endBatch();
}

// For each register view: the view that made the write is skipped, since it already placed its own
// row, and so is a closed view. nxCkReg is also skipped when it shows another account or none. An
// empty rowid list means the whole read; otherwise only the named rows are patched.
// nxCheckRegisterAll has no master, so it takes every account's writes.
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

// When the search results table is written while its view is closed, the view is opened, which
// reads the new rows, and nothing else is done. A failure is only logged. An open search view
// falls through to the refresh below.
void TDataModule2::tableWritten(const QString& table) {
    // The search window shows the newest search, whether or not it showed one before.
    if (table == nxSearchResults->table().name && !nxSearchResults->isOpen()) {
        try {
            nxSearchResults->open();
        } catch (const std::exception& e) {
            qCWarning(lcData, "%s: %s", qPrintable(nxSearchResults->name()), qPrintable(errorMessage(e)));
        }
        return;
    }
    for (TableView* v : m_views) {
        // Views with a pending edit are not refreshed, because refresh would store or drop that
        // row first.
        if (v->table().name != table || !v->isOpen() || v->isEditing())
            continue;
        try {
            v->refresh();
        } catch (const std::exception& e) {
            // The view shows the rows at its next read; nothing crosses the signal.
            qCWarning(lcData, "%s: %s", qPrintable(v->name()), qPrintable(errorMessage(e)));
        }
    }
}

// Patches the accounts view's cached row from the stored values, instead of re-reading the whole
// list, so the current row and any pending edit stay as they are. The raw balance is in
// ten-thousandths: a stored 12345000 becomes 1,234.50.
void TDataModule2::accountWritten(int account) {
    if (!nxAccounts->isOpen())
        return;
    try {
        const SqlResult r =
            m_db.query(QStringLiteral("SELECT AccBalance, AccLastImportDate FROM Accounts WHERE AccNumber = :Acc"),
                       {{QStringLiteral("Acc"), account}});
        // An account that is no longer stored has nothing to sync, and nothing is announced.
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
    // Announced only after both the balance and the import date are in the view.
    emit balanceRefreshed();
}
