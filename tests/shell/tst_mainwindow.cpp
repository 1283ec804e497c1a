#include "CategoryPanelGroup.h"
#include "DBGridEditor.h"
#include "DBNavigator.h"
#include "Dates.h"
#include "RegisterEditing.h"
#include "TableViewModel.h"
#include "TestBooks.h"
#include "TfrmAccountsForm.h"
#include "TfrmMain.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

namespace {
Currency money(const char* text) {
    return *Currency::parsePlain(QString::fromLatin1(text));
}

// The least width a cell needs to show `text` uncut: the text and the
// margins the style keeps on either side of it.
int wholeWidth(const QTableView* grid, const QString& text) {
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return grid->fontMetrics().horizontalAdvance(text) + 2 * margin;
}

// Whether a column lies wholly inside the grid's viewport as it is scrolled now.
bool inView(const QTableView* grid, int column) {
    const int x = grid->columnViewportPosition(column);
    return x >= 0 && x + grid->columnWidth(column) <= grid->viewport()->width();
}

// Types `text` into a register cell as the user does: F2, the text over
// what is there, then `key`.
void typeCell(TfrmMain& w, DBGridEditor* editor, int row, const char* field, const QString& text,
              Qt::Key key = Qt::Key_Tab) {
    w.CkReg->setCurrentIndex(w.registerModel()->index(row, w.registerModel()->columnOf(QString::fromLatin1(field))));
    w.CkReg->setFocus();
    QTest::keyClick(w.CkReg, Qt::Key_F2);
    QWidget* ed = editor->openEditor();
    QVERIFY2(ed, field);
    auto* line = qobject_cast<QLineEdit*>(ed);
    if (!line)
        line = ed->findChild<QLineEdit*>();
    QVERIFY2(line, field);
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, key);
    QCoreApplication::processEvents();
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
        for (const char* c : {"Account Maintenance",
                              "Search",
                              "Transfer Funds",
                              "Major Categories",
                              "Minor Categories",
                              "Payees && Descriptons",
                              "Reminders",
                              "Import Processor",
                              "Backup Data",
                              "Restore Data",
                              "Calendar",
                              "Reports Screen",
                              "Import",
                              "Export",
                              "Category Inquiry",
                              "Payee Inquiry",
                              "User Guide",
                              "License Agreement",
                              "Quick Start Guide",
                              "About"})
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

    // The menu bar lists every command with its shortcut; an entry does what its button does.
    void menuBar_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("button"); // the command button it clicks
        QTest::addColumn<QString>("keys");
        const char* const rows[][4] = {
            {"File", "Import...", "Import", "Ctrl+I"},
            {"File", "Export...", "Export", "Ctrl+Shift+E"},
            {"File", "Backup Data...", "Backup Data", "Ctrl+B"},
            {"File", "Restore Data...", "Restore Data", ""},
            {"Edit", "Transfer Funds...", "Transfer Funds", "Ctrl+T"},
            {"View", "Search...", "Search", "Ctrl+F"},
            {"View", "Calendar", "Calendar", "Ctrl+L"},
            {"View", "Reports Screen", "Reports Screen", "Ctrl+P"},
            {"View", "Payee Inquiry...", "Payee Inquiry", "Ctrl+Shift+P"},
            {"View", "Category Inquiry...", "Category Inquiry", "Ctrl+Shift+C"},
            {"Tools", "Account Maintenance", "Account Maintenance", "Ctrl+M"},
            {"Tools", "Major Categories", "Major Categories", ""},
            {"Tools", "Minor Categories", "Minor Categories", ""},
            {"Tools", "Payees & Descriptons", "Payees && Descriptons", ""},
            {"Tools", "Reminders", "Reminders", "Ctrl+Shift+M"},
            {"Help", "User Guide", "User Guide", ""},
            {"Help", "Quick Start Guide", "Quick Start Guide", ""},
            {"Help", "License Agreement", "License Agreement", ""},
            {"Help", "About", "About", ""},
        };
        for (const auto& r : rows)
            QTest::newRow(r[1]) << r[0] << r[1] << r[2] << r[3];
    }
    void menuBar() {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QFETCH(QString, button);
        QFETCH(QString, keys);
        TestBooks books;
        TfrmMain w(books.dm());
        QStringList menus;
        for (QAction* a : w.menuBar()->actions())
            menus << TfrmMain::withoutMnemonics(a->text());
        QCOMPARE(menus, QStringList({"File", "Edit", "View", "Tools", "Help"}));
        QAction* action = w.menuAction(entry);
        QVERIFY(action);
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), keys);
        bool inMenu = false;
        for (QAction* m : w.menuBar()->actions())
            if (TfrmMain::withoutMnemonics(m->text()) == menu)
                inMenu = m->menu()->actions().contains(action);
        QVERIFY(inMenu);
        // The window alone: its buttons lead nowhere, the entry only clicks one.
        QSignalSpy clicked(w.commandButton(button), &QPushButton::clicked);
        action->trigger();
        QCOMPARE(clicked.size(), 1);
    }

    // Every command group button has its menu entry; the register's own
    // commands show their keys.
    void menuBarCoversEveryCommand() {
        TestBooks books;
        TfrmMain w(books.dm());
        QSet<QString> entries;
        for (QAction* m : w.menuBar()->actions())
            for (QAction* a : m->menu()->actions())
                if (!a->isSeparator())
                    entries << TfrmMain::withoutMnemonics(a->text());
        for (const char* c : {"Account Maintenance", "Search", "Transfer Funds", "Major Categories", "Minor Categories",
                              "Payees & Descriptons", "Reminders", "Backup Data", "Restore Data", "Calendar",
                              "Reports Screen", "Import", "Export", "Category Inquiry", "Payee Inquiry", "User Guide",
                              "License Agreement", "Quick Start Guide", "About"})
            QVERIFY2(entries.contains(QString::fromLatin1(c)) || entries.contains(QString::fromLatin1(c) + "..."), c);
        QCOMPARE(w.menuAction("New Row")->shortcut(), QKeySequence(Qt::Key_Insert));
        QCOMPARE(w.menuAction("Delete Row...")->shortcut(), QKeySequence(Qt::Key_Delete));
        QCOMPARE(w.menuAction("Store Row")->shortcut(), QKeySequence(QKeySequence::fromString("Ctrl+S")));
        QCOMPARE(w.menuAction("Help on This Window")->shortcut(), QKeySequence(Qt::Key_F1));
        QVERIFY(w.menuAction("Reconcile..."));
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

    void registerReadableOnALaptop_data() {
        QTest::addColumn<QString>("locale");
        for (const char* name : {"en_US", "de_DE", "fr_FR", "C"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Opened maximised on a 1366 x 768 screen: the date, the description and
    // every amount of the register are in view without scrolling, the widest
    // date and amount whole; the account list shows names and balances whole.
    void registerReadableOnALaptop() {
        QFETCH(QString, locale);
        TestBooks books;
        QLocale::setDefault(QLocale(locale));
        QSettings().remove(QStringLiteral("frmMain"));
        QSettings().remove(QStringLiteral("grids"));
        const int checking = books.addAccount("Everyday Checking", money("1250"));
        books.addAccount("Holiday Savings", money("40000"));
        books.select(checking);
        TfrmMain w(books.dm());
        auto* editing = new RegisterEditing(books.dm(), w.CkReg, w.registerModel(), w.DBNavigator1);
        maximizeOnScreen(&w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.width(), 1366);

        // A row typed as the user types it: the widest day of the year, a
        // long bank description, a large payment.
        QTest::mouseClick(w.DBNavigator1->button(DBNavigator::Insert), Qt::LeftButton);
        const int row = books.dm().nxCkReg->currentRow();
        typeCell(w, editing->editor(), row, "CrDate", Dates::format(QDate(2026, 12, 28)));
        typeCell(w, editing->editor(), row, "CrPayee", "POS PURCHASE 4417 NORTHWEST HARDWARE AND GARDEN");
        QLocale typed;
        typed.setNumberOptions(QLocale::OmitGroupSeparator);
        typeCell(w, editing->editor(), row, "CrAmountCredit", typed.toString(98765.43, 'f', 2), Qt::Key_Return);
        QCOMPARE(books.rowCount("CheckRegister"), 1);
        if (books.dm().nxCkReg->state() != TableView::State::Browse)
            books.dm().nxCkReg->cancel(); // the empty row Enter starts at the end
        QCOMPARE(w.CkReg->model()->rowCount(), 1);
        VERIFY_PROMPTS(books.prompts());

        const TableViewModel* model = w.registerModel();
        QTRY_VERIFY(inView(w.CkReg, model->columnOf("CrTransAmount")));
        QCOMPARE(w.CkReg->horizontalScrollBar()->value(), 0);
        QTRY_VERIFY(inView(w.CkReg, model->columnOf("RunningBalance")));
        for (const char* field :
             {"CrDate", "CrPayee", "CrAmountDebit", "CrAmountCredit", "CrTransAmount", "RunningBalance"})
            QVERIFY2(inView(w.CkReg, model->columnOf(field)), field);
        for (const char* field : {"CrDate", "CrAmountCredit", "CrTransAmount", "RunningBalance"}) {
            const int column = model->columnOf(field);
            const QString shown = model->index(0, column).data().toString();
            QVERIFY2(w.CkReg->columnWidth(column) >= wholeWidth(w.CkReg, shown), qPrintable(shown));
        }
        QCOMPARE(model->index(0, model->columnOf("CrDate")).data().toString(), Dates::format(QDate(2026, 12, 28)));
        // The description, cut, still has the widest text column.
        const int payee = model->columnOf("CrPayee");
        for (const char* field : {"CrMemo", "CrChartMajorDesc", "CrChartMinorDesc", "CrClearedStat"})
            QVERIFY2(w.CkReg->columnWidth(payee) >= w.CkReg->columnWidth(model->columnOf(field)), field);
        QVERIFY2(w.CkReg->columnWidth(payee) >= 12 * w.CkReg->fontMetrics().averageCharWidth(),
                 qPrintable(QString::number(w.CkReg->columnWidth(payee))));
        // Hovering over the cut description shows it whole.
        const QRect cell = w.CkReg->visualRect(model->index(0, payee));
        QHelpEvent hover(QEvent::ToolTip, cell.center(), w.CkReg->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(w.CkReg->viewport(), &hover);
        QCOMPARE(QToolTip::text(), QString("POS PURCHASE 4417 NORTHWEST HARDWARE AND GARDEN"));
        QToolTip::hideText();
        // And over a narrowed column's cut title, the title.
        QHeaderView* titles = w.CkReg->horizontalHeader();
        const int budget = model->columnOf("CrChartMajorDesc");
        QVERIFY(titles->sectionSize(budget) < titles->sectionSizeHint(budget));
        const QPoint onTitle(titles->sectionViewportPosition(budget) + titles->sectionSize(budget) / 2,
                             titles->height() / 2);
        QHelpEvent hoverTitle(QEvent::ToolTip, onTitle, titles->viewport()->mapToGlobal(onTitle));
        QCoreApplication::sendEvent(titles->viewport(), &hoverTitle);
        QCOMPARE(QToolTip::text(), QString("Budget Description"));
        QToolTip::hideText();

        // The account list: both names and balances whole, nothing to scroll.
        QTableView* accounts = w.DBAdvGrid1;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                const QString shown = accounts->model()->index(r, c).data().toString();
                QVERIFY2(accounts->columnWidth(c) >= wholeWidth(accounts, shown), qPrintable(shown));
                QVERIFY2(inView(accounts, c), qPrintable(shown));
            }
        // The command groups: every caption whole.
        for (CategoryPanel* p : w.CategoryPanelGroup1->panels())
            QVERIFY2(p->header()->width() >= p->header()->sizeHint().width(), qPrintable(p->caption()));
    }

    // The side panels start at their specified widths on a wide window; the
    // widths the user gives them are kept for the next start.
    void sidePanels() {
        TestBooks books;
        QSettings().remove(QStringLiteral("frmMain"));
        const int checking = books.addAccount("Checking", money("100"));
        books.select(checking);
        int accountsWidth = 0;
        {
            TfrmMain w(books.dm());
            w.resize(1800, 900);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QList<int> sizes = w.Splitter1->sizes();
            QCOMPARE(sizes[0], 320);
            QVERIFY2(sizes[2] >= 320, qPrintable(QString::number(sizes[2])));
            const int reconciled = w.DBAdvGrid1->model()->columnCount() - 1;
            QVERIFY(!w.DBAdvGrid1->isColumnHidden(reconciled));
            // Narrower, the window gives the register the room.
            w.resize(1366, 768);
            QTRY_VERIFY(w.Splitter1->sizes()[0] < 320);
            sizes = w.Splitter1->sizes();
            QVERIFY(sizes[0] >= w.CategoryPanelGroup1->leastWidth());
            QVERIFY(w.DBAdvGrid1->isColumnHidden(reconciled)); // its date is in the row's tool tip

            // The user widens the account list by 80 pixels with the splitter handle.
            QSplitterHandle* handle = w.Splitter1->handle(2);
            const QPoint grip = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, grip);
            QTest::mouseMove(handle, grip - QPoint(80, 0));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(80, 0));
            accountsWidth = w.Splitter1->sizes()[2];
            QCOMPARE(accountsWidth, sizes[2] + 80);
            QVERIFY(!w.DBAdvGrid1->isColumnHidden(reconciled)); // now there is room for it
            // Resizing the window leaves the user's widths alone.
            w.resize(1500, 768);
            QTRY_COMPARE(w.Splitter1->sizes()[2], accountsWidth);
        }
        TfrmMain again(books.dm());
        again.resize(1366, 768);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.Splitter1->sizes()[2], accountsWidth);
        QSettings().remove(QStringLiteral("frmMain"));
    }
};

LEDGROVE_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
