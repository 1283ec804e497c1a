// The account window: buttons, edit lock, keys, validation and the web page.
#include "TableViewModel.h"
#include "TestBooks.h"
#include "TfrmAccountsForm.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QUrl>

using Kind = ScriptedPrompts::Kind;

// Records the addresses handed to the system instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were handed over.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by name through the meta-object system, so it has to stay a slot
    // that takes a QUrl.
    void open(const QUrl& url) { opened << url; }
};

// Checking begins at 100.00 with one -20.00 row, so its balance is 80.00. Savings holds 50.00 with
// no rows and is selected, so the form opens on Savings. Without accounts the books start empty.
struct AccountsFixture {
    TestBooks books;
    int checking = 0;
    int savings = 0;
    std::unique_ptr<TfrmAccountsForm> form;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit AccountsFixture(bool withAccounts = true) {
        if (withAccounts) {
            checking = books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(100));
            savings = books.addAccount(QStringLiteral("Savings"), Currency::fromUnits(50), QStringLiteral("Savings"));
            books.addRow(checking, QDate(2025, 6, 1), Currency::fromUnits(-20), QStringLiteral("Shop"));
            books.recompute(checking);
            books.select(savings);
        }
        form = std::make_unique<TfrmAccountsForm>(books.dm());
        tester = std::make_unique<QAbstractItemModelTester>(form->gridModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
    }
    TableView* acc() { return books.dm().nxAccounts; }
    // Lists the texts of the enabled buttons in a fixed order, New Edit Delete Save Cancel Close,
    // joined by spaces; the expected strings rely on this order and on these labels.
    QString enabledButtons() {
        QStringList on;
        for (QPushButton* b :
             {form->btnNew, form->btnEdit, form->btnDelete, form->btnSave, form->btnCancel, form->btnClose})
            if (b->isEnabled())
                on << b->text();
        return on.join(QLatin1Char(' '));
    }
    // Focus and select-all make the typed text replace the box's contents; on a read-only box the
    // keys change nothing.
    void typeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

class TestAccountsForm : public QObject {
    Q_OBJECT
private slots:
    void buttonStates_data();
    void buttonStates();
    void showsTheCurrentAccount();
    void newThenCancelReturnsToPreviousAccount();
    void save_data();
    void save();
    void storingRecomputesTheBalance_data();
    void storingRecomputesTheBalance();
    void minimumBalance_data();
    void minimumBalance();
    void editLock();
    void deleteAsksYesNo_data();
    void deleteAsksYesNo();
    void keys_data();
    void keys();
    void typingIntoBankNameIsStoredWhenTheAccountChanges();
    void webPage_data();
    void webPage();
};

void TestAccountsForm::buttonStates_data() {
    QTest::addColumn<bool>("accounts");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("enabled");
    // action lists the buttons to click in order, and enabled is the expected result of
    // enabledButtons().
    QTest::newRow("no accounts") << false << ""
                                 << "New Close";
    QTest::newRow("accounts") << true << ""
                              << "New Edit Delete Close";
    QTest::newRow("after New") << true << "New"
                               << "Save Cancel Close";
    QTest::newRow("after Edit") << true << "Edit"
                                << "Save Cancel Close";
    // New works even when there is no account to show.
    QTest::newRow("no accounts, after New") << false << "New"
                                            << "Save Cancel Close";
    QTest::newRow("after Edit and Cancel") << true << "Edit Cancel"
                                           << "New Edit Delete Close";
}

void TestAccountsForm::buttonStates() {
    QFETCH(bool, accounts);
    QFETCH(QString, action);
    QFETCH(QString, enabled);
    AccountsFixture f(accounts);
    // SkipEmptyParts makes an empty action click nothing.
    for (const QString& a : action.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Any word other than New or Edit stands for Cancel.
        QPushButton* b = a == QLatin1String("New")    ? f.form->btnNew
                         : a == QLatin1String("Edit") ? f.form->btnEdit
                                                      : f.form->btnCancel;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QCOMPARE(f.enabledButtons(), enabled);
    VERIFY_PROMPTS(f.books.prompts());
}

void TestAccountsForm::showsTheCurrentAccount() {
    AccountsFixture f;
    QCOMPARE(f.form->edAccName->text(), QStringLiteral("Savings"));
    QCOMPARE(f.form->cbAccType->currentText(), QStringLiteral("Savings"));
    QCOMPARE(f.form->edAccBalance->text(), QStringLiteral("50.00"));
    QCOMPARE(f.form->gridModel()->columnCount(), 10);
    // Clicking a row makes that account current everywhere.
    const QRect r = f.form->DBGrid1->visualRect(f.form->gridModel()->index(0, 1));
    QTest::mouseClick(f.form->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(f.acc()->value(QStringLiteral("AccNumber")).toInt(), f.checking);
    QCOMPARE(f.form->edAccName->text(), QStringLiteral("Checking"));
    // 100.00 less the 20.00 row gives 80.00.
    QCOMPARE(f.form->edAccBalance->text(), QStringLiteral("80.00"));
    // The register follows the current account and shows Checking's one row.
    QCOMPARE(f.books.dm().nxCkReg->rowCount(), 1);
}

void TestAccountsForm::newThenCancelReturnsToPreviousAccount() {
    AccountsFixture f;
    QTest::mouseClick(f.form->btnNew, Qt::LeftButton);
    QCOMPARE(f.acc()->state(), TableView::State::Insert);
    // A new account has no register rows, so the register empties.
    QCOMPARE(f.books.dm().nxCkReg->rowCount(), 0);
    QCOMPARE(f.form->edAccName->text(), QString());
    f.typeInto(f.form->edAccName, QStringLiteral("Brokerage"));
    QTest::mouseClick(f.form->btnCancel, Qt::LeftButton);
    // Cancel stores nothing: there are still two accounts, and Savings is current again.
    QCOMPARE(f.books.rowCount(QStringLiteral("Accounts")), 2);
    QCOMPARE(f.acc()->value(QStringLiteral("AccNumber")).toInt(), f.savings);
    QCOMPARE(f.form->edAccName->text(), QStringLiteral("Savings"));
    QVERIFY(f.form->isLocked());
    VERIFY_PROMPTS(f.books.prompts());
}

void TestAccountsForm::save_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("begBal");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("stored") << "Brokerage"
                            << "1,000.50" << QStringList{};
    QTest::newRow("blank name") << "   "
                                << "10" << QStringList{"Account Name is required."};
    QTest::newRow("empty name") << ""
                                << "10" << QStringList{"Account Name is required."};
    QTest::newRow("no beginning balance") << "Brokerage"
                                          << "" << QStringList{"Field 'AccBegBal' must have a value"};
    // Refused when the box is left, and again by Save.
    QTest::newRow("unreadable beginning balance")
        << "Brokerage"
        << "lots"
        << QStringList{"'lots' is not a valid floating point value", "'lots' is not a valid floating point value"};
}

void TestAccountsForm::save() {
    QFETCH(QString, name);
    QFETCH(QString, begBal);
    QFETCH(QStringList, errors);
    AccountsFixture f;
    QTest::mouseClick(f.form->btnNew, Qt::LeftButton);
    f.typeInto(f.form->edAccName, name);
    f.typeInto(f.form->edAccBegBal, begBal);
    // Errors are registered before the focus moves, because leaving the balance box already runs
    // the first check.
    for (const QString& e : errors)
        f.books.prompts().expect(Kind::Error, e);
    // Moving focus to the type box leaves edAccBegBal, which is when a bad balance is first
    // refused.
    f.form->cbAccType->setFocus();
    QTest::keyClicks(f.form->cbAccType->lineEdit(), QStringLiteral("Brokerage"));
    QTest::mouseClick(f.form->btnSave, Qt::LeftButton);
    VERIFY_PROMPTS(f.books.prompts());
    if (errors.isEmpty()) {
        QCOMPARE(f.acc()->state(), TableView::State::Browse);
        // The stored row holds 1,000.50 as 10005000 ten-thousandths and the type typed into the
        // combo.
        QCOMPARE(f.books.rowCount(QStringLiteral("Accounts"), QStringLiteral("AccName = 'Brokerage' AND AccBegBal = "
                                                                             "10005000 AND AccType = 'Brokerage'")),
                 1);
        // A stored account gets a number, which is shown once the row is saved.
        QVERIFY(!f.form->edAccNumber->text().isEmpty());
        QVERIFY(f.form->isLocked());
        QCOMPARE(f.enabledButtons(), QStringLiteral("New Edit Delete Close"));
    } else {
        QCOMPARE(f.acc()->state(), TableView::State::Insert);
        QCOMPARE(f.books.rowCount(QStringLiteral("Accounts")), 2);
        // A refused save keeps what was typed, leaves the form unlocked and keeps the table in
        // Insert.
        QCOMPARE(f.form->edAccName->text(), name);
        QCOMPARE(f.form->edAccBegBal->text(), begBal);
        QVERIFY(!f.form->isLocked());
        QCOMPARE(f.enabledButtons(), QStringLiteral("Save Cancel Close"));
    }
}

void TestAccountsForm::storingRecomputesTheBalance_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("newAccount");
    QTest::addColumn<int>("begBal");
    QTest::addColumn<int>("balance");
    // Checking holds 100.00 and a row of -20.00.
    for (const char* locale : {"en_US", "de_DE", "fr_FR", "C"}) {
        QTest::addRow("new account, %s", locale) << locale << true << 1500 << 1500;
        QTest::addRow("beginning balance changed, %s", locale) << locale << false << 2000 << 1980;
    }
}

void TestAccountsForm::storingRecomputesTheBalance() {
    QFETCH(QString, locale);
    QFETCH(bool, newAccount);
    QFETCH(int, begBal);
    QFETCH(int, balance);
    // A default-constructed QLocale copies the current default, and the scope guard puts it back
    // on any return, including a failed QCOMPARE, so later tests do not run in this locale.
    const QLocale pinned;
    QLocale::setDefault(QLocale(locale));
    auto restore = qScopeGuard([&pinned] { QLocale::setDefault(pinned); });
    AccountsFixture f;
    if (newAccount) {
        QTest::mouseClick(f.form->btnNew, Qt::LeftButton);
        f.typeInto(f.form->edAccName, QStringLiteral("Brokerage"));
    } else {
        // Checking is selected before Edit so the change applies to an account with a register
        // row.
        f.books.select(f.checking);
        QTest::mouseClick(f.form->btnEdit, Qt::LeftButton);
    }
    // Typed as the user's region writes money; a stale Current Balance is not kept.
    f.typeInto(f.form->edAccBegBal, Currency::fromUnits(begBal).format());
    // Seven units typed into the balance box must be replaced by the recomputed value on save.
    f.typeInto(f.form->edAccBalance, Currency::fromUnits(7).format());
    QTest::mouseClick(f.form->btnSave, Qt::LeftButton);
    VERIFY_PROMPTS(f.books.prompts());
    const Currency expected = Currency::fromUnits(balance);
    const int account = f.acc()->value(QStringLiteral("AccNumber")).toInt();
    // storedBalance reads the database, so both the stored balance and the shown balance are
    // checked.
    QCOMPARE(f.books.storedBalance(account), expected);
    QCOMPARE(f.form->edAccBalance->text(), expected.format());
    // AccHeader joins the name, four spaces and the formatted balance, for example Checking
    // 1,980.00 under en_US.
    QCOMPARE(f.acc()->value(QStringLiteral("AccHeader")).toString(),
             f.form->edAccName->text() + QStringLiteral("    ") + expected.format());
}

void TestAccountsForm::minimumBalance_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");  // empty: stored
    QTest::addColumn<QString>("stored"); // ten-thousandths; empty: none
    QTest::addColumn<QString>("shown");  // the box after Save
    // 1,234.50 in ten-thousandths is 12345000, and each grouped or plain row stores that same
    // value.
    QTest::newRow("en_US, grouped") << "en_US"
                                    << "1,234.50"
                                    << ""
                                    << "12345000"
                                    << "1,234.50";
    QTest::newRow("de_DE, grouped") << "de_DE"
                                    << "1.234,50"
                                    << ""
                                    << "12345000"
                                    << "1.234,50";
    // When the value is shown again, fr_FR groups thousands with U+202F, the narrow no-break
    // space.
    QTest::newRow("fr_FR") << "fr_FR"
                           << "1234,5"
                           << ""
                           << "12345000" << QStringLiteral("1\u202f234,50");
    // Typed in C without grouping, it is expected back as 1,234.50.
    QTest::newRow("C") << "C"
                       << "1234.50"
                       << ""
                       << "12345000"
                       << "1,234.50";
    // -250 becomes -2500000, so a minimum below zero is kept.
    QTest::newRow("de_DE, below zero: an overdraft allowed") << "de_DE"
                                                             << "-250"
                                                             << ""
                                                             << "-2500000"
                                                             << "-250,00";
    // Zero is stored as 0, not as no minimum.
    QTest::newRow("zero is a minimum") << "en_US"
                                       << "0"
                                       << ""
                                       << "0"
                                       << "0.00";
    // Emptying the box stores NULL, which is the IS NULL case in minimumBalance().
    QTest::newRow("emptied: none") << "en_US"
                                   << ""
                                   << ""
                                   << ""
                                   << "";
    // In de_DE 12.5 is refused, so nothing is stored and shown is not used.
    QTest::newRow("de_DE, a point where the comma belongs") << "de_DE"
                                                            << "12.5"
                                                            << "'12.5' is not a valid floating point value"
                                                            << ""
                                                            << "";
}

void TestAccountsForm::minimumBalance() {
    // Typed into the account window as the user's region writes money; the
    // box left empty means the account has no minimum.
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    AccountsFixture f; // pins en_US
    const QLocale pinned;
    QLocale::setDefault(QLocale(locale));
    auto restore = qScopeGuard([&pinned] { QLocale::setDefault(pinned); });
    // Every account starts with 990000, which is 99.00 in ten-thousandths. The SQL bypasses the
    // views, so they are refreshed before Checking is selected.
    f.books.dm().database().exec(QStringLiteral("UPDATE Accounts SET AccMinBalance = 990000"));
    f.books.refreshViews();
    f.books.select(f.checking);
    // fromRaw takes ten-thousandths, which matches the stored form.
    QCOMPARE(f.form->edAccMinBalance->text(), Currency::fromRaw(990000).format());
    QTest::mouseClick(f.form->btnEdit, Qt::LeftButton);
    f.typeInto(f.form->edAccMinBalance, typed);
    // With nothing typed, typeInto only selects the text; Backspace then deletes it and leaves the
    // box empty.
    if (typed.isEmpty())
        QTest::keyClick(f.form->edAccMinBalance, Qt::Key_Backspace);
    if (!error.isEmpty()) {
        // Refused when the box is left and again by Save; nothing is stored.
        f.books.prompts().expect(Kind::Error, error);
        f.books.prompts().expect(Kind::Error, error);
    }
    // Moving focus to the name box leaves the minimum box, which is the first point where the text
    // is checked.
    f.form->edAccName->setFocus();
    QTest::mouseClick(f.form->btnSave, Qt::LeftButton);
    VERIFY_PROMPTS(f.books.prompts());
    const QString where = QStringLiteral("AccNumber = %1 AND ").arg(f.checking);
    if (!error.isEmpty()) {
        // A refused save leaves the table in Edit and the stored minimum at 990000.
        QCOMPARE(f.acc()->state(), TableView::State::Edit);
        QCOMPARE(f.books.rowCount(QStringLiteral("Accounts"), where + QStringLiteral("AccMinBalance = 990000")), 1);
        return;
    }
    QCOMPARE(f.acc()->state(), TableView::State::Browse);
    // An empty stored column means NULL; otherwise the test looks for the exact raw value.
    QCOMPARE(f.books.rowCount(QStringLiteral("Accounts"),
                              where + (stored.isEmpty() ? QStringLiteral("AccMinBalance IS NULL")
                                                        : QStringLiteral("AccMinBalance = %1").arg(stored))),
             1);
    // The box is reformatted in the current locale after Save.
    QCOMPARE(f.form->edAccMinBalance->text(), shown);
    // The other account keeps its own.
    QCOMPARE(f.books.rowCount(QStringLiteral("Accounts"),
                              QStringLiteral("AccNumber = %1 AND AccMinBalance = 990000").arg(f.savings)),
             1);
}

void TestAccountsForm::editLock() {
    AccountsFixture f;
    // These five boxes are read-only exactly when the form is locked.
    const QList<QLineEdit*> lockable{f.form->edAccName, f.form->edAccBegBal, f.form->edAccBalance,
                                     f.form->edAccMinBalance, f.form->edAccLastImportDate};
    auto check = [&](bool locked) {
        for (QLineEdit* e : lockable)
            QCOMPARE(e->isReadOnly(), locked);
        QCOMPARE(f.form->cbAccType->lineEdit()->isReadOnly(), locked);
        // The account number never takes typing, while the bank name and web page always do,
        // locked or not.
        QVERIFY(f.form->edAccNumber->isReadOnly());
        QVERIFY(!f.form->edAccBankName->isReadOnly());
        QVERIFY(!f.form->edAccWebPage->isReadOnly());
    };
    check(true);
    QTest::mouseClick(f.form->btnEdit, Qt::LeftButton);
    check(false);
    f.typeInto(f.form->edAccName, QStringLiteral("Rainy day"));
    QTest::mouseClick(f.form->btnSave, Qt::LeftButton);
    check(true);
    QCOMPARE(f.books.rowCount(QStringLiteral("Accounts"), QStringLiteral("AccName = 'Rainy day'")), 1);
    // Typing into a locked box changes nothing.
    f.typeInto(f.form->edAccName, QStringLiteral("x"));
    QCOMPARE(f.form->edAccName->text(), QStringLiteral("Rainy day"));
    QCOMPARE(f.acc()->state(), TableView::State::Browse);
}

void TestAccountsForm::deleteAsksYesNo_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TestAccountsForm::deleteAsksYesNo() {
    QFETCH(bool, yes);
    AccountsFixture f;
    f.books.select(f.checking);
    // The YesNo answer decides the outcome: Yes leaves one account and No leaves two.
    f.books.prompts().expect(Kind::YesNo, QStringLiteral("Delete this account?"), yes);
    QTest::mouseClick(f.form->btnDelete, Qt::LeftButton);
    VERIFY_PROMPTS(f.books.prompts());
    QCOMPARE(f.books.rowCount(QStringLiteral("Accounts")), yes ? 1 : 2);
    // The account's register rows stay in the table either way.
    QCOMPARE(f.books.rowCount(QStringLiteral("CheckRegister"), QStringLiteral("CrAcct = %1").arg(f.checking)), 1);
    // Either way the form ends locked with the browse buttons enabled.
    QCOMPARE(f.enabledButtons(), QStringLiteral("New Edit Delete Close"));
    QVERIFY(f.form->isLocked());
}

void TestAccountsForm::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("editFirst");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("visible");
    // Keys, modifiers and states are stored as int and cast back in keys().
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << false << int(TableView::State::Insert)
                            << true;
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << int(Qt::ControlModifier) << false << int(TableView::State::Edit)
                            << true;
    QTest::newRow("Ctrl+Shift+N does nothing") << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                               << false << int(TableView::State::Browse) << true;
    // Ctrl+Shift+S while editing leaves the table in Edit and stores nothing.
    QTest::newRow("Ctrl+Shift+S does nothing") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier) << true
                                               << int(TableView::State::Edit) << true;
    QTest::newRow("Ctrl+S saves") << int(Qt::Key_S) << int(Qt::ControlModifier) << true << int(TableView::State::Browse)
                                  << true;
    // Escape with any modifier cancels an edit, and while browsing it closes the window instead.
    QTest::newRow("Esc while editing cancels")
        << int(Qt::Key_Escape) << 0 << true << int(TableView::State::Browse) << true;
    QTest::newRow("Shift+Esc while editing cancels")
        << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << true << int(TableView::State::Browse) << true;
    QTest::newRow("Ctrl+Esc while editing cancels")
        << int(Qt::Key_Escape) << int(Qt::ControlModifier) << true << int(TableView::State::Browse) << true;
    QTest::newRow("Ctrl+Esc while browsing closes")
        << int(Qt::Key_Escape) << int(Qt::ControlModifier) << false << int(TableView::State::Browse) << false;
    QTest::newRow("Esc while browsing closes")
        << int(Qt::Key_Escape) << 0 << false << int(TableView::State::Browse) << false;
}

void TestAccountsForm::keys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, editFirst);
    QFETCH(int, state);
    QFETCH(bool, visible);
    AccountsFixture f;
    // editFirst opens the record and types a new name, so Ctrl+S has something to store and Escape
    // has something to drop.
    if (editFirst) {
        QTest::mouseClick(f.form->btnEdit, Qt::LeftButton);
        f.typeInto(f.form->edAccName, QStringLiteral("Renamed"));
    }
    // The bank name box stays editable when locked, so it takes the keys in every case.
    f.form->edAccBankName->setFocus();
    QTest::keyClick(f.form->edAccBankName, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(int(f.acc()->state()), state);
    QCOMPARE(f.form->isVisible(), visible);
    // Only plain Ctrl+S stores Renamed; every other key leaves it unstored.
    const bool saved = key == Qt::Key_S && modifiers == Qt::ControlModifier;
    QCOMPARE(f.books.rowCount(QStringLiteral("Accounts"), QStringLiteral("AccName = 'Renamed'")), saved ? 1 : 0);
    VERIFY_PROMPTS(f.books.prompts());
}

void TestAccountsForm::typingIntoBankNameIsStoredWhenTheAccountChanges() {
    AccountsFixture f;
    // Typing into the bank name puts the table in Edit without Edit being pressed.
    f.typeInto(f.form->edAccBankName, QStringLiteral("First Bank"));
    QCOMPARE(f.acc()->state(), TableView::State::Edit);
    QCOMPARE(f.enabledButtons(), QStringLiteral("New Edit Delete Close")); // typing leaves the buttons alone
    // Changing the current account stores the pending bank name for Savings.
    f.books.select(f.checking);
    QCOMPARE(f.books.rowCount(QStringLiteral("Accounts"),
                              QStringLiteral("AccBankName = 'First Bank' AND AccNumber = %1").arg(f.savings)),
             1);
    // Ctrl+S stores a typed bank name too; Esc abandons one.
    f.typeInto(f.form->edAccBankName, QStringLiteral("Second Bank"));
    QTest::keyClick(f.form->edAccBankName, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.books.rowCount(QStringLiteral("Accounts"), QStringLiteral("AccBankName = 'Second Bank'")), 1);
    f.typeInto(f.form->edAccBankName, QStringLiteral("Third Bank"));
    // Escape drops Third Bank and puts back the stored Second Bank.
    QTest::keyClick(f.form->edAccBankName, Qt::Key_Escape);
    QCOMPARE(f.form->edAccBankName->text(), QStringLiteral("Second Bank"));
    QCOMPARE(f.books.rowCount(QStringLiteral("Accounts"), QStringLiteral("AccBankName = 'Third Bank'")), 0);
    VERIFY_PROMPTS(f.books.prompts());
}

void TestAccountsForm::webPage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");
    QTest::newRow("bare address") << "www.firstbank.example"
                                  << "http://www.firstbank.example";
    QTest::newRow("https address") << "https://bank.example/login"
                                   << "https://bank.example/login";
    QTest::newRow("empty") << ""
                           << "";
    // A file URL and a plain path are both expected never to reach a handler.
    QTest::newRow("local file is not opened") << "file:///usr/bin/xterm"
                                              << "";
    QTest::newRow("local path is not opened") << "/usr/bin/xterm"
                                              << "";
}

void TestAccountsForm::webPage() {
    QFETCH(QString, text);
    QFETCH(QString, opened);
    AccountsFixture f;
    UrlRecorder recorder;
    // Handlers for http, https and file send every open to the recorder, so nothing reaches the
    // system and even a file open would be counted.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    f.typeInto(f.form->edAccWebPage, text);
    // A double-click on the box is what opens the page.
    QTest::mouseDClick(f.form->edAccWebPage, Qt::LeftButton);
    // The handlers are removed before the checks, so a failing QCOMPARE cannot leave them in
    // place.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QCOMPARE(recorder.opened.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(recorder.opened.first().toString(), opened);
    QCOMPARE(f.form->edAccWebPage->text(), text);
}

LEDGROVE_TEST_MAIN(TestAccountsForm)
#include "tst_accountsform.moc"
