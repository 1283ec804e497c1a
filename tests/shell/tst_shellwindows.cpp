#include "CategoryPanelGroup.h"
#include "LedgroveShell.h"
#include "TestBooks.h"
#include "TfrmMain.h"
#include "TfrmTransSearchAll.h"
#include "WindowPlacement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

// The windows the main window's commands open, on a 1366 x 768 screen with
// the main window maximised as the program opens it.
class TestShellWindows : public QObject {
    Q_OBJECT
private slots:
    void escapeClosesAndPlacement_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("accounts") << "Account Maintenance"
                                  << "frmAccountsForm" << false;
        QTest::newRow("search") << "Search"
                                << "frmTransSearchAll" << false;
        QTest::newRow("transfer") << "Transfer Funds"
                                  << "frmTransfer" << false;
        QTest::newRow("name lookup") << "Payees && Descriptons"
                                     << "frmNameLookUp" << false;
        QTest::newRow("major categories") << "Major Categories"
                                          << "frmMajorBudgetCodes" << false;
        QTest::newRow("minor categories") << "Minor Categories"
                                          << "frmMinorBudgetCodes" << false;
        QTest::newRow("reports") << "Reports Screen"
                                 << "frmReports" << false;
        QTest::newRow("licence") << "License Agreement"
                                 << "frmLicense" << false;
        QTest::newRow("reminders") << "Reminders"
                                   << "frmReminders" << true;
        QTest::newRow("calendar") << "Calendar"
                                  << "frmCalendarGrid" << true;
    }

    // Each window opens over the middle of the main window (or fills the
    // screen, where it opens maximised), fits the screen, and Esc closes it
    // from wherever the keyboard focus is in it.
    void escapeClosesAndPlacement() {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(bool, maximised);
        TestBooks books;
        const int checking = books.addAccount("Checking", Currency::fromUnits(100));
        books.addAccount("Savings");
        books.addMajor("FOOD", "Groceries");
        books.addMinor("FOOD", "M1", "Market");
        books.select(checking);
        LedgroveShell shell(books.dm());
        shell.createWindows();
        TfrmMain* main = shell.frmMain;
        maximizeOnScreen(main);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        const QRect screen = main->screen()->availableGeometry();
        QCOMPARE(main->frameGeometry(), screen);

        // What the user sees once the window is up, and the Esc the user
        // presses then; modal windows are looked at while they run.
        QPointer<QWidget> shown;
        bool seen = false;
        bool transient = false;
        QRect placed;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == window && w->isVisible() && !seen) {
                    seen = true;
                    shown = w;
                    placed = w->frameGeometry();
                    transient = w->windowHandle() && w->windowHandle()->transientParent() == main->windowHandle();
                    watch.stop();
                    // In the calendar, from its month grid, which takes keys of its own.
                    if (auto* grid = w->findChild<QAbstractItemView*>(QStringLiteral("CalendarGrid")))
                        grid->setFocus();
                    QWidget* focus = w->focusWidget() ? w->focusWidget() : w;
                    QTest::keyClick(focus, Qt::Key_Escape);
                }
        });
        watch.start();
        QPushButton* button = main->commandButton(command);
        QVERIFY(button);
        for (CategoryPanel* p : main->CategoryPanelGroup1->panels())
            if (p->isAncestorOf(button) && p->isCollapsed())
                QTest::mouseClick(p->header(), Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(seen);
        // Closed: hidden, or gone where the window frees itself on close.
        QTRY_VERIFY2(!shown || !shown->isVisible(), qPrintable(window + " stays open after Esc"));
        // It stays in front of the main window and goes with it.
        QVERIFY2(transient, qPrintable(window + " is not transient for the main window"));

        QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                         .arg(window)
                                                         .arg(placed.x())
                                                         .arg(placed.y())
                                                         .arg(placed.width())
                                                         .arg(placed.height())));
        if (maximised) {
            QCOMPARE(placed, screen);
        } else {
            const QPoint off = placed.center() - main->frameGeometry().center();
            QVERIFY2(off.manhattanLength() <= 2,
                     qPrintable(QStringLiteral("%1 is %2,%3 off the middle").arg(window).arg(off.x()).arg(off.y())));
        }
        VERIFY_PROMPTS(books.prompts());
    }

    // A double-click on a search result shows the main window's register on that row.
    void searchResultOpensItsRow() {
        TestBooks books;
        const int checking = books.addAccount("Checking", Currency::fromUnits(100));
        const int savings = books.addAccount("Savings");
        books.addRow(checking, QDate(2025, 6, 1), Currency::fromCents(-2500), "Bakery");
        books.addRow(savings, QDate(2025, 6, 2), Currency::fromCents(-700), "Bakery");
        books.addRow(savings, QDate(2025, 6, 2), Currency::fromCents(-700), "Bakery");
        books.addRow(savings, QDate(2025, 6, 9), Currency::fromCents(-100), "Other");
        books.select(checking);
        LedgroveShell shell(books.dm());
        shell.createWindows();
        shell.frmMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frmMain));
        TfrmTransSearchAll* search = shell.frmTransSearchAll;
        search->show();
        QVERIFY(QTest::qWaitForWindowExposed(search));
        search->edtSearch->setText("bakery");
        QTest::mouseClick(search->btnSearch, Qt::LeftButton);
        QCOMPARE(search->grdResults->model()->rowCount(), 3);
        // The second of two equal rows of Savings: the register's third row of that account, not the first.
        const QModelIndex third = search->grdResults->model()->index(2, 3);
        // As a mouse sends a double-click: the first click, then the second.
        const QPoint at = search->grdResults->visualRect(third).center();
        QTest::mouseClick(search->grdResults->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(search->grdResults->viewport(), Qt::LeftButton, {}, at);
        TableView* reg = books.dm().nxCkReg;
        QCOMPARE(books.dm().nxAccounts->value("AccNumber").toInt(), savings);
        QCOMPARE(reg->currentRow(), 1);
        QCOMPARE(reg->rowIdAt(1), qint64(3));
        QCOMPARE(shell.frmMain->CkReg->currentIndex().row(), 1);
        VERIFY_PROMPTS(books.prompts());
    }
};

LEDGROVE_TEST_MAIN(TestShellWindows)
#include "tst_shellwindows.moc"
