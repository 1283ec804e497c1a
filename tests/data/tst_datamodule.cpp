/*
 * Tests of the data module as TestBooks starts it: the first start-up, start-ups refused over
 * missing or unreadable table files, repair and running upkeep of stored account balances,
 * required fields, unique keys, the ID generator, the register's sign rule, the account header,
 * and the logging of OpenAllTables. TestBooks(false) leaves the folder to be prepared by hand
 * before start() is called; the default constructor starts at once. Tests that check logging
 * install captureLog, run the code under test, then restore the previous handler; g_log holds what
 * was captured in the meantime. Amounts are compared as Currency, with raw values in
 * ten-thousandths of a unit.
 */
#include "BalanceRepair.h"
#include "Clock.h"
#include "LedgroveError.h"
#include "TestBooks.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>

namespace {
// Shared by every test; each test that reads it clears it first.
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& msg) {
    // Only messages of the "ledgrove.data" category are kept; everything else is dropped while
    // this handler is installed.
    if (QByteArray(context.category) == "ledgrove.data")
        g_log << msg;
}
// Turns a plain decimal literal such as "129.75" into Currency for comparisons.
Currency money(const char* text) {
    return *Currency::parsePlain(QString::fromLatin1(text));
}
} // namespace

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    // After a normal start the folder holds one ".nx1" file for every schema table and the listed
    // views are open on empty tables.
    void firstStartCreatesFolderAndTables() {
        TestBooks books;
        QVERIFY(QDir(books.folder()).exists());
        for (const TableDef& t : Schema::tables())
            QVERIFY2(QFile::exists(books.folder() + "/" + t.name + ".nx1"), qPrintable(t.name));
        QCOMPARE(books.dm().nxAccounts->rowCount(), 0);
        QVERIFY(books.dm().nxCkReg->isOpen());
        QCOMPARE(books.dm().nxCkReg->rowCount(), 0);
        for (const char* v : {"nxAccounts", "nxChartMajor", "nxChartMinor", "nxCkReg", "nxNames", "nxDailyBalance",
                              "nxFutureReminders", "nxReminders", "nxCheckRegisterAll"})
            QVERIFY2(books.dm().findChild<TableView*>(v)->isOpen(), v);
        // Start-up seeds IDGenerator with a TransferID key whose NextID is 1.
        QCOMPARE(books.rowCount("IDGenerator", "KeyName = 'TransferID' AND NextID = 1"), 1);
    }

    void missingNamesTableStopsStartup() {
        // Only Accounts, Chart, ChartSub and CheckRegister exist; Names is missing, and the start
        // must fail without creating it.
        TestBooks books(false);
        QDir().mkpath(books.folder());
        {
            Database db;
            db.open(books.folder());
            db.createTable(Schema::require("Accounts"));
            db.createTable(Schema::require("Chart"));
            db.createTable(Schema::require("ChartSub"));
            db.createTable(Schema::require("CheckRegister"));
        }
        const QStringList before = QDir(books.folder()).entryList(QDir::Files);
        try {
            books.start();
            QFAIL("start-up did not fail");
        } catch (const StartupFailure& e) {
            // The StartupFailure text is a fixed opening, the details naming the missing table,
            // and fixed advice on restoring a backup, separated by CRLF pairs.
            QVERIFY(
                e.message().startsWith("Ledgrove could not open its data files and cannot continue.\r\n\r\nDetails: "));
            QVERIFY2(e.message().contains("Names"), qPrintable(e.message()));
            QVERIFY(e.message().endsWith("\r\n\r\nIf this keeps happening, restore a recent backup: the window offers "
                                         "one when it cannot open the books, and \"ledgrove-cli restore ARCHIVE "
                                         "--yes\" restores any backup archive."));
        }
        // The ".nx1" files are the same as before the attempt: a failed start-up creates none.
        QCOMPARE(QDir(books.folder()).entryList({"*.nx1"}, QDir::Files), before.filter(".nx1"));
    }

    void garbageTableFileStopsStartup() {
        TestBooks books(false);
        QDir().mkpath(books.folder());
        QFile f(books.folder() + "/Accounts.nx1");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 2048 bytes of 'x' stand where Accounts.nx1 should be a table file.
        f.write(QByteArray(2048, 'x'));
        f.close();
        try {
            books.start();
            QFAIL("start-up did not fail");
        } catch (const StartupFailure& e) {
            QVERIFY2(e.message().contains("Accounts.nx1"), qPrintable(e.message()));
        }
        // The unreadable file keeps its 2048 bytes and nothing is created beside it.
        QCOMPARE(QFileInfo(f).size(), 2048);
        QVERIFY(!QFile::exists(books.folder() + "/Names.nx1")); // nothing created beside a present Accounts file
    }

    // Each row puts one row in a table other than Accounts; rows that refer to accounts should
    // block start-up, a Chart row should not.
    void missingAccountsFile_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<bool>("refused");
        QTest::newRow("register rows") << "CheckRegister"
                                       << "INSERT INTO CheckRegister (CrAcct, CrDate, CrTransAmount) "
                                          "VALUES (1, '2025-01-01', 100)"
                                       << true;
        QTest::newRow("reminders") << "Reminders"
                                   << "INSERT INTO Reminders (RmAccount, RmDate) VALUES (1, '2025-07-01')" << true;
        QTest::newRow("nothing refers to an account")
            << "Chart"
            << "INSERT INTO Chart (ChartMajID, ChartType) VALUES ('X', 0)" << false;
    }
    void missingAccountsFile() {
        // Books whose accounts file went missing: a new empty accounts table
        // would hand the old account's rows to the next account created.
        QFETCH(QString, table);
        QFETCH(QString, insert);
        QFETCH(bool, refused);
        TestBooks books(false);
        QDir().mkpath(books.folder());
        {
            Database db;
            db.open(books.folder());
            for (const TableDef& t : Schema::tables())
                if (t.name != "Accounts")
                    db.createTable(t);
            db.exec(insert);
        }
        const QStringList before = QDir(books.folder()).entryList(QDir::Files);
        // With only a Chart row, start-up creates the missing Accounts.nx1 and keeps the Chart
        // row.
        if (!refused) {
            books.start();
            QVERIFY(QFile::exists(books.folder() + "/Accounts.nx1"));
            QCOMPARE(books.rowCount("Chart"), 1);
            return;
        }
        try {
            books.start();
            QFAIL("start-up did not fail");
        } catch (const StartupFailure& e) {
            QVERIFY(
                e.message().startsWith("Ledgrove could not open its data files and cannot continue.\r\n\r\nDetails: "));
            // The refusal names the missing accounts file by its full native path and says other
            // tables still hold data.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(books.folder() + "/Accounts.nx1")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains("still hold data"), qPrintable(e.message()));
        }
        // A refused start leaves the folder's files exactly as they were, and the inserted row can
        // still be read.
        QCOMPARE(QDir(books.folder()).entryList(QDir::Files), before);
        Database db;
        db.open(books.folder());
        QCOMPARE(db.query("SELECT COUNT(*) FROM " + table).rows[0][0].toInt(), 1);
    }

    void startupRepairsStaleBalances() {
        // A run killed during an import leaves the stored balance behind the rows.
        TestBooks books(false);
        QDir().mkpath(books.folder());
        {
            Database db;
            db.open(books.folder());
            for (const TableDef& t : Schema::tables())
                db.createTable(t);
            db.exec("INSERT INTO Accounts (AccName, AccBegBal, AccBalance) VALUES ('Checking', 0, 0)");
            // Stored balances: Checking 0 with rows of -200000000 and 8650100 raw, giving
            // -191349900 raw or -19134.99; Savings begins at 1000000 and its 250000 row gives
            // 1250000 raw, or 125.00, matching what is stored.
            db.exec("INSERT INTO Accounts (AccName, AccBegBal, AccBalance) VALUES ('Savings', 1000000, 1250000)");
            db.exec("INSERT INTO CheckRegister (CrAcct, CrDate, CrTransAmount) VALUES "
                    "(1, '2025-01-01', -200000000), (1, '2025-01-02', 8650100), (2, '2025-01-03', 250000)");
        }
        books.start();
        g_log.clear();
        // Capturing starts after start(), so only messages from the repair itself are counted.
        auto previous = qInstallMessageHandler(captureLog);
        // The return value is the number of accounts whose stored balance was wrong: only
        // Checking.
        QCOMPARE(RepairStoredBalances(books.dm()), 1);
        qInstallMessageHandler(previous);
        QCOMPARE(books.storedBalance(1), money("-19134.99"));
        QCOMPARE(books.storedBalance(2), money("125.00")); // already right: left alone
        QCOMPARE(g_log.size(), 1);
        // The single log line names the account and its corrected balance.
        QVERIFY2(g_log[0].contains("Checking") && g_log[0].contains("-19134.99"), qPrintable(g_log[0]));
        books.select(1);
        // The header shows the name, four spaces and the balance with group separators.
        QCOMPARE(books.dm().nxAccounts->value("AccHeader").toString(), QString("Checking    -19,134.99"));
    }

    void balanceNeverOverflows() {
        // The largest amount a bank file may carry, hundreds of times over:
        // the sum is exact while a balance can hold it, refused after.
        TestBooks books;
        const int a = books.addAccount("Huge", money("-5.00"));
        // 900 rows of this amount total 8999999999999910000 raw, still below the qint64 limit of
        // about 9.22e18; 1000 rows would reach about 9.99e18 and overflow.
        const qint64 largest = 9999999999999900LL;
        books.dm().database().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
                                   "INSERT INTO CheckRegister (CrAcct, CrDate, CrTransAmount) "
                                   "SELECT :a, '2025-01-01', :m FROM n",
                                   {{"a", a}, {"m", largest}});
        books.addRow(a, QDate(2025, 1, 2), Currency::fromRaw(-1));
        books.select(a);
        books.dm().ApplyBalanceAndRefreshUI();
        // The expected raw balance is 900 times largest, plus -5.00 as -50000 raw, plus the -1
        // row.
        QCOMPARE(books.storedBalance(a).raw(), 900 * largest - 50000 - 1);
        books.dm().database().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                                   "INSERT INTO CheckRegister (CrAcct, CrDate, CrTransAmount) "
                                   "SELECT :a, '2025-01-01', :m FROM n",
                                   {{"a", a}, {"m", largest}});
        // 100 more rows push the sum past qint64, and recomputing throws rather than wrapping
        // around.
        QVERIFY_THROWS_EXCEPTION(LedgroveError, books.dm().ApplyBalanceAndRefreshUI());
        QCOMPARE(books.storedBalance(a).raw(), 900 * largest - 50000 - 1); // the last good balance stays
    }

    void folderBlockedByFile() {
        TestBooks books(false);
        // A plain file named CheckbookData sits in the parent directory, where start-up wants to
        // create its data folder.
        QFile blocker(QFileInfo(books.folder()).absolutePath() + "/CheckbookData");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        try {
            books.start();
            QFAIL("start-up did not fail");
        } catch (const StartupFailure&) {
            QFAIL("a folder failure is not an opening failure");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().contains(books.folder()), qPrintable(e.message()));
        }
        // The blocking file is left in place as a plain file.
        QVERIFY(QFileInfo(blocker).isFile());
    }

    void requiredColumns_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        // The account fields are named by their column names, while the register's CrDate is
        // reported as 'Date'.
        QTest::newRow("account name") << "nxAccounts"
                                      << "AccName"
                                      << "Field 'AccName' must have a value";
        QTest::newRow("beginning balance") << "nxAccounts"
                                           << "AccBegBal"
                                           << "Field 'AccBegBal' must have a value";
        QTest::newRow("register date") << "nxCkReg"
                                       << "CrDate"
                                       << "Field 'Date' must have a value";
    }
    void requiredColumns() {
        QFETCH(QString, view);
        QFETCH(QString, missing);
        QFETCH(QString, message);
        TestBooks books;
        books.addAccount("Checking", money("10"));
        TableView* v = books.dm().findChild<TableView*>(view);
        const int before = v->rowCount();
        v->append();
        if (view == "nxAccounts") {
            v->setValue("AccName", "Savings");
            v->setValue("AccBegBal", QVariant::fromValue(money("5")));
        } else {
            v->setValue("CrDate", QDate(2025, 6, 1));
            v->setValue("CrPayee", "Grocer");
        }
        // The other required fields are filled first, so only the cleared one can refuse the post.
        v->clearValue(missing);
        try {
            v->post();
            QFAIL("stored without a required column");
        } catch (const LedgroveError& e) {
            QCOMPARE(e.message(), message);
        }
        // The refused post leaves the row in Insert state with its values; cancelling it brings
        // the row count back to what it was.
        QCOMPARE(v->state(), TableView::State::Insert); // the row stays in edit mode with its changes
        v->cancel();
        QCOMPARE(v->rowCount(), before);
    }

    void newAccountGetsNextNumber() {
        TestBooks books;
        const int first = books.addAccount("Checking");
        TableView* acc = books.dm().nxAccounts;
        acc->append();
        acc->setValue("AccName", "Savings");
        acc->setValue("AccBegBal", QVariant::fromValue(Currency()));
        acc->post();
        // The new account is numbered one past the highest existing number.
        QCOMPARE(acc->asInt("AccNumber"), first + 1);
    }

    void chartKeysUniqueCaseSensitive() {
        TestBooks books;
        TableView* chart = books.dm().nxChartMajor;
        for (const char* id : {"abc", "ABC"}) {
            chart->append();
            chart->setValue("ChartMajID", id);
            chart->setValue("ChartType", 0);
            chart->post();
        }
        chart->append();
        chart->setValue("ChartMajID", "abc");
        chart->setValue("ChartType", 0);
        // Major chart keys are unique and case-sensitive: "abc" and "ABC" both post, a second
        // "abc" throws and the row stays in Insert.
        QVERIFY_THROWS_EXCEPTION(LedgroveError, chart->post());
        QCOMPARE(chart->state(), TableView::State::Insert);
        chart->cancel();
        QCOMPARE(books.rowCount("Chart"), 2);
        books.addMinor("FOOD", "GROC", "Groceries");
        books.addMinor("FOOD", "GROC", "Groceries again"); // minor keys may repeat
        QCOMPARE(books.rowCount("ChartSub"), 2);
    }

    void getNextId() {
        TestBooks books;
        books.dm().database().exec("UPDATE IDGenerator SET NextID = 7 WHERE KeyName = 'TransferID'");
        // GetNextID returns the stored NextID and stores it plus one: 7 is returned and 8 remains.
        QCOMPARE(books.dm().GetNextID("TransferID"), 7);
        QCOMPARE(books.rowCount("IDGenerator", "KeyName = 'TransferID' AND NextID = 8"), 1);
        try {
            books.dm().GetNextID("Nope");
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            // An unknown key throws with the key named and adds no row to IDGenerator.
            QCOMPARE(e.message(), QString("IDGenerator missing key: Nope"));
        }
        QCOMPARE(books.rowCount("IDGenerator"), 1);
    }

    void balanceFollowsRegister() {
        TestBooks books;
        const int a = books.addAccount("Checking", money("100.00"));
        const int b = books.addAccount("Empty", money("42.00"));
        books.addRow(a, QDate(2025, 6, 1), money("50.00"));
        books.addRow(a, QDate(2025, 6, 2), money("-20.25"));
        books.select(a);
        books.dm().ApplyBalanceAndRefreshUI();
        // 100.00 plus 50.00 minus 20.25 gives 129.75.
        QCOMPARE(books.storedBalance(a), money("129.75"));
        QCOMPARE(books.dm().nxAccounts->asInt("AccNumber"), a); // the same account stays current
        QCOMPARE(books.dm().nxAccounts->value("AccHeader").toString(), QString("Checking    129.75"));
        books.select(b);
        books.dm().ApplyBalanceAndRefreshUI();
        // An account with no register rows keeps its beginning balance of 42.00 as its balance.
        QCOMPARE(books.storedBalance(b), money("42.00"));

        // Posting and deleting through the register recompute at once.
        books.select(a);
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue("CrDate", QDate(2025, 6, 3));
        reg->setValue("CrAmountCredit", QVariant::fromValue(money("12.50")));
        reg->post();
        // A 12.50 credit posted through the register at once lowers the stored balance to 117.25;
        // removing that row restores 129.75.
        QCOMPARE(books.storedBalance(a), money("117.25"));
        reg->remove();
        QCOMPARE(books.storedBalance(a), money("129.75"));
    }

    // The balance kept as a running total through posts, edits, deletes and
    // cancels in the register view (and a row of another account stored
    // through it, as a transfer writes its second row) always equals the
    // beginning balance plus the full sum of the rows.
    void runningBalanceEqualsFullSum_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("steps");
        // add C|D AMOUNT: a new row with the amount under "Credit" or "Debit";
        // edit ROW C|D AMOUNT (an empty amount clears it); del ROW;
        // cancelAdd AMOUNT; cancelEdit ROW AMOUNT; other AMOUNT: a row of Savings.
        QTest::newRow("posts") << "en_US" << QStringList{"add C 50.00", "add D 20.25", "add D 0.01"};
        QTest::newRow("edits move the total")
            << "de_DE"
            << QStringList{"add C 40.00", "edit 0 D 15.00", "edit 0 C ", "edit 2 C 1234.56", "edit 2 C 0.00"};
        QTest::newRow("deletes") << "fr_FR" << QStringList{"add C 7.77", "del 0", "del 0", "add D 3.00", "del 0"};
        QTest::newRow("cancels change nothing")
            << "C" << QStringList{"cancelAdd 99.99", "add C 1.00", "cancelEdit 0 500.00", "cancelAdd 1.00"};
        QTest::newRow("rows of another account")
            << "en_US" << QStringList{"other 30.00", "add D 30.00", "other 12.34", "edit 0 D 5.00"};
        // Only two rows exist, so the third delete finds an empty register and is skipped.
        QTest::newRow("every account emptied") << "de_DE" << QStringList{"del 0", "del 0", "del 0"};
    }
    void runningBalanceEqualsFullSum() {
        QFETCH(QString, locale);
        QFETCH(QStringList, steps);
        TestBooks books;
        // Set after TestBooks is built, so only the typing and formatting of this test use the
        // chosen locale.
        QLocale::setDefault(QLocale(locale));
        const int a = books.addAccount("Checking", money("100.00"));
        const int b = books.addAccount("Savings", money("5.00"));
        books.addRow(a, QDate(2025, 6, 1), money("-25.00"));
        books.addRow(a, QDate(2025, 6, 3), money("-10.00"));
        books.recompute(a);
        books.recompute(b);
        books.select(a);
        TableView* reg = books.dm().nxCkReg;
        // Swaps '.' for the locale's separator, so "1234.56" is typed as "1234,56" under de_DE and
        // setText has to parse it in that locale.
        const auto typed = [](QString amount) { return amount.replace('.', QLocale().decimalPoint()); };
        const auto fill = [&](const QString& side, const QString& amount) {
            reg->setText(side == "C" ? "CrAmountDebit" : "CrAmountCredit", typed(amount));
        };
        // Each new row gets a later day, starting on June 10.
        int day = 10;
        for (const QString& step : steps) {
            const QStringList w = step.split(' ');
            if (w[0] == "add" || w[0] == "cancelAdd" || w[0] == "other") {
                reg->append();
                if (w[0] == "other")
                    reg->setValue("CrAcct", b);
                reg->setValue("CrDate", QDate(2025, 6, day++));
                if (w[0] == "add")
                    fill(w[1], w[2]);
                else
                    fill("C", w[1]);
                if (w[0] == "cancelAdd")
                    reg->cancel();
                else
                    reg->post();
            } else if (w[0] == "edit" || w[0] == "cancelEdit") {
                // "edit 0 C " splits into four words, the last empty, so w.value(3) is empty and
                // the amount is cleared.
                reg->moveTo(w[1].toInt());
                reg->edit();
                if (w[0] == "edit")
                    fill(w[2], w.value(3));
                else
                    fill("C", w[2]);
                if (w[0] == "edit")
                    reg->post();
                else
                    reg->cancel();
            } else if (w[0] == "del") {
                // A delete on an empty register is skipped rather than failing.
                if (reg->rowCount() == 0)
                    continue;
                reg->moveTo(w[1].toInt());
                reg->remove();
            }
            // After every step each account's stored balance is checked against its beginning
            // balance plus the sum of its rows, read straight from the database.
            for (int acc : {a, b}) {
                const qint64 sum = books.dm()
                                       .database()
                                       .query("SELECT COALESCE(SUM(CrTransAmount), 0) FROM CheckRegister "
                                              "WHERE CrAcct = :a",
                                              {{"a", acc}})
                                       .rows[0][0]
                                       .toLongLong();
                const Currency expected = (acc == a ? money("100.00") : money("5.00")) + Currency::fromRaw(sum);
                QVERIFY2(books.storedBalance(acc) == expected,
                         qPrintable(QString("after '%1': account %2 stores %3, its rows give %4")
                                        .arg(step)
                                        .arg(acc)
                                        .arg(books.storedBalance(acc).formatPlain(), expected.formatPlain())));
            }
            // The balance in the accounts view and the header built from it must match the stored
            // balance too.
            const Currency shown = books.dm().nxAccounts->asCurrency("AccBalance");
            QCOMPARE(shown, books.storedBalance(a));
            QCOMPARE(books.dm().nxAccounts->value("AccHeader").toString(), "Checking    " + shown.format());
        }
        // Restores the US default so later tests still see "1,234.50"-style formatting.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // A register row posted while the account window holds unsaved changes of
    // the same account: the balance is stored, the changes stay the user's.
    void balanceLeavesPendingAccountEdit() {
        TestBooks books;
        const int a = books.addAccount("Checking", money("100.00"));
        books.select(a);
        TableView* acc = books.dm().nxAccounts;
        acc->edit();
        acc->setText("AccName", "Renamed");
        acc->setText("AccBegBal", "7");
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue("CrDate", QDate(2025, 6, 3));
        reg->setValue("CrAmountDebit", QVariant::fromValue(money("5.00")));
        // Posting a 5.00 debit stores 105.00 while the accounts view is still in Edit with the
        // renamed, unsaved values.
        reg->post();
        QCOMPARE(books.storedBalance(a), money("105.00"));
        QCOMPARE(acc->state(), TableView::State::Edit);
        QVERIFY(acc->isModified());
        QCOMPARE(acc->asString("AccName"), QString("Renamed"));
        QCOMPARE(acc->asCurrency("AccBegBal"), money("7.00"));
        // AccBegBal 1000000 raw is the original 100.00, so none of the pending edits reached the
        // file.
        QCOMPARE(books.rowCount("Accounts", "AccName = 'Checking' AND AccBegBal = 1000000"), 1); // nothing stored
        QCOMPARE(acc->asCurrency("AccBalance"), money("105.00"));
        acc->cancel();
        QCOMPARE(acc->asString("AccName"), QString("Checking"));
        // Cancelling drops the pending name but keeps the new balance of 105.00.
        QCOMPARE(acc->asCurrency("AccBalance"), money("105.00"));
    }

    void signRule() {
        TestBooks books;
        books.addAccount("Checking");
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue("CrDate", QDate(2025, 6, 3));
        reg->setValue("CrTransAmount", QVariant::fromValue(money("999")));
        // A credit of 15.00 replaces the preset 999 and gives -15.00, so CrTransAmount is debit
        // minus credit.
        reg->setText("CrAmountCredit", "15.00");
        QCOMPARE(reg->asCurrency("CrTransAmount"), money("-15.00"));
        reg->setText("CrAmountDebit", "40.00");
        // A 40.00 debit beside the 15.00 credit gives 25.00; clearing the debit returns to -15.00.
        QCOMPARE(reg->asCurrency("CrTransAmount"), money("25.00"));
        reg->setText("CrAmountDebit", "");
        QCOMPARE(reg->asCurrency("CrTransAmount"), money("-15.00"));
        reg->post();
        // From browse mode an amount change puts the row into edit mode.
        reg->setValue("CrAmountCredit", QVariant::fromValue(money("1.00")));
        QCOMPARE(reg->state(), TableView::State::Edit);
        QCOMPARE(reg->asCurrency("CrTransAmount"), money("-1.00"));
        reg->cancel();
    }

    void accountHeader() {
        TestBooks books;
        books.addAccount("Checking", money("1234.5"));
        QCOMPARE(books.dm().nxAccounts->value("AccHeader").toString(), QString("Checking    1,234.50"));
        const QString longName(50, 'N');
        books.dm().nxAccounts->setValue("AccName", longName);
        // A 50-character name, four spaces and "1,234.50" would come to 62 characters, so the
        // header is cut to 60.
        QCOMPARE(books.dm().nxAccounts->value("AccHeader").toString().size(), 60);
        books.dm().nxAccounts->cancel();
    }

    void openAllTablesLines() {
        TestBooks books;
        // Turns on the category's debug messages so the OPENED and WARNING lines are logged.
        QLoggingCategory::setFilterRules("ledgrove.data.debug=true");
        g_log.clear();
        auto previous = qInstallMessageHandler(captureLog);
        books.dm().OpenAllTables(); // every view is already open after start-up? not all: some open on first use
        books.dm().OpenAllTables();
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules("ledgrove.data.debug=false");
        // lastIndexOf picks the start marker of the second run, so only its lines are checked.
        const int second = int(g_log.lastIndexOf("--- OpenAllTables starting ---"));
        const QStringList run = g_log.mid(second);
        QCOMPARE(run.first(), QString("--- OpenAllTables starting ---"));
        QCOMPARE(run.last(), QString("--- OpenAllTables finished ---"));
        // The second run logs 13 WARNING lines and 13 OPENED lines between its start and end
        // markers, with nxAccounts listed as ORDER 2.
        QCOMPARE(run.filter("WARNING: ").size(), 13);
        QCOMPARE(run.filter("OPENED: ").size(), 13);
        QVERIFY(run.contains("ORDER 2: nxAccounts"));
        QVERIFY(run.contains("WARNING: nxCkReg is already OPEN before OpenAllTables"));
        // nxSearchResults is the last view opened, just before the finished marker.
        QCOMPARE(run.indexOf("OPENED: nxSearchResults"), run.size() - 2);
    }

    void openAllTablesStopsAtFirstError() {
        TestBooks books;
        books.dm().CloseAllTables();
        books.dm().database().close();
        // Names.nx1 is removed while the database is closed, so opening nxNames is bound to fail.
        QFile::remove(books.folder() + "/Names.nx1");
        books.dm().database().open(books.folder());
        QLoggingCategory::setFilterRules("ledgrove.data.debug=true");
        g_log.clear();
        auto previous = qInstallMessageHandler(captureLog);
        QVERIFY_THROWS_EXCEPTION(LedgroveError, books.dm().OpenAllTables());
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules("ledgrove.data.debug=false");
        // One error line names nxNames, and the run stops without its finished marker.
        QVERIFY(g_log.filter("ERROR opening nxNames: ").size() == 1);
        QVERIFY(!g_log.contains("--- OpenAllTables finished ---"));
        // nxReminders, opened before the failure, stays open; nxCalendarReminders, due after it,
        // never opens.
        QVERIFY(books.dm().nxReminders->isOpen());
        QVERIFY(!books.dm().nxCalendarReminders->isOpen());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
