/*
 * Checks the statements that fill the report work tables, with no printing involved. Each test
 * sets StartDate, EndDate and, where given, AccountID on one of TdmReports' prepare queries and
 * executes it. It then reads the matching Rpt table back as pipe-joined text and compares that
 * with the expected rows. One ReportFixture and one TdmReports are built in initTestCase and
 * shared by every case; each run replaces the work table's rows, so cases never see each other's
 * output. missingWorkTable uses its own TestBooks because it deletes a table file.
 */
#include "ReportFixture.h"
#include "ReportStatements.h"
#include "TdmReports.h"

#include <QTest>

namespace {

// The rows of a work table as its table object reads them (in its order),
// "value|value|...": money as 0.00, dates as YYYY-MM-DD, NULL for null.
QStringList rowsOf(TableView* table, const QStringList& fields) {
    // Closed and reopened so the table object reads what the query just wrote, not rows it held
    // from an earlier case.
    table->close();
    table->open();
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList values;
        for (const QString& f : fields) {
            const QVariant v = table->valueAt(r, table->fieldIndex(f));
            // Null is tested first, so a null amount or date prints NULL rather than a formatted
            // value. Doubles print with four decimals, as the averages such as "-37.6800" show.
            if (v.isNull())
                values << QStringLiteral("NULL");
            else if (v.metaType() == QMetaType::fromType<Currency>())
                values << v.value<Currency>().formatPlain();
            else if (v.metaType().id() == QMetaType::QDate)
                values << Dates::toIso(v.toDate());
            else if (v.metaType().id() == QMetaType::Double)
                values << QString::number(v.toDouble(), 'f', 4);
            else
                values << v.toString();
        }
        // Fields are joined by '|', so a row reads like "Checking|3000.00|2500.00|...".
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// The default, an invalid QVariant, leaves AccountID unset for statements that take no account. An
// int 0 is a valid QVariant, so account 0 is still passed.
void run(Query& q, const QDate& start, const QDate& end, const QVariant& account = QVariant()) {
    // Closed first so the new parameters take effect on a fresh execution.
    q.close();
    q.setParam(QStringLiteral("StartDate"), start);
    q.setParam(QStringLiteral("EndDate"), end);
    if (account.isValid())
        q.setParam(QStringLiteral("AccountID"), account);
    q.exec();
}

} // namespace

// The statements only read the register, so every case shares one fixture.
class TestReportStatements : public QObject {
    Q_OBJECT
    std::unique_ptr<ReportFixture> m_fixture;
    std::unique_ptr<TdmReports> m_reports;

private slots:
    // Built once for every case; the reports module uses the fixture's session.
    void initTestCase() {
        m_fixture = std::make_unique<ReportFixture>();
        m_reports = std::make_unique<TdmReports>(m_fixture->dm().session());
    }
    void cleanupTestCase() {
        // Released before the fixture whose session it uses.
        m_reports.reset();
        m_fixture.reset();
    }

    void accountSummary_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("rows"); // name|beginning|in|out|net|ending, in account order
        // Balances start from the opening balance; the ending balance is the
        // balance at the end of the period (rows after it count nowhere); an
        // account without rows ends at its opening balance; transfers count
        // as the account's money in and out.
        QTest::newRow("june: opening balances, a transfer, rows after the end left out")
            << QDate(2025, 6, 1) << QDate(2025, 6, 30)
            << QStringList{"Checking|3000.00|2500.00|203.37|2296.63|5296.63",
                           "Savings|401.25|1.30|500.00|-498.70|-97.45", "Empty|250.00|0.00|0.00|0.00|250.00"};
        // On June 1, Checking's 173.11 out is 45.10 + 120.00 + 8.01, leaving 3,000.00 - 173.11 =
        // 2,826.89; Savings gains 1.30 interest, 401.25 + 1.30 = 402.55.
        QTest::newRow("one day: rows on that day are inside the period")
            << QDate(2025, 6, 1) << QDate(2025, 6, 1)
            << QStringList{"Checking|3000.00|0.00|173.11|-173.11|2826.89", "Savings|401.25|1.30|0.00|1.30|402.55",
                           "Empty|250.00|0.00|0.00|0.00|250.00"};
        // With start after end no row falls in the period, and the beginning balance counts every
        // row before the start date. Checking's 3,296.63 is its June ending 5,296.63 less the
        // 2,000.00 paycheck of June 30.
        QTest::newRow("start after end: every account, nothing in the period")
            << QDate(2025, 6, 30) << QDate(2025, 6, 1)
            << QStringList{"Checking|3296.63|0.00|0.00|0.00|3296.63", "Savings|-97.45|0.00|0.00|0.00|-97.45",
                           "Empty|250.00|0.00|0.00|0.00|250.00"};
    }
    void accountSummary() {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, rows);
        ReportFixture& f = *m_fixture;
        TdmReports& reports = *m_reports;
        // The summary takes no account, so run leaves AccountID unset.
        run(reports.qryPrepAccountSummary, start, end);
        QCOMPARE(rowsOf(reports.tblRptAccountSummary, {"AcctName", "BeginningBalance", "TotalInflows", "TotalOutflows",
                                                       "NetChange", "EndingBalance"}),
                 rows);
        // Rows come in account order: checking, savings, empty.
        QCOMPARE(rowsOf(reports.tblRptAccountSummary, {"AcctID"}),
                 QStringList({QString::number(f.checking), QString::number(f.savings), QString::number(f.empty)}));
        // Run again: the table is emptied first, not appended to.
        run(reports.qryPrepAccountSummary, start, end);
        // Still three rows, one per account, not six.
        QCOMPARE(reports.tblRptAccountSummary->rowCount(), 3);
    }

    void transactionRegister_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("rows"); // date|payee|full category|memo|amount|running balance
        // Each row's balance is the one above plus its amount, in the order
        // the rows were entered within a day, from the opening balance; a
        // major category without a minor prints alone; amounts to the cent.
        QTest::newRow("june: a day of three rows, a transfer, sub-cent amounts")
            << "checking" << QDate(2025, 6, 1) << QDate(2025, 6, 30)
            << QStringList{"2025-06-01|Corner Grocer|GRO:FOOD|1001|-45.10|2954.90",
                           "2025-06-01|Power Co|UTIL:ELEC|NULL|-120.00|2834.90",
                           "2025-06-01|Bakery|GRO|NULL|-8.01|2826.89",
                           "2025-06-15|Farmers Market|GRO:FOOD|NULL|-30.26|2796.63",
                           "2025-06-20|NULL|NULL|NULL|500.00|3296.63",
                           "2025-06-30|Paycheck|SAL:MAIN|NULL|2000.00|5296.63"};
        QTest::newRow("one day") << "checking" << QDate(2025, 6, 15) << QDate(2025, 6, 15)
                                 << QStringList{"2025-06-15|Farmers Market|GRO:FOOD|NULL|-30.26|2796.63"};
        // Savings' 401.25 after the -100.00 transfer out means it held 501.25 before January 2.
        QTest::newRow("running balance counts rows before the start; no category gives no full category")
            << "savings" << QDate(2025, 1, 1) << QDate(2025, 12, 31)
            << QStringList{"2025-01-02|Transfer out|NULL|NULL|-100.00|401.25",
                           "2025-06-01|Interest|SAL:INT|NULL|1.30|402.55", "2025-06-20|NULL|NULL|NULL|-500.00|-97.45"};
        QTest::newRow("an account without rows in the period")
            << "empty" << QDate(2025, 1, 1) << QDate(2025, 12, 31) << QStringList{};
        // Account 0 gives an empty table rather than an error.
        QTest::newRow("account 0 (no accounts)") << "none" << QDate(2025, 1, 1) << QDate(2025, 12, 31) << QStringList{};
    }
    void transactionRegister() {
        QFETCH(QString, account);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, rows);
        ReportFixture& f = *m_fixture;
        // Maps the tag's account name to the fixture's ids; "none" falls through to 0.
        const int id = account == "checking"  ? f.checking
                       : account == "savings" ? f.savings
                       : account == "empty"   ? f.empty
                                              : 0;
        TdmReports& reports = *m_reports;
        // id goes in as an int QVariant, so even 0 is set as AccountID.
        run(reports.qryPrepTransactionRegister, start, end, id);
        TableView* t = reports.tblRptTransactionRegister;
        QCOMPARE(rowsOf(t, {"TxDate", "Payee", "CategoryFull", "Memo", "Amount", "RunningBalance"}), rows);
        // TxID holds the account number, as AccountID does.
        for (const QString& ids : rowsOf(t, {"TxID", "AccountID", "AccountName", "CategoryMajor"}))
            QVERIFY2(ids.startsWith(QStringLiteral("%1|%1|").arg(id)), qPrintable(ids));
    }

    void categorySpending_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("rows"); // major|description|minor|full|total|count|average
        // Transfers make a line of their own; a major without a minor is
        // "Description (MAJOR)"; amounts are added up to the cent.
        QTest::newRow("june, all accounts, in description and minor order")
            << "all" << QDate(2025, 6, 1) << QDate(2025, 6, 30)
            << QStringList{"GRO|Groceries|NULL|Groceries (GRO)|-8.01|1|-8.0100",
                           "GRO|Groceries|FOOD|Groceries (GRO:FOOD)|-75.36|2|-37.6800",
                           "SAL|Salary|INT|Salary (SAL:INT)|1.30|1|1.3000",
                           "SAL|Salary|MAIN|Salary (SAL:MAIN)|2000.00|1|2000.0000",
                           "NULL|Transfers|NULL|Transfers|0.00|2|0.0000",
                           "UTIL|Utilities|ELEC|Utilities (UTIL:ELEC)|-120.00|1|-120.0000"};
        // For Checking alone, the transfer is its 500.00 coming in, one row; across all accounts
        // both sides cancel to 0.00 over two rows.
        QTest::newRow("june, one account")
            << "checking" << QDate(2025, 6, 1) << QDate(2025, 6, 30)
            << QStringList{"GRO|Groceries|NULL|Groceries (GRO)|-8.01|1|-8.0100",
                           "GRO|Groceries|FOOD|Groceries (GRO:FOOD)|-75.36|2|-37.6800",
                           "SAL|Salary|MAIN|Salary (SAL:MAIN)|2000.00|1|2000.0000",
                           "NULL|Transfers|NULL|Transfers|500.00|1|500.0000",
                           "UTIL|Utilities|ELEC|Utilities (UTIL:ELEC)|-120.00|1|-120.0000"};
        QTest::newRow("a category unknown to Chart has no description; its code stands in the full name")
            << "all" << QDate(2025, 7, 1) << QDate(2025, 7, 31)
            << QStringList{"ZZZ|NULL|X|ZZZ (ZZZ:X)|-9.99|1|-9.9900"};
        // January 2 holds only the Savings transfer out, which has no category, so every category
        // column is NULL.
        QTest::newRow("rows without a category") << "all" << QDate(2025, 1, 2) << QDate(2025, 1, 2)
                                                 << QStringList{"NULL|NULL|NULL|NULL|-100.00|1|-100.0000"};
        QTest::newRow("one day") << "all" << QDate(2025, 6, 15) << QDate(2025, 6, 15)
                                 << QStringList{"GRO|Groceries|FOOD|Groceries (GRO:FOOD)|-30.26|1|-30.2600"};
    }
    void categorySpending() {
        QFETCH(QString, account);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, rows);
        ReportFixture& f = *m_fixture;
        TdmReports& reports = *m_reports;
        // "all" passes 0 for every account; any other tag passes Checking.
        run(reports.qryPrepCategorySpending, start, end, account == "all" ? 0 : f.checking);
        QCOMPARE(rowsOf(reports.tblRptCategorySpending, {"CategoryMajorID", "CategoryMajorDesc", "CategoryMinorID",
                                                         "CategoryFull", "TotalAmount", "TxCount", "AvgAmount"}),
                 rows);
    }

    void monthlyCashFlow_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("rows"); // yearmonth|year|month|name|income|expenses|net
        // YearMonth is year × 100 + month, so December 2024 is 202412 and January 2025 is 202501,
        // keeping the two apart across the year end.
        QTest::newRow("a year end: December and January apart")
            << QDate(2024, 12, 1) << QDate(2025, 1, 31)
            << QStringList{"202412|2024|12|December|1.25|0.00|1.25", "202501|2025|1|January|0.00|100.00|-100.00"};
        // Each row rounded to the cent before it is added: net = income - expenses.
        QTest::newRow("every account together, each row once, transfers left out")
            << QDate(2025, 6, 1) << QDate(2025, 6, 30) << QStringList{"202506|2025|6|June|2001.30|203.37|1797.93"};
        // Only May, June and July have rows between February and July; the months without rows are
        // simply absent.
        QTest::newRow("months without rows give no row")
            << QDate(2025, 2, 1) << QDate(2025, 7, 31)
            << QStringList{"202505|2025|5|May|2000.00|0.00|2000.00", "202506|2025|6|June|2001.30|203.37|1797.93",
                           "202507|2025|7|July|0.00|9.99|-9.99"};
        // June 1 alone: 1.30 interest in, 173.11 out, net 1.30 - 173.11 = -171.81.
        QTest::newRow("one day") << QDate(2025, 6, 1) << QDate(2025, 6, 1)
                                 << QStringList{"202506|2025|6|June|1.30|173.11|-171.81"};
        // June 20 holds only the transfer, which cash flow leaves out, so the table ends up empty.
        QTest::newRow("a day of transfers only gives no row")
            << QDate(2025, 6, 20) << QDate(2025, 6, 20) << QStringList{};
    }
    void monthlyCashFlow() {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, rows);
        TdmReports& reports = *m_reports;
        // Monthly cash flow takes no account, so AccountID stays unset.
        run(reports.qryPrepMonthlyCashFlow, start, end);
        QCOMPARE(rowsOf(reports.tblRptMonthlyCashFlow, {"YearMonth", "YearNum", "MonthNum", "MonthName", "TotalIncome",
                                                        "TotalExpenses", "NetCashFlow"}),
                 rows);
    }

    // A missing work table is the engine's error, naming the table.
    void missingWorkTable() {
        // Separate books, since this case deletes a table file that the shared fixture still
        // needs.
        TestBooks books;
        TdmReports reports(books.dm().session());
        // The database is closed while the file is removed and reopened afterwards, so the query
        // meets a missing table rather than an open one.
        books.dm().database().close();
        QVERIFY(QFile::remove(books.folder() + "/Rpt_CategorySpending.nx1"));
        books.dm().database().open(books.folder());
        try {
            run(reports.qryPrepCategorySpending, QDate(2025, 6, 1), QDate(2025, 6, 30), 0);
            QFAIL("no error");
        } catch (const LedgroveError& e) {
            QVERIFY2(e.message().contains("Rpt_CategorySpending"), qPrintable(e.message()));
        }
    }
};

// A QCoreApplication is enough, as these cases print nothing.
QTEST_GUILESS_MAIN(TestReportStatements)
#include "tst_reportstatements.moc"
