// Register rows entered from the command line: add, edit, delete and
// transfer, through ledgrove-cli as a script runs it; the same entries made
// in the register and transfer windows and given to the command line giving
// the same rows.
#include "CliRunner.h"
#include "Database.h"
#include "RegisterFixture.h"
#include "RegisterGridModel.h"
#include "TfrmTransfer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The stored register and balances of a folder, one line per row and per
// account, every column that an entry sets.
QStringList storedBooks(const QString& folder) {
    // The folder is read directly, so the result shows what was stored, not what either the
    // command line or the window displays.
    Database db;
    db.open(folder);
    QStringList lines;
    // The column order is fixed; quickFill reads cells by position in this order.
    const SqlResult rows = db.query(QStringLiteral(
        "SELECT rowid, CrAcct, CrDate, CrNumber, CrPayee, CrMemo, CrChartMajorID, CrChartMinorID, CrClearedStat, "
        "CrAmountDebit, CrAmountCredit, CrTransAmount, CrTransferID FROM CheckRegister ORDER BY rowid"));
    // The accounts follow the rows, so a book's register lines always come first and its account
    // lines last.
    const SqlResult accounts = db.query(QStringLiteral("SELECT AccNumber, AccName, AccBegBal, AccBalance FROM Accounts "
                                                       "ORDER BY AccNumber"));
    // Closed before formatting, so a command run later can open the same files.
    db.close();
    // Rows first, then accounts: sameRowsAsTheWindow's mid(2) and quickFill's at(3) depend on this
    // order.
    for (const SqlResult* r : {&rows, &accounts})
        for (const SqlRow& row : r->rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            // For example, account Cash with opening 50.00 and balance 57.60 becomes
            // "1|Cash|500000|576000".
            lines << cells.join(QLatin1Char('|'));
        }
    return lines;
}

} // namespace

class TestCliEntries : public QObject, CliFolder {
    Q_OBJECT

private slots:
    // The register window in this process reads typed text such as "2,000.00" and "3/1/2024" under
    // this default.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() {
        // A new temporary folder for every test function and data row, so books never carry over
        // between them.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // One row's life through the command line: add, a second row dated earlier, edit, delete, with
    // check passing after each stage.
    void addRegisterCheckEditDelete() {
        VERIFY_CLI(cli({"accounts", "add", "Cash", "--opening", "50"}), 0);
        VERIFY_CLI(cli({"categories", "add", "FOOD", "--description", "Food"}), 0);
        VERIFY_CLI(cli({"categories", "add-minor", "FOOD", "GROC", "--description", "Groceries"}), 0);
        // The lowercase account name and the category "food:groceries" (code and minor
        // description) are resolved to Cash and FOOD/GROC; the balance column shows 50.00 - 12.40
        // = 37.60.
        const CliRun add =
            cli({"add", "cash", "--date", "2026-03-02", "--amount", "-12.40", "--payee", "Bakery", "--category",
                 "food:groceries", "--memo", "rolls", "--number", "101", "--cleared", "C", "--output", "csv"});
        VERIFY_CLI(add, 0);
        QCOMPARE(add.out, QStringLiteral("ID,Date,Number,Payee,Category,Memo,Cleared,Amount,Account balance\n"
                                         "1,2026-03-02,101,Bakery,Food: Groceries,rolls,C,-12.40,37.60\n"));
        // An earlier date takes its place in the register; the balance runs in date order.
        VERIFY_CLI(cli({"add", "Cash", "--date", "2026-03-01", "--amount", "20", "--payee", "Found"}), 0);
        // The row dated 1 March is listed first though it has the higher ID: 50.00 + 20.00 =
        // 70.00, then 70.00 - 12.40 = 57.60.
        QCOMPARE(csvOf({"register", "Cash"}),
                 QStringLiteral("ID,Date,Number,Payee,Category,Memo,Cleared,Amount,Balance\n"
                                "2,2026-03-01,,Found,,,,20.00,70.00\n"
                                "1,2026-03-02,101,Bakery,Food: Groceries,rolls,C,-12.40,57.60\n"));
        // The sign rule, stored as the register stores it: money out under CrAmountCredit.
        QCOMPARE(storedBooks(folder()),
                 (QStringList{"1|1|2026-03-02|101|Bakery|rolls|FOOD|GROC|C|-|124000|-124000|-",
                              "2|1|2026-03-01|-|Found|-|-|-|-|200000|-|200000|-", "1|Cash|500000|576000"}));
        // The account balance matches the stored rows.
        VERIFY_CLI(cli({"check"}), 0);

        // edit changes what it is given; "" empties a column.
        const CliRun edit = cli({"edit", "Cash", "1", "--amount", "15", "--category", "", "--output", "json"});
        // Only --amount and --category were given, so payee, memo, number and cleared code stay as
        // they were.
        VERIFY_CLI(edit, 0);
        // The edit's JSON output is an array holding the single edited row.
        const QJsonObject edited = QJsonDocument::fromJson(edit.out.toUtf8()).array().at(0).toObject();
        QCOMPARE(edited[QStringLiteral("Amount")].toDouble(), 15.0);
        QCOMPARE(edited[QStringLiteral("Category")].toString(), QString());
        QCOMPARE(edited[QStringLiteral("Payee")].toString(), QStringLiteral("Bakery"));
        // 50.00 + 20.00 + 15.00 = 85.00 after the amount changes from -12.40 to +15.
        QCOMPARE(edited[QStringLiteral("Account balance")].toDouble(), 85.0);
        // The emptied category is stored as NULL in both code columns, and the positive amount
        // moves from CrAmountCredit to CrAmountDebit (150000).
        QCOMPARE(storedBooks(folder()).first(),
                 QStringLiteral("1|1|2026-03-02|101|Bakery|rolls|-|-|C|150000|-|150000|-"));

        // Without --yes, delete is a command-line error and the row stays.
        const CliRun refused = cli({"delete", "Cash", "2"});
        VERIFY_CLI(refused, 2);
        QVERIFY2(refused.err.contains(QStringLiteral("give --yes")), qPrintable(refused.err));
        const CliRun del = cli({"delete", "Cash", "2", "--yes"});
        VERIFY_CLI(del, 0);
        // Removing row 2's 20.00 leaves 50.00 + 15.00 = 65.00.
        QCOMPARE(del.out, QStringLiteral("Row 2 deleted; the balance is now 65.00.\n"));
        QCOMPARE(csvOf({"accounts"}),
                 QStringLiteral("Number,Name,Type,Beginning,Balance,Last import,Bank,Reconciled,Bank balance,Minimum\n"
                                "1,Cash,,50.00,65.00,,,,,\n"));
        // The stored balance matches the rows after the delete.
        VERIFY_CLI(cli({"check"}), 0);
    }

    // The same entry in four locales: the plain form is read the same in
    // each, and the register prints the same text.
    void sameEntryInEveryLocale() {
        // A single account receives one row from each locale.
        VERIFY_CLI(cli({"accounts", "add", "Cash"}), 0);
        QString first;
        // The same dot-decimal amount is given under each of four locales.
        for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
            const CliRun add = cliIn(QString::fromLatin1(locale),
                                     {"add", "Cash", "--date", "2026-01-31", "--amount", "-1234.5", "--output", "csv"});
            VERIFY_CLI(add, 0);
            // Fields 1 to 7 of the row line (Date to Amount) skip the ID and the balance, which
            // change on every pass.
            QCOMPARE(add.out.section('\n', 1, 1).section(',', 1, 7), QStringLiteral("2026-01-31,,,,,,-1234.50"));
            // The table output must show the ISO date and the amount with a dot under every
            // locale.
            const CliRun reg = cliIn(QString::fromLatin1(locale), {"register", "Cash"});
            VERIFY_CLI(reg, 0);
            QVERIFY2(reg.out.contains(QStringLiteral("2026-01-31")) && reg.out.contains(QStringLiteral("-1234.50")),
                     qPrintable(reg.out));
            // Taken only once, after the first add, so first holds row 1 as it was then.
            if (first.isEmpty())
                first = csvOf({"register", "Cash"}).section('\n', 1, 1);
        }
        // Row 1 with its own running balance, -1234.50.
        QCOMPARE(first, QStringLiteral("1,2026-01-31,,,,,,-1234.50,-1234.50"));
        // Four rows of -1234.50 make -4938.00.
        QCOMPARE(csvOf({"accounts"}).section('\n', 1, 1), QStringLiteral("1,Cash,,0.00,-4938.00,,,,,"));
        // The user's own form, where it reads one way only.
        VERIFY_CLI(cliIn("de_DE.UTF-8", {"add", "Cash", "--date", "2026-02-01", "--amount", "4.938,00"}), 0);
        // The de_DE form "4.938,00" reads as 4938.00 and brings the balance back to 0.00.
        QCOMPARE(csvOf({"accounts"}).section('\n', 1, 1), QStringLiteral("1,Cash,,0.00,0.00,,,,,"));
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // C.UTF-8 for rows whose refusal does not depend on the locale.
        const QString c = QStringLiteral("C.UTF-8");
        const QString de = QStringLiteral("de_DE.UTF-8");
        QTest::newRow("unknown account") << QStringList{"add", "Wallet", "--date", "2026-03-02", "--amount", "1"} << c
                                         << 1 << "No account 'Wallet'.";
        // "twin" matches both Twin and TWIN, the accounts 3 and 4 that refusals() adds by SQL.
        QTest::newRow("ambiguous account name")
            << QStringList{"add", "twin", "--date", "2026-03-02", "--amount", "1"} << c << 1
            << "The account name 'twin' is ambiguous: accounts 3, 4 share it; give the number.";
        // Under de_DE, "1.500" could be 1.5 or 1500, so it is refused.
        QTest::newRow("1.500 under de_DE") << QStringList{"add", "Cash", "--date", "2026-03-02", "--amount", "1.500"}
                                           << de << 1 << "'1.500' is not a valid floating point value";
        // Comma grouping with a decimal dot is not de_DE's form, so it is refused there.
        QTest::newRow("1,500.00 under de_DE")
            << QStringList{"add", "Cash", "--date", "2026-03-02", "--amount", "1,500.00"} << de << 1
            << "'1,500.00' is not a valid floating point value";
        // edit and transfer must refuse the same amounts as add.
        QTest::newRow("edit to 1.500 under de_DE") << QStringList{"edit", "Cash", "1", "--amount", "1.500"} << de << 1
                                                   << "'1.500' is not a valid floating point value";
        QTest::newRow("transfer 1.500 under de_DE")
            << QStringList{"transfer", "--from", "Cash", "--to", "Other", "--amount", "1.500"} << de << 1
            << "'1.500' is not a valid floating point value";
        // Two commas fit no locale's form.
        QTest::newRow("unreadable amount") << QStringList{"add", "Cash", "--date", "2026-03-02", "--amount", "12,5,0"}
                                           << c << 1 << "'12,5,0' is not a valid floating point value";
        // Dates must be ISO on every locale; status 2, as a malformed option.
        QTest::newRow("date in the user's form") << QStringList{"add", "Cash", "--date", "02.03.2026", "--amount", "1"}
                                                 << de << 2 << "--date must be a date as YYYY-MM-DD, not '02.03.2026'";
        QTest::newRow("no date") << QStringList{"add", "Cash", "--amount", "1"} << c << 2 << "--date is required";
        QTest::newRow("no amount") << QStringList{"add", "Cash", "--date", "2026-03-02"} << c << 2
                                   << "--amount is required";
        QTest::newRow("unknown category")
            << QStringList{"add", "Cash", "--date", "2026-03-02", "--amount", "1", "--category", "TOYS"} << c << 1
            << "No category 'TOYS'.";
        // GROC exists only under FOOD.
        QTest::newRow("minor of another major")
            << QStringList{"add", "Cash", "--date", "2026-03-02", "--amount", "1", "--category", "CAR:GROC"} << c << 1
            << "No minor category 'GROC' under 'CAR'.";
        // CAR and TRUCK both have the description "Vehicle", so "vehicle" names two codes.
        QTest::newRow("category description of two codes")
            << QStringList{"add", "Cash", "--date", "2026-03-02", "--amount", "1", "--category", "vehicle"} << c << 1
            << "The category 'vehicle' is ambiguous: it names the codes CAR, TRUCK; give the code.";
        // Row 1 belongs to Cash, not to Other.
        QTest::newRow("row of another account")
            << QStringList{"edit", "Other", "1", "--memo", "x"} << c << 1 << "Account 'Other' has no row 1.";
        QTest::newRow("no such row") << QStringList{"delete", "Cash", "99", "--yes"} << c << 1
                                     << "Account 'Cash' has no row 99.";
        QTest::newRow("row ID not a number")
            << QStringList{"delete", "Cash", "first", "--yes"} << c << 2 << "ROW-ID must be a row's ID";
        QTest::newRow("delete without --yes")
            << QStringList{"delete", "Cash", "1"} << c << 2 << "nothing was deleted: give --yes to confirm";
        QTest::newRow("nothing to change") << QStringList{"edit", "Cash", "1"} << c << 2 << "nothing to change";
        // "cash" is the same account as Cash, whatever the case.
        QTest::newRow("transfer within one account")
            << QStringList{"transfer", "--from", "Cash", "--to", "cash", "--amount", "5"} << c << 1
            << "Cannot transfer within the same account.";
        QTest::newRow("transfer to an unknown account")
            << QStringList{"transfer", "--from", "Cash", "--to", "Wallet", "--amount", "5"} << c << 1
            << "No account 'Wallet'.";
        QTest::newRow("transfer without --to")
            << QStringList{"transfer", "--from", "Cash", "--amount", "5"} << c << 2 << "--to is required";
    }
    // Every refusal is checked against the same books: it must exit with its status, print its
    // message, write nothing to stdout and leave the stored rows and balances unchanged.
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QString, locale);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Cash is account 1 and Other account 2; the twins added by SQL below become 3 and 4.
        VERIFY_CLI(cli({"accounts", "add", "Cash", "--opening", "10"}), 0);
        VERIFY_CLI(cli({"accounts", "add", "Other"}), 0);
        VERIFY_CLI(cli({"categories", "add", "FOOD", "--description", "Food"}), 0);
        VERIFY_CLI(cli({"categories", "add-minor", "FOOD", "GROC", "--description", "Groceries"}), 0);
        VERIFY_CLI(cli({"categories", "add", "CAR", "--description", "Vehicle"}), 0);
        VERIFY_CLI(cli({"categories", "add", "TRUCK", "--description", "Vehicle"}), 0);
        // Row 1 of Cash, the row named by the edit and delete refusals.
        VERIFY_CLI(cli({"add", "Cash", "--date", "2026-03-01", "--amount", "-1"}), 0);
        {
            // Two accounts of one name, as books kept before names had to differ may hold.
            Database db;
            db.open(folder());
            db.exec(QStringLiteral("INSERT INTO Accounts (AccName, AccBegBal, AccBalance) VALUES ('Twin', 0, 0), "
                                   "('TWIN', 0, 0)"));
            db.close();
        }
        // A snapshot taken after the SQL insert, so the refused command alone is compared.
        const QStringList before = storedBooks(folder());
        const CliRun r = cliIn(locale, args);
        VERIFY_CLI(r, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // Any partial write by a refused command would show up as a difference from the snapshot.
        QCOMPARE(storedBooks(folder()), before);
    }

    // Two transfers in opposite directions, the stored pair of rows each one makes, and deleting
    // one side of a pair.
    void transfers() {
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "1000"}), 0);
        VERIFY_CLI(cli({"accounts", "add", "Cash"}), 0);
        // The accounts are named in lowercase and by number ("2"); both rows share transfer ID 1
        // and have memos naming the other account, followed by the given memo.
        const CliRun t = cli({"transfer", "--from", "checking", "--to", "2", "--amount", "200", "--date", "2026-03-01",
                              "--memo", "cash machine", "--output", "csv"});
        VERIFY_CLI(t, 0);
        QCOMPARE(t.out, QStringLiteral("Transfer,ID,Account,Date,Memo,Amount,Account balance\n"
                                       "1,1,Checking,2026-03-01,Transfer to Cash: cash machine,-200.00,800.00\n"
                                       "1,2,Cash,2026-03-01,Transfer from Checking: cash machine,200.00,200.00\n"));
        // The second transfer goes back from Cash with no memo, so the memo text is just "Transfer
        // to Checking".
        VERIFY_CLI(cli({"transfer", "--from", "Cash", "--to", "Checking", "--amount", "50", "--date", "2026-03-09"}),
                   0);
        QCOMPARE(csvOf({"register", "Cash"}),
                 QStringLiteral("ID,Date,Number,Payee,Category,Memo,Cleared,Amount,Balance\n"
                                "2,2026-03-01,,,,Transfer from Checking: cash machine,,200.00,200.00\n"
                                "3,2026-03-09,,,,Transfer to Checking,,-50.00,150.00\n"));
        // Rows 3 and 4 are transfer 2: the source row (Cash, credit 500000) is stored before the
        // destination row (Checking, debit), and both carry CrTransferID 2.
        QCOMPARE(storedBooks(folder()).mid(2, 2),
                 (QStringList{"3|2|2026-03-09|-|-|Transfer to Checking|-|-|-|-|500000|-500000|2",
                              "4|1|2026-03-09|-|-|Transfer from Cash|-|-|-|500000|-|500000|2"}));
        // 1000.00 - 200.00 + 50.00 = 850.00.
        QVERIFY(csvOf({"accounts"}).contains(QStringLiteral("1,Checking,,1000.00,850.00,,")));
        VERIFY_CLI(cli({"check"}), 0);

        // Deleting one side leaves the other, as in the register; check names it.
        const CliRun del = cli({"delete", "Cash", "3", "--yes"});
        // The delete succeeds but warns on stderr that the row belonged to transfer 2.
        VERIFY_CLI(del, 0);
        QVERIFY2(del.err.contains(QStringLiteral("transfer 2")), qPrintable(del.err));
        const CliRun check = cli({"check"});
        // The row left in Checking has lost its partner, so check now exits 1 and names it.
        VERIFY_CLI(check, 1);
        QVERIFY2((check.out + check.err).contains(QStringLiteral("Transfer from Cash")),
                 qPrintable(check.out + check.err));
    }

    // The destination row cannot be stored (a trigger in the register's file
    // stands for a full disk or a broken file): the transfer leaves neither
    // row, and both balances as they were.
    void transferFailingOnItsSecondRowLeavesNeither() {
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "1000"}), 0);
        VERIFY_CLI(cli({"accounts", "add", "Cash"}), 0);
        // Checking gets a row of its own before the snapshot is taken.
        VERIFY_CLI(cli({"add", "Checking", "--date", "2026-02-01", "--amount", "-1"}), 0);
        {
            Database db;
            db.open(folder());
            // The CheckRegister. prefix puts the trigger in that schema, with its table's file; it
            // aborts any insert for account 2, Cash, with the message "disk full".
            db.exec(QStringLiteral("CREATE TRIGGER CheckRegister.refuseCash BEFORE INSERT ON CheckRegister "
                                   "WHEN NEW.CrAcct = 2 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
            db.close();
        }
        const QStringList before = storedBooks(folder());
        // The Checking row would go in first and then the Cash row would be aborted; the test
        // requires that the first row is also gone.
        const CliRun t = cli({"transfer", "--from", "Checking", "--to", "Cash", "--amount", "200"});
        VERIFY_CLI(t, 1);
        QVERIFY2(t.err.contains(QStringLiteral("disk full")), qPrintable(t.err));
        QVERIFY(t.out.isEmpty());
        QCOMPARE(storedBooks(folder()), before);
        // Balances and rows still agree after the failed transfer.
        VERIFY_CLI(cli({"check"}), 0);
    }

    // add without --amount copies the payee's latest row in the account.
    void quickFill_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result"); // the new row's cells, or the message
        // An add with no --amount, the case that triggers the copy.
        const QStringList add{"add", "Cash", "--date", "2026-03-10"};
        // The payee matches "Corner Market" in any case but is stored as typed; the copy comes
        // from the 2 March row (-42.10, FOOD:GROC, weekly), not the older one from 20 February.
        QTest::newRow("history in this account: its latest row")
            << add + QStringList{"--payee", "corner MARKET"} << 0 << "corner MARKET|FOOD|GROC|weekly|-|421000|-421000";
        // An option given on the command line overrides the copied value, here the memo.
        QTest::newRow("options given win") << add + QStringList{"--payee", "Corner Market", "--memo", "special"} << 0
                                           << "Corner Market|FOOD|GROC|special|-|421000|-421000";
        // An explicitly given major category is not completed with the copied minor category.
        QTest::newRow("a category given keeps its own minor one")
            << add + QStringList{"--payee", "Corner Market", "--category", "FOOD"} << 0
            << "Corner Market|FOOD|-|weekly|-|421000|-421000";
        // With --amount given, no other field is copied: -1 is stored as credit 10000 and no
        // category is set.
        QTest::newRow("with --amount nothing is copied")
            << add + QStringList{"--payee", "Corner Market", "--amount", "-1"} << 0
            << "Corner Market|-|-|-|-|10000|-10000";
        // Gym appears only in Savings, so there is nothing in Cash to copy from.
        QTest::newRow("history in another account only")
            << add + QStringList{"--payee", "Gym"} << 2
            << "--amount is required: account 'Cash' has no earlier row of 'Gym' to copy it from";
        QTest::newRow("no history") << add + QStringList{"--payee", "New Shop"} << 2
                                    << "--amount is required: account 'Cash' has no earlier row of 'New Shop'";
        // Without a payee, there is no copy to look for.
        QTest::newRow("no payee") << add << 2 << "--amount is required";
    }
    void quickFill() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, result);
        VERIFY_CLI(cli({"accounts", "add", "Cash", "--opening", "100"}), 0);
        VERIFY_CLI(cli({"accounts", "add", "Savings"}), 0);
        VERIFY_CLI(cli({"categories", "add", "FOOD", "--description", "Food"}), 0);
        VERIFY_CLI(cli({"categories", "add-minor", "FOOD", "GROC", "--description", "Groceries"}), 0);
        VERIFY_CLI(cli({"add", "Cash", "--date", "2026-03-02", "--payee", "Corner Market", "--amount", "-42.10",
                        "--category", "FOOD:GROC", "--memo", "weekly"}),
                   0);
        VERIFY_CLI(cli({"add", "Cash", "--date", "2026-02-20", "--payee", "Corner Market", "--amount", "-30", "--memo",
                        "older"}),
                   0);
        // Gym's only row is in Savings, the basis for the refusal row that mentions another
        // account.
        VERIFY_CLI(cli({"add", "Savings", "--date", "2026-03-04", "--payee", "Gym", "--amount", "-30"}), 0);
        const QStringList before = storedBooks(folder());
        const CliRun r = cli(args);
        VERIFY_CLI(r, status);
        if (status != 0) {
            QVERIFY2(r.err.contains(result), qPrintable(r.err));
            QCOMPARE(storedBooks(folder()), before);
            return;
        }
        // The setup made three rows, so the new row is the fourth line, ahead of the account
        // lines.
        const QString added = storedBooks(folder()).at(3);
        // rowid|CrAcct|CrDate|CrNumber|CrPayee|CrMemo|CrChartMajorID|CrChartMinorID|CrClearedStat|Debit|Credit|Amount|Transfer
        const QStringList c = added.split(QLatin1Char('|'));
        // The chosen cells are in the order the data rows spell them: payee, major, minor, memo,
        // debit, credit, amount.
        QCOMPARE(QStringList({c[4], c[6], c[7], c[5], c[9], c[10], c[11]}).join(QLatin1Char('|')), result);
    }

    // edit and delete refuse a reconciled row, or a transfer row whose other
    // row is reconciled, unless --force is given.
    void reconciledRowsNeedForce_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The statement balance 937.60 is 1000.00 - 12.40 - 50.00.
        QTest::newRow("edit a reconciled row")
            << QStringList{"edit", "Checking", "1", "--memo", "x"}
            << "Row 1 of account 'Checking' (2026-03-01, Bakery, -12.40) is not changed. It is reconciled with the "
               "statement of 2026-03-31 (ending balance 937.60). Give --force to change it anyway.";
        QTest::newRow("delete a reconciled row")
            << QStringList{"delete", "Checking", "1", "--yes"}
            << "Row 1 of account 'Checking' (2026-03-01, Bakery, -12.40) is not deleted. It is reconciled";
        // Row 3 is the Cash side of the transfer, and its partner row 2 in Checking is reconciled.
        QTest::newRow("edit a transfer row whose other row is reconciled")
            << QStringList{"edit", "Cash", "3", "--amount", "60"}
            << "Its other transfer row, in Checking, is reconciled with the statement of 2026-03-31";
    }
    void reconciledRowsNeedForce() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "1000"}), 0);
        VERIFY_CLI(cli({"accounts", "add", "Cash"}), 0);
        VERIFY_CLI(cli({"add", "Checking", "--date", "2026-03-01", "--payee", "Bakery", "--amount", "-12.40"}), 0);
        VERIFY_CLI(cli({"transfer", "--from", "Checking", "--to", "Cash", "--amount", "50", "--date", "2026-03-05"}),
                   0);
        // Marks row 1 (Bakery) and row 2 (the Checking side of the transfer) as reconciled against
        // the statement.
        VERIFY_CLI(cli({"reconcile", "Checking", "--date", "2026-03-31", "--balance", "937.60", "--mark", "1,2"}), 0);
        const QStringList before = storedBooks(folder());
        const CliRun refused = cli(args);
        VERIFY_CLI(refused, 1);
        QVERIFY2(refused.err.contains(message), qPrintable(refused.err));
        QCOMPARE(storedBooks(folder()), before);
        // The same command with --force goes through and changes the stored books.
        VERIFY_CLI(cli(args + QStringList{"--force"}), 0);
        QVERIFY(storedBooks(folder()) != before);
    }

    // The register window's Balance column against 'ledgrove-cli register',
    // on an account of 1,500 rows read page by page, after edits made in the
    // window.
    void balanceColumnAgreesWithRegister() {
        QStringList window;
        {
            // The window's books are built in the fixture's own folder, in their own scope, and
            // copied into this test's folder afterwards.
            RegisterFixture f;
            Database& db = f.dm().database();
            // A single transaction around the 1500 inserts.
            db.exec(QStringLiteral("BEGIN"));
            // Three rows per day (i / 3), so the dates run over 500 days from 1 January 2024; each
            // row is money out of 1.00 plus i cents.
            for (int i = 0; i < 1500; ++i)
                db.exec(QStringLiteral("INSERT INTO CheckRegister (CrAcct, CrDate, CrPayee, CrAmountCredit, "
                                       "CrTransAmount) VALUES (:a, :d, :p, :c, :t)"),
                        {{QStringLiteral("a"), f.savings},
                         {QStringLiteral("d"), QDate(2024, 1, 1).addDays(i / 3)},
                         {QStringLiteral("p"), QStringLiteral("Row %1").arg(i)},
                         {QStringLiteral("c"), QVariant::fromValue(Currency::fromCents(100 + i))},
                         {QStringLiteral("t"), QVariant::fromValue(Currency::fromCents(-100 - i))}});
            db.exec(QStringLiteral("COMMIT"));
            // 500000000 ten-thousandths is 50,000.00; the balance is set to the opening amount
            // plus the sum of the rows, so the two agree.
            db.exec(QStringLiteral("UPDATE Accounts SET AccBegBal = 500000000, AccBalance = 500000000 + "
                                   "(SELECT SUM(CrTransAmount) FROM CheckRegister WHERE CrAcct = :a) "
                                   "WHERE AccNumber = :a"),
                    {{QStringLiteral("a"), f.savings}});
            f.books.refreshViews();
            f.books.select(f.savings);
            // All 1500 rows must be in the model.
            QCOMPARE(f.reg()->rowCount(), 1500);
            // Shown balances read before the edits, at both ends and in the middle.
            for (int row : {0, 1499, 700})
                QVERIFY(!f.cell(row, "RunningBalance").data().toString().isEmpty());
            // An amount changed early on, a row deleted in the middle, a row added.
            f.type(10, "CrAmountCredit", QStringLiteral("2,000.00"), Qt::Key_Return);
            f.reg()->moveTo(700);
            // The delete asks a yes/no question; the scripted answer is yes.
            f.books.prompts().expect(ScriptedPrompts::Kind::YesNo, QStringLiteral("Delete the row"), true);
            f.navigator(DBNavigator::Delete);
            f.navigator(DBNavigator::Insert);
            const int row = f.reg()->currentRow();
            // The new row is dated 1 March 2024, which places it in the middle of the date order.
            f.type(row, "CrDate", QStringLiteral("3/1/2024"));
            f.type(row, "CrAmountDebit", QStringLiteral("123.45"));
            f.navigator(DBNavigator::Post);
            // Every scripted prompt must have been used.
            VERIFY_PROMPTS(f.books.prompts());
            // Each window line holds the row ID and the Balance cell's Currency value in plain
            // format, the same form as the CLI's CSV.
            for (int r = 0; r < f.reg()->rowCount(); ++r)
                window << QStringLiteral("%1,%2")
                              .arg(f.reg()->rowIdAt(r))
                              .arg(f.cell(r, "RunningBalance").data(Qt::UserRole).value<Currency>().formatPlain());
            // The window is closed and the files are released before they are copied.
            f.main.reset();
            f.dm().CloseAllTables();
            f.dm().database().close();
            // Every .nx1 file of the books is copied, so the command line reads the same rows that
            // the window saved.
            for (const QString& file : QDir(f.books.folder()).entryList({QStringLiteral("*.nx1")}, QDir::Files))
                QVERIFY(QFile::copy(QDir(f.books.folder()).filePath(file), QDir(folder()).filePath(file)));
        }
        const CliRun listed = cli({"register", "Savings", "--output", "csv"});
        VERIFY_CLI(listed, 0);
        QStringList cliLines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!cliLines.isEmpty());
        cliLines.removeFirst(); // the heading
        QStringList viaCli;
        // From each CSV line, the first field (ID) and the last field (Balance) are kept, to match
        // the window's lines.
        for (const QString& line : cliLines)
            viaCli << line.section(QLatin1Char(','), 0, 0) + QLatin1Char(',') + line.section(QLatin1Char(','), -1);
        // 1500 rows: one deleted and one added.
        QCOMPARE(window.size(), 1500);
        // The IDs must be in the same order with the same running balances.
        QCOMPARE(viaCli, window);
    }

    // One table of entries, each made in the window on one set of books and
    // on the command line on another: the same stored rows and balances.
    void sameRowsAsTheWindow_data() {
        QTest::addColumn<QStringList>("typed"); // field=text in the register window; "transfer=AMOUNT" for the window
        QTest::addColumn<QStringList>("args");  // the same entry on the command line
        // Money out in the window goes into the credit column as a positive amount; on the command
        // line it is a negative --amount.
        QTest::newRow("money out, with a major category")
            << QStringList{"CrDate=6/5/2025", "CrPayee=Bakery", "CrChartMajorDesc=Food", "CrAmountCredit=12.50"}
            << QStringList{"add",    "Checking",   "--date", "2025-06-05", "--payee",
                           "Bakery", "--category", "Food",   "--amount",   "-12.50"};
        // The window takes the grouped "1,200.00", the command line the plain "1200".
        QTest::newRow("money in, grouped, with a memo")
            << QStringList{"CrDate=6/6/2025", "CrPayee=Salary", "CrMemo=June", "CrAmountDebit=1,200.00"}
            << QStringList{"add",    "Checking", "--date", "2025-06-06", "--payee",
                           "Salary", "--memo",   "June",   "--amount",   "1200"};
        // The command line names the major by code and the minor by description.
        QTest::newRow("a minor category and a cleared code")
            << QStringList{"CrDate=6/7/2025", "CrChartMajorDesc=Food", "CrChartMinorDesc=Groceries", "CrClearedStat=C",
                           "CrAmountCredit=3"}
            << QStringList{"add",       "Checking", "--date",   "2025-06-07", "--category", "FOOD:Groceries",
                           "--cleared", "C",        "--amount", "-3"};
        // Over fifty characters; both faces must store the same text, whatever the column keeps.
        QTest::newRow("payee longer than the column")
            << QStringList{"CrDate=6/2/2025", "CrPayee=A payee whose name is longer than the fifty characters kept",
                           "CrAmountCredit=0.01"}
            << QStringList{"add",        "Checking", "--date",
                           "2025-06-02", "--payee",  "A payee whose name is longer than the fifty characters kept",
                           "--amount",   "-0.01"};
        // A zero amount entered as money in.
        QTest::newRow("zero") << QStringList{"CrDate=6/8/2025", "CrPayee=Nothing", "CrAmountDebit=0"}
                              << QStringList{"add",     "Checking", "--date",   "2025-06-08",
                                             "--payee", "Nothing",  "--amount", "0"};
        // The window's transfer date is left at its default, while the command line gives
        // 2025-06-15.
        QTest::newRow("transfer") << QStringList{"transfer=250.00"}
                                  << QStringList{"transfer", "--from", "Checking", "--to",      "Savings",
                                                 "--amount", "250.00", "--date",   "2025-06-15"};
    }
    // Each entry is made once in the register or transfer window, and once on a command-line set
    // of books built to match.
    void sameRowsAsTheWindow() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, args);
        QStringList viaWindow;
        {
            // Checking (100.00; GROCER -25.00 on 6/1, amazon -10.00 on 6/3) and Savings; today is 2025-06-15.
            RegisterFixture f;
            f.books.addMajor(QStringLiteral("FOOD"), QStringLiteral("Food"));
            f.books.addMinor(QStringLiteral("FOOD"), QStringLiteral("GROC"), QStringLiteral("Groceries"));
            f.books.refreshViews();
            f.books.select(f.checking);
            if (typed.first().startsWith(QLatin1String("transfer="))) {
                TfrmTransfer form(f.dm());
                form.show();
                QVERIFY(QTest::qWaitForWindowExposed(&form));
                // Accounts are picked by number, which each combo box holds as item data.
                form.cbFrom->setCurrentIndex(form.cbFrom->findData(f.checking));
                form.cbTo->setCurrentIndex(form.cbTo->findData(f.savings));
                // Only the amount is typed, the text after '='.
                QTest::keyClicks(form.edAmount, typed.first().section(QLatin1Char('='), 1));
                QTest::mouseClick(form.btnOK, Qt::LeftButton);
            } else {
                f.navigator(DBNavigator::Insert);
                const int row = f.reg()->currentRow();
                for (const QString& entry : typed) {
                    const QByteArray field = entry.section(QLatin1Char('='), 0, 0).toLatin1();
                    const QString text = entry.section(QLatin1Char('='), 1);
                    if (field.endsWith("Desc")) { // a category, picked from its drop-down
                        auto* combo = qobject_cast<QComboBox*>(f.open(row, field.constData()));
                        QVERIFY(combo);
                        const int index = combo->findText(text);
                        QVERIFY2(index > 0, qPrintable(text));
                        combo->setCurrentIndex(index);
                        // setCurrentIndex does not emit activated, since Qt emits it only for a
                        // user's choice, so it is emitted here as a pick from the list would do.
                        emit combo->activated(index);
                        // Tab leaves the editor, so the choice is committed to the row.
                        QTest::keyClick(combo, Qt::Key_Tab);
                    } else {
                        f.type(row, field.constData(), text);
                    }
                }
                f.navigator(DBNavigator::Post);
                // Browse state after Post means the row was saved, not left in edit.
                QCOMPARE(f.reg()->state(), TableView::State::Browse);
            }
            VERIFY_PROMPTS(f.books.prompts());
            // The window is closed before its folder is read.
            f.main.reset();
            viaWindow = storedBooks(f.books.folder());
        }

        // These books are set up to match the fixture: Checking with 100.00 and Savings, both of
        // type Checking, the FOOD/GROC codes and the two seeded rows below.
        VERIFY_CLI(cli({"accounts", "add", "Checking", "--opening", "100", "--type", "Checking"}), 0);
        VERIFY_CLI(cli({"accounts", "add", "Savings", "--type", "Checking"}), 0);
        VERIFY_CLI(cli({"categories", "add", "FOOD", "--description", "Food"}), 0);
        VERIFY_CLI(cli({"categories", "add-minor", "FOOD", "GROC", "--description", "Groceries"}), 0);
        VERIFY_CLI(cli({"add", "Checking", "--date", "2025-06-01", "--amount", "-25", "--payee", "GROCER"}), 0);
        VERIFY_CLI(cli({"add", "Checking", "--date", "2025-06-03", "--amount", "-10", "--payee", "amazon mktp us*2k4"}),
                   0);
        // The two seeded rows come first in both snapshots; mid(2) drops them, so only the entry's
        // own rows and the account balances are compared.
        VERIFY_CLI(cli(args), 0);
        // The fixture's two rows were written by SQL, not as either face writes them.
        QCOMPARE(storedBooks(folder()).mid(2), viaWindow.mid(2));
    }
};

LEDGROVE_TEST_MAIN(TestCliEntries)
#include "tst_clientries.moc"
