#pragma once

#include "DBGridEditor.h"
#include "DBNavigator.h"
#include "RegisterEditing.h"
#include "TableViewModel.h"
#include "TestBooks.h"
#include "TfrmMain.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// The main window with register editing on a temporary data folder, shown
// offscreen, with two accounts: Checking (begins at 100.00, two rows) and
// Savings (empty). Checking is current.
struct RegisterFixture {
    TestBooks books;
    int checking = 0;
    int savings = 0;
    std::unique_ptr<TfrmMain> main;
    RegisterEditing* editing = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;

    RegisterFixture() {
        checking = books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(100));
        savings = books.addAccount(QStringLiteral("Savings"));
        books.addRow(checking, QDate(2025, 6, 1), Currency::fromCents(-2500), QStringLiteral("GROCER"));
        books.addRow(checking, QDate(2025, 6, 3), Currency::fromCents(-1000), QStringLiteral("amazon mktp us*2k4"));
        books.recompute(checking);
        books.select(checking);
        main = std::make_unique<TfrmMain>(books.dm());
        editing = new RegisterEditing(books.dm(), main->CkReg, main->registerModel(), main->DBNavigator1);
        tester = std::make_unique<QAbstractItemModelTester>(main->registerModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        main->resize(1400, 700);
        main->show();
        (void)QTest::qWaitForWindowExposed(main.get());
    }

    TDataModule2& dm() { return books.dm(); }
    TableView* reg() { return books.dm().nxCkReg; }
    QTableView* grid() { return main->CkReg; }
    DBGridEditor* editor() { return editing->editor(); }
    int column(const char* field) { return main->registerModel()->columnOf(QString::fromLatin1(field)); }
    QModelIndex cell(int row, const char* field) { return main->registerModel()->index(row, column(field)); }

    // Opens the cell's editor as F2 does and returns it.
    QWidget* open(int row, const char* field) {
        grid()->setCurrentIndex(cell(row, field));
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_F2);
        return editor()->openEditor();
    }
    // Types `text` into the cell (replacing what was there) and presses `key` in the editor
    // (Tab writes the cell and moves on; Return also stores the row).
    QWidget* type(int row, const char* field, const QString& text, Qt::Key key = Qt::Key_Tab) {
        QWidget* ed = open(row, field);
        if (!ed)
            return nullptr;
        auto* line = qobject_cast<QLineEdit*>(ed);
        if (!line)
            if (auto* combo = qobject_cast<QComboBox*>(ed))
                line = combo->lineEdit();
        if (!line)
            return ed;
        line->selectAll();
        QTest::keyClicks(line, text);
        if (key == Qt::Key_Tab && cell(row, field).column() == main->registerModel()->columnCount() - 1)
            key = Qt::Key_Backtab; // stays on the row, as Tab does elsewhere
        if (key != Qt::Key_unknown)
            QTest::keyClick(line, key);
        QCoreApplication::processEvents(); // Enter commits the cell once the editor has seen the key
        return ed;
    }
    void navigator(DBNavigator::Button b) { QTest::mouseClick(main->DBNavigator1->button(b), Qt::LeftButton); }
    void clickCell(int row, const char* field) {
        const QRect r = grid()->visualRect(cell(row, field));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
    }
    QVariant stored(const QString& column, const QString& where) {
        const SqlResult r =
            books.dm().database().query(QStringLiteral("SELECT %1 FROM CheckRegister WHERE %2").arg(column, where));
        return r.rows.isEmpty() ? QVariant() : r.rows[0][0];
    }
};
