/*
 * Keeps the register and account tables and their stored balances in step: register rows,
 * transfers, counters, statement balances and reconciliations all go through here. Every write
 * runs through change(), which joins CheckRegister, Accounts and any extra tables into one
 * database transaction, runs the work and commits when the outermost batch ends. AccBalance stays
 * equal to the beginning balance plus the account's rows. Outside a batch each amount is written
 * at once; inside a batch it is held in m_pending and written in the same commit as its rows. The
 * rowsChanged and balanceChanged signals are held during a batch and emitted after the commit;
 * after a rollback they are emitted for every touched account so that views re-read it.
 * RegisterStore and AccountStore route table-view edits through the same path.
 */
#include "Books.h"
#include "DataLog.h"

#include "Clock.h"
#include "Database.h"
#include "LedgroveError.h"
#include "Schema.h"
#include "TableView.h"
#include "TextCut.h"

#include <QLoggingCategory>
#include <QSet>
#include <limits>
#include <utility>

namespace {

// These two tables join every change; IDGenerator is added where a counter is drawn.
const QString kCheckRegister = QStringLiteral("CheckRegister");
const QString kAccounts = QStringLiteral("Accounts");
const QString kIDGenerator = QStringLiteral("IDGenerator");

// Callback run at named steps of a transfer and of a commit ("id", "source", "destination",
// "balance", "commit"); it is empty until setStepHook sets it. Whatever it throws acts like a
// failure at that exact step.
std::function<void(const char*)>& stepHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

void step(const char* name) {
    if (stepHook())
        stepHook()(name);
}

const TableDef& registerTable() {
    // Asked for every column of every row written: found once.
    static const TableDef& table = Schema::require(kCheckRegister);
    return table;
}

// An invalid QVariant and a null one both count as SQL NULL throughout this file.
bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Amounts are in ten-thousandths: a Currency gives its raw value, and anything else is read as an
// integer. NULL reads as 0, so an empty debit or credit adds nothing.
qint64 rawOf(const QVariant& v) {
    if (isNull(v))
        return 0;
    if (v.metaType().id() == qMetaTypeId<Currency>())
        return v.value<Currency>().raw();
    return v.toLongLong();
}

// A sum fits when it lies within qint64, the range that AccBalance is written from.
bool fits(RegisterSum value) {
    return value <= std::numeric_limits<qint64>::max() && value >= std::numeric_limits<qint64>::min();
}

QString beyondMessage(int account) {
    return QStringLiteral("The register of account %1 would add up to more than a balance can hold; nothing was "
                          "written.")
        .arg(account);
}

// Wraps a schema column name in double quotes as an SQL identifier.
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A value as SQLite stores it for a column of `type`.
QVariant toSql(const QVariant& v) {
    // Collapses both kinds of null into one empty QVariant; any other value passes through
    // unchanged.
    if (isNull(v))
        return {};
    return v;
}

} // namespace

// --- RegisterRow ---

namespace {

// The CheckRegister columns in the table's order, each read and written by
// one pair of functions: the one place where a column name meets a field.
struct RegisterColumn {
    const char* name;
    // get reads the field, with an absent optional becoming an empty QVariant; set writes it back,
    // with NULL becoming an absent value.
    std::function<QVariant(const RegisterRow&)> get;
    std::function<void(RegisterRow&, const QVariant&)> set;
};

template <typename T> QVariant optionalValue(const std::optional<T>& v) {
    return v ? QVariant::fromValue(*v) : QVariant();
}

RegisterColumn textColumn(const char* name, std::optional<QString> RegisterRow::*field) {
    return {name, [field](const RegisterRow& r) { return optionalValue(r.*field); },
            [field](RegisterRow& r, const QVariant& v) {
                r.*field = isNull(v) ? std::nullopt : std::optional<QString>(v.toString());
            }};
}

RegisterColumn moneyColumn(const char* name, std::optional<Currency> RegisterRow::*field) {
    return {name, [field](const RegisterRow& r) { return optionalValue(r.*field); },
            [field](RegisterRow& r, const QVariant& v) {
                // Integers and Currency values both go through rawOf, so a stored 12500 becomes
                // 1.25.
                r.*field = isNull(v) ? std::nullopt : std::optional<Currency>(Currency::fromRaw(rawOf(v)));
            }};
}

const std::vector<RegisterColumn>& registerColumns() {
    // Built once, on first use, and checked against the schema. A difference in count or in any
    // name stops the program with qFatal, because values(), fromValues() and the SQL built from
    // the schema all pair columns by position.
    static const std::vector<RegisterColumn> columns = [] {
        std::vector<RegisterColumn> c{
            {"CrAcct", [](const RegisterRow& r) { return QVariant(r.account); },
             [](RegisterRow& r, const QVariant& v) { r.account = int(v.toLongLong()); }},
            {"CrDate", [](const RegisterRow& r) { return r.date.isValid() ? QVariant(r.date) : QVariant(); },
             [](RegisterRow& r, const QVariant& v) { r.date = isNull(v) ? QDate() : v.toDate(); }},
            textColumn("CrNumber", &RegisterRow::number),
            textColumn("CrPayee", &RegisterRow::payee),
            textColumn("CrChartMajorID", &RegisterRow::major),
            textColumn("CrChartMinorID", &RegisterRow::minor),
            textColumn("CrClearedStat", &RegisterRow::cleared),
            moneyColumn("CrAmountDebit", &RegisterRow::debit),
            moneyColumn("CrAmountCredit", &RegisterRow::credit),
            moneyColumn("CrTransAmount", &RegisterRow::transAmount),
            moneyColumn("CrBalance", &RegisterRow::balance),
            textColumn("CrFitID", &RegisterRow::fitId),
            textColumn("CrHash", &RegisterRow::hash),
            {"CrTransferID",
             [](const RegisterRow& r) { return r.transferId ? QVariant(int(*r.transferId)) : QVariant(); },
             [](RegisterRow& r, const QVariant& v) {
                 r.transferId = isNull(v) ? std::nullopt : std::optional<qint64>(v.toLongLong());
             }},
            textColumn("CrMemo", &RegisterRow::memo),
            textColumn("CrBankPayee", &RegisterRow::bankPayee),
        };
        // Every stored column has its field, in the table's order.
        const TableDef& t = registerTable();
        if (c.size() != t.columns.size())
            qFatal("CheckRegister has %d columns, RegisterRow %d", int(t.columns.size()), int(c.size()));
        for (size_t i = 0; i < c.size(); ++i)
            if (t.columns[i].name != QLatin1String(c[i].name))
                qFatal("CheckRegister column %d is %s, RegisterRow has %s", int(i), qPrintable(t.columns[i].name),
                       c[i].name);
        return c;
    }();
    return columns;
}

} // namespace

// One QVariant per column, in table order: the form that normalize, insertRow and updateRow take.
QVector<QVariant> RegisterRow::values() const {
    const auto& columns = registerColumns();
    QVector<QVariant> v;
    v.reserve(qsizetype(columns.size()));
    for (const RegisterColumn& c : columns)
        v << c.get(*this);
    return v;
}

// Fills the fields by position. Extra values are ignored, and missing ones leave their fields at
// the RegisterRow defaults.
RegisterRow RegisterRow::fromValues(const QVector<QVariant>& values) {
    const auto& columns = registerColumns();
    RegisterRow row;
    for (size_t i = 0; i < columns.size() && qsizetype(i) < values.size(); ++i)
        columns[i].set(row, values.at(qsizetype(i)));
    return row;
}

// The debit holds zero and positive amounts, the credit holds the magnitude of negative ones, and
// transAmount holds the signed value. For example, -25.00 gives credit 25.00, no debit and
// transAmount -25.00; 0 gives debit 0.00.
void RegisterRow::setAmount(Currency signedAmount) {
    debit = signedAmount.isNegative() ? std::nullopt : std::optional<Currency>(signedAmount);
    credit = signedAmount.isNegative() ? std::optional<Currency>(signedAmount.abs()) : std::nullopt;
    transAmount = signedAmount;
}

QString UnpairedTransfer::describe() const {
    return QStringLiteral("Transfer %1 has only one of its two rows: account %2, %3, %4, \"%5\".")
        .arg(transferId)
        .arg(account)
        .arg(date.toString(Qt::ISODate), amount.formatPlain(), memo);
}

// --- The stores the views hand their writes to ---

class Books::RegisterStore : public RowStore {
public:
    // There is one store per sign rule. With the rule on, editing the debit or credit cell
    // recomputes the signed amount.
    RegisterStore(Books& books, bool signRule) : m_books(books), m_signRule(signRule) {}

    // Returns the extra columns it changed so the view can refresh them. For example, debit 10.00
    // with credit empty sets the amount to 10.00 and reports the amount column. Any other field,
    // or the rule off, changes nothing.
    QList<int> columnChanged(const TableView&, int field, QVector<QVariant>& row) override {
        if (!m_signRule || (field != m_books.m_debitField && field != m_books.m_creditField))
            return {};
        row[m_books.m_amountField] =
            QVariant::fromValue(Books::signedAmount(row.at(m_books.m_debitField), row.at(m_books.m_creditField)));
        return {m_books.m_amountField};
    }
    // All of this runs in one change. normalize runs first (a missing date throws, text is cut to
    // width), then the account's balance is checked against the amount, the row is inserted, and
    // the amount is added to the balance. The row is announced as written by this view, and any
    // throw undoes the whole step.
    qint64 insertRow(TableView& view, QVector<QVariant>& row) override {
        qint64 rowid = 0;
        m_books.change({}, [&] {
            m_books.normalize(row);
            const int account = int(rawOf(row.at(m_books.m_acctField)));
            const qint64 delta = rawOf(row.at(m_books.m_amountField));
            m_books.refuseBeyond(account, delta);
            rowid = m_books.insertRow(row);
            m_books.addToBalance(account, delta);
            m_books.announce(account, &view, rowid);
        });
        return rowid;
    }
    void updateRow(TableView& view, qint64 rowid, QVector<QVariant>& row) override {
        m_books.change({}, [&] {
            m_books.normalize(row);
            // Books::updateRow reads the row's old account and amount itself and moves the balance
            // accordingly.
            m_books.updateRow(rowid, row);
            m_books.announce(int(rawOf(row.at(m_books.m_acctField))), &view, rowid);
        });
    }
    void deleteRow(TableView& view, qint64 rowid) override {
        // A rowid that no longer exists deletes and announces nothing.
        m_books.change({}, [&] { m_books.removeRow(rowid, &view); });
    }

private:
    Books& m_books;
    bool m_signRule;
};

class Books::AccountStore : public RowStore {
public:
    // Edits from the accounts view; each runs in one change, so the row, its balance and the
    // notices commit together.
    explicit AccountStore(Books& books) : m_books(books) {}

    qint64 insertRow(TableView& view, QVector<QVariant>& row) override {
        qint64 rowid = 0;
        m_books.change({}, [&] { rowid = insert(view, row); });
        return rowid;
    }
    void updateRow(TableView& view, qint64 rowid, QVector<QVariant>& row) override {
        m_books.change({}, [&] { update(view, rowid, row); });
    }
    void deleteRow(TableView&, qint64 rowid) override {
        m_books.change({}, [&] {
            m_books.m_db.exec(QStringLiteral("DELETE FROM Accounts WHERE rowid = :Row"),
                              {{QStringLiteral("Row"), rowid}});
        });
    }

private:
    qint64 insert(TableView& view, QVector<QVariant>& row) {
        const TableDef& t = view.table();
        const int number = t.columnIndex(QStringLiteral("AccNumber"));
        const int begBal = t.columnIndex(QStringLiteral("AccBegBal"));
        const int balance = t.columnIndex(QStringLiteral("AccBalance"));
        // Text columns are cut to their schema width before anything is written, and the cut
        // values stay in the view's row.
        for (size_t i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].type == ColumnType::Text)
                row[qsizetype(i)] = isNull(row[qsizetype(i)])
                                        ? QVariant()
                                        : QVariant(TextCut::toLength(row[qsizetype(i)].toString(), t.columns[i].size));
        // The balance of a new account: its beginning balance plus any rows
        // already carrying its number.
        QStringList names, marks;
        SqlRow values;
        for (size_t i = 0; i < t.columns.size(); ++i) {
            // An empty account number is left out of the insert, so the database assigns the key.
            if (int(i) == number && isNull(row.at(number)))
                continue;
            names << quoted(t.columns[i].name);
            // Markers are numbered by bound values (?1, ?2, ...), so a skipped column leaves no
            // gap.
            marks << QStringLiteral("?%1").arg(values.size() + 1);
            values << toSql(row.at(qsizetype(i)));
        }
        Database& db = m_books.m_db;
        db.execPositional(QStringLiteral("INSERT INTO Accounts (%1) VALUES (%2)")
                              .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                          values);
        const qint64 rowid = db.lastInsertRowId();
        // The view's row takes the new rowid as its account number, and the register rows are
        // summed under that number.
        row[number] = int(rowid);
        const RegisterSum sum = RegisterSum(rawOf(row.at(begBal))) + m_books.registerSum(int(rowid));
        // A sum beyond qint64 writes no balance here; noteBalance still reports the account so
        // that views re-read it.
        if (fits(sum)) {
            row[balance] = QVariant::fromValue(Currency::fromRaw(qint64(sum)));
            db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = :Balance WHERE AccNumber = :Acc"),
                    {{QStringLiteral("Balance"), row.at(balance)}, {QStringLiteral("Acc"), int(rowid)}});
        }
        m_books.noteBalance(int(rowid));
        return rowid;
    }
    void update(TableView& view, qint64 rowid, QVector<QVariant>& row) {
        const TableDef& t = view.table();
        const int number = t.columnIndex(QStringLiteral("AccNumber"));
        const int begBal = t.columnIndex(QStringLiteral("AccBegBal"));
        const int balance = t.columnIndex(QStringLiteral("AccBalance"));
        Database& db = m_books.m_db;
        const SqlResult before =
            db.query(QStringLiteral("SELECT AccBegBal, AccBalance, AccNumber FROM Accounts WHERE rowid = :Row"),
                     {{QStringLiteral("Row"), rowid}});
        // The row is located by rowid first; if it has gone, the error names the number the view
        // still holds.
        if (before.rows.isEmpty())
            throw LedgroveError(QStringLiteral("Account %1 does not exist.").arg(rawOf(row.at(number))));
        const int account = int(before.rows.first().at(2).toLongLong());
        // The balance follows the beginning balance by its difference; one
        // missing altogether is summed afresh.
        RegisterSum newBalance = 0;
        // A stored balance moves by the change in beginning balance. For example, stored 100.00
        // with the beginning balance changed from 20.00 to 50.00 gives 130.00, and the rows are
        // not summed again. A NULL stored balance means there is no running total, so it is
        // rebuilt from the new beginning balance plus the rows.
        if (isNull(before.rows.first().at(1)))
            newBalance = RegisterSum(rawOf(row.at(begBal))) + m_books.registerSum(account);
        else
            newBalance = RegisterSum(before.rows.first().at(1).toLongLong()) + rawOf(row.at(begBal)) -
                         before.rows.first().at(0).toLongLong();
        if (!fits(newBalance))
            throw LedgroveError(beyondMessage(account));
        row[balance] = QVariant::fromValue(Currency::fromRaw(qint64(newBalance)));
        QStringList sets;
        SqlRow values;
        for (size_t i = 0; i < t.columns.size(); ++i) {
            // The account number is never rewritten; the rowid goes into the last marker, after
            // all the column values.
            if (int(i) == number)
                continue;
            QVariant v = row.at(qsizetype(i));
            if (t.columns[i].type == ColumnType::Text && !isNull(v))
                row[qsizetype(i)] = v = TextCut::toLength(v.toString(), t.columns[i].size);
            sets << quoted(t.columns[i].name) + QStringLiteral(" = ?%1").arg(values.size() + 1);
            values << toSql(v);
        }
        values << rowid;
        db.execPositional(QStringLiteral("UPDATE Accounts SET %1 WHERE rowid = ?%2")
                              .arg(sets.join(QStringLiteral(", ")))
                              .arg(values.size()),
                          values);
        m_books.noteBalance(account);
    }

    Books& m_books;
};

// --- Books ---

Books::Books(Database& db, QObject* parent) : QObject(parent), m_db(db) {
    // Column positions are looked up once; every register row vector in this class is indexed by
    // them.
    const TableDef& t = registerTable();
    m_acctField = t.columnIndex(QStringLiteral("CrAcct"));
    m_dateField = t.columnIndex(QStringLiteral("CrDate"));
    m_amountField = t.columnIndex(QStringLiteral("CrTransAmount"));
    m_debitField = t.columnIndex(QStringLiteral("CrAmountDebit"));
    m_creditField = t.columnIndex(QStringLiteral("CrAmountCredit"));
    // Index 0 is without the sign rule and index 1 with it, as registerStore(bool) picks.
    m_registerStore[0] = std::make_unique<RegisterStore>(*this, false);
    m_registerStore[1] = std::make_unique<RegisterStore>(*this, true);
    m_accountStore = std::make_unique<AccountStore>(*this);
    // A read of a table the open batch has not opened stores what the batch
    // holds first (SQLite attaches nothing inside a transaction).
    m_db.setAttachGuard([this] {
        // Declines while a change is running, since a commit there would split that change's
        // writes. Otherwise it commits what the batch holds, including held balances and notices,
        // and reports that it did.
        if (!m_transaction || m_changes > 0)
            return false;
        commitTransaction();
        return true;
    });
}

Books::~Books() {
    // The guard captures this object, so it is removed first. An open batch is rolled back, and
    // anything that throws is swallowed in the destructor.
    m_db.setAttachGuard({});
    if (m_transaction) {
        try {
            abortBatch();
        } catch (...) {
        }
    }
}

void Books::setStepHook(std::function<void(const char*)> hook) {
    stepHook() = std::move(hook);
}

RowStore* Books::registerStore(bool signRule) {
    return m_registerStore[signRule ? 1 : 0].get();
}

RowStore* Books::accountStore() {
    return m_accountStore.get();
}

// Debit minus credit, where either may be NULL: an empty debit with credit 12.50 gives -12.50.
Currency Books::signedAmount(const QVariant& debit, const QVariant& credit) {
    return Currency::fromRaw(rawOf(debit) - rawOf(credit));
}

bool Books::fitsBalance(RegisterSum sum) {
    return fits(sum);
}

QString Books::formatPlain(RegisterSum sum) {
    __extension__ typedef unsigned __int128 Magnitude;
    // The magnitude is taken in unsigned 128-bit, so even the most negative sum negates without
    // overflow.
    const Magnitude a = sum < 0 ? Magnitude(0) - Magnitude(sum) : Magnitude(sum);
    // Rounds to cents, half away from zero. Raw 12350 (1.2350) gives 124 cents, "1.24". Raw -49
    // gives 0 cents, and the minus is dropped: "0.00".
    const Magnitude cents = (a + 50) / 100;
    QString whole;
    Magnitude w = cents / 100;
    do {
        whole.prepend(QLatin1Char(char('0' + int(w % 10))));
        w /= 10;
    } while (w != 0);
    const int frac = int(cents % 100);
    return (sum < 0 && cents != 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') +
           QLatin1Char(char('0' + frac / 10)) + QLatin1Char(char('0' + frac % 10));
}

// Pads or trims the vector to the column count and cuts Text and Memo values to width, turning an
// empty result into NULL. It wraps bare integers in Currency columns as Currency, then throws if
// the date is missing.
void Books::normalize(QVector<QVariant>& values) const {
    const TableDef& t = registerTable();
    values.resize(qsizetype(t.columns.size()));
    for (size_t i = 0; i < t.columns.size(); ++i) {
        QVariant& v = values[qsizetype(i)];
        const ColumnDef& c = t.columns[i];
        if ((c.type == ColumnType::Text || c.type == ColumnType::Memo) && !isNull(v)) {
            const QString s = TextCut::toLength(v.toString(), c.size);
            v = s.isEmpty() ? QVariant() : QVariant(s);
        } else if (c.type == ColumnType::Currency && !isNull(v) && v.metaType().id() != qMetaTypeId<Currency>()) {
            v = QVariant::fromValue(Currency::fromRaw(v.toLongLong()));
        }
    }
    requireDate(values);
}

void Books::requireDate(const QVector<QVariant>& values) const {
    if (isNull(values.at(m_dateField)))
        throw LedgroveError(QStringLiteral("Field 'Date' must have a value"));
}

// Binds every column by position ?1..?n in schema order; insertRow builds it once and keeps it in
// a static.
QString Books::insertSql() const {
    QStringList names, marks;
    int n = 0;
    for (const ColumnDef& c : registerTable().columns) {
        names << quoted(c.name);
        marks << QStringLiteral("?%1").arg(++n);
    }
    return QStringLiteral("INSERT INTO CheckRegister (%1) VALUES (%2)")
        .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

// The n column values come first and the rowid goes in marker n+1.
QString Books::updateSql() const {
    QStringList sets;
    int n = 0;
    for (const ColumnDef& c : registerTable().columns)
        sets << quoted(c.name) + QStringLiteral(" = ?%1").arg(++n);
    return QStringLiteral("UPDATE CheckRegister SET %1 WHERE rowid = ?%2")
        .arg(sets.join(QStringLiteral(", ")))
        .arg(n + 1);
}

// Returns the new row's rowid. Balances are not touched here: each caller adds the amount itself,
// after its own range check.
qint64 Books::insertRow(const QVector<QVariant>& values) {
    static const QString sql = insertSql();
    SqlRow row;
    row.reserve(values.size());
    for (const QVariant& v : values)
        row << toSql(v);
    m_db.execPositional(sql, row);
    return m_db.lastInsertRowId();
}

void Books::updateRow(qint64 rowid, const QVector<QVariant>& values) {
    const SqlResult before =
        m_db.query(QStringLiteral("SELECT CrAcct, CrTransAmount FROM CheckRegister WHERE rowid = :Row"),
                   {{QStringLiteral("Row"), rowid}});
    if (before.rows.isEmpty())
        throw LedgroveError(QStringLiteral("Register row %1 does not exist.").arg(rowid));
    const int oldAccount = int(before.rows.first().at(0).toLongLong());
    const qint64 oldAmount = before.rows.first().at(1).toLongLong();
    const int newAccount = int(rawOf(values.at(m_acctField)));
    const qint64 newAmount = rawOf(values.at(m_amountField));
    // On the same account, the balance moves by new minus old. A change of account takes the old
    // amount off the old account and adds the new amount to the new one. Both are checked before
    // the row is written. For example, moving 30.00 from account 1 to account 2 as 35.00 gives
    // account 1 -30.00 and account 2 +35.00.
    if (oldAccount == newAccount) {
        refuseBeyond(newAccount, RegisterSum(newAmount) - oldAmount);
    } else {
        refuseBeyond(oldAccount, -RegisterSum(oldAmount));
        refuseBeyond(newAccount, newAmount);
    }
    static const QString sql = updateSql();
    SqlRow row;
    row.reserve(values.size() + 1);
    for (const QVariant& v : values)
        row << toSql(v);
    row << rowid;
    m_db.execPositional(sql, row);
    if (oldAccount == newAccount) {
        addToBalance(newAccount, RegisterSum(newAmount) - oldAmount);
    } else {
        addToBalance(oldAccount, -RegisterSum(oldAmount));
        addToBalance(newAccount, newAmount);
        // The old account has lost a row, so it is announced here; the caller announces the row
        // under its new account.
        announce(oldAccount, nullptr, rowid);
    }
}

qint64 Books::append(int account, const RegisterRow& row) {
    // normalize runs before the change, so a missing date throws without opening a transaction.
    // The passed account overrides row.account.
    QVector<QVariant> values = row.values();
    values[m_acctField] = account;
    normalize(values);
    const qint64 delta = rawOf(values.at(m_amountField));
    qint64 rowid = 0;
    change({}, [&] {
        refuseBeyond(account, delta);
        rowid = insertRow(values);
        addToBalance(account, delta);
        announce(account, nullptr, rowid);
    });
    return rowid;
}

void Books::update(qint64 rowid, const RegisterRow& row) {
    // Announced under the row's new account; updateRow announces the old one when the account
    // changed.
    QVector<QVariant> values = row.values();
    normalize(values);
    change({}, [&] {
        updateRow(rowid, values);
        announce(int(rawOf(values.at(m_acctField))), nullptr, rowid);
    });
}

void Books::remove(qint64 rowid) {
    change({}, [&] { removeRow(rowid, nullptr); });
}

void Books::removeRow(qint64 rowid, QObject* origin) {
    const SqlResult before =
        m_db.query(QStringLiteral("SELECT CrAcct, CrTransAmount FROM CheckRegister WHERE rowid = :Row"),
                   {{QStringLiteral("Row"), rowid}});
    // A missing row is not an error: nothing is deleted and nothing is announced.
    if (before.rows.isEmpty())
        return;
    const int account = int(before.rows.first().at(0).toLongLong());
    const qint64 amount = before.rows.first().at(1).toLongLong();
    // Checked before the delete, so a removal that would push the balance out of range leaves the
    // row in place.
    refuseBeyond(account, -RegisterSum(amount));
    m_db.exec(QStringLiteral("DELETE FROM CheckRegister WHERE rowid = :Row"), {{QStringLiteral("Row"), rowid}});
    addToBalance(account, -RegisterSum(amount));
    announce(account, origin, rowid);
}

// Turns SQLite's stored forms back into field values: integers become Currency, ISO text becomes
// QDate, Integer and SmallInt are narrowed to int, and NULL stays empty. It then maps the values
// to fields by position.
std::optional<RegisterRow> Books::row(qint64 rowid) {
    const TableDef& t = registerTable();
    QStringList cols;
    for (const ColumnDef& c : t.columns)
        cols << quoted(c.name);
    const SqlResult r = m_db.query(
        QStringLiteral("SELECT %1 FROM CheckRegister WHERE rowid = :Row").arg(cols.join(QStringLiteral(", "))),
        {{QStringLiteral("Row"), rowid}});
    if (r.rows.isEmpty())
        return std::nullopt;
    QVector<QVariant> values;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const QVariant v = r.rows.first().at(qsizetype(i));
        if (isNull(v))
            values << QVariant();
        else if (t.columns[i].type == ColumnType::Currency)
            values << QVariant::fromValue(Currency::fromRaw(v.toLongLong()));
        else if (t.columns[i].type == ColumnType::Date)
            values << QVariant(QDate::fromString(v.toString(), Qt::ISODate));
        else if (t.columns[i].type == ColumnType::Integer || t.columns[i].type == ColumnType::SmallInt)
            values << QVariant(int(v.toLongLong()));
        else
            values << v;
    }
    return RegisterRow::fromValues(values);
}

// --- Transfers ---

int Books::transfer(const TransferSide& from, const TransferSide& to, Currency amount, const QDate& date) {
    // Refused before any transaction is opened.
    if (from.account == to.account)
        throw LedgroveError(QStringLiteral("Cannot transfer within the same account."));
    int transferId = 0;
    // IDGenerator joins the same transaction, so the id and both rows commit or roll back
    // together. Both balances are checked before anything is written.
    change({kIDGenerator}, [&] {
        refuseBeyond(from.account, -RegisterSum(amount.raw()));
        refuseBeyond(to.account, amount.raw());
        transferId = GetNextID(QStringLiteral("TransferID"));
        step("id");
        RegisterRow sourceFields;
        sourceFields.account = from.account;
        sourceFields.date = date;
        // The source takes the negative amount. A transfer of 50.00 gives the source credit 50.00
        // and the destination debit 50.00, both with the same transfer id.
        sourceFields.setAmount(-amount);
        sourceFields.memo = from.memo;
        sourceFields.transferId = transferId;
        RegisterRow destinationFields;
        destinationFields.account = to.account;
        destinationFields.date = date;
        destinationFields.setAmount(amount);
        destinationFields.memo = to.memo;
        destinationFields.transferId = transferId;
        QVector<QVariant> source = sourceFields.values();
        QVector<QVariant> destination = destinationFields.values();
        normalize(source);
        normalize(destination);
        const qint64 sourceRow = insertRow(source);
        step("source");
        const qint64 destinationRow = insertRow(destination);
        step("destination");
        addToBalance(from.account, -RegisterSum(amount.raw()));
        addToBalance(to.account, amount.raw());
        announce(from.account, nullptr, sourceRow);
        announce(to.account, nullptr, destinationRow);
    });
    return transferId;
}

// Lists every transfer id held by exactly one register row, with that row's details, ordered by
// id.
QList<UnpairedTransfer> Books::unpairedTransfers() {
    QList<UnpairedTransfer> out;
    const SqlResult r = m_db.query(QStringLiteral(
        "SELECT c.CrTransferID, c.rowid, c.CrAcct, c.CrDate, c.CrTransAmount, c.CrMemo FROM CheckRegister c "
        "WHERE c.CrTransferID IN (SELECT CrTransferID FROM CheckRegister WHERE CrTransferID IS NOT NULL "
        "GROUP BY CrTransferID HAVING COUNT(*) = 1) ORDER BY c.CrTransferID"));
    for (const SqlRow& row : r.rows) {
        UnpairedTransfer u;
        u.transferId = int(row.at(0).toLongLong());
        u.rowid = row.at(1).toLongLong();
        u.account = int(row.at(2).toLongLong());
        u.date = QDate::fromString(row.at(3).toString(), Qt::ISODate);
        u.amount = Currency::fromRaw(row.at(4).toLongLong());
        u.memo = row.at(5).toString();
        out << u;
    }
    return out;
}

// --- Counters and stamps ---

int Books::GetNextID(const QString& key) {
    // Reads and bumps the counter in one change: NextID 7 returns 7 and stores 8. An unknown key
    // throws. Nested inside a transfer's change it joins that transaction, so a transfer that
    // fails afterwards does not use up the id.
    int result = 0;
    change({kIDGenerator}, [&] {
        const SqlResult r = m_db.query(QStringLiteral("SELECT NextID FROM IDGenerator WHERE KeyName = :K"),
                                       {{QStringLiteral("K"), key}});
        if (r.rows.isEmpty())
            throw LedgroveError(QStringLiteral("IDGenerator missing key: ") + key);
        result = int(r.rows.first().at(0).toLongLong());
        m_db.exec(QStringLiteral("UPDATE IDGenerator SET NextID = :N WHERE KeyName = :K"),
                  {{QStringLiteral("N"), result + 1}, {QStringLiteral("K"), key}});
    });
    return result;
}

void Books::stampImport(int account, const QDate& day) {
    // The date change is reported through balanceChanged, the account-level signal.
    change({}, [&] {
        m_db.exec(QStringLiteral("UPDATE Accounts SET AccLastImportDate = :Day WHERE AccNumber = :Acc"),
                  {{QStringLiteral("Day"), day}, {QStringLiteral("Acc"), account}});
        noteBalance(account);
    });
}

int Books::promotePending(const QDate& cutoff) {
    int changed = 0;
    change({}, [&] { changed = promote(cutoff); });
    return changed;
}

int Books::promote(const QDate& cutoff) {
    const SqlParams params{{QStringLiteral("Cutoff"), cutoff}};
    // Read through the index of pending rows (a DISTINCT would have SQLite
    // walk another index of the whole register instead).
    QSet<int> accounts;
    // The accounts are collected first so that each is announced once, with no rowids, which means
    // it is re-read whole. Only rows dated strictly before the cutoff are promoted.
    for (const qint64 account : m_db.integers(
             QStringLiteral("SELECT CrAcct FROM CheckRegister WHERE CrClearedStat = 'P' AND CrDate < :Cutoff"), params))
        accounts.insert(int(account));
    // With nothing pending before the cutoff there is no update and no signal.
    if (accounts.isEmpty())
        return 0;
    const int changed = m_db.exec(
        QStringLiteral("UPDATE CheckRegister SET CrClearedStat = 'C' WHERE CrClearedStat = 'P' AND CrDate < :Cutoff"),
        params);
    for (const int account : accounts)
        announce(account, nullptr, 0);
    return changed;
}

// --- Balances ---

RegisterSum Books::sumOfRows(const QString& where, const SqlParams& params) {
    // Summed in two halves (high and low 32 bits of each amount) so that no
    // count of rows a register can hold overflows either SQL sum.
    const SqlResult r = m_db.query(
        QStringLiteral("SELECT COALESCE(SUM(CrTransAmount >> 32), 0), COALESCE(SUM(CrTransAmount & 4294967295), 0) "
                       "FROM CheckRegister WHERE ") +
            where,
        params);
    // An aggregate always gives one row, and COALESCE makes an empty register 0. For example,
    // amount -1 gives a high half of -1 (the shift keeps the sign) and a low half of 4294967295,
    // and -1·2^32 + 4294967295 = -1.
    const SqlRow& row = r.rows.first();
    return RegisterSum(row.at(0).toLongLong()) * (RegisterSum(1) << 32) + RegisterSum(row.at(1).toLongLong());
}

// An unknown account, or a NULL beginning balance, counts as 0.
RegisterSum Books::beginningBalance(int account) {
    const SqlResult beg = m_db.query(QStringLiteral("SELECT AccBegBal FROM Accounts WHERE AccNumber = :Acc"),
                                     {{QStringLiteral("Acc"), account}});
    return beg.rows.isEmpty() ? 0 : RegisterSum(beg.rows.first().at(0).toLongLong());
}

// Every row of the account, whatever its date or cleared state, without the beginning balance.
RegisterSum Books::registerSum(int account) {
    return sumOfRows(QStringLiteral("CrAcct = :Acc"), {{QStringLiteral("Acc"), account}});
}

// Rows dated on `day` itself are included.
RegisterSum Books::balanceAsOf(int account, const QDate& day) {
    return beginningBalance(account) + sumOfRows(QStringLiteral("CrAcct = :Acc AND CrDate <= :Day"),
                                                 {{QStringLiteral("Acc"), account}, {QStringLiteral("Day"), day}});
}

void Books::recordStatementBalance(int account, const QDate& day, Currency balance, std::optional<Currency> available,
                                   const QString& source) {
    const SqlParams params{{QStringLiteral("Acc"), account},
                           {QStringLiteral("Day"), day},
                           {QStringLiteral("Balance"), QVariant::fromValue(balance)},
                           {QStringLiteral("Available"), available ? QVariant::fromValue(*available) : QVariant()},
                           {QStringLiteral("Source"), source},
                           {QStringLiteral("Today"), Clock::today()}};
    // Any balance already recorded for that account and day is replaced, so there is one row per
    // account and date.
    change({QStringLiteral("StatementBalances")}, [&] {
        m_db.exec(QStringLiteral("DELETE FROM StatementBalances WHERE sbAcct = :Acc AND sbDate = :Day"), params);
        m_db.exec(QStringLiteral("INSERT INTO StatementBalances (sbAcct, sbDate, sbBalance, sbAvailable, sbSource, "
                                 "sbRecorded) VALUES (:Acc, :Day, :Balance, :Available, :Source, :Today)"),
                  params);
    });
}

// TRIM lets a code stored with padding still count as reconciled.
RegisterSum Books::reconciledBalance(int account) {
    return beginningBalance(account) +
           sumOfRows(QStringLiteral("CrAcct = :Acc AND TRIM(CrClearedStat) = :Code"),
                     {{QStringLiteral("Acc"), account}, {QStringLiteral("Code"), reconciledCode()}});
}

void Books::reconcile(int account, const QDate& day, Currency statementBalance, const QList<qint64>& rowids) {
    if (!day.isValid())
        throw LedgroveError(QStringLiteral("A reconciliation needs the statement's date."));
    // Starts from the beginning balance plus the rows reconciled before. Each marked rowid is then
    // added once; duplicates in the list are skipped.
    RegisterSum total = reconciledBalance(account);
    QSet<qint64> seen;
    for (const qint64 rowid : rowids) {
        if (seen.contains(rowid))
            continue;
        seen.insert(rowid);
        const SqlResult r = m_db.query(
            QStringLiteral("SELECT CrAcct, CrDate, TRIM(COALESCE(CrClearedStat, '')), COALESCE(CrTransAmount, 0) "
                           "FROM CheckRegister WHERE rowid = :Row"),
            {{QStringLiteral("Row"), rowid}});
        // Every row is checked before anything is written: it must belong to the account, be dated
        // on or before the statement date, and not be reconciled already. The first failure throws
        // and nothing is marked.
        if (r.rows.isEmpty() || r.rows.first().at(0).toInt() != account)
            throw LedgroveError(QStringLiteral("Register row %1 is not a row of account %2.").arg(rowid).arg(account));
        const SqlRow& row = r.rows.first();
        // Only the first ten characters, the yyyy-MM-dd part, are compared.
        if (QDate::fromString(row.at(1).toString().left(10), Qt::ISODate) > day)
            throw LedgroveError(QStringLiteral("Register row %1 is dated after the statement's date %2.")
                                    .arg(rowid)
                                    .arg(day.toString(Qt::ISODate)));
        if (row.at(2).toString() == reconciledCode())
            throw LedgroveError(QStringLiteral("Register row %1 is reconciled already.").arg(rowid));
        total += row.at(3).toLongLong();
    }
    // For example, a beginning balance of 100.00, earlier reconciled rows of 50.00 and marked rows
    // of -30.00 give 120.00. A statement of 120.00 passes; 119.99 reports a difference of -0.01.
    const RegisterSum difference = RegisterSum(statementBalance.raw()) - total;
    if (difference != 0)
        throw LedgroveError(QStringLiteral("The difference is %1, not 0.00: the marked rows and the balance reconciled "
                                           "before come to %2, the statement says %3. Nothing was marked.")
                                .arg(formatPlain(difference), formatPlain(total), statementBalance.formatPlain()));
    // The rows and the record in one change.
    const SqlParams params{{QStringLiteral("Acc"), account},
                           {QStringLiteral("Day"), day},
                           {QStringLiteral("Balance"), QVariant::fromValue(statementBalance)},
                           {QStringLiteral("Rows"), int(seen.size())},
                           {QStringLiteral("Today"), Clock::today()}};
    change({QStringLiteral("Reconciliations")}, [&] {
        for (const qint64 rowid : seen)
            m_db.exec(QStringLiteral("UPDATE CheckRegister SET CrClearedStat = :Code WHERE rowid = :Row"),
                      {{QStringLiteral("Code"), reconciledCode()}, {QStringLiteral("Row"), rowid}});
        // An earlier reconciliation on the same date is replaced. With no rows marked, the record
        // is still written when the balances agree, but nothing is announced.
        m_db.exec(QStringLiteral("DELETE FROM Reconciliations WHERE rcAcct = :Acc AND rcDate = :Day"), params);
        m_db.exec(QStringLiteral("INSERT INTO Reconciliations (rcAcct, rcDate, rcBalance, rcRows, rcFinished) "
                                 "VALUES (:Acc, :Day, :Balance, :Rows, :Today)"),
                  params);
        if (!seen.isEmpty())
            announce(account, nullptr, 0);
    });
}

// Empty for an unknown account or a NULL AccBalance. Callers treat empty as an unknown balance,
// which is never refused.
QVariant Books::storedBalance(int account) {
    const SqlResult r = m_db.query(QStringLiteral("SELECT AccBalance FROM Accounts WHERE AccNumber = :Acc"),
                                   {{QStringLiteral("Acc"), account}});
    if (r.rows.isEmpty() || isNull(r.rows.first().at(0)))
        return {};
    return QVariant::fromValue(Currency::fromRaw(r.rows.first().at(0).toLongLong()));
}

// Reads the stored balance once per account per batch; later deltas add to this held entry, not to
// the database.
Books::Pending& Books::pending(int account) {
    auto it = m_pending.find(account);
    if (it != m_pending.end())
        return *it;
    Pending p;
    const QVariant stored = storedBalance(account);
    p.known = !isNull(stored);
    p.stored = p.known ? stored.value<Currency>().raw() : 0;
    return *m_pending.insert(account, p);
}

// Outside a batch, checks the stored balance plus the delta. Inside a batch, it also adds every
// delta already held, so rows that each pass cannot together take the sum past qint64. A zero
// delta and an unknown balance are never refused.
void Books::refuseBeyond(int account, RegisterSum delta) {
    if (delta == 0)
        return;
    if (m_batches > 0) {
        const Pending& p = pending(account);
        if (p.known && !fits(p.stored + p.delta + delta))
            throw LedgroveError(beyondMessage(account));
        return;
    }
    const QVariant stored = storedBalance(account);
    if (!isNull(stored) && !fits(RegisterSum(stored.value<Currency>().raw()) + delta))
        throw LedgroveError(beyondMessage(account));
}

// Makes the batch's test even outside a batch. It counts as a batch for a moment so that pending()
// is used, then undoes the count and drops the entry it made. The catch checks m_batches, so a
// refusal thrown after that undo does not undo it twice.
void Books::checkFits(int account, RegisterSum delta) {
    const bool batch = m_batches > 0;
    if (!batch)
        ++m_batches; // read the stored balance the way a batch does
    try {
        const Pending& p = pending(account);
        const bool ok = !p.known || fits(p.stored + p.delta + delta);
        if (!batch) {
            --m_batches;
            m_pending.remove(account);
        }
        if (!ok)
            throw LedgroveError(beyondMessage(account));
    } catch (...) {
        if (!batch && m_batches > 0) {
            --m_batches;
            m_pending.remove(account);
        }
        throw;
    }
}

// Inside a batch the delta is only held, and commitTransaction writes it. Outside, a NULL stored
// balance is rebuilt by summing the register, which already holds the new row; otherwise the delta
// is added. For example, stored 100.00 with delta -25.00 writes 75.00.
void Books::addToBalance(int account, RegisterSum delta) {
    if (m_batches > 0) {
        pending(account).delta += delta;
        return;
    }
    const QVariant stored = storedBalance(account);
    if (isNull(stored)) {
        recomputeBalance(account); // no running total to add to
        return;
    }
    const RegisterSum balance = RegisterSum(stored.value<Currency>().raw()) + delta;
    if (!fits(balance))
        throw LedgroveError(beyondMessage(account));
    m_db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = :Balance WHERE AccNumber = :Acc"),
              {{QStringLiteral("Balance"), qint64(balance)}, {QStringLiteral("Acc"), account}});
    noteBalance(account);
}

void Books::recomputeBalance(int account) {
    change({}, [&] { storeSum(account); });
}

// An unknown account writes nothing. Because the sum already includes every row, any held delta
// for the account is dropped.
void Books::storeSum(int account) {
    const SqlResult acc = m_db.query(QStringLiteral("SELECT AccBegBal FROM Accounts WHERE AccNumber = :Acc"),
                                     {{QStringLiteral("Acc"), account}});
    if (acc.rows.isEmpty())
        return;
    const RegisterSum balance = RegisterSum(rawOf(acc.rows.first().at(0))) + registerSum(account);
    if (!fits(balance))
        throw LedgroveError(beyondMessage(account));
    m_db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = :Balance WHERE AccNumber = :Acc"),
              {{QStringLiteral("Balance"), qint64(balance)}, {QStringLiteral("Acc"), account}});
    m_pending.remove(account);
    noteBalance(account);
}

int Books::repairBalances(QStringList* beyond) {
    int repaired = 0;
    change({}, [&] { repaired = repairAll(beyond); });
    return repaired;
}

// Sums every account afresh. An account whose sum lies within range and differs from its stored
// value, or whose stored value is NULL, is rewritten, logged and counted. One beyond range is
// logged, added to `beyond` and left as it is.
int Books::repairAll(QStringList* beyond) {
    int repaired = 0;
    const SqlResult accounts =
        m_db.query(QStringLiteral("SELECT AccNumber, AccName, AccBalance, AccBegBal FROM Accounts"));
    for (const SqlRow& row : accounts.rows) {
        const int account = int(row.at(0).toLongLong());
        const RegisterSum balance = RegisterSum(rawOf(row.at(3))) + registerSum(account);
        if (!fits(balance)) {
            qCWarning(lcData,
                      "The rows of account %d (%s) add up to more than a balance can hold; its stored "
                      "balance is left as it is",
                      account, qPrintable(row.at(1).toString()));
            if (beyond)
                *beyond << QStringLiteral("%1 (%2)").arg(account).arg(row.at(1).toString());
            continue;
        }
        // A stored value equal to the sum is left alone and not counted.
        if (!isNull(row.at(2)) && row.at(2).toLongLong() == qint64(balance))
            continue;
        qCWarning(lcData, "Repaired the stored balance of account %d (%s): %s, its rows give %s", account,
                  qPrintable(row.at(1).toString()),
                  qPrintable(isNull(row.at(2)) ? QStringLiteral("empty")
                                               : Currency::fromRaw(row.at(2).toLongLong()).formatPlain()),
                  qPrintable(Currency::fromRaw(qint64(balance)).formatPlain()));
        m_db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = :Balance WHERE AccNumber = :Acc"),
                  {{QStringLiteral("Balance"), qint64(balance)}, {QStringLiteral("Acc"), account}});
        m_pending.remove(account);
        ++repaired;
        noteBalance(account);
    }
    return repaired;
}

// --- Batches and announcements ---

void Books::beginBatch(const QStringList& tables) {
    // Batches nest by count, and the tables accumulate without duplicates for the transaction the
    // batch opens.
    ++m_batches;
    for (const QString& t : tables)
        if (!m_batchTables.contains(t))
            m_batchTables << t;
}

void Books::endBatch() {
    // Only the outermost end commits; an end with no batch open does nothing.
    if (m_batches == 0 || --m_batches > 0)
        return;
    m_batchTables.clear();
    commitTransaction();
}

// Commits what the batch holds so far, but never in the middle of a change. The batch stays open,
// and the next change begins a new transaction.
void Books::commitBatch() {
    if (m_transaction && m_changes == 0)
        commitTransaction();
}

// Clears every level of batch state, rolls back every level of the database transaction, and then
// tells views to re-read what was held.
void Books::abortBatch() {
    m_batches = 0;
    m_lastFailed = true;
    m_batchTables.clear();
    if (m_transaction) {
        m_transaction = false;
        while (m_db.inTransaction())
            m_db.rollback();
    }
    dropHeld();
}

// Adds CheckRegister and Accounts to the wanted tables and counts as a batch, so balances and
// notices are held, then runs the work in the transaction. A failing inner change restores its own
// snapshot, leaves its level and rethrows. The outermost level rolls everything back.
void Books::change(const QStringList& tables, const std::function<void()>& work) {
    QStringList all{kCheckRegister, kAccounts};
    for (const QString& t : tables)
        if (!all.contains(t))
            all << t;
    m_lastFailed = false;
    beginBatch();
    try {
        openTransaction(all);
        // A change undone by itself takes its held balances and notices with it.
        const QHash<int, Pending> pendingBefore = m_pending;
        const QHash<int, QObject*> originsBefore = m_batchOrigins;
        const QHash<int, QList<qint64>> rowsBefore = m_batchRows;
        const QSet<int> balancesBefore = m_batchBalances;
        // While m_changes is above 0, neither openTransaction nor the attach guard commits.
        ++m_changes;
        try {
            m_db.transaction(all, work);
        } catch (...) {
            --m_changes;
            m_pending = pendingBefore;
            m_batchOrigins = originsBefore;
            m_batchRows = rowsBefore;
            m_batchBalances = balancesBefore;
            throw;
        }
        --m_changes;
    } catch (...) {
        m_lastFailed = true;
        // Only the outermost level aborts; an inner level just leaves, and the enclosing change's
        // handler sees the same exception.
        if (m_batches == 1)
            abortBatch();
        else
            --m_batches;
        throw;
    }
    // On success this commits when it was the outermost batch.
    endBatch();
}

// Keeps the open transaction when every wanted and batch table is attached. Otherwise, between
// changes, it commits that transaction and begins one covering the union of the tables.
void Books::openTransaction(const QStringList& wanted) {
    QStringList tables = wanted;
    for (const QString& t : m_batchTables)
        if (!tables.contains(t))
            tables << t;
    if (m_transaction) {
        bool open = true;
        for (const QString& t : tables)
            open = open && m_db.isAttached(t);
        if (open)
            return;
        if (m_changes > 0)
            return; // a change inside a change: the database refuses a table that cannot join
        commitTransaction();
    }
    m_db.begin(tables);
    m_transaction = true;
}

void Books::commitTransaction() {
    // With no transaction open there is nothing to store; only the held notices go out.
    if (!m_transaction) {
        announceHeld();
        return;
    }
    try {
        // Every held balance goes into the same commit as its rows; an account
        // whose stored balance was missing is summed afresh.
        const QHash<int, Pending> held = m_pending;
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it->delta == 0)
                continue;
            if (!it->known) {
                storeSum(it.key());
                continue;
            }
            const RegisterSum balance = it->stored + it->delta;
            if (!fits(balance)) // refused row by row already; kept for a caller that bypassed the check
                throw LedgroveError(beyondMessage(it.key()));
            m_db.exec(QStringLiteral("UPDATE Accounts SET AccBalance = :Balance WHERE AccNumber = :Acc"),
                      {{QStringLiteral("Balance"), qint64(balance)}, {QStringLiteral("Acc"), it.key()}});
            m_batchBalances.insert(it.key());
        }
        step("balance");
        // Cleared before the commit so that a failing commit is not taken for an open transaction;
        // the catch rolls back whatever remains.
        m_transaction = false;
        m_db.commit();
    } catch (...) {
        m_transaction = false;
        m_lastFailed = true;
        while (m_db.inTransaction())
            m_db.rollback();
        dropHeld();
        throw;
    }
    // Counts commits that went through.
    ++m_stored;
    step("commit");
    // Held balances are forgotten only after the commit succeeds, and the notices go out last,
    // once the data is stored.
    m_pending.clear();
    announceHeld();
}

// Takes and empties the held notices before emitting, so a slot that writes again starts a fresh
// set. Each held account gets one rowsChanged, then each account whose balance was written gets
// one balanceChanged.
void Books::announceHeld() {
    const QHash<int, QObject*> origins = std::exchange(m_batchOrigins, {});
    const QHash<int, QList<qint64>> rowsByAccount = std::exchange(m_batchRows, {});
    const QSet<int> balances = std::exchange(m_batchBalances, {});
    for (auto it = origins.begin(); it != origins.end(); ++it)
        emit rowsChanged(it.key(), it.value(), rowsByAccount.value(it.key()));
    for (int account : balances)
        emit balanceChanged(account);
}

void Books::dropHeld() {
    // Nothing of it was stored: whoever shows these accounts reads them again.
    QSet<int> accounts = std::exchange(m_batchBalances, {});
    for (auto it = m_batchOrigins.cbegin(); it != m_batchOrigins.cend(); ++it)
        accounts.insert(it.key());
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        accounts.insert(it.key());
    m_batchOrigins.clear();
    m_batchRows.clear();
    m_pending.clear();
    // Each account gets both signals, with no origin and no rows, meaning re-read everything.
    for (int account : accounts) {
        emit rowsChanged(account, nullptr, {});
        emit balanceChanged(account);
    }
}

// Held during a batch, so each account is reported once, after the commit.
void Books::noteBalance(int account) {
    if (m_batches > 0)
        m_batchBalances.insert(account);
    else
        emit balanceChanged(account);
}

// Outside a batch the notice goes out at once. Inside one, the first write sets the origin and
// row. A write from another origin clears the origin, and a write without a rowid (0) empties the
// list for the rest of the batch. For example, rows 5 then 7 from one view give [5, 7]; a
// following 0 gives [].
void Books::announce(int account, QObject* origin, qint64 rowid) {
    if (m_batches > 0) {
        // One announcement per account at the end; by whom only when one view wrote all its rows.
        auto it = m_batchOrigins.find(account);
        if (it == m_batchOrigins.end()) {
            m_batchOrigins.insert(account, origin);
            m_batchRows.insert(account, rowid ? QList<qint64>{rowid} : QList<qint64>());
            return;
        }
        if (*it != origin)
            *it = nullptr;
        QList<qint64>& rows = m_batchRows[account];
        if (!rows.isEmpty() && rowid)
            rows.append(rowid);
        else
            rows.clear(); // some rows not named: the account is re-read whole
        return;
    }
    emit rowsChanged(account, origin, rowid ? QList<qint64>{rowid} : QList<qint64>());
}
