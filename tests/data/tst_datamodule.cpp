#include "Clock.h"
#include "LedgroveError.h"
#include "TestBooks.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>

namespace {
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& msg) {
    if (QByteArray(context.category) == "ledgrove.data")
        g_log << msg;
}
Currency money(const char* text) {
    return *Currency::parsePlain(QString::fromLatin1(text));
}
} // namespace

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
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
        QCOMPARE(books.rowCount("IDGenerator", "KeyName = 'TransferID' AND NextID = 1"), 1);
    }

    void missingNamesTableStopsStartup() {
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
            QVERIFY(e.message().startsWith("Ledgrove could not open its data files and cannot continue.\r\n\r\nDetails: "));
            QVERIFY2(e.message().contains("Names"), qPrintable(e.message()));
            QVERIFY(e.message().endsWith("\r\n\r\nIf this keeps happening, try restoring from a recent backup "
                                         "(File > Restore) after restarting the application."));
        }
        QCOMPARE(QDir(books.folder()).entryList({"*.nx1"}, QDir::Files), before.filter(".nx1"));
    }

    void garbageTableFileStopsStartup() {
        TestBooks books(false);
        QDir().mkpath(books.folder());
        QFile f(books.folder() + "/Accounts.nx1");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
        f.close();
        try {
            books.start();
            QFAIL("start-up did not fail");
        } catch (const StartupFailure& e) {
            QVERIFY2(e.message().contains("Accounts.nx1"), qPrintable(e.message()));
        }
        QCOMPARE(QFileInfo(f).size(), 2048);
        QVERIFY(!QFile::exists(books.folder() + "/Names.nx1")); // nothing created beside a present Accounts file
    }

    void folderBlockedByFile() {
        TestBooks books(false);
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
        QVERIFY(QFileInfo(blocker).isFile());
    }

    void requiredColumns_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        QTest::newRow("account name") << "nxAccounts" << "AccName" << "Field 'AccName' must have a value";
        QTest::newRow("beginning balance") << "nxAccounts" << "AccBegBal" << "Field 'AccBegBal' must have a value";
        QTest::newRow("register date") << "nxCkReg" << "CrDate" << "Field 'Date' must have a value";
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
        v->clearValue(missing);
        try {
            v->post();
            QFAIL("stored without a required column");
        } catch (const LedgroveError& e) {
            QCOMPARE(e.message(), message);
        }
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
        QCOMPARE(books.dm().GetNextID("TransferID"), 7);
        QCOMPARE(books.rowCount("IDGenerator", "KeyName = 'TransferID' AND NextID = 8"), 1);
        try {
            books.dm().GetNextID("Nope");
            QFAIL("no error");
        } catch (const LedgroveError& e) {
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
        QCOMPARE(books.storedBalance(a), money("129.75"));
        QCOMPARE(books.dm().nxAccounts->asInt("AccNumber"), a); // the same account stays current
        QCOMPARE(books.dm().nxAccounts->value("AccHeader").toString(), QString("Checking    129.75"));
        books.select(b);
        books.dm().ApplyBalanceAndRefreshUI();
        QCOMPARE(books.storedBalance(b), money("42.00"));

        // Posting and deleting through the register recompute at once.
        books.select(a);
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue("CrDate", QDate(2025, 6, 3));
        reg->setValue("CrAmountCredit", QVariant::fromValue(money("12.50")));
        reg->post();
        QCOMPARE(books.storedBalance(a), money("117.25"));
        reg->remove();
        QCOMPARE(books.storedBalance(a), money("129.75"));
    }

    void signRule() {
        TestBooks books;
        books.addAccount("Checking");
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue("CrDate", QDate(2025, 6, 3));
        reg->setValue("CrTransAmount", QVariant::fromValue(money("999")));
        reg->setText("CrAmountCredit", "15.00");
        QCOMPARE(reg->asCurrency("CrTransAmount"), money("-15.00"));
        reg->setText("CrAmountDebit", "40.00");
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
        QCOMPARE(books.dm().nxAccounts->value("AccHeader").toString().size(), 60);
        books.dm().nxAccounts->cancel();
    }

    void openAllTablesLines() {
        TestBooks books;
        QLoggingCategory::setFilterRules("ledgrove.data.debug=true");
        g_log.clear();
        auto previous = qInstallMessageHandler(captureLog);
        books.dm().OpenAllTables(); // every view is already open after start-up? not all: some open on first use
        books.dm().OpenAllTables();
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules("ledgrove.data.debug=false");
        const int second = int(g_log.lastIndexOf("--- OpenAllTables starting ---"));
        const QStringList run = g_log.mid(second);
        QCOMPARE(run.first(), QString("--- OpenAllTables starting ---"));
        QCOMPARE(run.last(), QString("--- OpenAllTables finished ---"));
        QCOMPARE(run.filter("WARNING: ").size(), 13);
        QCOMPARE(run.filter("OPENED: ").size(), 13);
        QVERIFY(run.contains("ORDER 2: nxAccounts"));
        QVERIFY(run.contains("WARNING: nxCkReg is already OPEN before OpenAllTables"));
        QCOMPARE(run.indexOf("OPENED: nxSearchResults"), run.size() - 2);
    }

    void openAllTablesStopsAtFirstError() {
        TestBooks books;
        books.dm().CloseAllTables();
        books.dm().database().close();
        QFile::remove(books.folder() + "/Names.nx1");
        books.dm().database().open(books.folder());
        QLoggingCategory::setFilterRules("ledgrove.data.debug=true");
        g_log.clear();
        auto previous = qInstallMessageHandler(captureLog);
        QVERIFY_THROWS_EXCEPTION(LedgroveError, books.dm().OpenAllTables());
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules("ledgrove.data.debug=false");
        QVERIFY(g_log.filter("ERROR opening nxNames: ").size() == 1);
        QVERIFY(!g_log.contains("--- OpenAllTables finished ---"));
        QVERIFY(books.dm().nxReminders->isOpen());
        QVERIFY(!books.dm().nxCalendarReminders->isOpen());
    }
};

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
