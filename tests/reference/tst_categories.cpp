// The major and minor category windows.
#include "DBGridEditor.h"
#include "TableViewModel.h"
#include "TestBooks.h"
#include "TfrmMajorBudgetCodes.h"
#include "TfrmMinorBudgetCodes.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using Kind = ScriptedPrompts::Kind;

namespace {

// Opens the cell's editor and types `text`.
// `finish` ends the cell: Return stores the row as well, Tab only the cell.
void typeCell(QTableView* grid, DBGridEditor* editor, const QModelIndex& index, const QString& text,
              Qt::Key finish = Qt::Key_Tab) {
    // Making the cell current and focusing the grid first means the F2 press opens the editor on
    // this cell and not on whatever cell was current before.
    grid->setCurrentIndex(index);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    // QVERIFY inside this helper returns only from the helper, so a missing or non-QLineEdit
    // editor marks the test failed while the caller carries on.
    auto* line = qobject_cast<QLineEdit*>(editor->openEditor());
    QVERIFY(line);
    // Selecting everything first makes the typed text replace the cell's old value instead of
    // being added to it.
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, finish);
    QCoreApplication::processEvents(); // Enter commits once the editor has seen the key
}

// Collects the horizontal header titles in column order, so a whole header row can be compared
// with one QStringList.
QStringList headers(QAbstractItemModel* model) {
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->headerData(c, Qt::Horizontal).toString();
    return out;
}

} // namespace

class TestCategories : public QObject {
    Q_OBJECT
private slots:
    void majorWindow();
    void majorRowWithoutTypeIsRefused();
    void duplicateMajorKeyIsRefused();
    void minorWindowOnShow();
    void minorRowNeedsBothKeys_data();
    void minorRowNeedsBothKeys();
    void minorPicksMajorByDescription();
    void closingFreesTheWindow_data();
    void closingFreesTheWindow();
};

void TestCategories::majorWindow() {
    TestBooks books;
    books.addMajor(QStringLiteral("FOOD"), QStringLiteral("Groceries"), 1);
    books.addMajor(QStringLiteral("AUTO"), QStringLiteral("Car"), 2);
    auto* w = new TfrmMajorBudgetCodes(books.dm());
    // The tester watches the grid model for as long as it lives and turns any breach of model
    // consistency into a QtTest failure.
    QAbstractItemModelTester tester(w->gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(w->windowTitle(), QStringLiteral("Categories"));
    // The window deletes itself when closed, so the raw new here has no matching delete and the
    // close at the end frees it.
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(w->isModal());
    QCOMPARE(headers(w->gridModel()), (QStringList{"ChartMajID", "ChartMajorDesc", "ChartActive", "ChartType"}));
    w->show();
    QCOMPARE(w->gridModel()->rowCount(), 2);
    // AUTO was added after FOOD but is row 0, so the grid lists majors by ChartMajID rather than
    // in insertion order.
    QCOMPARE(w->gridModel()->index(0, 0).data().toString(), QStringLiteral("AUTO"));
    // Add a category in the grid: Insert, type, leave the row by posting.
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
    // The inserted row's position is read from the table's current row, because it need not be the
    // last row of the sorted grid.
    const int row = books.dm().nxChartMajor->currentRow();
    typeCell(w->DBGrid1, w->gridEditor(), w->gridModel()->index(row, 0), QStringLiteral("HOME"), Qt::Key_Tab);
    typeCell(w->DBGrid1, w->gridEditor(), w->gridModel()->index(row, 1), QStringLiteral("House"), Qt::Key_Tab);
    // Column 3 is ChartType in the header order above; ChartActive in column 2 is left as it is.
    typeCell(w->DBGrid1, w->gridEditor(), w->gridModel()->index(row, 3), QStringLiteral("3"), Qt::Key_Tab);
    // Tab only stores a cell, so the row is posted explicitly before the database is checked.
    books.dm().nxChartMajor->post();
    QCOMPARE(books.rowCount(QStringLiteral("Chart"), QStringLiteral("ChartMajID = 'HOME' AND ChartType = 3")), 1);
    // Deleting asks first.
    books.prompts().expect(Kind::OkCancel, QStringLiteral("Delete record?"), true);
    // The OkCancel prompt answered true lets Ctrl+Delete go ahead, so the three rows drop back to
    // two.
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(books.rowCount(QStringLiteral("Chart")), 2);
    VERIFY_PROMPTS(books.prompts());
    w->close();
}

void TestCategories::majorRowWithoutTypeIsRefused() {
    TestBooks books;
    // QPointer turns null once the window is deleted, which is how the test sees WA_DeleteOnClose
    // take effect.
    QPointer<TfrmMajorBudgetCodes> w = new TfrmMajorBudgetCodes(books.dm());
    w->show();
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
    // The table starts empty, so the inserted row is row 0.
    typeCell(w->DBGrid1, w->gridEditor(), w->gridModel()->index(0, 0), QStringLiteral("MISC"));
    // Closing tries to store the row: refused, the window stays with the row.
    books.prompts().expect(Kind::Error, QStringLiteral("Field 'ChartType' must have a value"));
    // close() tries to post the row and the missing ChartType refuses it, so the window must stay
    // open.
    w->close();
    VERIFY_PROMPTS(books.prompts());
    QVERIFY(w && w->isVisible());
    // The refused post leaves the table in Insert with the typed key still held, and nothing
    // reaches the Chart table.
    QCOMPARE(books.dm().nxChartMajor->state(), TableView::State::Insert);
    QCOMPARE(books.dm().nxChartMajor->asString(QStringLiteral("ChartMajID")), QStringLiteral("MISC"));
    QCOMPARE(books.rowCount(QStringLiteral("Chart")), 0);
    // Esc abandons it, once the user agrees to lose what was typed; then the window closes.
    books.prompts().expect(Kind::YesNo, QStringLiteral("Discard the new row?"), true);
    // Escape cancels the insert only after the YesNo prompt is answered true; with the row gone,
    // close() has nothing to post and succeeds.
    QTest::keyClick(w->DBGrid1, Qt::Key_Escape);
    w->close();
    // QTRY_VERIFY keeps processing events until the deferred deletion from WA_DeleteOnClose has
    // run.
    QTRY_VERIFY(!w);
    VERIFY_PROMPTS(books.prompts());
}

void TestCategories::duplicateMajorKeyIsRefused() {
    TestBooks books;
    books.addMajor(QStringLiteral("FOOD"), QStringLiteral("Groceries"), 1);
    auto* w = new TfrmMajorBudgetCodes(books.dm());
    w->show();
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
    const int row = books.dm().nxChartMajor->currentRow();
    // FOOD already exists, so this key clashes with the stored row.
    typeCell(w->DBGrid1, w->gridEditor(), w->gridModel()->index(row, 0), QStringLiteral("FOOD"));
    // Leaving the last cell stores the row, and closing tries once more.
    books.prompts().expect(Kind::Error, QStringLiteral("UNIQUE"));
    // Column 3 is the last column, and Tab out of it posts the row, so the UNIQUE error has to be
    // expected before this call.
    typeCell(w->DBGrid1, w->gridEditor(), w->gridModel()->index(row, 3), QStringLiteral("1"));
    // The refused move leaves the grid on the row, with no cell of another row open.
    QCOMPARE(w->DBGrid1->currentIndex().row(), row);
    // Every cell outside the edited row must have no index widget, meaning no editor was left open
    // on another row.
    for (int r = 0; r < w->gridModel()->rowCount(); ++r)
        for (int c = 0; c < w->gridModel()->columnCount(); ++c)
            QVERIFY(r == row || !w->DBGrid1->indexWidget(w->gridModel()->index(r, c)));
    // close() posts the same row again and gets the same UNIQUE refusal.
    books.prompts().expect(Kind::Error, QStringLiteral("UNIQUE"));
    w->close();
    VERIFY_PROMPTS(books.prompts());
    QCOMPARE(books.dm().nxChartMajor->state(), TableView::State::Insert);
    // Only the original FOOD row is in Chart.
    QCOMPARE(books.rowCount(QStringLiteral("Chart")), 1);
    // Cancelling the insert first lets the final close go through without another prompt.
    books.dm().nxChartMajor->cancel();
    w->close();
}

void TestCategories::minorWindowOnShow() {
    TestBooks books;
    books.addMajor(QStringLiteral("B"), QStringLiteral("Same"));
    books.addMajor(QStringLiteral("A"), QStringLiteral("Same"));
    books.addMajor(QStringLiteral("C"), QStringLiteral("Other"));
    books.addMinor(QStringLiteral("C"), QStringLiteral("Z1"), QStringLiteral("Zed"));
    books.addMinor(QStringLiteral("A"), QStringLiteral("Y1"), QStringLiteral("Why"));
    books.addMinor(QStringLiteral("GONE"), QStringLiteral("X1"), QStringLiteral("Orphan"));
    // Another order before the window opens: the window puts the index orders back.
    books.dm().nxChartMajor->close();
    // Sorted by description, C (Other) would be row 0; after show() the check below expects A, the
    // lowest key, back at row 0.
    books.dm().nxChartMajor->setOrderColumns({QStringLiteral("ChartMajorDesc")});
    books.dm().nxChartMajor->open();
    auto* w = new TfrmMinorBudgetCodes(books.dm());
    QAbstractItemModelTester tester(w->gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(w->windowTitle(), QStringLiteral("Minor Budget Codes"));
    QCOMPARE(headers(w->gridModel()),
             (QStringList{"ChartMajorDesc", "ChartMinorID", "ChartMinorDesc", "ChartMinorType", "ChartMajorID"}));
    w->show();
    QCOMPARE(books.dm().nxChartMajor->valueAt(0, 0).toString(), QStringLiteral("A"));
    // Majors A, C and GONE sort in that order, so A's minor Y1 comes first with A's description
    // Same, then C's Z1 with Other.
    QStringList rows;
    for (int r = 0; r < w->gridModel()->rowCount(); ++r)
        rows << w->gridModel()->index(r, 0).data().toString() + QLatin1Char('/') +
                    w->gridModel()->index(r, 1).data().toString();
    // By ChartMajorID then ChartMinorID; the orphan shows an empty description.
    QCOMPARE(rows, (QStringList{"Same/Y1", "Other/Z1", "/X1"}));
    // The first column offers every major description in key order, duplicates kept.
    w->DBGrid1->setCurrentIndex(w->gridModel()->index(2, 0));
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(w->gridEditor()->openEditor());
    QVERIFY(combo);
    QStringList offered;
    // The loop starts at 1, leaving the combo's first entry out of the comparison.
    for (int i = 1; i < combo->count(); ++i)
        offered << combo->itemText(i);
    // A, B and C in key order give Same, Same and Other; the two equal texts are both kept.
    QCOMPARE(offered, (QStringList{"Same", "Same", "Other"}));
    // Escape in the combo drops the edit, so the close below has nothing to store.
    QTest::keyClick(combo, Qt::Key_Escape);
    w->close();
}

void TestCategories::minorRowNeedsBothKeys_data() {
    QTest::addColumn<QString>("major");
    QTest::addColumn<QString>("minor");
    QTest::addColumn<QString>("message");
    // An empty message means the row is expected to post and the window to close.
    QTest::newRow("no major key") << ""
                                  << "M1"
                                  << "Field 'ChartMajorID' must have a value";
    QTest::newRow("no minor key") << "FOOD"
                                  << ""
                                  << "Field 'ChartMinorID' must have a value";
    // NOPE names no major, yet the row is expected to store, so only the presence of the key is
    // required.
    QTest::newRow("major naming no category is fine") << "NOPE"
                                                      << "M1"
                                                      << "";
}

void TestCategories::minorRowNeedsBothKeys() {
    QFETCH(QString, major);
    QFETCH(QString, minor);
    QFETCH(QString, message);
    TestBooks books;
    books.addMajor(QStringLiteral("FOOD"), QStringLiteral("Groceries"));
    QPointer<TfrmMinorBudgetCodes> w = new TfrmMinorBudgetCodes(books.dm());
    w->show();
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
    const int row = books.dm().nxChartMinor->currentRow();
    // An empty key is simply not typed, which leaves that field without a value.
    if (!minor.isEmpty())
        typeCell(w->DBGrid1, w->gridEditor(), w->gridModel()->index(row, 1), minor);
    // The description in column 2 is always filled, so only a missing key can cause a refusal.
    typeCell(w->DBGrid1, w->gridEditor(), w->gridModel()->index(row, 2), QStringLiteral("Something"));
    if (!major.isEmpty())
        typeCell(w->DBGrid1, w->gridEditor(), w->gridModel()->index(row, 4), major);
    if (!message.isEmpty())
        books.prompts().expect(Kind::Error, message);
    // btnClose tries to store the row; when an error is expected, it has to be registered before
    // this click.
    QTest::mouseClick(w->btnClose, Qt::LeftButton);
    VERIFY_PROMPTS(books.prompts());
    if (message.isEmpty()) {
        QTRY_VERIFY(!w);
        // The accepted row is stored with the unknown major key NOPE.
        QCOMPARE(books.rowCount(QStringLiteral("ChartSub"), QStringLiteral("ChartMajorID = 'NOPE'")), 1);
    } else {
        QVERIFY(w && w->isVisible());
        QCOMPARE(books.rowCount(QStringLiteral("ChartSub")), 0);
        QCOMPARE(books.dm().nxChartMinor->state(), TableView::State::Insert);
        // Cancelling the pending insert lets close() succeed.
        books.dm().nxChartMinor->cancel();
        w->close();
    }
}

void TestCategories::minorPicksMajorByDescription() {
    TestBooks books;
    books.addMajor(QStringLiteral("A"), QStringLiteral("Same"));
    books.addMajor(QStringLiteral("B"), QStringLiteral("Same"));
    books.addMinor(QStringLiteral("A"), QStringLiteral("M1"), QStringLiteral("Minor"));
    auto* w = new TfrmMinorBudgetCodes(books.dm());
    w->show();
    w->DBGrid1->setCurrentIndex(w->gridModel()->index(0, 0));
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(w->gridEditor()->openEditor());
    QVERIFY(combo);
    // Entry 1 is current for a minor under A, so the entries follow major key order: 1 is A and 2
    // is B.
    QCOMPARE(combo->currentIndex(), 1);
    // The second "Same" is category B.
    combo->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which fires only for user choices, so the signal is
    // emitted by hand to make the editor act on it.
    emit combo->activated(2);
    // Picking by position sets B although both entries read Same.
    QCOMPARE(books.dm().nxChartMinor->asString(QStringLiteral("ChartMajorID")), QStringLiteral("B"));
    QTest::mouseClick(w->btnClose, Qt::LeftButton);
    QCOMPARE(books.rowCount(QStringLiteral("ChartSub"), QStringLiteral("ChartMajorID = 'B'")), 1);
    VERIFY_PROMPTS(books.prompts());
}

void TestCategories::closingFreesTheWindow_data() {
    QTest::addColumn<bool>("minor");
    QTest::newRow("major") << false;
    QTest::newRow("minor") << true;
}

void TestCategories::closingFreesTheWindow() {
    QFETCH(bool, minor);
    TestBooks books;
    books.addMajor(QStringLiteral("FOOD"), QStringLiteral("Groceries"));
    // A QDialog pointer lets one test body drive either window.
    QPointer<QDialog> w = minor ? static_cast<QDialog*>(new TfrmMinorBudgetCodes(books.dm()))
                                : static_cast<QDialog*>(new TfrmMajorBudgetCodes(books.dm()));
    // Modal: closed from inside its own event loop.
    QTimer::singleShot(0, w, [w] { w->close(); });
    w->exec();
    // exec() returns when the window closes, but the deletion happens later, so the test waits for
    // it.
    QTRY_VERIFY(!w);
    // A fresh window shows the tables' current contents.
    books.addMajor(QStringLiteral("AUTO"), QStringLiteral("Car"));
    auto* again = new TfrmMajorBudgetCodes(books.dm());
    again->show();
    // A new window opened after the first one is freed shows both rows, including AUTO, which was
    // added in between.
    QCOMPARE(again->gridModel()->rowCount(), 2);
    again->close();
}

LEDGROVE_TEST_MAIN(TestCategories)
#include "tst_categories.moc"
