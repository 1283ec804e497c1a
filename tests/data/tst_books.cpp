// The books engine: register rows typed through the register view the way a
// user types them, and the engine's own calls, with every stored balance
// checked against the beginning balance plus the SQL sum after each step.
#include "BalanceRepair.h"
#include "Books.h"
#include "LedgroveError.h"
#include "TestBooks.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <limits>

namespace {

const QString kStepEnv = QStringLiteral("LEDGROVE_TEST_TRANSFER_KILL_AT");

Currency money(const char* text) {
    return *Currency::parsePlain(QString::fromLatin1(text));
}

// An amount as the user types it in the current locale (decimal mark, no grouping).
QString typed(const char* plain) {
    return QLocale().toString(money(plain).toDouble(), 'f', 2);
}

// Every account's stored balance equals its beginning balance plus its rows.
QString balanceFaults(TDataModule2& dm) {
    QStringList faults;
    const SqlResult r = dm.database().query(QStringLiteral(
        "SELECT a.AccNumber, a.AccBalance, a.AccBegBal + COALESCE((SELECT SUM(CrTransAmount) FROM CheckRegister c "
        "WHERE c.CrAcct = a.AccNumber), 0) FROM Accounts a"));
    for (const SqlRow& row : r.rows)
        if (row[1].isNull() || row[1].toLongLong() != row[2].toLongLong())
            faults << QStringLiteral("account %1: stored %2, rows give %3")
                          .arg(row[0].toString(), row[1].toString(), row[2].toString());
    return faults.join(QStringLiteral("; "));
}

#define VERIFY_BALANCES(dm, where)                                                                                     \
    do {                                                                                                               \
        const QString f = balanceFaults(dm);                                                                           \
        QVERIFY2(f.isEmpty(), qPrintable(QString(where) + ": " + f));                                                  \
    } while (0)

} // namespace

class TestBooksEngine : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Sequences of what a user does, one word per step:
    //   credit A X / debit A X   a new row typed into A's register with X under "Credit" / "Debit"
    //   edit A N credit X        row N of A's register (date order) gets X under "Credit" ("-" clears it)
    //   amount A N X             X typed under "Amount" of row N
    //   delete A N               row N deleted
    //   cancel A X               a new row typed with X under "Credit", then abandoned (Esc)
    //   transfer A B X           the engine's transfer of X from A to B
    //   api A X                  Books::append of X to A (the command line's way)
    //   begbal A X               A's beginning balance changed in the account window's view
    void sequences_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("steps");
        const QList<std::pair<const char*, QStringList>> sequences = {
            {"append and delete", {"credit A 50.00", "debit A 20.25", "delete A 0", "credit B 0.01"}},
            {"edit amounts",
             {"credit A 40.00", "edit A 0 debit 15.00", "edit A 0 credit -", "edit A 0 credit 1234.56"}},
            {"typed amount stays", {"debit A 12.50", "amount A 0 99.99", "edit A 0 debit 1.00"}},
            {"cancel leaves nothing", {"credit A 10.00", "cancel A 500.00", "cancel B 7.00"}},
            {"transfers", {"transfer A B 100.00", "transfer B A 0.00", "transfer A B -30.00", "delete B 0"}},
            {"mixed faces", {"api A 1000.00", "credit A 5.00", "api B -0.50", "edit A 1 debit 2.00", "delete A 0"}},
            {"beginning balance", {"credit A 10.00", "begbal A 250.00", "debit A 60.00", "begbal B -5.00"}},
        };
        for (const char* locale : {"en_US", "de_DE", "fr_FR", "C"})
            for (const auto& [name, steps] : sequences)
                QTest::addRow("%s %s", name, locale) << QString::fromLatin1(locale) << steps;
    }
    void sequences() {
        QFETCH(QString, locale);
        QFETCH(QStringList, steps);
        TestBooks books;
        QLocale::setDefault(QLocale(locale));
        TDataModule2& dm = books.dm();
        QHash<QString, int> account{{"A", books.addAccount("Checking", money("100.00"))},
                                    {"B", books.addAccount("Savings", money("-3.00"))}};
        TableView* reg = dm.nxCkReg;
        for (const QString& step : steps) {
            const QStringList w = step.split(' ');
            const int acc = account.value(w[1]);
            if (w[0] != "transfer" && w[0] != "api")
                books.select(acc);
            if (w[0] == "credit" || w[0] == "debit" || w[0] == "cancel") {
                reg->append();
                reg->setText("CrDate",
                             QLocale().toString(QDate(2025, 5, 1 + reg->rowCount() % 28), QLocale::ShortFormat));
                reg->setText(w[0] == "debit" ? "CrAmountCredit" : "CrAmountDebit", typed(qPrintable(w[2])));
                if (w[0] == "cancel")
                    reg->cancel();
                else
                    reg->post();
            } else if (w[0] == "edit") {
                reg->moveTo(w[2].toInt());
                reg->setText(w[3] == "debit" ? "CrAmountCredit" : "CrAmountDebit",
                             w[4] == "-" ? QString() : typed(qPrintable(w[4])));
                reg->post();
            } else if (w[0] == "amount") {
                reg->moveTo(w[2].toInt());
                reg->setText("CrTransAmount", typed(qPrintable(w[3])));
                reg->post();
                QCOMPARE(reg->asCurrency("CrTransAmount"), money(qPrintable(w[3])));
            } else if (w[0] == "delete") {
                reg->moveTo(w[2].toInt());
                reg->remove();
            } else if (w[0] == "transfer") {
                dm.books().transfer({acc, "Transfer to " + w[2]}, {account.value(w[2]), "Transfer from " + w[1]},
                                    money(qPrintable(w[3])), QDate(2025, 5, 3));
            } else if (w[0] == "api") {
                RegisterRow row;
                row.date = QDate(2025, 5, 2);
                row.setAmount(money(qPrintable(w[2])));
                dm.books().append(acc, row);
            } else if (w[0] == "begbal") {
                dm.nxAccounts->edit();
                dm.nxAccounts->setText("AccBegBal", typed(qPrintable(w[2])));
                dm.nxAccounts->post();
            }
            VERIFY_BALANCES(dm, step);
            // What the window shows follows what is stored.
            for (int row = 0; row < dm.nxAccounts->rowCount(); ++row)
                QCOMPARE(dm.nxAccounts->valueAt(row, dm.nxAccounts->fieldIndex("AccBalance")).value<Currency>(),
                         books.storedBalance(dm.nxAccounts->rowIdAt(row)));
        }
        QVERIFY(dm.books().unpairedTransfers().isEmpty() || steps.contains("delete B 0"));
    }

    // The sign rule as the register applies it while a row is typed.
    void signRule_data() {
        QTest::addColumn<QStringList>("typing"); // field=value, in order
        QTest::addColumn<QString>("amount");
        QTest::newRow("credit less debit") << QStringList{"CrAmountCredit=15.00", "CrAmountDebit=40.00"} << "25.00";
        QTest::newRow("credit cleared") << QStringList{"CrAmountCredit=15.00", "CrAmountDebit=40.00", "CrAmountDebit="}
                                        << "-15.00";
        QTest::newRow("debit alone") << QStringList{"CrAmountCredit=12.50"} << "-12.50";
        QTest::newRow("typed amount overwritten by a credit")
            << QStringList{"CrTransAmount=7.00", "CrAmountDebit=3.00"} << "3.00";
        QTest::newRow("typed amount after credit stays")
            << QStringList{"CrAmountDebit=3.00", "CrTransAmount=7.00"} << "7.00";
    }
    void signRule() {
        QFETCH(QStringList, typing);
        QFETCH(QString, amount);
        TestBooks books;
        const int acc = books.addAccount("Checking", money("0.00"));
        books.select(acc);
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue("CrDate", QDate(2025, 1, 2));
        for (const QString& t : typing) {
            const QStringList kv = t.split('=');
            reg->setText(kv[0], kv[1]);
        }
        QCOMPARE(reg->asCurrency("CrTransAmount"), money(qPrintable(amount)));
        reg->post();
        QCOMPARE(books.storedBalance(acc), money(qPrintable(amount)));
        QCOMPARE(Books::signedAmount(QVariant(), QVariant::fromValue(money("2.00"))), money("-2.00"));
    }

    // Texts longer than their column are cut at a character boundary, by the
    // view and by the engine alike.
    void fieldLimits_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x92\xB0"); // one character, two UTF-16 units
        QTest::newRow("payee of 50") << "CrPayee" << QString(50, 'p') << QString(50, 'p');
        QTest::newRow("payee of 51") << "CrPayee" << QString(51, 'p') << QString(50, 'p');
        QTest::newRow("pair across the payee's end") << "CrPayee" << QString(49, 'p') + emoji << QString(49, 'p');
        QTest::newRow("pair inside the payee")
            << "CrPayee" << QString(48, 'p') + emoji + "x" << QString(48, 'p') + emoji;
        QTest::newRow("memo of 101") << "CrMemo" << QString(101, 'm') << QString(100, 'm');
        QTest::newRow("pair across the memo's end") << "CrMemo" << QString(99, 'm') + emoji << QString(99, 'm');
    }
    void fieldLimits() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        TestBooks books;
        const int acc = books.addAccount("Checking", money("0.00"));
        books.select(acc);
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue("CrDate", QDate(2025, 1, 2));
        reg->setText(field, text);
        reg->post();
        QVector<QVariant> values = RegisterRow().values();
        values[Schema::require("CheckRegister").columnIndex(field)] = text;
        RegisterRow row = RegisterRow::fromValues(values);
        row.date = QDate(2025, 1, 3);
        books.dm().books().append(acc, row);
        const SqlResult r = books.dm().database().query("SELECT " + field + " FROM CheckRegister ORDER BY rowid");
        QCOMPARE(r.rows.size(), 2);
        QCOMPARE(r.rows[0][0].toString(), stored);
        QCOMPARE(r.rows[1][0].toString(), stored);
    }

    void transferWritesBothRowsOrNone() {
        TestBooks books;
        TDataModule2& dm = books.dm();
        const int a = books.addAccount("Checking", money("100.00"));
        const int b = books.addAccount("Savings", money("0.00"));
        books.select(a);
        const int id = dm.books().transfer({a, "Transfer to Savings"}, {b, "Transfer from Checking"}, money("100.00"),
                                           QDate(2025, 6, 1));
        QCOMPARE(id, 1);
        QCOMPARE(books.rowCount("CheckRegister", QString("CrTransferID = %1").arg(id)), 2);
        QCOMPARE(books.rowCount("CheckRegister", "CrAcct = " + QString::number(a) +
                                                     " AND CrAmountCredit = 1000000 AND CrAmountDebit IS NULL AND "
                                                     "CrTransAmount = -1000000 AND CrMemo = 'Transfer to Savings'"),
                 1);
        QCOMPARE(books.storedBalance(a), money("0.00"));
        QCOMPARE(books.storedBalance(b), money("100.00"));
        // The register of the current account shows its new row at once.
        QCOMPARE(dm.nxCkReg->rowCount(), 1);
        QVERIFY(dm.books().unpairedTransfers().isEmpty());

        // Refusals write nothing and use no identifier.
        QVERIFY_THROWS_EXCEPTION(LedgroveError, dm.books().transfer({a, "x"}, {a, "y"}, money("1.00"), QDate()));
        dm.database().exec("UPDATE Accounts SET AccBalance = 9223372036854775000 WHERE AccNumber = " +
                           QString::number(b));
        try {
            dm.books().transfer({a, "x"}, {b, "y"}, money("1.00"), QDate(2025, 6, 2));
            QFAIL("a transfer beyond the balance's range was written");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().contains(QString("account %1").arg(b)), qPrintable(e.message()));
        }
        QCOMPARE(books.rowCount("CheckRegister"), 2);
        QCOMPARE(books.rowCount("IDGenerator", "NextID = 2"), 1);

        // A row that cannot be stored takes the other with it.
        dm.database().exec("CREATE TRIGGER CheckRegister.refuse BEFORE INSERT ON CheckRegister WHEN NEW.CrAcct = " +
                           QString::number(a) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        dm.database().exec("UPDATE Accounts SET AccBalance = 0 WHERE AccNumber = " + QString::number(b));
        QVERIFY_THROWS_EXCEPTION(LedgroveError,
                                 dm.books().transfer({b, "x"}, {a, "y"}, money("5.00"), QDate(2025, 6, 3)));
        QCOMPARE(books.rowCount("CheckRegister"), 2);
        QCOMPARE(books.storedBalance(b), money("0.00"));
    }

    // A transfer killed at each of its steps: the next open finds both rows or
    // neither, and stored balances that match them.
    void transferKilledAtEveryStep_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("rows");
        QTest::newRow("after the identifier") << "id" << 0;
        QTest::newRow("after the source row") << "source" << 0;
        QTest::newRow("after the destination row") << "destination" << 0;
        QTest::newRow("after the balances, before the commit") << "balance" << 0;
        QTest::newRow("after the commit") << "commit" << 2;
    }
    void transferKilledAtEveryStep() {
        QFETCH(QString, step);
        QFETCH(int, rows);
        TestBooks books;
        const int a = books.addAccount("Checking", money("100.00"));
        const int b = books.addAccount("Savings", money("5.00"));
        books.dm().CloseAllTables();
        books.dm().database().close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kStepEnv, step + ":" + books.folder());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        TDataModule2 after(books.folder());
        after.DataModuleCreate();
        RepairStoredBalances(after);
        const SqlResult r = after.database().query("SELECT COUNT(*) FROM CheckRegister");
        QCOMPARE(int(r.rows[0][0].toLongLong()), rows);
        QVERIFY(after.books().unpairedTransfers().isEmpty());
        VERIFY_BALANCES(after, step);
        Q_UNUSED(a);
        Q_UNUSED(b);
    }

    // Balances beyond what AccBalance holds are refused before anything is
    // written, naming the account; the books still open.
    void overflowRefused() {
        TestBooks books;
        TDataModule2& dm = books.dm();
        const int a = books.addAccount("Big", money("0.00"));
        books.select(a);
        const Currency top = money("999999999999.99");
        RegisterSum total = 0;
        for (int i = 0; i < 1000; ++i)
            total += top.raw();
        QVERIFY_THROWS_EXCEPTION(LedgroveError, dm.books().checkFits(a, total));
        dm.books().checkFits(a, RegisterSum(top.raw()) * 9); // fits: nothing thrown

        // Row by row, through the view inside a batch (as the import posts):
        // the first row that would overflow is refused, the ones before stay.
        dm.holdBalanceRefresh();
        int posted = 0;
        try {
            for (; posted < 1000; ++posted) {
                dm.nxCkReg->append();
                dm.nxCkReg->setValue("CrDate", QDate(2025, 1, 1));
                dm.nxCkReg->setValue("CrAmountDebit", QVariant::fromValue(top));
                dm.nxCkReg->post();
            }
            QFAIL("every row posted");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().contains(QString("account %1").arg(a)), qPrintable(e.message()));
            dm.nxCkReg->cancel();
        }
        dm.releaseBalanceRefresh();
        QCOMPARE(posted, 922);
        QCOMPARE(books.rowCount("CheckRegister"), posted);
        VERIFY_BALANCES(dm, "after the refusal");

        // Rows that add up beyond a balance (written behind the engine's back)
        // do not lock the books out: the repair names the account and the open succeeds.
        dm.database().exec("INSERT INTO CheckRegister (CrAcct, CrDate, CrTransAmount) VALUES (" + QString::number(a) +
                           ", '2025-01-01', 9223372036854775807)");
        QStringList beyond;
        QCOMPARE(dm.books().repairBalances(&beyond), 0);
        QCOMPARE(beyond, QStringList{QString("%1 (Big)").arg(a)});
        TDataModule2 again(books.folder());
        again.DataModuleCreate();
        RepairStoredBalances(again);
        QVERIFY(again.nxAccounts->rowCount() == 1);
    }

    void counterAndStamp() {
        TestBooks books;
        const int a = books.addAccount("Checking", money("1.00"));
        books.select(a);
        books.dm().database().exec("UPDATE IDGenerator SET NextID = 7");
        QCOMPARE(books.dm().books().GetNextID("TransferID"), 7);
        QCOMPARE(books.rowCount("IDGenerator", "NextID = 8"), 1);
        QVERIFY_THROWS_EXCEPTION(LedgroveError, books.dm().books().GetNextID("Nope"));
        books.dm().books().stampImport(a, QDate(2025, 6, 15));
        QCOMPARE(books.dm().nxAccounts->asDate("AccLastImportDate"), QDate(2025, 6, 15));
        QCOMPARE(books.storedBalance(a), money("1.00"));
    }

    // A statement reconciled from rows typed into the register: refused, with
    // nothing marked, until the marked rows meet the statement; the next one
    // starts where it ended.
    void reconcileFromTypedRows() {
        TestBooks books;
        const int a = books.addAccount("Checking", money("100.00"));
        const int other = books.addAccount("Savings");
        books.select(a);
        TableView* reg = books.dm().nxCkReg;
        QList<qint64> rows;
        const auto type = [&](const QDate& day, const char* debit, const char* status) {
            reg->append();
            reg->setValue("CrDate", day);
            reg->setText("CrAmountCredit", typed(debit));
            reg->setText("CrClearedStat", status);
            reg->post();
            rows << reg->rowIdAt(reg->currentRow());
        };
        type(QDate(2026, 11, 3), "20.00", "C");
        type(QDate(2026, 11, 9), "5.80", "");
        type(QDate(2026, 12, 4), "1.00", "");
        Books& engine = books.dm().books();
        QCOMPARE(engine.reconciledBalance(a), RegisterSum(money("100.00").raw()));
        const QDate nov30(2026, 11, 30);
        const auto refused = [&](int account, Currency balance, const QList<qint64>& marked, const char* says) {
            try {
                engine.reconcile(account, nov30, balance, marked);
                QFAIL("not refused");
            } catch (const LedgroveError& e) {
                QVERIFY2(e.message().contains(QLatin1String(says)), qPrintable(e.message()));
            }
            QCOMPARE(books.rowCount("CheckRegister", "CrClearedStat = 'R'"), 0);
            QCOMPARE(books.rowCount("Reconciliations"), 0);
        };
        refused(a, money("74.20"), {rows[0]}, "The difference is -5.80, not 0.00");
        refused(a, money("80.00"), {rows[0], rows[2]}, "dated after the statement's date");
        refused(other, money("-20.00"), {rows[0]}, "not a row of account");
        QCOMPARE(engine.balanceAsOf(a, nov30), RegisterSum(money("74.20").raw()));

        engine.reconcile(a, nov30, money("80.00"), {rows[0]});
        QCOMPARE(books.rowCount("CheckRegister", "CrClearedStat = 'R'"), 1);
        QCOMPARE(books.rowCount("Reconciliations", "rcDate = '2026-11-30' AND rcBalance = 800000 AND rcRows = 1"), 1);
        QCOMPARE(engine.reconciledBalance(a), RegisterSum(money("80.00").raw()));
        try {
            engine.reconcile(a, QDate(2026, 12, 31), money("80.00"), {rows[0]});
            QFAIL("a reconciled row marked again");
        } catch (const LedgroveError& e) {
            QVERIFY(e.message().contains(QLatin1String("reconciled already")));
        }
        // The next statement starts from 80.00.
        engine.reconcile(a, QDate(2026, 12, 31), money("73.20"), {rows[1], rows[2]});
        QCOMPARE(books.rowCount("CheckRegister", "CrClearedStat = 'R'"), 3);
        QCOMPARE(books.rowCount("Reconciliations"), 2);
        QCOMPARE(books.storedBalance(a), money("73.20"));
        VERIFY_BALANCES(books.dm(), "after reconciling");
    }
};

namespace {

// The child of transferKilledAtEveryStep: one transfer, killed at the named step.
int transferChild(const QString& stepAndFolder) {
    const QString step = stepAndFolder.section(':', 0, 0);
    const QString folder = stepAndFolder.section(':', 1);
    TDataModule2 dm(folder);
    dm.DataModuleCreate();
    const QByteArray wanted = step.toLatin1();
    Books::setStepHook([wanted](const char* at) {
        if (wanted == at)
            std::raise(SIGKILL);
    });
    dm.books().transfer({1, "Transfer to Savings"}, {2, "Transfer from Checking"}, Currency::fromUnits(40),
                        QDate(2025, 6, 1));
    return 0; // not reached: the step kills the process
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(qPrintable(kStepEnv)))
        return transferChild(qEnvironmentVariable(qPrintable(kStepEnv)));
    TestBooksEngine tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_books.moc"
