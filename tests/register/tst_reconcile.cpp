// Reconciling an account against a bank statement in the reconcile window:
// a statement typed in, rows ticked, the difference shown as they are, Finish
// only at 0.00, and the next statement starting from the last one.
#include "Clock.h"
#include "DateEntry.h"
#include "Dates.h"
#include "ImportRun.h"
#include "LedgroveError.h"
#include "Progress.h"
#include "Reconciliation.h"
#include "TestBooks.h"
#include "TfrmMain.h"
#include "TfrmReconcile.h"

#include "AccountListModel.h"

#include <QAbstractItemModelTester>
#include <QBrush>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

Currency money(const char* text) {
    return *Currency::parsePlain(QString::fromLatin1(text));
}

// An amount as the user types it in the current locale.
QString typed(const char* plain) {
    return money(plain).format();
}

struct Fixture {
    TestBooks books;
    int account = 0;
    QList<qint64> rows;
    Fixture() {
        account = books.addAccount(QStringLiteral("Checking"), money("100.00"));
        books.select(account);
    }
    // A row typed into the register: money out under "Debit", its cleared code.
    qint64 type(const QDate& day, const char* debit, const QString& payee, const QString& cleared = QString()) {
        TableView* reg = books.dm().nxCkReg;
        reg->append();
        reg->setValue(QStringLiteral("CrDate"), day);
        reg->setText(QStringLiteral("CrPayee"), payee);
        reg->setText(QStringLiteral("CrAmountCredit"), typed(debit));
        if (!cleared.isEmpty())
            reg->setText(QStringLiteral("CrClearedStat"), cleared);
        reg->post();
        rows << reg->rowIdAt(reg->currentRow());
        return rows.last();
    }
    int reconciled() { return books.rowCount(QStringLiteral("CheckRegister"), QStringLiteral("CrClearedStat = 'R'")); }
};

// Types the statement as the user does: the date, then the balance.
void enterStatement(TfrmReconcile& w, const QDate& day, const QString& balance) {
    QLineEdit* date = w.edStatementDate->lineEdit();
    date->selectAll();
    QTest::keyClicks(date, Dates::format(day));
    QTest::keyClick(date, Qt::Key_Return);
    w.edEndingBalance->selectAll();
    QTest::keyClicks(w.edEndingBalance, balance);
}

// Ticks or unticks the row holding `rowid`, with the space bar as a user does.
void toggle(TfrmReconcile& w, qint64 rowid) {
    for (int i = 0; i < w.grdRows->rowCount(); ++i)
        if (w.grdRows->item(i, 0)->data(Qt::UserRole).toLongLong() == rowid) {
            w.grdRows->setCurrentCell(i, 0);
            QTest::keyClick(w.grdRows, Qt::Key_Space);
            return;
        }
    QFAIL("row not listed");
}

} // namespace

class TestReconcile : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void typedStatement_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("fr_FR") << "fr_FR";
        QTest::newRow("C") << "C";
    }
    void typedStatement() {
        QFETCH(QString, locale);
        Fixture f; // pins en_US: the locale comes after it
        QLocale::setDefault(QLocale(locale));
        const qint64 rent = f.type(QDate(2026, 11, 3), "1000.00", QStringLiteral("RENT"), QStringLiteral("C"));
        const qint64 coffee = f.type(QDate(2026, 11, 9), "5.80", QStringLiteral("COFFEE"));
        f.type(QDate(2026, 12, 4), "1.00", QStringLiteral("LATER"));
        TfrmReconcile w(f.books.dm(), f.account);
        w.show();
        // Nothing kept from an import: today's date, no balance, no Finish.
        QCOMPARE(w.edStatementDate->date(), Clock::today());
        QVERIFY(!w.btnFinish->isEnabled());

        enterStatement(w, QDate(2026, 11, 30), typed("-905.80"));
        // The row after the statement's date is not listed; the cleared one is ticked.
        QCOMPARE(w.grdRows->rowCount(), 2);
        QCOMPARE(w.tickedRows(), QList<qint64>{rent});
        QCOMPARE(w.lblStart->text(), typed("100.00"));
        QCOMPARE(w.lblDifference->text(), QStringLiteral("Difference: %1").arg(typed("-5.80")));
        QVERIFY(!w.btnFinish->isEnabled());
        // Finish refused at a difference that is not 0.00, even if pressed
        // through the engine: nothing is marked.
        QVERIFY_THROWS_EXCEPTION(LedgroveError, w.btnFinishClick());
        QCOMPARE(f.reconciled(), 0);
        QCOMPARE(f.books.rowCount(QStringLiteral("Reconciliations")), 0);

        toggle(w, coffee);
        QCOMPARE(w.lblDifference->text(), QStringLiteral("Difference: %1").arg(typed("0.00")));
        QVERIFY(w.btnFinish->isEnabled());
        if (!qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS"))
            w.grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") + QStringLiteral("/reconcile-%1.png").arg(locale));
        QTest::mouseClick(w.btnFinish, Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(f.reconciled(), 2);
        QCOMPARE(f.books.rowCount(QStringLiteral("Reconciliations"),
                                  QStringLiteral("rcDate = '2026-11-30' AND rcBalance = -9058000 AND rcRows = 2")),
                 1);
        // The register shows the new code at once.
        TableView* reg = f.books.dm().nxCkReg;
        QVERIFY(reg->locate(QStringLiteral("CrPayee"), QStringLiteral("COFFEE")));
        QCOMPARE(reg->asString(QStringLiteral("CrClearedStat")), QStringLiteral("R"));
        QCOMPARE(f.books.storedBalance(f.account), money("-906.80"));
    }

    void secondStartsFromTheFirst() {
        Fixture f;
        f.type(QDate(2026, 11, 3), "20.00", QStringLiteral("A"), QStringLiteral("C"));
        {
            TfrmReconcile w(f.books.dm(), f.account);
            enterStatement(w, QDate(2026, 11, 30), typed("80.00"));
            QTest::mouseClick(w.btnFinish, Qt::LeftButton);
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        const qint64 b = f.type(QDate(2026, 12, 10), "30.00", QStringLiteral("B"));
        f.type(QDate(2026, 11, 20), "7.00", QStringLiteral("LATE ENTRY"));
        TfrmReconcile w(f.books.dm(), f.account);
        // The start is the first statement's balance; the reconciled row is
        // no longer listed, a row typed late for the old period is.
        QCOMPARE(w.lblStart->text(), QStringLiteral("80.00  (reconciled on 11/30/2026)"));
        enterStatement(w, QDate(2026, 12, 31), typed("50.00"));
        QCOMPARE(w.grdRows->rowCount(), 2);
        toggle(w, b);
        QVERIFY(w.btnFinish->isEnabled());
        QTest::mouseClick(w.btnFinish, Qt::LeftButton);
        QCOMPARE(f.reconciled(), 2);
        QCOMPARE(LastReconciliation(f.books.dm().session(), f.account)->date, QDate(2026, 12, 31));
        QCOMPARE(Reconciliation(f.books.dm().session(), f.account).startBalance(), money("50.00"));
    }

    void proposedFromTheBankBalance() {
        // An import kept the bank's balance: the window proposes it, and the
        // rows the import cleared are ticked, so Finish is one click.
        Fixture f;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.ofx"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("<OFX><STMTRS><BANKACCTFROM><ACCTID>9</BANKACCTFROM><BANKTRANLIST>"
                  "<STMTTRN><DTPOSTED>20261128<TRNAMT>-42.10<FITID>A1<NAME>GROCER</STMTTRN>"
                  "</BANKTRANLIST><LEDGERBAL><BALAMT>57.90<DTASOF>20261201</LEDGERBAL></STMTRS></OFX>");
        out.close();
        struct : ImportAnswers {
            std::optional<QString> accountIdToImport(const QList<QPair<QString, int>>&) override { return {}; }
            std::optional<std::pair<TCSVMap, TCSVSettings>> csvChoice(const QByteArray&) override { return {}; }
            void csvSplit(const TCSVLayout&, const TCSVMap&, const TCSVSettings&) override {}
            bool importUnsigned(const TIndicatorColumn&) override { return false; }
        } answers;
        SilentProgress progress;
        QVERIFY(
            RunImport(f.books.dm().session(), f.account, file, nullptr, answers, progress).Summary.Balance->agrees());
        const qint64 typedRow = f.type(QDate(2026, 11, 29), "3.00", QStringLiteral("CASH"));
        TfrmReconcile w(f.books.dm(), f.account);
        QCOMPARE(w.edStatementDate->date(), QDate(2026, 12, 1));
        QCOMPARE(w.edEndingBalance->text(), QStringLiteral("57.90"));
        QCOMPARE(w.tickedRows().size(), 1);
        QVERIFY(!w.tickedRows().contains(typedRow));
        QVERIFY(w.btnFinish->isEnabled());
        QTest::mouseClick(w.btnFinish, Qt::LeftButton);
        QCOMPARE(f.reconciled(), 1);

        // A reconciled row still matches as a cleared one: the bank's row for
        // the cash typed by hand, marked reconciled, confirms it.
        {
            TfrmReconcile next(f.books.dm(), f.account);
            enterStatement(next, QDate(2026, 12, 2), typed("54.90"));
            toggle(next, typedRow);
            QTest::mouseClick(next.btnFinish, Qt::LeftButton);
            QCOMPARE(f.reconciled(), 2);
        }
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write("<OFX><STMTRS><BANKACCTFROM><ACCTID>9</BANKACCTFROM><BANKTRANLIST>"
                  "<STMTTRN><DTPOSTED>20261128<TRNAMT>-42.10<FITID>A1<NAME>GROCER</STMTTRN>"
                  "<STMTTRN><DTPOSTED>20261130<TRNAMT>-3.00<FITID>A2<NAME>ATM</STMTTRN>"
                  "</BANKTRANLIST><LEDGERBAL><BALAMT>54.90<DTASOF>20261202</LEDGERBAL></STMTRS></OFX>");
        out.close();
        const ImportOutcome again = RunImport(f.books.dm().session(), f.account, file, nullptr, answers, progress);
        QCOMPARE(again.Summary.Posted, 0);
        QCOMPARE(again.Summary.Matched, 1);
        QCOMPARE(again.Summary.Confirmed, 1);
        QVERIFY(again.Summary.Balance->agrees());
        QCOMPARE(f.reconciled(), 2);
    }

    // The main window's account list: the last reconciled date, and the
    // balance green or red by its agreement with the bank's newest balance.
    void accountListShowsAgreement() {
        Fixture f;
        TfrmMain main(f.books.dm());
        QAbstractItemModelTester tester(main.accountsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        main.resize(1200, 500);
        main.show();
        auto* model = static_cast<AccountListModel*>(main.accountsModel());
        const QModelIndex balance = model->index(0, model->columnOf(QStringLiteral("AccBalance")));
        const QModelIndex reconciled = model->index(0, model->reconciledColumn());
        QCOMPARE(model->headerData(model->reconciledColumn(), Qt::Horizontal).toString(), QStringLiteral("Reconciled"));
        QVERIFY(!model->data(balance, Qt::ForegroundRole).isValid()); // no bank balance yet
        QCOMPARE(model->data(reconciled).toString(), QString());

        f.books.dm().books().recordStatementBalance(f.account, QDate(2026, 11, 30), money("80.00"), {},
                                                    QStringLiteral("OFX"));
        f.type(QDate(2026, 11, 3), "20.00", QStringLiteral("A"), QStringLiteral("C")); // through the register
        QCOMPARE(model->data(balance, Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 110, 0));
        const qint64 b = f.type(QDate(2026, 11, 20), "7.00", QStringLiteral("B"));
        QCOMPARE(model->data(balance, Qt::ForegroundRole).value<QBrush>().color(), QColor(190, 0, 0));
        QCOMPARE(
            model->data(balance, Qt::ToolTipRole).toString(),
            QStringLiteral("Not reconciled yet.\nDiffers from the bank's balance of 80.00 on 11/30/2026 by 7.00."));
        f.books.dm().books().remove(b);
        f.books.dm().books().reconcile(f.account, QDate(2026, 11, 30), money("80.00"), {f.rows.first()});
        QCOMPARE(model->data(reconciled).toString(), QStringLiteral("11/30/2026"));
        QCOMPARE(model->data(balance, Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 110, 0));
        if (!qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS"))
            main.grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") + QStringLiteral("/accounts-reconciled.png"));
    }
};

LEDGROVE_TEST_MAIN(TestReconcile)
#include "tst_reconcile.moc"
