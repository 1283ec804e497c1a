// Keeping the register quickly in the main window: quick-fill of new rows
// from the payees' history, the running Balance column, and the question
// before a reconciled row changes.
#include "QuickFill.h"
#include "RegisterFixture.h"
#include "RegisterGridModel.h"

#include <QAbstractItemView>
#include <QCompleter>

using Kind = ScriptedPrompts::Kind;

namespace {

// The stored cells of the rows matching `where`:
// CrPayee|CrChartMajorID|CrChartMinorID|CrMemo|CrAmountDebit|CrAmountCredit|CrTransAmount ("-" = null).
QString storedRow(RegisterFixture& f, const QString& where) {
    // Returns the highest-rowid row that matches `where`, so the newest row is read when several
    // match. `where` is pasted into the SQL unchanged, so callers pass a complete condition.
    const SqlResult r = f.dm().database().query(
        QStringLiteral("SELECT CrPayee, CrChartMajorID, CrChartMinorID, CrMemo, CrAmountDebit, CrAmountCredit, "
                       "CrTransAmount FROM CheckRegister WHERE %1 ORDER BY rowid DESC LIMIT 1")
            .arg(where));
    // A condition that matches nothing gives "(none)", so a failed comparison shows that no row
    // was stored rather than an empty cell list.
    if (r.rows.isEmpty())
        return QStringLiteral("(none)");
    QStringList cells;
    // The cells follow the SELECT column order, so the expected strings in quickFill_data read as
    // payee, major, minor, memo, debit, credit, trans amount.
    for (const QVariant& v : r.rows[0])
        cells << (v.isNull() ? QStringLiteral("-") : v.toString());
    return cells.join(QLatin1Char('|'));
}

// Writes straight to the database and then refreshes the views, because the open register does not
// see a raw SQL change until then.
void exec(RegisterFixture& f, const QString& sql) {
    f.dm().database().exec(sql);
    // Without this refresh, a later select() or prompt text could still show the values from
    // before the update.
    f.books.refreshViews();
}

// Payee history beside the fixture's rows: Corner Market twice in Checking
// (the later one with memo "weekly"), Gym in Savings only.
void addHistory(RegisterFixture& f) {
    // Both category levels are created first, so the UPDATE below sets Corner Market's category to
    // keys that exist.
    f.books.addMajor(QStringLiteral("FOOD"), QStringLiteral("Food"));
    f.books.addMinor(QStringLiteral("FOOD"), QStringLiteral("GROC"), QStringLiteral("Groceries"));
    f.books.addRow(f.checking, QDate(2025, 5, 20), Currency::fromCents(-3000), QStringLiteral("Corner Market"));
    // The 6/2 row is the latest Corner Market row in Checking, so quick-fill takes its amount of
    // -42.10 and memo "weekly" rather than the 5/20 row's "old".
    f.books.addRow(f.checking, QDate(2025, 6, 2), Currency::fromCents(-4210), QStringLiteral("Corner Market"));
    // Gym has history only in Savings, and quickFill's "another account only" case relies on that.
    f.books.addRow(f.savings, QDate(2025, 6, 4), Currency::fromCents(-3000), QStringLiteral("Gym"));
    exec(f, QStringLiteral("UPDATE CheckRegister SET CrChartMajorID = 'FOOD', CrChartMinorID = 'GROC', CrMemo = "
                           "CASE WHEN CrDate = '2025-06-02' THEN 'weekly' ELSE 'old' END WHERE CrPayee = 'Corner "
                           "Market'"));
    exec(f, QStringLiteral("UPDATE CheckRegister SET CrMemo = 'monthly' WHERE CrPayee = 'Gym'"));
    // Leaves Checking as the shown account, which every test that calls this helper then types
    // into.
    f.books.select(f.checking);
}

// Reads the displayed text through the main window's model, which is what the user sees, rather
// than a stored value.
QString balanceText(RegisterFixture& f, int row) {
    const int c = f.column("RunningBalance");
    return f.main->registerModel()->index(row, c).data().toString();
}

} // namespace

// QtTest runs each private slot as a test function, and a slot ending in _data supplies the table
// whose rows run the same-named test once each through QFETCH.
class TestRegisterQuickFill : public QObject {
    Q_OBJECT
private slots:
    void payeesOffered();
    void quickFill_data();
    void quickFill();
    void completionTakenFillsTheRow();
    void categoriesTyped_data();
    void categoriesTyped();
    void balanceColumn();
    void reconciledRowAsksFirst_data();
    void reconciledRowAsksFirst();
};

// This account's payees first, most recent first, then the others'; one
// entry per payee whatever its case.
void TestRegisterQuickFill::payeesOffered() {
    RegisterFixture f;
    addHistory(f);
    // A payee differing only in case from Checking's GROCER: both lists hold one entry for it,
    // spelled as in the account being listed.
    f.books.addRow(f.savings, QDate(2025, 6, 9), Currency::fromCents(-100), QStringLiteral("grocer"));
    QCOMPARE(QuickFill(f.dm().books()).payees(f.checking),
             (QStringList{"amazon mktp us*2k4", "Corner Market", "GROCER", "Gym"}));
    QCOMPARE(QuickFill(f.dm().books()).payees(f.savings),
             (QStringList{"grocer", "Gym", "amazon mktp us*2k4", "Corner Market"}));
}

void TestRegisterQuickFill::quickFill_data() {
    // When true, the test edits the fixture's stored GROCER row instead of inserting one, and
    // expects quick-fill to leave its other cells alone.
    QTest::addColumn<bool>("existing");     // the stored GROCER row, else a new row
    QTest::addColumn<QStringList>("typed"); // field=text, in the order typed
    QTest::addColumn<QString>("stored");    // storedRow() of the row afterwards
    // The lower-case "corner market" still matches the history, while the typed spelling is what
    // is stored. The 6/2 row's -42.10 lands in Credit as 421000, with -421000 as the trans amount.
    QTest::newRow("history in this account: its latest row")
        << false << QStringList{"CrDate=6/10/2025", "CrPayee=corner market"}
        << "corner market|FOOD|GROC|weekly|-|421000|-421000";
    // Only the typed credit of 5 is stored, as 50000 in Credit and -50000 as the trans amount: the
    // Savings-only Gym history fills nothing here.
    QTest::newRow("history in another account only: nothing filled")
        << false << QStringList{"CrDate=6/10/2025", "CrPayee=Gym", "CrAmountCredit=5"} << "Gym|-|-|-|-|50000|-50000";
    QTest::newRow("no history") << false << QStringList{"CrDate=6/10/2025", "CrPayee=New Shop"}
                                << "New Shop|-|-|-|-|-|-";
    // Memo and debit are typed before the payee, so quick-fill adds only the category and keeps
    // "special" and the debit of 5 (50000, trans amount +50000).
    QTest::newRow("typed memo and amount stay")
        << false << QStringList{"CrDate=6/10/2025", "CrMemo=special", "CrAmountDebit=5", "CrPayee=Corner Market"}
        << "Corner Market|FOOD|GROC|special|50000|-|50000";
    // The history row added in quickFill is +1999.00, and it is stored as 19990000 in the fifth
    // cell, the debit column, with a positive trans amount.
    QTest::newRow("a money-in history fills Credit")
        << false << QStringList{"CrDate=6/10/2025", "CrPayee=Refunds Inc"} << "Refunds Inc|-|-|-|19990000|-|19990000";
    // The GROCER row keeps its empty category and memo and its -25.00 amounts; only the payee text
    // changes.
    QTest::newRow("existing row untouched")
        << true << QStringList{"CrPayee=Corner Market"} << "Corner Market|-|-|-|0|250000|-250000";
}

// Leaving the Description of a new row fills what its payee's latest row of
// the account holds, where nothing was typed yet; nothing on a stored row.
void TestRegisterQuickFill::quickFill() {
    QFETCH(bool, existing);
    QFETCH(QStringList, typed);
    QFETCH(QString, stored);
    RegisterFixture f;
    addHistory(f);
    // A money-in history row, dated before the new rows, used only by the "Refunds Inc" case.
    f.books.addRow(f.checking, QDate(2025, 4, 1), Currency::fromCents(199900), QStringLiteral("Refunds Inc"));
    f.books.select(f.checking);
    qint64 rowid = 0;
    if (existing) {
        // The fixture's GROCER row is found by payee, and its rowid is kept because the payee is
        // about to be overwritten.
        QVERIFY(f.reg()->locate(QStringLiteral("CrPayee"), QStringLiteral("GROCER")));
        rowid = f.reg()->rowIdAt(f.reg()->currentRow());
    } else {
        // New rows leave rowid at 0, which later selects the date condition instead of a rowid.
        f.navigator(DBNavigator::Insert);
    }
    const int row = f.reg()->currentRow();
    for (const QString& entry : typed)
        f.type(row, entry.section(QLatin1Char('='), 0, 0).toLatin1().constData(), entry.section(QLatin1Char('='), 1));
    // Posting has to return the register to Browse; a row that failed to store would leave it in
    // an editing state.
    f.navigator(DBNavigator::Post);
    QCOMPARE(f.reg()->state(), TableView::State::Browse);
    // Any prompt raised during typing or posting that was not expected fails here.
    VERIFY_PROMPTS(f.books.prompts());
    // Every new row in the data is dated 6/10/2025, so that date finds it, and no fixture row or
    // history row carries it.
    const QString where = rowid > 0 ? QStringLiteral("rowid = %1").arg(rowid) : QStringLiteral("CrDate = '2025-06-10'");
    QCOMPARE(storedRow(f, where), stored);
}

// Typing the start of a payee in any case offers it; taking the offer fills the row.
void TestRegisterQuickFill::completionTakenFillsTheRow() {
    RegisterFixture f;
    addHistory(f);
    f.navigator(DBNavigator::Insert);
    const int row = f.reg()->currentRow();
    f.type(row, "CrDate", QStringLiteral("6/11/2025"));
    // The payee editor must be a line edit with a completer, and the completer is what offers the
    // history payees.
    auto* line = qobject_cast<QLineEdit*>(f.open(row, "CrPayee"));
    QVERIFY(line && line->completer());
    // Mixed case on purpose: the completer matches case-insensitively and still offers the stored
    // spelling.
    QTest::keyClicks(line, QStringLiteral("cOrN"));
    QCompleter* completer = line->completer();
    // The popup opens asynchronously after the key clicks, hence the retrying check.
    QTRY_VERIFY(completer->popup()->isVisible());
    QCOMPARE(completer->completionCount(), 1);
    QCOMPARE(completer->currentCompletion(), QStringLiteral("Corner Market"));
    // Down highlights the single completion and Return accepts it into the line edit.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCOMPARE(line->text(), QStringLiteral("Corner Market"));
    // Tab leaves the cell, which is when quick-fill runs; processEvents lets that finish before
    // the grid is read.
    QTest::keyClick(line, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // Filled on leaving the cell, before the row is stored, and shown in the grid.
    QCOMPARE(f.cell(row, "CrMemo").data().toString(), QStringLiteral("weekly"));
    // The grid shows the trans amount in currency form (-42.10), while it is stored as -421000.
    QCOMPARE(f.cell(row, "CrTransAmount").data().toString(), QStringLiteral("-42.10"));
    QCOMPARE(f.cell(row, "CrChartMinorDesc").data().toString(), QStringLiteral("Groceries"));
    // Saves a screenshot only when the environment variable names a directory.
    if (!qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS"))
        f.main->grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") + QStringLiteral("/quickfill.png"));
    // Posting must store the filled values as they were shown, and with no prompt.
    f.navigator(DBNavigator::Post);
    QCOMPARE(storedRow(f, QStringLiteral("CrDate = '2025-06-11'")),
             QStringLiteral("Corner Market|FOOD|GROC|weekly|-|421000|-421000"));
    VERIFY_PROMPTS(f.books.prompts());
}

void TestRegisterQuickFill::categoriesTyped_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // An empty key marks a text that matches neither a code nor a description and must be refused.
    QTest::addColumn<QString>("key"); // empty: refused
    QTest::newRow("major by its code, lower case") << "CrChartMajorDesc"
                                                   << "food"
                                                   << "FOOD";
    // "FOOD AND DRINK" differs in case from the stored "Food and drink", so description matching
    // ignores case too.
    QTest::newRow("major by its description") << "CrChartMajorDesc"
                                              << "FOOD AND DRINK"
                                              << "FOOD";
    QTest::newRow("minor by its code") << "CrChartMinorDesc"
                                       << "groc"
                                       << "GROC";
    QTest::newRow("minor by its description") << "CrChartMinorDesc"
                                              << "Groceries"
                                              << "GROC";
    QTest::newRow("neither") << "CrChartMinorDesc"
                             << "Toys"
                             << "";
}

// The category cells take a code or a description typed in any case, as well as a pick from the list.
void TestRegisterQuickFill::categoriesTyped() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    RegisterFixture f;
    f.books.addMajor(QStringLiteral("FOOD"), QStringLiteral("Food and drink"));
    f.books.addMinor(QStringLiteral("FOOD"), QStringLiteral("GROC"), QStringLiteral("Groceries"));
    f.books.select(f.checking);
    const int row = f.reg()->currentRow();
    // The typed cell shows descriptions, but the row stores the ID column, so the check reads the
    // matching ID field.
    const QString keyField = field == QLatin1String("CrChartMajorDesc") ? QStringLiteral("CrChartMajorID")
                                                                        : QStringLiteral("CrChartMinorID");
    if (key.isEmpty())
        f.books.prompts().expect(Kind::Error, QStringLiteral("'%1' is not in the list.").arg(typed));
    auto* combo = qobject_cast<QComboBox*>(f.type(row, field.toLatin1().constData(), typed));
    QVERIFY(combo && combo->isEditable());
    VERIFY_PROMPTS(f.books.prompts());
    if (key.isEmpty()) {
        // After a refusal the same combo stays open holding the typed text, and the row is not
        // marked modified.
        QCOMPARE(f.editor()->openEditor(), combo); // the cell keeps the text
        QVERIFY(!f.reg()->isModified());
        return;
    }
    // The key is set in the open row before posting, and the post then writes that same key to the
    // database.
    QCOMPARE(f.reg()->asString(keyField), key);
    f.navigator(DBNavigator::Post);
    QCOMPARE(f.stored(keyField, QStringLiteral("rowid = %1").arg(f.reg()->rowIdAt(row))).toString(), key);
}

// The balance after each row, read-only, negative ones in red, following
// what is stored.
void TestRegisterQuickFill::balanceColumn() {
    RegisterFixture f;
    const int c = f.column("RunningBalance");
    // The balance column sits directly after the trans amount column.
    QVERIFY(c == f.column("CrTransAmount") + 1);
    QCOMPARE(f.main->registerModel()->headerData(c, Qt::Horizontal).toString(), QStringLiteral("Balance"));
    // The fixture's first two rows: the first leaves 75.00 and the second moves -10.00 to 65.00,
    // so rows are in date order with the balance after each.
    QCOMPARE(balanceText(f, 0), QStringLiteral("75.00"));
    QCOMPARE(balanceText(f, 1), QStringLiteral("65.00"));
    QVERIFY(!(f.main->registerModel()->flags(f.cell(0, "RunningBalance")) & Qt::ItemIsEditable));
    // A row stored in the middle moves the balances after it.
    f.navigator(DBNavigator::Insert);
    int row = f.reg()->currentRow();
    f.type(row, "CrDate", QStringLiteral("6/2/2025"));
    // A credit of 100 dated 6/2 sorts between the fixture's two rows.
    f.type(row, "CrAmountCredit", QStringLiteral("100"));
    // An unposted row has no balance yet, so its cell is an empty string.
    QCOMPARE(balanceText(f, row), QString()); // not stored yet
    f.navigator(DBNavigator::Post);
    QCOMPARE(balanceText(f, 0), QStringLiteral("75.00"));
    // Traced: 75.00 - 100 = -25.00 for the new row, then -25.00 - 10.00 = -35.00 for the old
    // second row.
    QCOMPARE(balanceText(f, 1), QStringLiteral("-25.00"));
    QCOMPARE(balanceText(f, 2), QStringLiteral("-35.00"));
    // The negative balance is painted red, while the positive one has no foreground role at all.
    QCOMPARE(f.cell(2, "RunningBalance").data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QVERIFY(!f.cell(0, "RunningBalance").data(Qt::ForegroundRole).isValid());
    // An amount changed on the first row.
    f.type(0, "CrAmountCredit", QStringLiteral("5"), Qt::Key_Return);
    QCOMPARE(balanceText(f, 0), QStringLiteral("95.00"));
    QCOMPARE(balanceText(f, 2), QStringLiteral("-15.00"));
    VERIFY_PROMPTS(f.books.prompts());
}

void TestRegisterQuickFill::reconciledRowAsksFirst_data() {
    QTest::addColumn<QString>("settled"); // "row": GROCER is reconciled; "partner": its transfer's other row is
    QTest::addColumn<QString>("action");  // "type", "double-click", "delete"
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question"); // empty: none is asked
    // The statement text matches the Reconciliations rows inserted in the test: rcBalance 750000
    // shows as 75.00, and 250000 as 25.00.
    const QString row = QStringLiteral("It is reconciled with the statement of 6/2/2025 (ending balance 75.00).");
    const QString partner =
        QStringLiteral("Its other transfer row, in Savings, is reconciled with the statement of 6/30/2025 "
                       "(ending balance 25.00).");
    // An empty question means no YesNo prompt is expected, so the action must proceed without
    // asking.
    QTest::newRow("plain row: no question") << ""
                                            << "type" << true << "";
    QTest::newRow("reconciled, typed, No") << "row"
                                           << "type" << false << "Change the row 6/1/2025, GROCER, -25.00?\n" + row;
    QTest::newRow("reconciled, typed, Yes") << "row"
                                            << "type" << true << "Change the row 6/1/2025, GROCER, -25.00?\n" + row;
    QTest::newRow("reconciled, double-click, No")
        << "row"
        << "double-click" << false << "Change the row 6/1/2025, GROCER, -25.00?\n" + row;
    // GROCER itself is not reconciled here, yet the question names the Savings row reconciled on
    // 6/30.
    QTest::newRow("transfer partner reconciled, Yes")
        << "partner"
        << "type" << true << "Change the row 6/1/2025, GROCER, -25.00?\n" + partner;
    QTest::newRow("reconciled, deleted, No") << "row"
                                             << "delete" << false << "Delete the row 6/1/2025, GROCER, -25.00?\n" + row;
    QTest::newRow("reconciled, deleted, Yes") << "row"
                                              << "delete" << true << "Delete the row 6/1/2025, GROCER, -25.00?\n" + row;
}

// A reconciled row (or a transfer row whose other row is reconciled) changes
// only once the user agrees, naming the row and the reconciliation.
void TestRegisterQuickFill::reconciledRowAsksFirst() {
    QFETCH(QString, settled);
    QFETCH(QString, action);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    RegisterFixture f;
    if (settled == QLatin1String("row"))
        exec(f, QStringLiteral("UPDATE CheckRegister SET CrClearedStat = 'R' WHERE CrPayee = 'GROCER'"));
    if (settled == QLatin1String("partner")) {
        // A reconciled +25.00 Savings row on the same date as GROCER, as the transfer's other
        // side.
        f.books.addRow(f.savings, QDate(2025, 6, 1), Currency::fromCents(2500), QString(), QStringLiteral("R"));
        // The same CrTransferID on GROCER and on every Savings row is what pairs them as one
        // transfer.
        exec(f, QStringLiteral("UPDATE CheckRegister SET CrTransferID = 7 WHERE CrPayee = 'GROCER' OR "
                               "CrAcct = %1")
                    .arg(f.savings));
    }
    // Both accounts get a reconciliation, so the question can name whichever statement covers the
    // settled row.
    exec(f, QStringLiteral("INSERT INTO Reconciliations (rcAcct, rcDate, rcBalance, rcRows) VALUES (%1, "
                           "'2025-06-02', 750000, 1), (%2, '2025-06-30', 250000, 1)")
                .arg(f.checking)
                .arg(f.savings));
    f.books.select(f.checking);
    if (!question.isEmpty())
        f.books.prompts().expect(Kind::YesNo, question, yes);
    // The rowid is taken before acting, because a deletion or refusal changes what row 0 is.
    const qint64 rowid = f.reg()->rowIdAt(0);
    if (action == QLatin1String("delete")) {
        f.grid()->setCurrentIndex(f.cell(0, "CrPayee"));
        f.grid()->setFocus();
        // The Delete key is pressed on the grid itself, so the question comes from the grid's
        // delete handling, and "No" must keep the row.
        QTest::keyClick(f.grid(), Qt::Key_Delete);
        VERIFY_PROMPTS(f.books.prompts());
        QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister"), QStringLiteral("rowid = %1").arg(rowid)),
                 yes ? 0 : 1);
        return;
    }
    if (action == QLatin1String("double-click")) {
        const QRect r = f.grid()->visualRect(f.cell(0, "CrMemo"));
        QTest::mouseDClick(f.grid()->viewport(), Qt::LeftButton, {}, r.center());
        VERIFY_PROMPTS(f.books.prompts());
        // A "No" means no editor opens; either way the register stays in Browse, because opening
        // an editor alone does not start an edit.
        QCOMPARE(f.editor()->openEditor() != nullptr, yes);
        QCOMPARE(f.reg()->state(), TableView::State::Browse);
        return;
    }
    // Typing into the Memo cell, as a user starts changing a row.
    f.grid()->setCurrentIndex(f.cell(0, "CrMemo"));
    f.grid()->setFocus();
    // The first typed character is what raises the question, before any editor exists.
    QTest::keyClicks(f.grid(), QStringLiteral("x"));
    VERIFY_PROMPTS(f.books.prompts());
    if (!yes) {
        QVERIFY(!f.editor()->openEditor());
        QCOMPARE(f.reg()->state(), TableView::State::Browse);
    } else {
        QVERIFY(f.editor()->openEditor());
        // Return commits the editor that opened with "x", which stores it.
        QTest::keyClick(f.editor()->openEditor(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A refused edit leaves the memo empty, as the fixture stored it; an accepted one stores "x".
    QCOMPARE(f.stored(QStringLiteral("CrMemo"), QStringLiteral("rowid = %1").arg(rowid)).toString(),
             yes ? QStringLiteral("x") : QString());
    if (!qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS"))
        f.main->grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") + QStringLiteral("/register.png"));
}

// Builds the test executable's main function for this class.
LEDGROVE_TEST_MAIN(TestRegisterQuickFill)
#include "tst_registerquickfill.moc"
