/*
 * Builds throwaway books for tests. The constructor pins the locale and clock, installs scripted
 * prompts and opens a data module on a folder inside a temporary directory, and the destructor
 * undoes these in reverse order. The builders write rows with direct SQL through the data module's
 * database and then call refreshViews so the open table views show them. addRow keeps the
 * account's stored balance in step by adding its amount, while recompute asks the data module to
 * recalculate that balance. select, rowCount and storedBalance set or read state for assertions.
 */
#include "TestBooks.h"

#include "Clock.h"
#include "Dates.h"

#include <QLocale>
#include <QTest>

// The prompts are installed before the data module is built. Passing false leaves DataModuleCreate
// to a later start(), so a test can set the locale, clock or expectations first.
TestBooks::TestBooks(bool startNow) : m_dir(std::make_unique<QTemporaryDir>()) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::pin(QDate(2025, 6, 15));
    m_prompts = &ScriptedPrompts::install();
    m_dm = std::make_unique<TDataModule2>(folder());
    if (startNow)
        start();
}

// The data module is destroyed before the prompts are uninstalled, so prompts raised while it
// shuts down still reach the script. m_dir is destroyed after this body runs, once the data module
// is gone.
TestBooks::~TestBooks() {
    m_dm.reset();
    Prompts::install(nullptr);
    Clock::unpin();
}

QString TestBooks::folder() const {
    return m_dir->path() + QStringLiteral("/CheckbookData");
}

void TestBooks::start() {
    m_dm->DataModuleCreate();
}

// Views that are not open are skipped; the others re-read their rows so the SQL written by the
// builders shows in them.
void TestBooks::refreshViews() {
    for (TableView* v : {m_dm->nxChartMajor, m_dm->nxChartMinor, m_dm->nxNames, m_dm->nxAccounts, m_dm->nxCkReg})
        if (v->isOpen())
            v->refresh();
}

// The beginning balance is bound to both AccBegBal and AccBalance, so a new account's stored
// balance starts equal to it. The returned id is the last inserted row id, which select() then
// looks up as AccNumber.
int TestBooks::addAccount(const QString& name, Currency begBal, const QString& type) {
    m_dm->database().exec(
        QStringLiteral("INSERT INTO Accounts (AccName, AccBegBal, AccBalance, AccType) "
                       "VALUES (:n, :b, :b, :t)"),
        {{QStringLiteral("n"), name}, {QStringLiteral("b"), QVariant::fromValue(begBal)}, {QStringLiteral("t"), type}});
    const int id = int(m_dm->database().lastInsertRowId());
    refreshViews();
    return id;
}

void TestBooks::addRow(int account, const QDate& date, Currency amount, const QString& payee, const QString& cleared,
                       const QString& fitId, const QString& hash) {
    // The sign of the amount splits it into debit and credit: -25.00 stores debit 0 and credit
    // 25.00, while +25.00 stores debit 25.00 and credit 0. CrTransAmount keeps the signed amount,
    // and empty payee, cleared, fitId and hash strings are stored as NULL.
    const Currency debit = amount.isNegative() ? Currency() : amount;
    const Currency credit = amount.isNegative() ? amount.abs() : Currency();
    m_dm->database().exec(
        QStringLiteral("INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrClearedStat, CrAmountDebit, "
                       "CrAmountCredit, CrTransAmount, CrFitID, CrHash) VALUES (:a, :d, :p, :c, :dr, :cr, :t, :f, :h)"),
        {{QStringLiteral("a"), account},
         {QStringLiteral("d"), date},
         {QStringLiteral("p"), payee.isEmpty() ? QVariant() : payee},
         {QStringLiteral("c"), cleared.isEmpty() ? QVariant() : cleared},
         {QStringLiteral("dr"), QVariant::fromValue(debit)},
         {QStringLiteral("cr"), QVariant::fromValue(credit)},
         {QStringLiteral("t"), QVariant::fromValue(amount)},
         {QStringLiteral("f"), fitId.isEmpty() ? QVariant() : fitId},
         {QStringLiteral("h"), hash.isEmpty() ? QVariant() : hash}});
    // Books the program wrote keep their stored balance in step with their rows.
    m_dm->database().exec(QStringLiteral("UPDATE Accounts SET AccBalance = AccBalance + :t WHERE AccNumber = :a"),
                          {{QStringLiteral("a"), account}, {QStringLiteral("t"), QVariant::fromValue(amount)}});
    refreshViews();
}

void TestBooks::addMajor(const QString& id, const QString& desc, int type) {
    m_dm->database().exec(QStringLiteral("INSERT INTO Chart (ChartMajID, ChartMajorDesc, ChartActive, ChartType) "
                                         "VALUES (:i, :d, 1, :t)"),
                          {{QStringLiteral("i"), id}, {QStringLiteral("d"), desc}, {QStringLiteral("t"), type}});
    refreshViews();
}

void TestBooks::addMinor(const QString& major, const QString& minor, const QString& desc) {
    m_dm->database().exec(
        QStringLiteral("INSERT INTO ChartSub (ChartMajorID, ChartMinorID, ChartMinorDesc) VALUES (:a, :b, :c)"),
        {{QStringLiteral("a"), major}, {QStringLiteral("b"), minor}, {QStringLiteral("c"), desc}});
    refreshViews();
}

void TestBooks::addName(int account, const QString& bankDesc, const QString& preferred, const QString& major) {
    m_dm->database().exec(QStringLiteral("INSERT INTO Names (NaAcct, NaBankDesc, NaPreferred, NaChartMajorID) "
                                         "VALUES (:a, :b, :p, :m)"),
                          {{QStringLiteral("a"), account},
                           {QStringLiteral("b"), bankDesc},
                           {QStringLiteral("p"), preferred},
                           {QStringLiteral("m"), major.isEmpty() ? QVariant() : major}});
    refreshViews();
}

// Only the accounts view is refreshed after the data module recalculates the balance.
void TestBooks::recompute(int account) {
    m_dm->UpdateAccountBalance(account);
    m_dm->nxAccounts->refresh();
}

// The raw column value is wrapped with fromRaw; an account that does not exist yields a default
// Currency.
Currency TestBooks::storedBalance(int account) {
    const SqlResult r = m_dm->database().query(QStringLiteral("SELECT AccBalance FROM Accounts WHERE AccNumber = :a"),
                                               {{QStringLiteral("a"), account}});
    return r.rows.isEmpty() ? Currency() : Currency::fromRaw(r.rows[0][0].toLongLong());
}

// table and where are pasted into the SQL text rather than bound, so they must be SQL fragments.
// For example, rowCount("CheckRegister", "CrAcct = 2") runs SELECT COUNT(*) FROM CheckRegister
// WHERE CrAcct = 2.
int TestBooks::rowCount(const QString& table, const QString& where) {
    const SqlResult r =
        m_dm->database().query(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                                   .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    return int(r.rows[0][0].toLongLong());
}

// Locating the account on the accounts view makes it the current account; an id that is not found
// is recorded as a test failure through QTest::qFail.
void TestBooks::select(int account) {
    if (!m_dm->nxAccounts->locate(QStringLiteral("AccNumber"), account))
        QTest::qFail("account not found", __FILE__, __LINE__);
}
