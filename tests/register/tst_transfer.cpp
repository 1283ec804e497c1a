// Transfers between accounts through the transfer window.
#include "DateEntry.h"
#include "Dates.h"
#include "LedgroveError.h"
#include "TestBooks.h"
#include "TfrmTransfer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using Kind = ScriptedPrompts::Kind;

// Builds the test books and a transfer window over them. With the default of three accounts,
// Checking opens at 500.00, Savings at 1000.00 and Visa at zero, and the -20.00 Shop row on 1
// June, followed by a recompute, leaves Checking's stored balance at 480.00, the figure the
// balance checks subtract from. Passing 1 creates Checking only and 0 creates no account. Tests
// that change the default locale replace form after construction.
struct TransferFixture {
    TestBooks books;
    // Account numbers from addAccount; an account that was not created keeps 0.
    int checking = 0;
    int savings = 0;
    int visa = 0;
    std::unique_ptr<TfrmTransfer> form;

    explicit TransferFixture(int accounts = 3) {
        if (accounts > 0)
            checking = books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(500));
        if (accounts > 1) {
            savings = books.addAccount(QStringLiteral("Savings"), Currency::fromUnits(1000));
            visa = books.addAccount(QStringLiteral("Visa"));
            books.addRow(checking, QDate(2025, 6, 1), Currency::fromUnits(-20), QStringLiteral("Shop"));
            books.recompute(checking);
        }
        form = std::make_unique<TfrmTransfer>(books.dm());
    }
    // Showing is what refills the account lists, resets the date and empties the fields, as the
    // tests below check; the exposure wait's result is ignored.
    void show() {
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
    }
    // Selects both accounts by item data, the account number, not by position or name, so the
    // order of the lists does not matter. An account missing from a list gives index -1, which
    // leaves that list with no selection.
    void choose(int from, int to, const QString& amount) {
        form->cbFrom->setCurrentIndex(form->cbFrom->findData(from));
        form->cbTo->setCurrentIndex(form->cbTo->findData(to));
        form->edAmount->setText(amount);
    }
    // Reads the TransferID counter, the identifier the next transfer will take; -1 when the key
    // row is absent, as after refused's dropCounter, so before and after still compare equal.
    int nextId() {
        const SqlResult r =
            books.dm().database().query(QStringLiteral("SELECT NextID FROM IDGenerator WHERE KeyName = 'TransferID'"));
        return r.rows.isEmpty() ? -1 : int(r.rows[0][0].toLongLong());
    }
    // Lists only transfer rows of one account (CrTransferID set), so the fixture's Shop row is
    // left out. Each row becomes its seven cells joined with '|', null cells written as "-", in
    // rowid order.
    QStringList rows(int account) {
        QStringList out;
        const SqlResult r = books.dm().database().query(
            QStringLiteral("SELECT CrDate, CrAmountDebit, CrAmountCredit, CrTransAmount, CrMemo, CrTransferID, "
                           "CrPayee FROM CheckRegister WHERE CrAcct = :a AND CrTransferID IS NOT NULL ORDER BY rowid"),
            {{QStringLiteral("a"), account}});
        for (const auto& row : r.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

class TestTransfer : public QObject {
    Q_OBJECT
private slots:
    void showFillsBothLists();
    void transfer_data();
    void transfer();
    void oneOkMakesOneTransfer();
    void refused_data();
    void refused();
    void secondRowFailingLeavesNeither();
    void dateInTheRegistersForm_data();
    void dateInTheRegistersForm();
};

// Setting 2020 first shows that showing the window puts its own date back, 15 June 2025 here, in
// M/d/yyyy form. Both lists hold the three accounts in the order they were added with Checking
// selected, and the From list cannot be typed into.
void TestTransfer::showFillsBothLists() {
    TransferFixture f;
    f.form->dtDate->setDate(QDate(2020, 1, 1));
    f.show();
    QCOMPARE(f.form->dtDate->date(), QDate(2025, 6, 15));
    QCOMPARE(f.form->dtDate->text(), QStringLiteral("6/15/2025"));
    QCOMPARE(f.form->cbFrom->count(), 3);
    QCOMPARE(f.form->cbTo->count(), 3);
    QCOMPARE(f.form->cbFrom->currentText(), QStringLiteral("Checking"));
    QCOMPARE(f.form->cbTo->currentText(), QStringLiteral("Checking"));
    QCOMPARE(f.form->cbTo->itemData(1).toInt(), f.savings);
    QVERIFY(!f.form->cbFrom->isEditable());
    // Shown again, after an account was added while hidden: each account once.
    f.form->hide();
    f.books.addAccount(QStringLiteral("Brokerage"));
    f.show();
    QCOMPARE(f.form->cbFrom->count(), 4);
    QCOMPARE(f.form->cbTo->count(), 4);
    QCOMPARE(f.form->cbTo->itemText(3), QStringLiteral("Brokerage"));
}

// Amounts are stored in units of 1/10000: 100.00 is 10000 cents and 1000000 in the row. The source
// row holds the amount in CrAmountCredit with a negative CrTransAmount, the destination in
// CrAmountDebit with a positive one; both carry transfer id 1 and no payee. The current column
// names the register's selected account, which must not change the outcome.
void TestTransfer::transfer_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("memo"); // typed into the Memo box
    // Stored cells: CrDate|CrAmountDebit|CrAmountCredit|CrTransAmount|CrMemo|CrTransferID|CrPayee ("-" = null)
    QTest::addColumn<QString>("sourceRow");
    QTest::addColumn<QString>("destinationRow");
    QTest::addColumn<qint64>("movedCents");
    const QString out = QStringLiteral("2025-06-15|-|1000000|-1000000|Transfer to Savings|1|-");
    const QString in = QStringLiteral("2025-06-15|1000000|-|1000000|Transfer from Checking|1|-");
    QTest::newRow("100.00, source current") << "Checking"
                                            << "100.00"
                                            << "" << out << in << qint64(10000);
    // Memos "" and "  " both give the bare memo, so spaces alone count as no memo; the Visa row
    // also shows "100" without decimals taken as 100.00.
    QTest::newRow("100.00, destination current") << "Savings"
                                                 << "100.00"
                                                 << "  " << out << in << qint64(10000);
    QTest::newRow("100.00, other account current") << "Visa"
                                                   << "100"
                                                   << "" << out << in << qint64(10000);
    // The typed memo is trimmed of its leading space and trailing newline and follows both memos
    // after ": ".
    QTest::newRow("typed memo follows both memos")
        << "Checking"
        << "100.00"
        << " monthly saving\n"
        << "2025-06-15|-|1000000|-1000000|Transfer to Savings: monthly saving|1|-"
        << "2025-06-15|1000000|-|1000000|Transfer from Checking: monthly saving|1|-" << qint64(10000);
    // 1,250.75 is 125075 cents and 12507500 stored.
    QTest::newRow("grouped amount") << "Checking"
                                    << "1,250.75"
                                    << ""
                                    << "2025-06-15|-|12507500|-12507500|Transfer to Savings|1|-"
                                    << "2025-06-15|12507500|-|12507500|Transfer from Checking|1|-" << qint64(125075);
    // Zero still makes a transfer with an identifier; its 0 lands in CrAmountDebit on both sides.
    QTest::newRow("zero") << "Checking"
                          << "0"
                          << ""
                          << "2025-06-15|0|-|0|Transfer to Savings|1|-"
                          << "2025-06-15|0|-|0|Transfer from Checking|1|-" << qint64(0);
    // -5 flips the columns: Checking gets 50000 as debit and gains 5.00 while Savings loses it,
    // yet the memos still read to Savings and from Checking.
    QTest::newRow("negative moves the other way")
        << "Checking"
        << "-5"
        << ""
        << "2025-06-15|50000|-|50000|Transfer to Savings|1|-"
        << "2025-06-15|-|50000|-50000|Transfer from Checking|1|-" << qint64(-500);
}

void TestTransfer::transfer() {
    QFETCH(QString, current);
    QFETCH(QString, amount);
    QFETCH(QString, memo);
    QFETCH(QString, sourceRow);
    QFETCH(QString, destinationRow);
    QFETCH(qint64, movedCents);
    TransferFixture f;
    const int currentAcc = current == QLatin1String("Checking")  ? f.checking
                           : current == QLatin1String("Savings") ? f.savings
                                                                 : f.visa;
    // Makes the chosen account current before showing, so the checks at the end can show the
    // transfer did not switch it.
    f.books.select(currentAcc);
    f.show();
    f.choose(f.checking, f.savings, amount);
    f.form->edMemo->setPlainText(memo);
    // Fresh books hand the first transfer id 1, the value both expected rows carry.
    const int id = f.nextId();
    QCOMPARE(id, 1);
    QTest::mouseClick(f.form->btnOK, Qt::LeftButton);
    // Checks the prompts shown against those expected; none are set up here.
    VERIFY_PROMPTS(f.books.prompts());
    const Currency moved = Currency::fromCents(movedCents);
    QCOMPARE(f.rows(f.checking), QStringList{sourceRow});
    QCOMPARE(f.rows(f.savings), QStringList{destinationRow});
    QCOMPARE(f.nextId(), id + 1);
    // Checking's 480.00 less the moved amount: 380.00 for 100.00, 485.00 for -5.
    QCOMPARE(f.books.storedBalance(f.checking), Currency::fromUnits(480) - moved);
    QCOMPARE(f.books.storedBalance(f.savings), Currency::fromUnits(1000) + moved);
    // The current account stays current and its register shows its own rows only.
    TDataModule2& dm = f.books.dm();
    // The account table is still on the current account and its balance column equals the stored
    // balance, so it was refreshed after the transfer.
    QCOMPARE(dm.nxAccounts->value(QStringLiteral("AccNumber")).toInt(), currentAcc);
    QCOMPARE(dm.nxAccounts->asCurrency(QStringLiteral("AccBalance")), f.books.storedBalance(currentAcc));
    for (int row = 0; row < dm.nxCkReg->rowCount(); ++row)
        QCOMPARE(dm.nxCkReg->valueAt(row, dm.nxCkReg->fieldIndex(QStringLiteral("CrAcct"))).toInt(), currentAcc);
    // Checking shows the Shop row plus its outgoing transfer row, Savings its incoming row, Visa
    // nothing.
    QCOMPARE(dm.nxCkReg->rowCount(), currentAcc == f.checking ? 2 : currentAcc == f.savings ? 1 : 0);
}

void TestTransfer::oneOkMakesOneTransfer() {
    TransferFixture f;
    f.show();
    // With an empty amount the OK button starts disabled.
    QVERIFY(!f.form->btnOK->isEnabled()); // nothing to move yet
    f.choose(f.savings, f.visa, QStringLiteral("500"));
    f.form->edMemo->setPlainText(QStringLiteral("rent"));
    // Records each transferred signal; its first argument is the confirmation text.
    QSignalSpy confirmed(f.form.get(), &TfrmTransfer::transferred);
    // A double click, and a press arriving while the first is handled.
    QTest::mouseDClick(f.form->btnOK, Qt::LeftButton);
    QTest::mouseClick(f.form->btnOK, Qt::LeftButton);
    // This direct call reaches the handler after the amount was cleared; it must add nothing and,
    // as the closing prompt check shows, raise no error.
    f.form->btnOKClick();
    // One transfer only: its two rows plus the Shop row make three register rows, and the counter
    // moved from 1 to 2 once.
    QCOMPARE(f.rows(f.visa).size(), 1);
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), 3);
    QCOMPARE(f.nextId(), 2);
    QCOMPARE(confirmed.size(), 1);
    // The message uses two decimals and the M/d/yyyy date; lblDone shows the same text.
    const QString message = QStringLiteral("Moved 500.00 from Savings to Visa on 6/15/2025");
    QCOMPARE(confirmed[0][0].toString(), message);
    QCOMPARE(f.form->lblDone->text(), message);
    // After success the amount and memo are emptied and OK disabled, which is what turns the later
    // clicks into no-ops.
    QVERIFY(f.form->edAmount->text().isEmpty());
    QVERIFY(f.form->edMemo->toPlainText().isEmpty());
    QVERIFY(!f.form->btnOK->isEnabled());
    // When LEDGROVE_SHOTS names a directory, a picture of the window is saved there as
    // transfer.png.
    if (!qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS"))
        f.form->grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") + QStringLiteral("/transfer.png"));
    // Success sets the dialog result to Accepted yet leaves the window open for another transfer.
    QVERIFY(f.form->isVisible());
    QCOMPARE(f.form->result(), int(QDialog::Accepted));
    // Typing an amount again allows the next transfer, with the next identifier.
    f.form->edAmount->setFocus();
    // Typing re-enables OK and clears the confirmation line.
    QTest::keyClicks(f.form->edAmount, QStringLiteral("5"));
    QVERIFY(f.form->btnOK->isEnabled());
    QVERIFY(f.form->lblDone->text().isEmpty());
    QTest::mouseClick(f.form->btnOK, Qt::LeftButton);
    QCOMPARE(f.rows(f.visa).size(), 2);
    // The second transfer takes id 2, and Visa, starting at zero, holds 500 + 5 = 505.00.
    QVERIFY(f.rows(f.visa)[1].endsWith(QStringLiteral("|2|-")));
    QCOMPARE(f.books.storedBalance(f.visa), Currency::fromUnits(505));
    // Reopened, the window starts empty; Cancel closes it.
    f.choose(f.savings, f.visa, QStringLiteral("7"));
    f.form->hide();
    f.show();
    QVERIFY(f.form->edAmount->text().isEmpty());
    QVERIFY(!f.form->btnOK->isEnabled());
    QTest::mouseClick(f.form->btnCancel, Qt::LeftButton);
    QVERIFY(!f.form->isVisible());
    // Five rows: Shop plus two transfers of two rows each; the 7 was never sent.
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), 5);
    VERIFY_PROMPTS(f.books.prompts());
}

// Messages are matched in full. Amounts with a stray character, parentheses, a trailing minus or
// commas in the wrong places are refused with the text quoted and the format hint appended. With
// fewer than two accounts the needsTwo message comes even though 100.00 is valid.
void TestTransfer::refused_data() {
    QTest::addColumn<int>("accounts");
    QTest::addColumn<bool>("sameAccount");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("dropCounter");
    QTest::addColumn<QString>("message");
    const QString form = QStringLiteral("\nAmount: type it as 1,234.56");
    const QString needsTwo =
        QStringLiteral("A transfer needs two accounts.\nAdd a second account in Account Maintenance first.");
    QTest::newRow("amount not a number") << 3 << false << "12,3x" << false
                                         << "'12,3x' is not a valid floating point value" + form;
    QTest::newRow("parenthesised amount")
        << 3 << false << "(100)" << false << "'(100)' is not a valid floating point value" + form;
    QTest::newRow("trailing minus") << 3 << false << "100-" << false
                                    << "'100-' is not a valid floating point value" + form;
    QTest::newRow("misplaced grouping") << 3 << false << "1,0,0" << false
                                        << "'1,0,0' is not a valid floating point value" + form;
    QTest::newRow("same account") << 3 << true << "100.00" << false << "Cannot transfer within the same account.";
    // dropCounter deletes every IDGenerator row, so the TransferID key is missing when OK is
    // pressed.
    QTest::newRow("counter missing") << 3 << false << "100.00" << true << "IDGenerator missing key: TransferID";
    QTest::newRow("no accounts") << 0 << false << "100.00" << false << needsTwo;
    QTest::newRow("one account") << 1 << false << "100.00" << false << needsTwo;
}

void TestTransfer::refused() {
    QFETCH(int, accounts);
    QFETCH(bool, sameAccount);
    QFETCH(QString, amount);
    QFETCH(bool, dropCounter);
    QFETCH(QString, message);
    TransferFixture f(accounts);
    if (dropCounter)
        f.books.dm().database().exec(QStringLiteral("DELETE FROM IDGenerator"));
    f.show();
    // With fewer than two accounts the lists cannot hold a pair, so only the amount is typed.
    if (accounts > 1)
        f.choose(f.checking, sameAccount ? f.checking : f.savings, amount);
    else
        f.form->edAmount->setText(amount);
    // Counter and row count are taken just before the click, so the checks below measure only this
    // attempt.
    const int id = f.nextId();
    const int rows = f.books.rowCount(QStringLiteral("CheckRegister"));
    // Queues the one error prompt this row expects, with its exact text.
    f.books.prompts().expect(Kind::Error, message);
    QTest::mouseClick(f.form->btnOK, Qt::LeftButton);
    VERIFY_PROMPTS(f.books.prompts());
    // A refusal writes no row, takes no identifier, leaves the register view browsing rather than
    // editing, and keeps the window open with OK enabled.
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister")), rows);
    QCOMPARE(f.nextId(), id);
    QCOMPARE(f.books.dm().nxCkReg->state(), TableView::State::Browse);
    QVERIFY(f.form->isVisible());
    QVERIFY(f.form->btnOK->isEnabled()); // corrected, the same OK goes through
}

void TestTransfer::secondRowFailingLeavesNeither() {
    TransferFixture f;
    // Checking is current, so its register view holds the Shop row.
    f.books.select(f.checking);
    TableView* reg = f.books.dm().nxCkReg;
    // The register's file refuses the second row, as a full disk would.
    Database& db = f.books.dm().database();
    // The trigger aborts only inserts whose memo begins "Transfer from", the destination row, so
    // the source row goes in and the failure comes on the second.
    db.exec(
        QStringLiteral("CREATE TRIGGER CheckRegister.diskFull BEFORE INSERT ON CheckRegister "
                       "WHEN NEW.CrMemo LIKE 'Transfer from%' BEGIN SELECT RAISE(ABORT, 'The disk is full.'); END"));
    f.show();
    f.choose(f.checking, f.savings, QStringLiteral("100"));
    const int id = f.nextId();
    f.books.prompts().expect(Kind::Error, QStringLiteral("The disk is full."));
    QTest::mouseClick(f.form->btnOK, Qt::LeftButton);
    VERIFY_PROMPTS(f.books.prompts());
    // Neither side keeps a transfer row, so the source row written before the failure is undone.
    QCOMPARE(f.rows(f.checking), QStringList());
    QCOMPARE(f.rows(f.savings), QStringList());
    QCOMPARE(f.nextId(), id); // the counter is part of the change: no identifier used
    // The register view is back in browse with just the Shop row, and both the stored balance and
    // the account table still show 480.00.
    QCOMPARE(reg->state(), TableView::State::Browse);
    QCOMPARE(reg->rowCount(), 1);
    QCOMPARE(f.books.storedBalance(f.checking), Currency::fromUnits(480));
    QCOMPARE(f.books.dm().nxAccounts->asCurrency(QStringLiteral("AccBalance")), Currency::fromUnits(480));
    // Once the cause is gone the same transfer goes through with the identifier the failed one did not use.
    db.exec(QStringLiteral("DROP TRIGGER CheckRegister.diskFull"));
    // The window keeps its entries after a failure, so the same click, with no re-entry, repeats
    // the transfer; its row ends with the identifier read before the failed try.
    QTest::mouseClick(f.form->btnOK, Qt::LeftButton);
    QCOMPARE(f.rows(f.savings).size(), 1);
    QVERIFY2(f.rows(f.savings)[0].endsWith(QStringLiteral("|%1|-").arg(id)), qPrintable(f.rows(f.savings)[0]));
}

// The window shows dates in the default locale's short form, and the register must read that text
// back.
void TestTransfer::dateInTheRegistersForm_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("C") << "C"
                       << "2025-06-15";
    QTest::newRow("en_US") << "en_US"
                           << "6/15/2025";
    QTest::newRow("de_DE") << "de_DE"
                           << "15.06.2025";
    QTest::newRow("fr_FR") << "fr_FR"
                           << "15/06/2025";
}

void TestTransfer::dateInTheRegistersForm() {
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    TransferFixture f;
    // Copies the default locale in force before the change; the scope guard restores it when the
    // function leaves, including an early return from a failed QCOMPARE.
    const QLocale pinned;
    QLocale::setDefault(QLocale(locale));
    auto restore = qScopeGuard([&pinned] { QLocale::setDefault(pinned); });
    // The fixture built its window under the old locale, so a new one is built after setDefault.
    f.form = std::make_unique<TfrmTransfer>(f.books.dm());
    f.show();
    QCOMPARE(f.form->dtDate->text(), shown);
    TableView* reg = f.books.dm().nxCkReg;
    // Parsing the shown text through the register's CrDate field gives 15 June in each locale.
    QCOMPARE(reg->parseText(QStringLiteral("CrDate"), shown).toDate(), QDate(2025, 6, 15));
    if (locale == QLatin1String("C")) // typed month first, as elsewhere
        QCOMPARE(reg->parseText(QStringLiteral("CrDate"), QStringLiteral("6/15/2025")).toDate(), QDate(2025, 6, 15));
    // The transfer is dated as shown.
    f.choose(f.checking, f.savings, QStringLiteral("1"));
    QTest::mouseClick(f.form->btnOK, Qt::LeftButton);
    VERIFY_PROMPTS(f.books.prompts());
    // The stored date is ISO whatever the locale.
    QVERIFY(f.rows(f.savings).value(0).startsWith(QStringLiteral("2025-06-15|")));
}

LEDGROVE_TEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
