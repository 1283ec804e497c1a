// The bank-name mapping window.
#include "DBGridEditor.h"
#include "DBNavigator.h"
#include "TableViewModel.h"
#include "TestBooks.h"
#include "TfrmNameLookUp.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using Kind = ScriptedPrompts::Kind;

class TestNameLookUp : public QObject {
    Q_OBJECT
private slots:
    void showsAllAccountsInIndexOrder();
    void postNeedsTheRequiredFields_data();
    void postNeedsTheRequiredFields();
    void choicesRebuiltOnActivate();
};

void TestNameLookUp::showsAllAccountsInIndexOrder() {
    TestBooks books;
    books.addName(2, QStringLiteral("ZETA"), QStringLiteral("Zeta"));
    books.addName(1, QStringLiteral("WALMART"), QStringLiteral("Walmart"), QStringLiteral("SHOP"));
    books.addName(1, QStringLiteral("AMAZON"), QStringLiteral("Amazon"));
    TfrmNameLookUp w(books.dm());
    QAbstractItemModelTester tester(w.gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(w.windowTitle(), QStringLiteral("Name Lookup"));
    w.show();
    QStringList rows;
    for (int r = 0; r < w.gridModel()->rowCount(); ++r)
        rows << w.gridModel()->index(r, 0).data().toString() + QLatin1Char(' ') +
                    w.gridModel()->index(r, 1).data().toString();
    // Rows are ordered by NaAcct then NaBankDesc: both account 1 names come first, AMAZON before
    // WALMART, though WALMART was added earlier.
    QCOMPARE(rows, (QStringList{"1 AMAZON", "1 WALMART", "2 ZETA"}));
    QStringList titles;
    for (int c = 0; c < w.gridModel()->columnCount(); ++c)
        titles << w.gridModel()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"NaAcct", "NaBankDesc", "NaPreferred", "NaChartMajorID", "NaChartMonorID"}));
    int buttons = 0;
    // Every value from First through Refresh is asked for, and a missing button adds nothing, so a
    // total of 10 means ten of them exist.
    for (int b = DBNavigator::First; b <= DBNavigator::Refresh; ++b)
        buttons += w.DBNavigator1->button(DBNavigator::Button(b)) ? 1 : 0;
    QCOMPARE(buttons, 10);
    // Deleting through the navigator asks first.
    books.prompts().expect(Kind::OkCancel, QStringLiteral("Delete record?"), true);
    // Delete acts on the current row after the OkCancel prompt is answered true, which leaves two
    // of the three names.
    QTest::mouseClick(w.DBNavigator1->button(DBNavigator::Delete), Qt::LeftButton);
    VERIFY_PROMPTS(books.prompts());
    QCOMPARE(books.rowCount(QStringLiteral("Names")), 2);
}

void TestNameLookUp::postNeedsTheRequiredFields_data() {
    QTest::addColumn<QStringList>("cells"); // NaAcct, NaBankDesc, NaPreferred, NaChartMajorID
    QTest::addColumn<QString>("message");
    // NOSUCH names no major, yet the row is expected to store.
    QTest::newRow("complete, unknown major accepted") << QStringList{"3", "SHELL", "Shell", "NOSUCH"} << "";
    QTest::newRow("no account") << QStringList{"", "SHELL", "Shell", ""} << "Field 'NaAcct' must have a value";
    QTest::newRow("no bank text") << QStringList{"3", "", "Shell", ""} << "Field 'NaBankDesc' must have a value";
    QTest::newRow("no preferred name") << QStringList{"3", "SHELL", "", ""} << "Field 'NaPreferred' must have a value";
    // A non-number is refused when the cell is left, before Post is ever reached.
    QTest::newRow("account not a number")
        << QStringList{"x", "SHELL", "Shell", ""} << "'x' is not a valid integer value";
}

void TestNameLookUp::postNeedsTheRequiredFields() {
    QFETCH(QStringList, cells);
    QFETCH(QString, message);
    TestBooks books;
    TfrmNameLookUp w(books.dm());
    w.show();
    QTest::mouseClick(w.DBNavigator1->button(DBNavigator::Insert), Qt::LeftButton);
    const int row = books.dm().nxNames->currentRow();
    // Cell c goes into grid column c, following the field order noted on the data column.
    for (int c = 0; c < cells.size(); ++c) {
        // Empty cells are skipped so that the field stays without a value.
        if (cells[c].isEmpty())
            continue;
        w.DBGrid1->setCurrentIndex(w.gridModel()->index(row, c));
        w.DBGrid1->setFocus();
        QTest::keyClick(w.DBGrid1, Qt::Key_F2);
        QWidget* ed = w.gridEditor()->openEditor();
        auto* line = qobject_cast<QLineEdit*>(ed);
        // Some columns open a combo box, and its line edit takes the typing instead.
        if (!line)
            line = qobject_cast<QComboBox*>(ed)->lineEdit();
        QTest::keyClicks(line, cells[c]);
        // For x the Tab is refused with the integer error and the text stays in the editor; the
        // test stops there because the row could never be posted.
        if (cells[c] == QLatin1String("x")) {
            books.prompts().expect(Kind::Error, message);
            QTest::keyClick(line, Qt::Key_Tab);
            VERIFY_PROMPTS(books.prompts());
            QCOMPARE(line->text(), QStringLiteral("x"));
            return;
        }
        QTest::keyClick(line, Qt::Key_Tab);
    }
    // Post is pressed even when a field is missing, so the expected error has to be registered
    // before the click.
    if (!message.isEmpty())
        books.prompts().expect(Kind::Error, message);
    QTest::mouseClick(w.DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);
    VERIFY_PROMPTS(books.prompts());
    QCOMPARE(books.rowCount(QStringLiteral("Names")), message.isEmpty() ? 1 : 0);
    // On a refusal the table stays in Insert with nothing stored; on success it returns to Browse
    // with one row.
    QCOMPARE(books.dm().nxNames->state(), message.isEmpty() ? TableView::State::Browse : TableView::State::Insert);
    if (message.isEmpty())
        QCOMPARE(books.rowCount(QStringLiteral("Names"), QStringLiteral("NaChartMajorID = 'NOSUCH'")), 1);
}

void TestNameLookUp::choicesRebuiltOnActivate() {
    TestBooks books;
    books.addMajor(QStringLiteral("SHOP"), QStringLiteral("Shopping"));
    books.addMajor(QStringLiteral("AUTO"), QStringLiteral("Car"));
    books.addMinor(QStringLiteral("AUTO"), QStringLiteral("GAS"), QStringLiteral("Fuel"));
    TfrmNameLookUp w(books.dm());
    // FormActivate is called directly first, and the keys come back sorted, AUTO before SHOP,
    // though SHOP was added first.
    w.FormActivate();
    QCOMPARE(w.gridEditor()->typingChoices(QStringLiteral("NaChartMajorID")), (QStringList{"AUTO", "SHOP"}));
    QCOMPARE(w.gridEditor()->typingChoices(QStringLiteral("NaChartMonorID")), QStringList{"GAS"});
    // Adding HOME and RENT checks that a later activation picks up new rows.
    books.addMajor(QStringLiteral("HOME"), QStringLiteral("House"));
    books.addMinor(QStringLiteral("HOME"), QStringLiteral("RENT"), QStringLiteral("Rent"));
    // sendEvent delivers the activation synchronously, so the lists can be checked right after it.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &activate);
    QCOMPARE(w.gridEditor()->typingChoices(QStringLiteral("NaChartMajorID")), (QStringList{"AUTO", "HOME", "SHOP"}));
    QCOMPARE(w.gridEditor()->typingChoices(QStringLiteral("NaChartMonorID")), (QStringList{"GAS", "RENT"}));
    // The column's editor offers them and still takes any text.
    w.show();
    QTest::mouseClick(w.DBNavigator1->button(DBNavigator::Insert), Qt::LeftButton);
    // The table is empty, so the inserted row is row 0; column 3 is NaChartMajorID.
    w.DBGrid1->setCurrentIndex(w.gridModel()->index(0, 3));
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(w.gridEditor()->openEditor());
    QVERIFY(combo);
    QVERIFY(combo->isEditable());
    // There are three items, one per major key, with no extra entry.
    QCOMPARE(combo->count(), 3);
    // OTHER is in neither list and is still stored as typed.
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("OTHER"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
    QCOMPARE(books.dm().nxNames->asString(QStringLiteral("NaChartMajorID")), QStringLiteral("OTHER"));
    // Cancel drops the inserted row before the window on the stack is destroyed.
    books.dm().nxNames->cancel();
}

LEDGROVE_TEST_MAIN(TestNameLookUp)
#include "tst_namelookup.moc"
