// Editing the register in the main window: cell editors, storing, abandoning
// and deleting rows, and the payee naming click.
#include "RegisterFixture.h"
#include "TfrmNameLookUp.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>

using Kind = ScriptedPrompts::Kind;

// Qt Test case for editing the register grid in the main window. Each test builds its own books,
// so no state carries over from one test to the next. The checks below show what RegisterFixture
// holds: a Checking account that starts at 100.00 and has two stored rows, GROCER at -25.00 as row
// 0 and "amazon mktp us*2k4" dated 6/3/2025 at -10.00 as row 1. The balance is therefore 65.00,
// and row 1 is the current row.
class TestRegisterEditing : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls each *_data slot before the test with the same name, then runs that test once
    // for every row the slot adds. QFETCH reads that row's values.
    void newRowAmounts_data();
    void newRowAmounts();
    void amountTypedDirectlyStaysUntilCreditOrDebitChange();
    void unreadableTextKeepsTheCell_data();
    void unreadableTextKeepsTheCell();
    void clickElsewhereWithUnreadableTextStaysInCell();
    void rowWithoutDateStaysInEditMode();
    void escRevertsCellThenAbandonsRow();
    void postStoresTextStillInTheEditor();
    void enterStoresTheRowAndMovesOn();
    void escAsksBeforeDroppingATypedNewRow();
    void datesAndAmountsFitTheirColumns_data();
    void datesAndAmountsFitTheirColumns();
    void widthsTheUserSetsAreKept();
    void keysStartANewRow_data();
    void keysStartANewRow();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void editorsLimitTextToColumnWidth_data();
    void editorsLimitTextToColumnWidth();
    void categoryDropDownsStoreTheChosenKey_data();
    void categoryDropDownsStoreTheChosenKey();
    void getRightName_data();
    void getRightName();
    void payeeClick_data();
    void payeeClick();
    void payeeClickOnRowBeingInsertedStoresIt();
    void payeeClickIgnoresAHalfTypedMapping();
    void accountChangeWhileEditing_data();
    void accountChangeWhileEditing();
};

// Each row gives the field to type into, the text, and the signed amount in cents it must become.
// The column shown as Debit is CrAmountCredit and gives a negative amount; the column shown as
// Credit is CrAmountDebit and gives a positive one.
void TestRegisterEditing::newRowAmounts_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("amountCents");
    QTest::newRow("12.50 under Debit") << "CrAmountCredit"
                                       << "12.50" << qint64(-1250);
    QTest::newRow("40 under Credit") << "CrAmountDebit"
                                     << "40" << qint64(4000);
    // The group separator in 1,234.56 must be read as part of the figure, so the result is 123456
    // cents and not a rejected entry.
    QTest::newRow("grouped 1,234.56 under Credit") << "CrAmountDebit"
                                                   << "1,234.56" << qint64(123456);
}

// Starts a new row with the navigator, then types a date, a payee and one amount. CrTransAmount
// must follow the amount at once, but the stored balance moves only when Post stores the row. For
// example, 12.50 under Debit takes 65.00 to 52.50.
void TestRegisterEditing::newRowAmounts() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(qint64, amountCents);
    RegisterFixture f;
    const Currency before = f.books.storedBalance(f.checking);
    f.navigator(DBNavigator::Insert);
    QCOMPARE(f.reg()->state(), TableView::State::Insert);
    const int row = f.reg()->currentRow();
    QCOMPARE(f.grid()->currentIndex().row(), row);
    f.type(row, "CrDate", QStringLiteral("6/20/2025"));
    f.type(row, "CrPayee", QStringLiteral("Hardware store"));
    f.type(row, field.toLatin1().constData(), text);
    QCOMPARE(f.reg()->asCurrency(QStringLiteral("CrTransAmount")), Currency::fromCents(amountCents));
    QCOMPARE(f.books.storedBalance(f.checking), before); // nothing stored yet
    f.navigator(DBNavigator::Post);
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister"), QStringLiteral("CrPayee = 'Hardware store'")), 1);
    QCOMPARE(f.stored(QStringLiteral("CrAcct"), QStringLiteral("CrPayee = 'Hardware store'")).toInt(), f.checking);
    QCOMPARE(f.stored(QStringLiteral("CrDate"), QStringLiteral("CrPayee = 'Hardware store'")).toString(),
             QStringLiteral("2025-06-20"));
    QCOMPARE(f.books.storedBalance(f.checking), before + Currency::fromCents(amountCents));
    // The status text is the account name, padded with four spaces, followed by the new balance in
    // the default locale's format.
    QCOMPARE(f.main->DBText2->text(),
             QStringLiteral("Checking    ") + (before + Currency::fromCents(amountCents)).format());
    VERIFY_PROMPTS(f.books.prompts());
}

// An amount typed straight into CrTransAmount keeps its value through edits to other columns such
// as Memo. A later change under Credit or Debit recomputes the amount from both columns as Credit
// minus Debit, which replaces the -7.25 typed by hand.
void TestRegisterEditing::amountTypedDirectlyStaysUntilCreditOrDebitChange() {
    RegisterFixture f;
    const int row = f.reg()->currentRow();
    f.type(row, "CrTransAmount", QStringLiteral("-7.25"));
    QCOMPARE(f.reg()->asCurrency(QStringLiteral("CrTransAmount")), Currency::fromCents(-725));
    f.type(row, "CrMemo", QStringLiteral("note"));
    QCOMPARE(f.reg()->asCurrency(QStringLiteral("CrTransAmount")), Currency::fromCents(-725));
    f.type(row, "CrAmountDebit", QStringLiteral("3"));
    // Debit still 10.00 on this row: 3.00 - 10.00
    QCOMPARE(f.reg()->asCurrency(QStringLiteral("CrTransAmount")), Currency::fromCents(-700));
    VERIFY_PROMPTS(f.books.prompts());
}

// Each row pairs a field and its unreadable text with the key that ends the typing and the exact
// error text expected. The key is carried as an int and cast back to Qt::Key in the test.
void TestRegisterEditing::unreadableTextKeepsTheCell_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message");
    QTest::newRow("date, Enter") << "CrDate"
                                 << "13/45/2025" << int(Qt::Key_Return) << "'13/45/2025' is not a valid date";
    QTest::newRow("date, Tab") << "CrDate"
                               << "soon" << int(Qt::Key_Tab) << "'soon' is not a valid date";
    QTest::newRow("debit, Enter") << "CrAmountCredit"
                                  << "12,5x" << int(Qt::Key_Return) << "'12,5x' is not a valid floating point value";
    QTest::newRow("credit, Up") << "CrAmountDebit"
                                << "abc" << int(Qt::Key_Up) << "'abc' is not a valid floating point value";
    QTest::newRow("amount, Down") << "CrTransAmount"
                                  << "1.2.3" << int(Qt::Key_Down) << "'1.2.3' is not a valid floating point value";
    // A negative figure is not turned into money going the other way.
    QTest::newRow("negative under Debit, Tab")
        << "CrAmountCredit"
        << "-450.00" << int(Qt::Key_Tab) << "'Debit' takes a positive figure, not -450.00.";
    QTest::newRow("negative under Credit, Enter")
        << "CrAmountDebit"
        << "-12" << int(Qt::Key_Return) << "'Credit' takes a positive figure, not -12.00.";
}

// Unreadable text must leave the editor open with the text as typed, keep the cursor on the same
// row and leave the register unmodified, since nothing reached the field. Post must then raise the
// same error instead of storing. The stored row dated 2025-06-03 still holds -100000, which is
// -10.00 kept at four decimal places, just as 12.50 is stored as 125000 further down.
void TestRegisterEditing::unreadableTextKeepsTheCell() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, message);
    RegisterFixture f;
    f.books.prompts().expect(Kind::Error, message);
    const int row = f.reg()->currentRow();
    // Qt::Key(key) turns the data column back into a key. f.type returns the editor it typed into,
    // and that editor is compared below with the one still open.
    QWidget* ed = f.type(row, field.toLatin1().constData(), text, Qt::Key(key));
    VERIFY_PROMPTS(f.books.prompts());
    QCOMPARE(f.editor()->openEditor(), ed);
    QCOMPARE(qobject_cast<QLineEdit*>(ed)->text(), text);
    QCOMPARE(f.reg()->currentRow(), row);
    QVERIFY(!f.reg()->isModified());
    // Storing the row is refused with the same message while the text stands.
    f.books.prompts().expect(Kind::Error, message);
    f.navigator(DBNavigator::Post);
    VERIFY_PROMPTS(f.books.prompts());
    QCOMPARE(qobject_cast<QLineEdit*>(ed)->text(), text);
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister"), QStringLiteral("CrDate = '2025-06-03' AND "
                                                                              "CrTransAmount = -100000")),
             1);
}

// Clicking another cell while the editor holds unreadable text shows the error but keeps the
// editor open and row 1 current, instead of moving to row 0. Passing Qt::Key_unknown leaves the
// editor open, which the click and the Esc below depend on.
void TestRegisterEditing::clickElsewhereWithUnreadableTextStaysInCell() {
    RegisterFixture f;
    f.books.prompts().expect(Kind::Error, QStringLiteral("'x' is not a valid date"));
    QWidget* ed = f.type(1, "CrDate", QStringLiteral("x"), Qt::Key_unknown);
    f.clickCell(0, "CrMemo");
    VERIFY_PROMPTS(f.books.prompts());
    QCOMPARE(f.editor()->openEditor(), ed);
    QCOMPARE(f.reg()->currentRow(), 1);
    // Esc abandons the typed text; the stored date is untouched.
    QTest::keyClick(ed, Qt::Key_Escape);
    QVERIFY(!f.editor()->openEditor());
    QCOMPARE(f.reg()->asDate(QStringLiteral("CrDate")), QDate(2025, 6, 3));
    VERIFY_PROMPTS(f.books.prompts());
}

// A new row without a date cannot be stored. Post shows the required-field error and keeps the row
// in Insert with its typed values, and the table still counts only the fixture's 2 rows. The 5
// typed under Credit becomes a positive 5.00 in CrTransAmount.
void TestRegisterEditing::rowWithoutDateStaysInEditMode() {
    RegisterFixture f;
    f.navigator(DBNavigator::Insert);
    const int row = f.reg()->currentRow();
    f.type(row, "CrPayee", QStringLiteral("No date"));
    f.type(row, "CrAmountDebit", QStringLiteral("5"));
    f.books.prompts().expect(Kind::Error, QStringLiteral("Field 'Date' must have a value"));
    f.navigator(DBNavigator::Post);
    VERIFY_PROMPTS(f.books.prompts());
    QCOMPARE(f.reg()->state(), TableView::State::Insert);
    QCOMPARE(f.reg()->asString(QStringLiteral("CrPayee")), QStringLiteral("No date"));
    QCOMPARE(f.reg()->asCurrency(QStringLiteral("CrTransAmount")), Currency::fromUnits(5));
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), 2);
    // Adding the date lets it be stored.
    f.type(row, "CrDate", QStringLiteral("6/10/2025"));
    f.navigator(DBNavigator::Post);
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), 3);
    VERIFY_PROMPTS(f.books.prompts());
}

// Esc works in steps. In an open editor it undoes only that cell. On the grid it drops every
// unstored change of the row, so the Memo typed first is lost and the stored Memo stays NULL. On
// an untouched new row it removes the row and puts the cursor back on the row that was current
// before Insert.
void TestRegisterEditing::escRevertsCellThenAbandonsRow() {
    RegisterFixture f;
    const int row = f.reg()->currentRow();
    f.type(row, "CrMemo", QStringLiteral("first"));
    QVERIFY(f.reg()->isModified());
    // Esc in a changed cell reverts that cell only.
    QWidget* ed = f.type(row, "CrPayee", QStringLiteral("typed"), Qt::Key_unknown);
    QTest::keyClick(ed, Qt::Key_Escape);
    // The payee is back to the fixture's stored text, while the Memo change, not yet stored,
    // survives this first Esc.
    QCOMPARE(f.reg()->asString(QStringLiteral("CrPayee")), QStringLiteral("amazon mktp us*2k4"));
    QCOMPARE(f.reg()->asString(QStringLiteral("CrMemo")), QStringLiteral("first"));
    // Esc on the grid abandons the row's unstored changes.
    QTest::keyClick(f.grid(), Qt::Key_Escape);
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    QCOMPARE(f.reg()->asString(QStringLiteral("CrMemo")), QString());
    QVERIFY(f.stored(QStringLiteral("CrMemo"), QStringLiteral("CrPayee LIKE 'amazon%'")).isNull());
    // Esc in an unchanged cell of a new row abandons the row.
    f.navigator(DBNavigator::Insert);
    ed = f.open(f.reg()->currentRow(), "CrDate");
    QTest::keyClick(ed, Qt::Key_Escape);
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    // The row count is back to 2, so the dropped new row leaves nothing behind in the grid.
    QCOMPARE(f.reg()->rowCount(), 2);
    QCOMPARE(f.reg()->currentRow(), row);
    VERIFY_PROMPTS(f.books.prompts());
}

// Post must take the text still sitting in the open editor and store it. Qt::Key_unknown keeps the
// editor open, and the stored Memo, read back from the database, must hold that text.
void TestRegisterEditing::postStoresTextStillInTheEditor() {
    RegisterFixture f;
    const int row = f.reg()->currentRow();
    f.type(row, "CrMemo", QStringLiteral("still typing"), Qt::Key_unknown);
    QCOMPARE(f.reg()->state(), TableView::State::Edit); // the first keystroke starts editing the row
    QVERIFY(f.main->DBNavigator1->button(DBNavigator::Post)->isEnabled());
    f.navigator(DBNavigator::Post);
    QCOMPARE(f.stored(QStringLiteral("CrMemo"), QStringLiteral("CrPayee LIKE 'amazon%'")).toString(),
             QStringLiteral("still typing"));
    VERIFY_PROMPTS(f.books.prompts());
}

void TestRegisterEditing::enterStoresTheRowAndMovesOn() {
    RegisterFixture f;
    // Enter in a cell of a stored row: the row is stored, the cursor goes down.
    f.type(0, "CrMemo", QStringLiteral("weekly shop"), Qt::Key_Return);
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    QCOMPARE(f.stored(QStringLiteral("CrMemo"), QStringLiteral("CrPayee = 'GROCER'")).toString(),
             QStringLiteral("weekly shop"));
    QCOMPARE(f.reg()->currentRow(), 1);
    QCOMPARE(f.grid()->currentIndex(), f.cell(1, "CrMemo"));
    // On the last row Enter stores it and starts a new row at its date.
    f.type(1, "CrMemo", QStringLiteral("books"), Qt::Key_Return);
    QCOMPARE(f.stored(QStringLiteral("CrMemo"), QStringLiteral("CrPayee LIKE 'amazon%'")).toString(),
             QStringLiteral("books"));
    QCOMPARE(f.reg()->state(), TableView::State::Insert);
    QCOMPARE(f.reg()->rowCount(), 3);
    // QTRY_COMPARE keeps retrying until the cursor reaches the new row's Date column, so the test
    // still passes if it gets there after the key event returns.
    QTRY_COMPARE(f.grid()->currentIndex(), f.cell(2, "CrDate"));
    // A new row typed the user's way: a date completed from today, a debit, Enter.
    f.type(2, "CrDate", QStringLiteral("6/20"), Qt::Key_Tab);
    f.type(2, "CrAmountCredit", QStringLiteral("12.50"), Qt::Key_Return);
    // The count stays at 3 because the row started by the previous Enter is the very row just
    // stored.
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), 3);
    // CrAmountCredit = 125000 is 12.50 at four decimal places. The date typed as "6/20" is stored
    // as 2025-06-20, so the year was taken from today.
    QCOMPARE(f.stored(QStringLiteral("CrDate"), QStringLiteral("CrAmountCredit = 125000")).toString(),
             QStringLiteral("2025-06-20"));
    QCOMPARE(f.books.storedBalance(f.checking), Currency::fromCents(10000 - 2500 - 1000 - 1250));
    QCOMPARE(f.reg()->state(), TableView::State::Insert); // and the next new row waits
    // Enter on an untouched new row stores nothing; Esc drops it without asking.
    QTest::keyClick(f.grid(), Qt::Key_Return);
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), 3);
    QTest::keyClick(f.grid(), Qt::Key_Escape);
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    QCOMPARE(f.reg()->rowCount(), 3);
    // A row that cannot be stored stays where it is, with its message.
    f.navigator(DBNavigator::Insert);
    f.books.prompts().expect(ScriptedPrompts::Kind::Error, QStringLiteral("Field 'Date' must have a value"));
    f.type(f.reg()->currentRow(), "CrMemo", QStringLiteral("no date"), Qt::Key_Return);
    VERIFY_PROMPTS(f.books.prompts());
    QCOMPARE(f.reg()->state(), TableView::State::Insert);
    QCOMPARE(f.reg()->asString(QStringLiteral("CrMemo")), QStringLiteral("no date"));
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), 3);
}

// Esc on a new row that holds typed values asks "Discard the new row?" before dropping it. The
// question comes whether Esc is pressed on the grid or in an editor opened on an unchanged cell,
// because the row as a whole is modified.
void TestRegisterEditing::escAsksBeforeDroppingATypedNewRow() {
    RegisterFixture f;
    f.navigator(DBNavigator::Insert);
    f.type(f.reg()->currentRow(), "CrPayee", QStringLiteral("Rent"), Qt::Key_Tab);
    QVERIFY(f.reg()->isModified());
    // "No" keeps the new row and what was typed.
    f.books.prompts().expect(ScriptedPrompts::Kind::YesNo, QStringLiteral("Discard the new row?"), false);
    QTest::keyClick(f.grid(), Qt::Key_Escape);
    VERIFY_PROMPTS(f.books.prompts());
    QCOMPARE(f.reg()->state(), TableView::State::Insert);
    QCOMPARE(f.reg()->asString(QStringLiteral("CrPayee")), QStringLiteral("Rent"));
    // Esc in an unchanged cell asks too; "Yes" drops the row.
    QWidget* ed = f.open(f.reg()->currentRow(), "CrMemo");
    QVERIFY(ed);
    f.books.prompts().expect(ScriptedPrompts::Kind::YesNo, QStringLiteral("Discard the new row?"), true);
    QTest::keyClick(ed, Qt::Key_Escape);
    VERIFY_PROMPTS(f.books.prompts());
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    // Both the grid and the table are back to 2 rows, since the discarded row was never stored.
    QCOMPARE(f.reg()->rowCount(), 2);
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), 2);
    // A changed stored row is abandoned by Esc without a question, as before.
    f.type(0, "CrMemo", QStringLiteral("oops"), Qt::Key_Tab);
    QTest::keyClick(f.grid(), Qt::Key_Escape);
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    VERIFY_PROMPTS(f.books.prompts());
}

// Four locales with different date orders and decimal and group separators. C is exempted from the
// grouping check below.
void TestRegisterEditing::datesAndAmountsFitTheirColumns_data() {
    QTest::addColumn<QString>("locale");
    for (const char* name : {"en_US", "de_DE", "fr_FR", "C"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// TestBooks is built before the locale changes, and the accounts and rows after it. pinned copies
// the default locale on entry, and the scope guard restores it on every exit, including a failed
// QVERIFY that returns early, so later tests see the previous default.
void TestRegisterEditing::datesAndAmountsFitTheirColumns() {
    QFETCH(QString, locale);
    TestBooks books;
    const QLocale pinned;
    QLocale::setDefault(QLocale(locale));
    auto restore = qScopeGuard([&pinned] { QLocale::setDefault(pinned); });
    const int checking = books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(100));
    books.addAccount(QStringLiteral("Savings"));
    // The widest date of the year and a large amount on both sides.
    books.addRow(checking, QDate(2026, 12, 28), Currency::fromCents(-123456789), QStringLiteral("Car"));
    books.addRow(checking, QDate(2026, 9, 30), Currency::fromCents(98765432), QStringLiteral("Bonus"));
    books.recompute(checking);
    books.select(checking);
    TfrmMain main(books.dm());
    main.resize(1366, 768);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCoreApplication::processEvents();
    if (!qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS"))
        main.grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") + QStringLiteral("/main-%1.png").arg(locale));
    QTableView* grid = main.CkReg;
    TableViewModel* model = main.registerModel();
    // Each shown date or amount, measured in the grid's own font, must fit its column with at
    // least 8 pixels to spare.
    const QFontMetrics fm = grid->fontMetrics();
    int total = 0;
    // total adds up the widths of all columns for the scrolling check at the end.
    for (int c = 0; c < model->columnCount(); ++c)
        total += grid->columnWidth(c);
    for (const char* field : {"CrDate", "CrAmountDebit", "CrAmountCredit", "CrTransAmount"}) {
        const int c = model->columnOf(QString::fromLatin1(field));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString shown = model->index(row, c).data().toString();
            QVERIFY2(
                grid->columnWidth(c) >= fm.horizontalAdvance(shown) + 8,
                qPrintable(
                    QStringLiteral("%1 '%2' in %3 px").arg(QLatin1String(field), shown).arg(grid->columnWidth(c))));
        }
    }
    // The large amount must contain the locale's group separator, unless the locale is C.
    QVERIFY(model->index(0, model->columnOf(QStringLiteral("CrTransAmount")))
                .data()
                .toString()
                .contains(QLocale().groupSeparator()) ||
            QLocale().language() == QLocale::C);
    // Only the Qt::AlignRight bit is kept from the alignment flags, so a vertical flag cannot
    // break the comparison.
    QCOMPARE(model->index(0, model->columnOf(QStringLiteral("CrTransAmount"))).data(Qt::TextAlignmentRole).toInt() &
                 Qt::AlignRight,
             int(Qt::AlignRight));
    // What does not fit is reached by scrolling: the last column can be brought into view.
    const int viewport = grid->viewport()->width();
    // If the columns overflow the grid, the scroll bar must reach the whole overflow. For example,
    // 1500 px of columns in a 1300 px viewport needs a maximum of at least 200.
    if (total > viewport)
        QVERIFY(grid->horizontalScrollBar()->maximum() >= total - viewport);
    else
        QCOMPARE(total, viewport); // the columns fill the grid
}

// The Date column, dragged down to 10 px, must be widened back to fit "6/3/2025" plus 8 px, while
// Memo keeps the 420 px it was dragged to. A second main window opened on the same books must show
// both widths. The column indexes taken from the first grid are reused for the second, which
// relies on both grids having the same column order.
void TestRegisterEditing::widthsTheUserSetsAreKept() {
    RegisterFixture f;
    QHeaderView* header = f.grid()->horizontalHeader();
    const int memo = f.column("CrMemo");
    const int date = f.column("CrDate");
    // The user drags the Memo column wider and the Date column too narrow.
    header->resizeSection(memo, 420);
    header->resizeSection(date, 10);
    QCoreApplication::processEvents();
    QCOMPARE(f.grid()->columnWidth(memo), 420);
    const int dateWidth = f.grid()->columnWidth(date);
    QVERIFY2(dateWidth >= f.grid()->fontMetrics().horizontalAdvance(QStringLiteral("6/3/2025")) + 8,
             qPrintable(QString::number(dateWidth)));
    // Started again, the register keeps the widths.
    f.main.reset();
    // The first window is destroyed just before this one is built, and this one works on the same
    // books as the first.
    TfrmMain again(f.books.dm());
    again.resize(1400, 700);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCoreApplication::processEvents();
    QCOMPARE(again.CkReg->columnWidth(memo), 420);
    QCOMPARE(again.CkReg->columnWidth(date), dateWidth);
}

// Each row gives the row the cursor starts on, the key pressed there, and whether that key must
// start a new row. Insert starts one from any row, while Down starts one only on row 1, the last
// of the fixture's two rows.
void TestRegisterEditing::keysStartANewRow_data() {
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("inserts");
    QTest::newRow("Insert") << 0 << int(Qt::Key_Insert) << true;
    QTest::newRow("Down on the last row") << 1 << int(Qt::Key_Down) << true;
    QTest::newRow("Down on another row moves") << 0 << int(Qt::Key_Down) << false;
}

// After the second Down the grid holds 3 rows in every case. From a new row at index 2, Down adds
// nothing more; from row 1, the last stored row, Down starts the new row. Esc then drops it,
// leaving 2 rows in both the grid and the table.
void TestRegisterEditing::keysStartANewRow() {
    QFETCH(int, startRow);
    QFETCH(int, key);
    QFETCH(bool, inserts);
    RegisterFixture f;
    f.reg()->moveTo(startRow);
    f.grid()->setCurrentIndex(f.cell(startRow, "CrTransAmount"));
    f.grid()->setFocus();
    QTest::keyClick(f.grid(), Qt::Key(key));
    QCOMPARE(f.reg()->state(), inserts ? TableView::State::Insert : TableView::State::Browse);
    // A new row is appended after the two stored rows as index 2. Without an insert, Down only
    // moves the cursor from row 0 to row 1.
    QCOMPARE(f.reg()->currentRow(), inserts ? 2 : 1);
    QCOMPARE(f.grid()->currentIndex().row(), f.reg()->currentRow());
    // A new row is typed from its first column, the date.
    if (inserts)
        QTRY_COMPARE(f.grid()->currentIndex().column(), f.column("CrDate"));
    // From the last row Down starts a new row; on an untouched new row it adds no second one.
    QTest::keyClick(f.grid(), Qt::Key_Down);
    QCOMPARE(f.reg()->rowCount(), 3);
    // Esc drops the untouched new row.
    QTest::keyClick(f.grid(), Qt::Key_Escape);
    QCOMPARE(f.reg()->rowCount(), 2);
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), 2);
}

void TestRegisterEditing::deleteAsksFirst_data() {
    // way packs both choices into one int. 0 uses the navigator's Delete button. Any other value
    // presses the Delete key with modifiers way - 1, so 1 is plain Delete and ControlModifier + 1
    // is Ctrl+Delete.
    QTest::addColumn<int>("way"); // 0: navigator, else the key with these modifiers - 1
    QTest::addColumn<bool>("yes");
    QTest::newRow("navigator, Yes") << 0 << true;
    QTest::newRow("navigator, No") << 0 << false;
    QTest::newRow("Delete, Yes") << 1 << true;
    QTest::newRow("Delete, No") << 1 << false;
    QTest::newRow("Ctrl+Delete, Yes") << int(Qt::ControlModifier) + 1 << true;
}

// Every way of deleting names the row (date, payee, amount) and asks Yes/No.
void TestRegisterEditing::deleteAsksFirst() {
    QFETCH(int, way);
    QFETCH(bool, yes);
    RegisterFixture f;
    // The amazon row is current, so the prompt names that row. Yes leaves 1 row and a balance of
    // 100.00 - 25.00 = 75.00; No keeps both rows and 65.00.
    f.books.prompts().expect(Kind::YesNo, QStringLiteral("Delete the row 6/3/2025, amazon mktp us*2k4, -10.00?"), yes);
    f.grid()->setFocus();
    if (way > 0)
        QTest::keyClick(f.grid(), Qt::Key_Delete, Qt::KeyboardModifiers(way - 1));
    else
        f.navigator(DBNavigator::Delete);
    VERIFY_PROMPTS(f.books.prompts());
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), yes ? 1 : 2);
    QCOMPARE(f.books.storedBalance(f.checking), Currency::fromUnits(yes ? 75 : 65));
}

// width is the largest number of characters each editor accepts: 50 for Payee, 100 for Memo and 10
// for Cleared.
void TestRegisterEditing::editorsLimitTextToColumnWidth_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("width");
    QTest::newRow("Description") << "CrPayee" << 50;
    QTest::newRow("Memo") << "CrMemo" << 100;
    QTest::newRow("Cleared") << "CrClearedStat" << 10;
}

void TestRegisterEditing::editorsLimitTextToColumnWidth() {
    QFETCH(QString, field);
    QFETCH(int, width);
    RegisterFixture f;
    const int row = f.reg()->currentRow();
    // Types five characters past the limit, for example 105 into Memo. Both the field and the
    // stored value must hold exactly width characters. The row read back, dated 2025-06-03, is the
    // current amazon row.
    f.type(row, field.toLatin1().constData(), QString(width + 5, QLatin1Char('w')));
    QCOMPARE(f.reg()->asString(field).size(), width);
    f.navigator(DBNavigator::Post);
    QCOMPARE(f.stored(field, QStringLiteral("CrDate = '2025-06-03'")).toString().size(), width);
}

// entry is the drop-down index to choose, key the ID that must land in keyField, and shown the
// description that must appear in field. The indexes follow the lists built in the test: majors
// AUTO, SHOP, TRUCK and minors GAS, OIL, TIRES, each behind an empty entry 0.
void TestRegisterEditing::categoryDropDownsStoreTheChosenKey_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<int>("entry"); // 0 is the empty entry
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    QTest::newRow("major") << "CrChartMajorDesc"
                           << "CrChartMajorID" << 1 << "AUTO"
                           << "Car";
    QTest::newRow("major, same description as another") << "CrChartMajorDesc"
                                                        << "CrChartMajorID" << 3 << "TRUCK"
                                                        << "Car";
    QTest::newRow("major, cleared") << "CrChartMajorDesc"
                                    << "CrChartMajorID" << 0 << ""
                                    << "";
    QTest::newRow("minor of any major") << "CrChartMinorDesc"
                                        << "CrChartMinorID" << 3 << "TIRES"
                                        << "Tires";
    QTest::newRow("minor, first") << "CrChartMinorDesc"
                                  << "CrChartMinorID" << 1 << "GAS"
                                  << "Fuel";
}

// AUTO and TRUCK share the description Car, so the choice must store the key of the chosen entry,
// TRUCK at index 3. The minor list is not limited to the row's major: the row holds SHOP, yet
// TIRES, a minor of TRUCK, is listed as entry 3. Entry 0 clears both the key and the description.
void TestRegisterEditing::categoryDropDownsStoreTheChosenKey() {
    QFETCH(QString, field);
    QFETCH(QString, keyField);
    QFETCH(int, entry);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    RegisterFixture f;
    f.books.addMajor(QStringLiteral("AUTO"), QStringLiteral("Car"));
    f.books.addMajor(QStringLiteral("SHOP"), QStringLiteral("Shopping"));
    f.books.addMajor(QStringLiteral("TRUCK"), QStringLiteral("Car"));
    f.books.addMinor(QStringLiteral("AUTO"), QStringLiteral("GAS"), QStringLiteral("Fuel"));
    f.books.addMinor(QStringLiteral("AUTO"), QStringLiteral("OIL"), QStringLiteral("Oil change"));
    f.books.addMinor(QStringLiteral("TRUCK"), QStringLiteral("TIRES"), QStringLiteral("Tires"));
    // The last row is the amazon row dated 2025-06-03 that the stored checks read back.
    f.reg()->last();
    const int row = f.reg()->currentRow();
    // Start from a row that has a category, so clearing shows.
    f.reg()->setValue(QStringLiteral("CrChartMajorID"), QStringLiteral("SHOP"));
    f.reg()->setValue(QStringLiteral("CrChartMinorID"), QStringLiteral("OIL"));
    // The category is stored before the editor opens, so the drop-down starts on a saved value
    // rather than the empty entry.
    f.reg()->post();
    auto* combo = qobject_cast<QComboBox*>(f.open(row, field.toLatin1().constData()));
    QVERIFY(combo);
    // Both lists hold four entries: the empty one and three categories.
    QCOMPARE(combo->count(), field == QLatin1String("CrChartMajorDesc") ? 4 : 4);
    QCOMPARE(combo->itemText(0), QString());
    QVERIFY(combo->currentIndex() > 0); // shows the row's category
    combo->setCurrentIndex(entry);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the test emits it itself to act as that choice.
    emit combo->activated(entry);
    QCOMPARE(f.reg()->asString(keyField), key);
    QCOMPARE(f.reg()->asString(field), shown);
    f.navigator(DBNavigator::Post);
    QCOMPARE(f.stored(keyField, QStringLiteral("CrDate = '2025-06-03'")).toString(), key);
    VERIFY_PROMPTS(f.books.prompts());
}

void TestRegisterEditing::getRightName_data() {
    // Each mapping string splits on '|' into account number, bank text, preferred name and major
    // category. An empty last part makes a mapping without a category.
    QTest::addColumn<QStringList>("mappings"); // "account|bank text|preferred|major"
    QTest::addColumn<QString>("payee");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("newPayee");
    QTest::addColumn<QString>("category");
    QTest::newRow("substring, any case") << QStringList{"1|AMAZON MKTP|Amazon|SHOP"} << "amazon mktp us*2k4" << true
                                         << "Amazon"
                                         << "SHOP";
    // "AMAZON" sorts before "AMAZON MKTP", so it is tried first and wins, even though the longer
    // fragment also matches.
    QTest::newRow("first in fragment order wins")
        << QStringList{"1|AMAZON MKTP|Amazon Marketplace|SHOP", "1|AMAZON|Amazon|BOOKS"} << "AMAZON MKTP US" << true
        << "Amazon"
        << "BOOKS";
    // The account 1 mapping is tried before the account 2 one, even though its fragment MKTP sorts
    // after AMAZON. Account order comes before fragment order, and mappings of any account take
    // part.
    QTest::newRow("smaller account number first")
        << QStringList{"2|AMAZON|Amazon two|B", "1|MKTP|Marketplace|A"} << "AMAZON MKTP US" << true << "Marketplace"
        << "A";
    QTest::newRow("no major category") << QStringList{"1|SHELL OIL|Shell|"} << "Shell Oil 123" << true << "Shell"
                                       << "";
    // When nothing matches, neither the text nor the category is touched, so the category keeps
    // the marker value "unchanged".
    QTest::newRow("no match leaves both")
        << QStringList{"1|WALMART|Walmart|SHOP"} << "Target T-1234" << false << "Target T-1234"
        << "unchanged";
    QTest::newRow("no mappings") << QStringList{} << "anything" << false << "anything"
                                 << "unchanged";
}

// GetRightName rewrites text and cat in place and reports through wasFound. wasFound starts at the
// opposite of the expected value, so the test proves the call sets it in both directions.
void TestRegisterEditing::getRightName() {
    QFETCH(QStringList, mappings);
    QFETCH(QString, payee);
    QFETCH(bool, found);
    QFETCH(QString, newPayee);
    QFETCH(QString, category);
    RegisterFixture f;
    for (const QString& m : mappings) {
        const QStringList p = m.split(QLatin1Char('|'));
        f.books.addName(p[0].toInt(), p[1], p[2], p[3]);
    }
    QString text = payee;
    QString cat = QStringLiteral("unchanged");
    bool wasFound = !found;
    f.main->GetRightName(text, cat, wasFound);
    QCOMPARE(wasFound, found);
    QCOMPARE(text, newPayee);
    QCOMPARE(cat, category);
}

// A click on the Payee cell renames the row only when its bank text matches a mapping. Clicks on
// the Memo or amount cells change nothing, even when the text would match. The major OLD marks a
// category that was left alone.
void TestRegisterEditing::payeeClick_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bankText");
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("major");
    QTest::newRow("mapped description") << "CrPayee"
                                        << "AMAZON MKTP"
                                        << "Amazon"
                                        << "SHOP";
    QTest::newRow("unmapped description") << "CrPayee"
                                          << "WALMART"
                                          << "amazon mktp us*2k4"
                                          << "OLD";
    QTest::newRow("other column") << "CrMemo"
                                  << "AMAZON MKTP"
                                  << "amazon mktp us*2k4"
                                  << "OLD";
    QTest::newRow("amount column") << "CrTransAmount"
                                   << "AMAZON"
                                   << "amazon mktp us*2k4"
                                   << "OLD";
}

// Every row's major is set to OLD straight in the database before the click. A rename stores the
// row once, seen as exactly one afterPost signal. Without a rename nothing is posted, and the
// payee and OLD stay as they were.
void TestRegisterEditing::payeeClick() {
    QFETCH(QString, field);
    QFETCH(QString, bankText);
    QFETCH(QString, payee);
    QFETCH(QString, major);
    RegisterFixture f;
    f.books.addName(f.checking, bankText, QStringLiteral("Amazon"), QStringLiteral("SHOP"));
    f.dm().database().exec(QStringLiteral("UPDATE CheckRegister SET CrChartMajorID = 'OLD'"));
    f.books.refreshViews();
    f.reg()->last();
    QSignalSpy posts(f.reg(), &TableView::afterPost);
    f.clickCell(1, field.toLatin1().constData());
    const bool renamed = payee == QLatin1String("Amazon");
    QCOMPARE(posts.size(), renamed ? 1 : 0);
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    QCOMPARE(f.stored(QStringLiteral("CrPayee"), QStringLiteral("CrDate = '2025-06-03'")).toString(), payee);
    QCOMPARE(f.stored(QStringLiteral("CrChartMajorID"), QStringLiteral("CrDate = '2025-06-03'")).toString(), major);
    // A rename leaves the balance as it was.
    QCOMPARE(f.books.storedBalance(f.checking), Currency::fromUnits(65));
    VERIFY_PROMPTS(f.books.prompts());
}

void TestRegisterEditing::payeeClickOnRowBeingInsertedStoresIt() {
    RegisterFixture f;
    f.books.addName(f.savings, QStringLiteral("SHELL"), QStringLiteral("Shell"), QString());
    f.navigator(DBNavigator::Insert);
    const int row = f.reg()->currentRow();
    f.type(row, "CrDate", QStringLiteral("6/14/2025"));
    f.type(row, "CrPayee", QStringLiteral("shell oil 5531"));
    f.type(row, "CrAmountCredit", QStringLiteral("30"));
    f.reg()->setValue(QStringLiteral("CrChartMajorID"), QStringLiteral("AUTO"));
    QCOMPARE(f.reg()->state(), TableView::State::Insert);
    f.clickCell(row, "CrPayee");
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    QCOMPARE(f.stored(QStringLiteral("CrPayee"), QStringLiteral("CrDate = '2025-06-14'")).toString(),
             QStringLiteral("Shell"));
    QVERIFY(f.stored(QStringLiteral("CrChartMajorID"), QStringLiteral("CrDate = '2025-06-14'")).isNull());
    QCOMPARE(f.books.storedBalance(f.checking), Currency::fromUnits(35));
    VERIFY_PROMPTS(f.books.prompts());
}

// The Name Lookup window holds a new mapping with only its bank text typed:
// it is not a mapping yet, so the click neither uses nor stores it.
void TestRegisterEditing::payeeClickIgnoresAHalfTypedMapping() {
    RegisterFixture f;
    // The Name Lookup window works on the same data module, f.dm(), as the register.
    TfrmNameLookUp names(f.dm());
    names.show();
    QVERIFY(QTest::qWaitForWindowExposed(&names));
    QTest::mouseClick(names.DBNavigator1->button(DBNavigator::Insert), Qt::LeftButton);
    const int row = f.dm().nxNames->currentRow();
    // Column 1 of the lookup grid takes the bank text, NaBankDesc, as the final check reads it
    // back.
    names.DBGrid1->setCurrentIndex(names.gridModel()->index(row, 1));
    names.DBGrid1->setFocus();
    // F2 opens the cell editor. The Tab after typing "WAL" leaves the name row in Insert, not
    // stored.
    QTest::keyClick(names.DBGrid1, Qt::Key_F2);
    auto* line = qobject_cast<QLineEdit*>(names.gridEditor()->openEditor());
    QVERIFY(line);
    QTest::keyClicks(line, QStringLiteral("WAL"));
    QTest::keyClick(line, Qt::Key_Tab);
    QCOMPARE(f.dm().nxNames->state(), TableView::State::Insert);

    // activateWindow brings the main window back to the front before its grid is clicked.
    f.main->activateWindow();
    f.reg()->last();
    QSignalSpy posts(f.reg(), &TableView::afterPost);
    f.clickCell(1, "CrPayee");
    // After the click there is no post, the payee is unchanged, Names is still empty and nxNames
    // is still in Insert holding "WAL". The click neither stored the pending mapping nor dropped
    // it.
    QCOMPARE(posts.size(), 0);
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    QCOMPARE(f.stored(QStringLiteral("CrPayee"), QStringLiteral("CrDate = '2025-06-03'")).toString(),
             QStringLiteral("amazon mktp us*2k4"));
    QCOMPARE(f.books.rowCount(QStringLiteral("Names")), 0);
    QCOMPARE(f.dm().nxNames->state(), TableView::State::Insert);
    QCOMPARE(f.dm().nxNames->asString(QStringLiteral("NaBankDesc")), QStringLiteral("WAL"));
    VERIFY_PROMPTS(f.books.prompts());
}

// Each row gives whether a new row is started, the date and memo to type, the table count expected
// after clicking Savings, and whether the account must actually change.
void TestRegisterEditing::accountChangeWhileEditing_data() {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<bool>("moved");
    QTest::newRow("changed row is stored") << false << ""
                                           << "kept" << 2 << true;
    QTest::newRow("unchanged new row is abandoned") << true << ""
                                                    << "" << 2 << true;
    QTest::newRow("changed new row is stored") << true << "6/12/2025"
                                               << "new" << 3 << true;
    QTest::newRow("new row without date stops the change") << true << ""
                                                           << "new" << 2 << false;
}

// Clicking the second account first settles the register's pending row. A changed stored row is
// stored and an untouched new row is dropped. A new row with a date is stored, making 3 rows. A
// new row without a date fails with the date error, so Checking stays selected and the row stays
// in Insert with its Memo.
void TestRegisterEditing::accountChangeWhileEditing() {
    QFETCH(bool, insert);
    QFETCH(QString, date);
    QFETCH(QString, memo);
    QFETCH(int, rowsAfter);
    QFETCH(bool, moved);
    RegisterFixture f;
    if (insert)
        f.navigator(DBNavigator::Insert);
    const int row = f.reg()->currentRow();
    if (!date.isEmpty())
        f.type(row, "CrDate", date);
    if (!memo.isEmpty())
        f.type(row, "CrMemo", memo);
    if (!moved)
        f.books.prompts().expect(Kind::Error, QStringLiteral("Field 'Date' must have a value"));
    // visualRect of row 1 in the accounts grid gives the point to click. A click on its center
    // picks Savings as a user would.
    const QRect r = f.main->DBAdvGrid1->visualRect(f.main->accountsModel()->index(1, 0));
    QTest::mouseClick(f.main->DBAdvGrid1->viewport(), Qt::LeftButton, {}, r.center());
    VERIFY_PROMPTS(f.books.prompts());
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), rowsAfter);
    QCOMPARE(f.dm().nxAccounts->value(QStringLiteral("AccNumber")).toInt(), moved ? f.savings : f.checking);
    QCOMPARE(f.main->StatusBar1Panel->text(), moved ? QStringLiteral("Savings") : QStringLiteral("Checking"));
    if (moved) {
        // The register is empty once Savings is shown, so a row stored on the way out was stored
        // under Checking.
        QCOMPARE(f.reg()->rowCount(), 0);
        if (!memo.isEmpty())
            QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister"), QStringLiteral("CrMemo = '%1'").arg(memo)), 1);
    } else {
        QCOMPARE(f.reg()->state(), TableView::State::Insert);
        QCOMPARE(f.reg()->asString(QStringLiteral("CrMemo")), memo);
    }
}

// The generated .moc file is included after this line because Q_OBJECT is declared in this .cpp,
// so its meta-object code has to be compiled into this file.
LEDGROVE_TEST_MAIN(TestRegisterEditing)
#include "tst_registerediting.moc"
