#include "TDataModule2.h"

#include "BalanceRepair.h"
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

    connect(nxCkReg, &TableView::fieldChanged, this, [this](const QString& field) {
        if (field == QLatin1String("CrAmountDebit") || field == QLatin1String("CrAmountCredit"))
            nxCkRegCrAmountDebitChange();
    });
    // The running total starts from the full sum when an account is opened,
    // and again whenever the register is read afresh (rows may have been
    // written by SQL meanwhile), except in the middle of an import.
    connect(nxAccounts, &TableView::currentRowChanged, this, [this] { seedRunningTotal(false); });
    connect(nxCkReg, &TableView::rowsReset, this, [this] { seedRunningTotal(true); });
    connect(nxCkReg, &TableView::beforePost, this, &TDataModule2::nxCkRegBeforePost);
    connect(nxCkReg, &TableView::afterPost, this, &TDataModule2::nxCkRegAfterPost);
    connect(nxCkReg, &TableView::rowAboutToBeRemoved, this, &TDataModule2::nxCkRegAboutToRemove);
    connect(nxCkReg, &TableView::afterDelete, this, &TDataModule2::nxCkRegAfterDelete);
    // A stored account (a new one, or a changed beginning balance) shows its
    // balance at once rather than when the register next changes.
    connect(nxAccounts, &TableView::afterPost, this, [this] {
        UpdateAccountBalanceFromSQL();
        emit balanceRefreshed();
    });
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

QString beyondBalanceMessage(const QVariant& accNumber) {
    return QStringLiteral("The register of account %1 adds up to more than a balance can hold.")
        .arg(accNumber.toString());
}

// AccBegBal + the register total, refused rather than wrapped around.
Currency balanceOf(Currency begBal, Currency total, const QVariant& accNumber) {
    qint64 sum = 0;
    if (__builtin_add_overflow(begBal.raw(), total.raw(), &sum))
        throw LedgroveError(beyondBalanceMessage(accNumber));
    return Currency::fromRaw(sum);
}

// AccBegBal + a running register total, which may be wider than a balance.
Currency balanceOf(Currency begBal, RegisterSum total, const QVariant& accNumber) {
    const RegisterSum sum = RegisterSum(begBal.raw()) + total;
    if (sum > std::numeric_limits<qint64>::max() || sum < std::numeric_limits<qint64>::min())
        throw LedgroveError(beyondBalanceMessage(accNumber));
    return Currency::fromRaw(qint64(sum));
}

qint64 rawAmount(const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.value<Currency>().raw() : 0;
}

bool sameAccount(const QVariant& a, const QVariant& b) {
    return a.isValid() && !a.isNull() && b.isValid() && !b.isNull() && a.toLongLong() == b.toLongLong();
}

const QString kCrAcct = QStringLiteral("CrAcct");
const QString kCrTransAmount = QStringLiteral("CrTransAmount");
const QString kAccNumber = QStringLiteral("AccNumber");

} // namespace

Currency RegisterTotal(Database& db, const QVariant& accNumber) {
    // Summed in two halves (high and low 32 bits of each amount) so that no
    // count of rows a register can hold overflows either sum; joining them
    // is checked, so a total beyond the type is refused, never wrapped.
    const SqlResult r = db.query(QStringLiteral("SELECT SUM(CrTransAmount >> 32) AS High, "
                                                "SUM(CrTransAmount & 4294967295) AS Low "
                                                "FROM CheckRegister WHERE CrAcct = :Acc"),
                                 {{QStringLiteral("Acc"), accNumber}});
    const qint64 high = r.value(0, QStringLiteral("High")).toLongLong();
    const qint64 low = r.value(0, QStringLiteral("Low")).toLongLong();
    qint64 total = 0;
    if (__builtin_mul_overflow(high, qint64(1) << 32, &total) || __builtin_add_overflow(total, low, &total))
        throw LedgroveError(beyondBalanceMessage(accNumber));
    return Currency::fromRaw(total);
}

int RepairStoredBalances(TDataModule2& dm) {
    Database& db = dm.database();
    TableView* nxAccounts = dm.nxAccounts;
    dm.forgetRunningTotal();
    // A run that ended during an import (killed, power lost) may have left a
    // stored balance behind its register rows: bring every account in line.
    int repaired = 0;
    const SqlResult accounts =
        db.query(QStringLiteral("SELECT AccNumber, AccName, AccBalance, AccBegBal FROM Accounts"));
    for (const SqlRow& row : accounts.rows) {
        const QVariant acc = row.value(0);
        const Currency stored = Currency::fromRaw(row.value(2).toLongLong());
        const Currency balance = balanceOf(Currency::fromRaw(row.value(3).toLongLong()), RegisterTotal(db, acc), acc);
        if (row.value(2).isNull() || stored != balance) {
            qCWarning(lcData, "Repaired the stored balance of account %s (%s): %s, its rows give %s",
                      qPrintable(acc.toString()), qPrintable(row.value(1).toString()),
                      qPrintable(row.value(2).isNull() ? QStringLiteral("empty") : stored.formatPlain()),
                      qPrintable(balance.formatPlain()));
            db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = :Balance WHERE AccNumber = :Acc"),
                    {{QStringLiteral("Balance"), QVariant::fromValue(balance)}, {QStringLiteral("Acc"), acc}});
            ++repaired;
        }
    }
    if (repaired > 0 && nxAccounts->isOpen()) {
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
        if (missing.contains(name))
            qCWarning(lcData, "The table file %s was missing; it is made afresh, empty.",
                      qPrintable(QDir::toNativeSeparators(m_db.tableFilePath(name))));
        if (name == QLatin1String("IDGenerator"))
            continueTransferIds(m_db);
    }
    // Every file of an older layout is brought up to date now, so that no
    // view meets one in the middle of its work.
    for (const TableDef& t : Schema::tables())
        if (!unreadable.contains(t.name))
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
    forgetRunningTotal(); // a restore may replace the register behind the views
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
    qryIDGen.close();
    qryIDGen.setSql(QStringLiteral("SELECT NextID FROM IDGenerator WHERE KeyName = :K"));
    qryIDGen.setParam(QStringLiteral("K"), key);
    qryIDGen.open();
    if (qryIDGen.isEmpty()) {
        qryIDGen.close();
        throw LedgroveError(QStringLiteral("IDGenerator missing key: ") + key);
    }
    const int result = int(qryIDGen.asInt(QStringLiteral("NextID")));
    qryIDGen.close();
    qryIDGen.setSql(QStringLiteral("UPDATE IDGenerator SET NextID = :N WHERE KeyName = :K"));
    qryIDGen.setParam(QStringLiteral("N"), result + 1);
    qryIDGen.setParam(QStringLiteral("K"), key);
    qryIDGen.exec();
    return result;
}

// --- Register rules and balances ---

void TDataModule2::nxCkRegCrAmountDebitChange() {
    if (!nxCkReg->isEditing())
        nxCkReg->edit();
    const Currency debit = nxCkReg->asCurrency(QStringLiteral("CrAmountDebit"));
    const Currency credit = nxCkReg->asCurrency(QStringLiteral("CrAmountCredit"));
    nxCkReg->setValue(QStringLiteral("CrTransAmount"), QVariant::fromValue(debit - credit));
}

QString TDataModule2::nxAccountsCalcFields(int row) const {
    const int name = nxAccounts->fieldIndex(QStringLiteral("AccName"));
    const int balance = nxAccounts->fieldIndex(QStringLiteral("AccBalance"));
    const QVariant b = nxAccounts->valueAt(row, balance);
    const Currency amount = b.isValid() ? b.value<Currency>() : Currency();
    return (nxAccounts->valueAt(row, name).toString() + QStringLiteral("    ") + amount.format()).left(60);
}

Currency TDataModule2::registerTotal(const QVariant& accNumber) {
    return RegisterTotal(m_db, accNumber);
}

void TDataModule2::UpdateAccountBalance(int accNumber) {
    const SqlResult acc = m_db.query(QStringLiteral("SELECT AccBegBal FROM Accounts WHERE AccNumber = :Acc"),
                                     {{QStringLiteral("Acc"), accNumber}});
    if (acc.rows.isEmpty())
        return;
    const QVariant beg = acc.rows.first().value(0);
    const Currency begBal = Currency::fromRaw(beg.isNull() ? 0 : beg.toLongLong());
    const Currency total = registerTotal(accNumber);
    m_runningAccount = accNumber;
    m_runningTotal = total.raw();
    m_db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = :Balance WHERE AccNumber = :Acc"),
              {{QStringLiteral("Balance"), QVariant::fromValue(balanceOf(begBal, total, accNumber))},
               {QStringLiteral("Acc"), accNumber}});
}

void TDataModule2::UpdateAccountBalanceFromSQL() {
    forgetRunningTotal(); // the full sum
    storeCurrentBalance();
}

RegisterSum TDataModule2::runningTotal(const QVariant& accNumber) {
    if (!sameAccount(accNumber, m_runningAccount)) {
        m_runningTotal = registerTotal(accNumber).raw();
        m_runningAccount = accNumber;
    }
    return m_runningTotal;
}

void TDataModule2::seedRunningTotal(bool again) {
    if (m_balanceHolds > 0 || !nxCkReg->isOpen() || !nxAccounts->isOpen() || nxAccounts->currentRow() < 0 ||
        nxAccounts->state() == TableView::State::Insert)
        return;
    const QVariant acc = nxAccounts->storedValue(kAccNumber);
    if (again)
        forgetRunningTotal();
    else if (sameAccount(acc, m_runningAccount))
        return;
    try {
        runningTotal(acc);
    } catch (const std::exception& e) {
        // Reported where the balance is next stored; the register shows its own read errors.
        forgetRunningTotal();
        qCWarning(lcData, "register total of account %s: %s", qPrintable(acc.toString()), qPrintable(errorMessage(e)));
    }
}

void TDataModule2::storeCurrentBalance() {
    if (!nxAccounts->isOpen() || nxAccounts->currentRow() < 0 || nxAccounts->state() == TableView::State::Insert)
        return;
    // Written by SQL, never by posting nxAccounts: the account window may hold
    // unsaved changes of this very row, and they are the user's to store.
    const qint64 rowid = nxAccounts->rowIdAt(nxAccounts->currentRow());
    const QVariant acc = nxAccounts->storedValue(kAccNumber);
    const SqlResult r = m_db.query(QStringLiteral("SELECT AccBegBal FROM Accounts WHERE AccNumber = :Acc"),
                                   {{QStringLiteral("Acc"), acc}});
    if (r.rows.isEmpty())
        return;
    const Currency begBal = Currency::fromRaw(r.rows.first().value(0).toLongLong());
    const Currency balance = balanceOf(begBal, runningTotal(acc), acc);
    m_db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = :Balance WHERE AccNumber = :Acc"),
              {{QStringLiteral("Balance"), QVariant::fromValue(balance)}, {QStringLiteral("Acc"), acc}});
    nxAccounts->syncStoredValue(rowid, QStringLiteral("AccBalance"), QVariant::fromValue(balance));
}

void TDataModule2::addToStoredBalance(const QVariant& accNumber, qint64 delta) {
    const SqlResult r = m_db.query(QStringLiteral("SELECT AccBalance FROM Accounts WHERE AccNumber = :Acc"),
                                   {{QStringLiteral("Acc"), accNumber}});
    if (r.rows.isEmpty())
        return;
    const QVariant stored = r.rows.first().value(0);
    if (stored.isNull()) {
        UpdateAccountBalance(accNumber.toInt());
        return;
    }
    qint64 balance = 0;
    if (__builtin_add_overflow(stored.toLongLong(), delta, &balance))
        throw LedgroveError(beyondBalanceMessage(accNumber));
    m_db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = :Balance WHERE AccNumber = :Acc"),
              {{QStringLiteral("Balance"), balance}, {QStringLiteral("Acc"), accNumber}});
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

void TDataModule2::applyRegisterChange(const RowAmount& before, const RowAmount& after) {
    // The running total follows every change, held or not.
    if (sameAccount(before.account, m_runningAccount))
        m_runningTotal -= before.amount;
    if (sameAccount(after.account, m_runningAccount))
        m_runningTotal += after.amount;
    if (m_balanceHolds > 0) {
        m_balanceStale = true;
        return;
    }
    const bool haveCurrent =
        nxAccounts->isOpen() && nxAccounts->currentRow() >= 0 && nxAccounts->state() != TableView::State::Insert;
    const QVariant current = haveCurrent ? nxAccounts->storedValue(kAccNumber) : QVariant();
    // A row of another account (a transfer's second row) moves that
    // account's stored balance by its difference.
    if (before.account.isValid() && !before.account.isNull() && !sameAccount(before.account, current))
        addToStoredBalance(before.account, -before.amount);
    if (after.account.isValid() && !after.account.isNull() && !sameAccount(after.account, current))
        addToStoredBalance(after.account, after.amount);
    if (!haveCurrent)
        return;
    storeCurrentBalance();
    refreshAccountsView();
    emit balanceRefreshed();
}

void TDataModule2::holdBalanceRefresh() {
    ++m_balanceHolds;
}

void TDataModule2::releaseBalanceRefresh() {
    if (m_balanceHolds == 0 || --m_balanceHolds > 0)
        return;
    if (m_balanceStale) {
        m_balanceStale = false;
        ApplyBalanceAndRefreshUI();
    }
}

void TDataModule2::nxCkRegBeforePost() {
    m_postedFrom = RowAmount{nxCkReg->storedValue(kCrAcct), rawAmount(nxCkReg->storedValue(kCrTransAmount))};
}

void TDataModule2::nxCkRegAfterPost() {
    const RowAmount before = std::exchange(m_postedFrom, RowAmount{});
    applyRegisterChange(before, RowAmount{nxCkReg->value(kCrAcct), rawAmount(nxCkReg->value(kCrTransAmount))});
}

void TDataModule2::nxCkRegAboutToRemove(int row) {
    m_removed = RowAmount{nxCkReg->valueAt(row, nxCkReg->fieldIndex(kCrAcct)),
                          rawAmount(nxCkReg->valueAt(row, nxCkReg->fieldIndex(kCrTransAmount)))};
}

void TDataModule2::nxCkRegAfterDelete() {
    applyRegisterChange(std::exchange(m_removed, RowAmount{}), RowAmount{});
}
