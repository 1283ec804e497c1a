/*
 * Tests of TableView, the cursor over one table that the register and chart windows read through,
 * and of TableViewModel, which shows a view in a grid. Each test builds books with TestBooks, adds
 * accounts and rows, then drives the view by moves, appends, edits, posts and deletes. It checks
 * the view's current row and fields against what the database stores. The later tests check that
 * rows read on demand, a held order and disabled controls all end in the same rows and balances as
 * a plain whole read.
 */
#include "TableViewModel.h"
#include "TestBooks.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

namespace {
// The parse result is dereferenced without a check, so each text passed here must parse as plain
// money.
Currency money(const char* text) {
    return *Currency::parsePlain(QString::fromLatin1(text));
}
} // namespace

class TestTableView : public QObject {
    Q_OBJECT
private slots:
    // Account a gets two rows and b one; the register shows only the selected account's rows,
    // sorted by date, so a's first row is June 1 although it was added second.
    void detailFollowsMaster() {
        TestBooks books;
        const int a = books.addAccount("A");
        const int b = books.addAccount("B");
        books.addRow(a, QDate(2025, 6, 2), money("1"));
        books.addRow(a, QDate(2025, 6, 1), money("2"));
        books.addRow(b, QDate(2025, 6, 3), money("3"));
        TableView* reg = books.dm().nxCkReg;
        books.select(a);
        QCOMPARE(reg->rowCount(), 2);
        reg->first();
        QCOMPARE(reg->asDate("CrDate"), QDate(2025, 6, 1)); // date order
        books.select(b);
        QCOMPARE(reg->rowCount(), 1);
        reg->append();
        QCOMPARE(reg->asInt("CrAcct"), b); // a new row takes the current account
        reg->cancel();
    }

    void changedRowStoredWhenAccountChanges() {
        TestBooks books;
        const int a = books.addAccount("A", money("10"));
        const int b = books.addAccount("B");
        books.select(a);
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue("CrDate", QDate(2025, 6, 1));
        reg->setText("CrAmountDebit", "5");
        // Switching to b stores the unposted row under a, so a's balance becomes the opening 10
        // plus the 5.
        books.select(b);
        QCOMPARE(books.rowCount("CheckRegister", QString("CrAcct = %1").arg(a)), 1);
        QCOMPARE(books.storedBalance(a), money("15")); // recomputed for the account the row belongs to
        reg->append();                                 // an unchanged new row is abandoned
        books.select(a);
        QCOMPARE(books.rowCount("CheckRegister", QString("CrAcct = %1").arg(b)), 0);
    }

    // Rows P1..P3 fall on June 1..3.
    void postKeepsOrderAndCurrentRecord() {
        TestBooks books;
        const int a = books.addAccount("A");
        for (int d = 1; d <= 3; ++d)
            books.addRow(a, QDate(2025, 6, d), money("1"), QString("P%1").arg(d));
        TableView* reg = books.dm().nxCkReg;
        reg->first();
        reg->setValue("CrDate", QDate(2025, 6, 30));
        // Moving P1 to June 30 sorts it to the end, index 2, and the cursor goes with it; P2
        // becomes first and P3 sits at index 1.
        reg->post();
        QCOMPARE(reg->currentRow(), 2);
        QCOMPARE(reg->asString("CrPayee"), QString("P1"));
        reg->first();
        QCOMPARE(reg->asString("CrPayee"), QString("P2"));
        QVERIFY(reg->locate("CrPayee", "P3"));
        QCOMPARE(reg->currentRow(), 1);
    }

    // A view just opened has not read its rows yet: the first move must read them.
    void movesOnAViewNotYetRead() {
        TestBooks books;
        books.addMajor("A", "Alpha");
        books.addMajor("B", "Bravo");
        books.addMajor("C", "Charlie");
        // Each call opens a new view that has not yet read any rows, so each move below starts
        // from that state.
        auto fresh = [&books] {
            auto* v = new TableView(books.dm().database(), "Chart", "fresh", &books.dm());
            v->setOrderColumns({"ChartMajID"});
            v->open();
            return v;
        };
        TableView* v = fresh();
        // Going last on an unread view still reaches C, the third row by ChartMajID, and leaves
        // eof set.
        v->last();
        QCOMPARE(v->asString("ChartMajID"), QString("C"));
        QVERIFY(v->eof());
        v = fresh();
        // A next on an unread view lands on B, so the view counts as standing on row 0 before it
        // read anything.
        v->next();
        QVERIFY(!v->eof());
        QCOMPARE(v->asString("ChartMajID"), QString("B"));
        v = fresh();
        QVERIFY(v->locate("ChartMajorDesc", "Charlie"));
        QCOMPARE(v->currentRow(), 2);
    }

    void lookupColumns() {
        TestBooks books;
        books.addMajor("FOOD", "Food");
        books.addMajor("CAR", "Car");
        books.addMinor("FOOD", "GROC", "Groceries");
        const int a = books.addAccount("A");
        books.addRow(a, QDate(2025, 6, 1), money("1"));
        TableView* reg = books.dm().nxCkReg;
        reg->setValue("CrChartMajorDesc", "Car"); // choosing a description stores its key
        QCOMPARE(reg->asString("CrChartMajorID"), QString("CAR"));
        // Setting the minor key fills in its description from the chart, the reverse of the line
        // above.
        reg->setValue("CrChartMinorID", "GROC");
        QCOMPARE(reg->asString("CrChartMinorDesc"), QString("Groceries"));
        reg->post();
        // The chart minor view shows the description of GROC's major, FOOD.
        QCOMPARE(books.dm().nxChartMinor->asString("ChartMajorDesc"), QString("Food"));
    }

    void textIsCutAndBadInputRefused() {
        TestBooks books;
        books.addAccount("A");
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue("CrPayee", QString(80, 'x'));
        // The 80 characters are cut to 50, the payee column's size, instead of being refused.
        QCOMPARE(reg->asString("CrPayee").size(), 50);
        try {
            reg->setText("CrDate", "31/31/2025");
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QCOMPARE(e.message(), QString("'31/31/2025' is not a valid date"));
        }
        try {
            reg->setText("CrAmountDebit", "12,3x");
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QCOMPARE(e.message(), QString("'12,3x' is not a valid floating point value"));
        }
        reg->cancel();
    }

    void modelFollowsViewBothWays() {
        TestBooks books;
        const int a = books.addAccount("A");
        for (int d = 1; d <= 4; ++d)
            books.addRow(a, QDate(2025, 6, d), money("1"));
        TableViewModel model(books.dm().nxCkReg);
        // The tester checks the model's signals and row counts after every change made below.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setFields({"CrDate", "CrPayee", "CrTransAmount", "CrChartMajorDesc"});
        model.setEditable(true);
        QItemSelectionModel selection(&model);
        model.bindSelection(&selection);
        TableView* reg = books.dm().nxCkReg;
        // The view's moves drive the selection, and setting the selection moves the view.
        reg->last();
        QCOMPARE(selection.currentIndex().row(), 3);
        selection.setCurrentIndex(model.index(1, 0), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(reg->currentRow(), 1);
        // Dates show as month/day/year with no leading zeros, and amounts show two decimals.
        QCOMPARE(model.data(model.index(1, 0)).toString(), QString("6/2/2025"));
        QCOMPARE(model.data(model.index(1, 2)).toString(), QString("1.00"));
        QVERIFY(model.setData(model.index(1, 1), "Grocer"));
        // The append shows at once as a fifth model row, index 4, which becomes current; cancel
        // takes it away again.
        reg->append();
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(selection.currentIndex().row(), 4);
        reg->cancel();
        QCOMPARE(model.rowCount(), 4);
        reg->post();
        // Removing the current row leaves three of the four.
        reg->remove();
        QCOMPARE(model.rowCount(), 3);
        // A new account has no rows, so the model empties when it is selected.
        books.select(books.addAccount("B"));
        QCOMPARE(model.rowCount(), 0);
    }

    // The register reads a large account's rows as they are looked at. After
    // moves, edits that move rows past rows not yet read, rows written by the
    // books engine, a held order and deletes, it must hold exactly what a
    // view that read the account whole holds.
    void rowsFetchedOnDemandMatchAWholeRead() {
        TestBooks books;
        const int a = books.addAccount("A");
        // 1,500 rows over four years, several on a day, in one statement.
        books.dm().database().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                                   "INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrAmountDebit, CrTransAmount) "
                                   "SELECT " +
                                   QString::number(a) +
                                   ", date('2020-01-01', '+' || (i * 7 % 1461) || ' days'), "
                                   "'P' || i, i * 10000, i * 10000 FROM n");
        // The insert went straight through the database, so the balance and the open views are
        // brought up to date before the account is selected.
        books.recompute(a);
        books.refreshViews();
        books.select(a);
        TableView* reg = books.dm().nxCkReg;
        QCOMPARE(reg->rowCount(), 1500);
        reg->last();
        // Offsets are i*7 mod 1461 days from 2020-01-01; the largest, 1460, is 2023-12-31. Since
        // 1500 exceeds 1461, some days repeat.
        QCOMPARE(reg->asDate("CrDate"), QDate(2023, 12, 31));
        QVERIFY(reg->isRowFetched(1499));
        QVERIFY(!reg->isRowFetched(0)); // the far end is not read until asked for

        // An edit that carries a middle row to the front, across unread rows.
        reg->moveTo(700);
        const QString moved = reg->asString("CrPayee");
        reg->setValue("CrDate", QDate(2019, 12, 31));
        reg->post();
        QCOMPARE(reg->currentRow(), 0);
        QCOMPARE(reg->asString("CrPayee"), moved);
        // A row typed in the middle of the years.
        reg->append();
        reg->setValue("CrDate", QDate(2021, 7, 15));
        reg->setValue("CrPayee", QString("Typed"));
        reg->setText("CrAmountCredit", "3");
        reg->post();
        QCOMPARE(reg->asString("CrPayee"), QString("Typed"));
        // Rows the engine writes (as an import does) go into their places.
        books.dm().books().beginBatch();
        for (int d : {3, 400, 900}) {
            RegisterRow row;
            row.date = QDate(2020, 1, 1).addDays(d);
            row.payee = QString("Engine%1").arg(d);
            row.setAmount(Currency::fromUnits(d));
            books.dm().books().append(a, row);
        }
        books.dm().books().endBatch();
        // Rows stored while the order is held, merged into place at the end.
        reg->holdOrder();
        for (int d : {2, 600, 1200}) {
            reg->append();
            reg->setValue("CrDate", QDate(2020, 1, 1).addDays(d));
            reg->setValue("CrPayee", QString("Held%1").arg(d));
            reg->setText("CrAmountDebit", "1");
            reg->post();
        }
        reg->releaseOrder();
        QVERIFY(reg->locate("CrPayee", "P1234"));
        QCOMPARE(reg->asString("CrPayee"), QString("P1234"));
        reg->remove();
        QVERIFY(!reg->locate("CrPayee", "P1234"));
        // Row i stores a debit of i*10000 raw, so 1499.00 matches only P1499.
        QVERIFY(reg->locate("CrAmountDebit", QVariant::fromValue(money("1499"))));
        QCOMPARE(reg->asString("CrPayee"), QString("P1499"));

        // A second view over the whole table with no account filter; only account a has rows, so
        // it must hold the same rows in the same order.
        TableView whole(books.dm().database(), "CheckRegister", "whole");
        whole.open();
        QCOMPARE(reg->rowCount(), whole.rowCount());
        // 1500 generated, 1 typed, 3 from the engine and 3 held, less the 1 removed: 1506.
        QCOMPARE(reg->rowCount(), 1500 + 1 + 3 + 3 - 1);
        // Only the table's own columns are compared; fields past them are left out.
        const int stored = int(whole.table().columns.size());
        for (int r = 0; r < whole.rowCount(); ++r) {
            QCOMPARE(reg->rowIdAt(r), whole.rowIdAt(r));
            for (int f = 0; f < stored; ++f)
                QCOMPARE(reg->displayText(r, f), whole.displayText(r, f));
        }
        // The stored balance must equal the opening balance plus the sum of every register amount
        // of the account.
        const qint64 sum = books.dm()
                               .database()
                               .query("SELECT (SELECT AccBegBal FROM Accounts WHERE AccNumber = :a) + "
                                      "(SELECT SUM(CrTransAmount) FROM CheckRegister WHERE CrAcct = :a)",
                                      {{"a", a}})
                               .rows.at(0)
                               .at(0)
                               .toLongLong();
        QCOMPARE(books.storedBalance(a).raw(), sum);
    }

    void batchWorkWithControlsDisabled() {
        TestBooks books;
        const int a = books.addAccount("A");
        books.addRow(a, QDate(2025, 6, 1), money("1"));
        TableViewModel model(books.dm().nxCkReg);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QItemSelectionModel selection(&model);
        model.bindSelection(&selection);
        TableView* reg = books.dm().nxCkReg;
        reg->disableControls();
        reg->disableControls(); // holds nest
        // Eight rows dated June 9 down to June 2, each of 2, go in while the grid is held.
        for (int d = 9; d >= 2; --d) {
            reg->append();
            reg->setValue("CrDate", QDate(2025, 6, d));
            reg->setText("CrAmountDebit", "2");
            reg->post();
        }
        // First is now the June 1 row of 1, which is removed.
        reg->first();
        reg->remove();
        QCOMPARE(model.rowCount(), 1); // the grid has not followed yet
        reg->enableControls();
        QCOMPARE(model.rowCount(), 1);
        reg->enableControls();
        // Only the last enable releases the nested hold: 1 + 8 - 1 gives 8 rows, and the selection
        // catches up with the view.
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(selection.currentIndex().row(), reg->currentRow());
        QCOMPARE(model.data(model.index(0, 0)).toString(), reg->displayText(0, reg->fieldIndex("CrAcct")));
        // The eight remaining rows of 2 make 16 once the removed row's 1 is gone.
        QCOMPARE(books.storedBalance(a), money("16")); // the hooks ran for every row
    }
};

// The tests need no windows, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestTableView)
#include "tst_tableview.moc"
