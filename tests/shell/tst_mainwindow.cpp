#include "CategoryPanelGroup.h"
#include "DBNavigator.h"
#include "TableViewModel.h"
#include "TestBooks.h"
#include "TfrmAccountsForm.h"
#include "TfrmMain.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {
Currency money(const char* text) {
    return *Currency::parsePlain(QString::fromLatin1(text));
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void emptyBooks() {
        TestBooks books;
        TfrmMain w(books.dm());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QString("Main"));
        QCOMPARE(w.DBAdvGrid1->model()->rowCount(), 0);
        QCOMPARE(w.CkReg->model()->rowCount(), 0);
        QCOMPARE(w.DBText2->text(), QString());
        QCOMPARE(w.StatusBar1Panel->text(), QString());
        for (CategoryPanel* p : w.CategoryPanelGroup1->panels())
            QVERIFY2(p->isCollapsed(), qPrintable(p->caption()));
        VERIFY_PROMPTS(books.prompts());
    }

    // The platform appends the application display name, when one is set, to
    // every caption: none is set, so each window's caption is its own.
    void captionsAreExact() {
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName("probe");
        const QString shown = QGuiApplication::applicationDisplayName();
        QCoreApplication::setApplicationName(name);
        QCOMPARE(shown, QString("probe"));
    }

    // The first account is made in the account window, not picked in the list.
    void statusBarFollowsTheAccountWindow() {
        TestBooks books;
        TfrmMain w(books.dm());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* form = new TfrmAccountsForm(books.dm(), &w);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTest::mouseClick(form->btnNew, Qt::LeftButton);
        auto type = [](QLineEdit* edit, const QString& text) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        type(form->edAccName, "Brokerage");
        type(form->edAccBegBal, "10");
        form->cbAccType->setFocus();
        QTest::keyClicks(form->cbAccType->lineEdit(), "Checking");
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        VERIFY_PROMPTS(books.prompts());
        QCOMPARE(books.rowCount("Accounts"), 1);
        QCOMPARE(w.StatusBar1Panel->text(), QString("Brokerage"));
        // Renamed in the account window: the status bar follows.
        QTest::mouseClick(form->btnEdit, Qt::LeftButton);
        type(form->edAccName, "Broker");
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        QCOMPARE(w.StatusBar1Panel->text(), QString("Broker"));
        VERIFY_PROMPTS(books.prompts());
    }

    void commandGroups() {
        TestBooks books;
        TfrmMain w(books.dm());
        QStringList captions;
        for (CategoryPanel* p : w.CategoryPanelGroup1->panels())
            captions << p->caption();
        QCOMPARE(captions, QStringList({"Accounts && Transactions", "File Maintenance", "Calendar", "Reports",
                                        "Tools && Inquiries", "About/Help"}));
        for (const char* c : {"Account Maintenance", "Search", "Transfer Funds", "Major Categories", "Minor Categories",
                              "Payees && Descriptons", "Reminders", "Import Processor", "Backup Data", "Restore Data",
                              "Calendar", "Reports Screen", "Import", "Export", "Category Inquiry", "Payee Inquiry",
                              "User Guide", "License Agreement", "Quick Start Guide", "About"})
            QVERIFY2(w.commandButton(c), c);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CategoryPanel* file = w.CategoryPanelGroup1->panels().at(1);
        QTest::mouseClick(file->header(), Qt::LeftButton);
        QVERIFY(!file->isCollapsed());
        QTest::mouseClick(w.commandButton("Import Processor"), Qt::LeftButton); // does nothing, asks nothing
        QTest::mouseClick(file->header(), Qt::LeftButton);
        QVERIFY(file->isCollapsed());
        VERIFY_PROMPTS(books.prompts());
    }

    void switchingAccounts() {
        TestBooks books;
        const int a = books.addAccount("Checking", money("100"));
        const int b = books.addAccount("Savings", money("10"));
        for (int d = 1; d <= 3; ++d)
            books.addRow(a, QDate(2025, 6, d), money("1"), QString("A%1").arg(d));
        books.addRow(b, QDate(2025, 5, 2), money("5"), "B1");
        books.addRow(b, QDate(2025, 5, 9), money("5"), "B2");
        books.recompute(a);
        books.recompute(b);
        books.select(a);
        TfrmMain w(books.dm());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.StatusBar1Panel->text(), QString("Checking"));
        QCOMPARE(w.DBText2->text(), QString("Checking    103.00"));
        QCOMPARE(w.CkReg->currentIndex().row(), 2); // the latest row
        QCOMPARE(books.dm().nxCkReg->asString("CrPayee"), QString("A3"));

        // A click on the second account's row in the list.
        const QRect cell = w.DBAdvGrid1->visualRect(w.DBAdvGrid1->model()->index(1, 0));
        QTest::mouseClick(w.DBAdvGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(books.dm().nxAccounts->asInt("AccNumber"), b);
        QCOMPARE(w.StatusBar1Panel->text(), QString("Savings"));
        QCOMPARE(w.DBText2->text(), QString("Savings    20.00"));
        QCOMPARE(w.CkReg->model()->rowCount(), 2);
        QCOMPARE(books.dm().nxCkReg->asString("CrPayee"), QString("B2"));
        QCOMPARE(w.CkReg->currentIndex().row(), 1);
        QCOMPARE(w.CkReg->model()->headerData(0, Qt::Horizontal).toString(), QString("Date"));
        QCOMPARE(w.CkReg->model()->headerData(3, Qt::Horizontal).toString(), QString("Budget Description"));
        QCOMPARE(w.CkReg->model()->headerData(7, Qt::Horizontal).toString(), QString("Debit"));

        // Storing a row keeps the register where it is and updates the header.
        books.dm().nxCkReg->first();
        books.dm().nxCkReg->setText("CrAmountCredit", "2.50");
        DBNavigator* nav = w.DBNavigator1;
        QTest::mouseClick(nav->button(DBNavigator::Post), Qt::LeftButton);
        QCOMPARE(w.DBText2->text(), QString("Savings    17.50"));
        QCOMPARE(books.dm().nxCkReg->asString("CrPayee"), QString("B1"));
        QCOMPARE(w.StatusBar1Panel->text(), QString("Savings"));

        // Delete through the navigator asks first.
        books.prompts().expect(ScriptedPrompts::Kind::OkCancel, "Delete record?", false);
        QTest::mouseClick(nav->button(DBNavigator::Delete), Qt::LeftButton);
        QCOMPARE(w.CkReg->model()->rowCount(), 2);
        books.prompts().expect(ScriptedPrompts::Kind::OkCancel, "Delete record?", true);
        QTest::mouseClick(nav->button(DBNavigator::Delete), Qt::LeftButton);
        QCOMPARE(w.CkReg->model()->rowCount(), 1);
        QCOMPARE(books.storedBalance(b), money("15.00"));
        VERIFY_PROMPTS(books.prompts());
    }

    void registerFillsWidth() {
        TestBooks books;
        books.addAccount("Checking");
        TfrmMain w(books.dm());
        w.resize(1400, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto total = [&w] {
            int sum = 0;
            for (int c = 0; c < w.CkReg->model()->columnCount(); ++c)
                sum += w.CkReg->columnWidth(c);
            return sum;
        };
        // The columns fill the grid, or the grid scrolls to the ones that do
        // not fit: never a gap after the last column.
        QVERIFY2(total() >= w.CkReg->viewport()->width(), qPrintable(QString::number(total())));
        w.resize(1800, 800);
        QTRY_VERIFY(total() >= w.CkReg->viewport()->width());
        // The description column keeps its share: 450 of the design widths.
        QVERIFY(w.CkReg->columnWidth(1) > w.CkReg->columnWidth(3));
    }
};

LEDGROVE_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
