// ledgrove-cli report, run as a script runs it, over the fixture register.
#include "CliRunner.h"
#include "ReportFixture.h"
#include "ReportPdf.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs the ledgrove-cli report command as a child process over one ReportFixture, built once in
// initTestCase and shared by every test function and data row.
class TestReportCli : public QObject {
    Q_OBJECT
    std::unique_ptr<ReportFixture> m_fixture;
    QTemporaryDir m_out;

    // The command runs in the United States' regional settings.
    CliRun cli(const QStringList& args) {
        // The environment starts empty here and holds only the two locale variables, giving the US
        // date form 06/01/2025 and comma thousands separators seen in the PDF text.
        QProcessEnvironment env;
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        return runCli(m_fixture->books.folder(), args, env);
    }

private slots:
    void initTestCase() { m_fixture = std::make_unique<ReportFixture>(); }
    void cleanupTestCase() { m_fixture.reset(); }

    void pdf_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        // Checking enters June at 1,000.00 opening plus the 2,000.00 paycheck, and the register's
        // 2,954.90 is that 3,000.00 less the 45.10 grocer row.
        QTest::newRow("AccountSummary") << QStringList{"AccountSummary", "--from", "2025-06-01", "--to", "2025-06-30"}
                                        << QStringList{"Account Summary", "For the Period 06/01/2025 to 06/30/2025",
                                                       "Checking", "5,296.63", "5,449.18"};
        QTest::newRow("TransactionRegister by name")
            << QStringList{"TransactionRegister", "--from", "2025-06-01", "--to", "2025-06-30", "--account", "checking"}
            << QStringList{"Account: Checking", "Corner Grocer", "2,954.90", "2,296.63"};
        // The report name is matched whatever its case and the account is given by number; Savings
        // across 2025 starts at 500.00 + 1.25 and drops by the 100.00 typed row to 401.25.
        QTest::newRow("TransactionRegister by number")
            << QStringList{"transactionregister", "--from", "2025-01-01", "--to", "2025-12-31", "--account", "2"}
            << QStringList{"Account: Savings", "Transfer out", "401.25", "-598.70"};
        QTest::newRow("CategorySpending, every account")
            << QStringList{"CategorySpending", "--from", "2025-06-01", "--to", "2025-06-30"}
            << QStringList{"Account: All Accounts", "Salary (SAL:INT)", "1,797.93"};
        // On 1 June the rows are -45.10, -120.00, -8.005 and +1.30, netting -171.805 and shown as
        // -171.81.
        QTest::newRow("MonthlyCashflow, one day")
            << QStringList{"MonthlyCashflow", "--from", "2025-06-01", "--to", "2025-06-01"}
            << QStringList{"Period: 06/01/2025 - 06/01/2025", "June", "-171.81"};
    }
    void pdf() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        REQUIRE_PDFTOTEXT();
        // Spaces in the data tag become underscores so each row writes its own PDF file name.
        const QString file = m_out.filePath(QString(QTest::currentDataTag()).replace(' ', '_') + ".pdf");
        const CliRun run = cli(QStringList{"report"} + args + QStringList{"--pdf", file});
        VERIFY_CLI(run, 0);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains("1 page written to " + file), qPrintable(run.err));
        // Nothing but the command's own line, also where no XDG_RUNTIME_DIR is set.
        QCOMPARE(run.err.count('\n'), 1);
        VERIFY_CONTAINS_ALL(pdfText(file), expected);
    }

    void rows() {
        const CliRun csv = cli({"report", "CategorySpending", "--from", "2025-06-01", "--to", "2025-06-30", "--account",
                                "Checking", "--output", "csv"});
        VERIFY_CLI(csv, 0);
        // Sub-cent rows round per row: -45.10 plus -30.255 gives -75.36 for GRO:FOOD and -8.005
        // gives -8.01, and the transfer falls under a Transfers category with no major ID.
        QCOMPARE(
            csv.out.split('\n', Qt::SkipEmptyParts),
            QStringList({"CategoryMajorID,CategoryMajorDesc,CategoryMinorID,CategoryFull,TotalAmount,TxCount,"
                         "AvgAmount",
                         "GRO,Groceries,,Groceries (GRO),-8.01,1,-8.01",
                         "GRO,Groceries,FOOD,Groceries (GRO:FOOD),-75.36,2,-37.68",
                         "SAL,Salary,MAIN,Salary (SAL:MAIN),2000.00,1,2000.00", ",Transfers,,Transfers,500.00,1,500.00",
                         "UTIL,Utilities,ELEC,Utilities (UTIL:ELEC),-120.00,1,-120.00"}));
        // The account without rows stays at its opening balance.
        const CliRun summary =
            cli({"report", "AccountSummary", "--from", "2025-06-01", "--to", "2025-06-30", "--output", "csv"});
        VERIFY_CLI(summary, 0);
        // The leading and trailing newlines make the check match the whole Empty row: opening and
        // closing 250.00 with zero movement.
        QVERIFY2(
            summary.out.contains(QStringLiteral("\n%1,Empty,250.00,0.00,0.00,0.00,250.00\n").arg(m_fixture->empty)),
            qPrintable(summary.out));
        // Without --pdf or --output the rows come as the table the help promises.
        const CliRun table = cli({"report", "MonthlyCashflow", "--from", "2025-06-01", "--to", "2025-06-30"});
        VERIFY_CLI(table, 0);
        QCOMPARE(table.err, QString());
        const QStringList lines = table.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // simplified collapses the table's column padding so only the words and their order are
        // compared; lines[1] is not checked.
        QVERIFY2(lines[0].simplified() == "YearMonth YearNum MonthNum MonthName TotalIncome TotalExpenses NetCashFlow",
                 qPrintable(table.out));
        // Income 2,000.00 + 1.30 = 2,001.30; expenses 45.10 + 120.00 + 8.01 + 30.26 = 203.37 after
        // per-row rounding; net 1,797.93.
        QVERIFY2(lines[2].simplified() == "202506 2025 6 June 2001.30 203.37 1797.93", qPrintable(table.out));
    }

    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QStringList period{"--from", "2025-06-01", "--to", "2025-06-30"};
        // Argument errors exit with status 2, while an unknown account or an unwritable PDF exits
        // with 1.
        QTest::newRow("unknown report") << (QStringList{"Balance"} + period + QStringList{"--output", "csv"}) << 2
                                        << "unknown report 'Balance'";
        QTest::newRow("no period") << QStringList{"AccountSummary", "--from", "2025-06-01", "--output", "csv"} << 2
                                   << "--from DATE --to DATE";
        QTest::newRow("bad date") << QStringList{"AccountSummary", "--from",   "06/01/2025", "--to",
                                                 "2025-06-30",     "--output", "csv"}
                                  << 2 << "06/01/2025";
        QTest::newRow("register without account")
            << (QStringList{"TransactionRegister"} + period + QStringList{"--output", "csv"}) << 2
            << "TransactionRegister needs --account ACCOUNT.";
        QTest::newRow("account on a report of every account")
            << (QStringList{"MonthlyCashflow", "--account", "1"} + period + QStringList{"--output", "csv"}) << 2
            << "--account does not apply";
        QTest::newRow("unknown account") << (QStringList{"TransactionRegister", "--account", "Brokerage"} + period +
                                             QStringList{"--output", "csv"})
                                         << 1 << "Brokerage";
        QTest::newRow("PDF that cannot be written")
            << (QStringList{"AccountSummary", "--pdf", "/nonexistent-folder/r.pdf"} + period) << 1
            << "The report could not be written to \"/nonexistent-folder/r.pdf\"";
    }
    void usage() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        const CliRun run = cli(QStringList{"report"} + args);
        VERIFY_CLI(run, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    // ledgrove-cli draws no PDF itself: a copy without ledgrove-cli-pdf beside
    // it says what is missing, and still writes a report's rows.
    void printingProgramMissing() {
        // The copy sits alone in a fresh folder, so the ledgrove-cli-pdf program it looks for
        // beside itself cannot be found there.
        QTemporaryDir bin;
        const QString copy = bin.filePath(QStringLiteral("ledgrove-cli"));
        QVERIFY(QFile::copy(QStringLiteral(LEDGROVE_CLI), copy));
        const QStringList period{"--from", "2025-06-01", "--to", "2025-06-30"};
        const QString pdf = m_out.filePath(QStringLiteral("alone.pdf"));
        const CliRun printed =
            runProgram(copy, m_fixture->books.folder(), QStringList{"report", "AccountSummary", "--pdf", pdf} + period);
        VERIFY_CLI(printed, 1);
        QCOMPARE(printed.err, QStringLiteral("The report cannot be printed: %1 cannot be started (No such file or "
                                             "directory). It is built beside ledgrove-cli.\n")
                                  .arg(bin.filePath(QStringLiteral("ledgrove-cli-pdf"))));
        // The failed print leaves no PDF behind.
        QVERIFY(!QFile::exists(pdf));
        const CliRun rows = runProgram(copy, m_fixture->books.folder(),
                                       QStringList{"report", "AccountSummary", "--output", "csv"} + period);
        // Row output does not need the PDF program and still succeeds from the same lone copy.
        VERIFY_CLI(rows, 0);
        QVERIFY2(rows.out.startsWith(QStringLiteral("AcctID,AcctName,")), qPrintable(rows.out));
    }
};

QTEST_GUILESS_MAIN(TestReportCli)
#include "tst_reportcli.moc"
