#pragma once

#include "Currency.h"
#include "LedgroveApplication.h"
#include "ScriptedPrompts.h"
#include "TDataModule2.h"

#include <QDate>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

// A temporary data folder with a started data module, the scripted prompts
// installed, the locale pinned to English (United States) and the clock
// pinned to 2025-06-15 unless a test pins it elsewhere.
class TestBooks {
public:
    explicit TestBooks(bool start = true);
    ~TestBooks();

    QString folder() const;
    TDataModule2& dm() { return *m_dm; }
    ScriptedPrompts& prompts() { return *m_prompts; }
    void start(); // DataModuleCreate, if not started by the constructor

    // Builders that write through SQL (not the books engine), then re-read the
    // views. addRow also adds the row to the account's stored balance.
    int addAccount(const QString& name, Currency begBal = {}, const QString& type = QStringLiteral("Checking"));
    void addRow(int account, const QDate& date, Currency amount, const QString& payee = QString(),
                const QString& cleared = QString(), const QString& fitId = QString(), const QString& hash = QString());
    void addMajor(const QString& id, const QString& desc, int type = 0);
    void addMinor(const QString& major, const QString& minor, const QString& desc);
    void addName(int account, const QString& bankDesc, const QString& preferred, const QString& major = QString());
    // Recomputes an account's stored balance and re-reads the accounts, keeping the current one.
    void recompute(int account);
    Currency storedBalance(int account);
    int rowCount(const QString& table, const QString& where = QString());
    // Makes an account the current one.
    void select(int account);
    void refreshViews();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDataModule2> m_dm;
    ScriptedPrompts* m_prompts = nullptr;
};

// QTEST_MAIN with Ledgrove's application object, so that exceptions leaving
// event handlers reach the default error handler as in the program.
#define LEDGROVE_TEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char** argv) {                                                                                  \
        LedgroveApplication app(argc, argv);                                                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        QTemporaryDir settingsDir; /* settings (grid widths) of this run only */                                       \
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());                         \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
