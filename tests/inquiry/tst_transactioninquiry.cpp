/*
 * Tests the functions that load the payee and category summaries and details for a period, and the
 * functions that turn loaded rows into text. Each load runs into the one InquiryResults of the
 * session and replaces its rows. It also emits loaded. The tests then read the rows back through
 * InquiryResults::of. inquiryCellText gives each cell's text under a locale. inquiryFooter gives a
 * line with blanks under text columns and sums under amount and count columns.
 */
#include "TransactionInquiry.h"

#include "InquiryBooks.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The rows as "cell|cell|..." texts, read as the user reads them.
QStringList texts(const SqlResult& r, const QLocale& locale = QLocale()) {
    QStringList lines;
    // Each cell is read through inquiryCellText. The default argument takes the default QLocale at
    // the time of the call.
    for (int row = 0; row < r.rows.size(); ++row) {
        QStringList cells;
        for (int c = 0; c < r.columns.size(); ++c)
            cells << inquiryCellText(r, row, c, locale);
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace

class TestTransactionInquiry : public QObject {
    Q_OBJECT
private slots:
    void loads_data();
    void loads();
    void emptyPeriods();
    void aSecondLoadReplacesTheRowsForEveryone();
    void textsUnderLocales_data();
    void textsUnderLocales();
};

// Each row gives a load, its key, and the expected columns, row texts and footer. The expected
// texts show dates in the month/day/year form of the default locale.
void TestTransactionInquiry::loads_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("footer");
    QTest::newRow("payee summary, no-payee line first, both ends of the period")
        << int(qmPayeeSummary) << QString() << QStringList{"CrPayee", "TotalAmt", "TranCount"}
        << QStringList{"|60.00|2", "Grocer|-17.25|3", "Landlord|-700.00|1"} << QStringList{"", "-657.25", "6"};
    QTest::newRow("payee detail over every account")
        << int(qmPayeeDetail) << "Grocer"
        << QStringList{"CrDate", "CrPayee", "CrChartMajorID", "CrChartMinorID", "CrTransAmount"}
        << QStringList{"1/1/2024|Grocer|FD|GR|-10.00", "1/15/2024|Grocer|FD|GR|-2.00", "1/31/2024|Grocer|FD|RS|-5.25"}
        << QStringList{"", "", "", "", "-17.25"};
    // An empty key lists the rows without a payee: HM/RP on January 10 and the uncategorized
    // 100.00 deposit. Their sum is 100.00 - 40.00 = 60.00.
    QTest::newRow("payee detail of the no-payee line lists its rows")
        << int(qmPayeeDetail) << ""
        << QStringList{"CrDate", "CrPayee", "CrChartMajorID", "CrChartMinorID", "CrTransAmount"}
        << QStringList{"1/10/2024||HM|RP|-40.00", "1/20/2024||||100.00"} << QStringList{"", "", "", "", "60.00"};
    // FD/GR sums -10.00 - 2.00 = -12.00 over two rows. The uncategorized line comes first.
    QTest::newRow("category summary, no-category line first")
        << int(qmCategorySummary) << QString()
        << QStringList{"CrChartMajorID", "CrChartMinorID", "TotalAmt", "TranCount"}
        << QStringList{"||100.00|1", "FD|GR|-12.00|2", "FD|RS|-5.25|1", "HM|RN|-700.00|1", "HM|RP|-40.00|1"}
        << QStringList{"", "", "-657.25", "6"};
    // The key names only the major category, so both GR and RS rows are listed.
    QTest::newRow("category detail covers every minor category")
        << int(qmCategoryDetail) << "FD"
        << QStringList{"CrDate", "CrPayee", "CrChartMajorID", "CrChartMinorID", "CrTransAmount"}
        << QStringList{"1/1/2024|Grocer|FD|GR|-10.00", "1/15/2024|Grocer|FD|GR|-2.00", "1/31/2024|Grocer|FD|RS|-5.25"}
        << QStringList{"", "", "", "", "-17.25"};
    // Only the deposit has no category. The HM/RP row without a payee has one, so it is left out.
    QTest::newRow("category detail of the no-category line")
        << int(qmCategoryDetail) << ""
        << QStringList{"CrDate", "CrPayee", "CrChartMajorID", "CrChartMinorID", "CrTransAmount"}
        << QStringList{"1/20/2024||||100.00"} << QStringList{"", "", "", "", "100.00"};
}

void TestTransactionInquiry::loads() {
    QFETCH(int, mode);
    QFETCH(QString, key);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, footer);
    InquiryBooks b;
    // qmNone loads nothing.
    switch (TQueryMode(mode)) {
    case qmPayeeSummary:
        loadPayeeSummary(b.dm().session(), b.start, b.end);
        break;
    case qmPayeeDetail:
        loadPayeeDetail(b.dm().session(), b.start, b.end, key);
        break;
    case qmCategorySummary:
        loadCategorySummary(b.dm().session(), b.start, b.end);
        break;
    case qmCategoryDetail:
        loadCategoryDetail(b.dm().session(), b.start, b.end, key);
        break;
    case qmNone:
        break;
    }
    // The rows are read back through the session's shared results, not from the load call.
    const SqlResult& r = InquiryResults::of(b.dm().session()).rows();
    QCOMPARE(r.columns, columns);
    QCOMPARE(texts(r), rows);
    QCOMPARE(inquiryFooter(r), footer);
}

void TestTransactionInquiry::emptyPeriods() {
    InquiryBooks b;
    // A start after the end gives no rows. The footer still gives 0.00 and 0.
    loadPayeeSummary(b.dm().session(), b.end, b.start); // start after end
    QCOMPARE(InquiryResults::of(b.dm().session()).rows().rows.size(), 0);
    QCOMPARE(inquiryFooter(InquiryResults::of(b.dm().session()).rows()), (QStringList{"", "0.00", "0"}));
    // A period with no entered rows also yields none.
    loadCategorySummary(b.dm().session(), QDate(2030, 1, 1), QDate(2030, 12, 31));
    QCOMPARE(InquiryResults::of(b.dm().session()).rows().rows.size(), 0);
}

void TestTransactionInquiry::aSecondLoadReplacesTheRowsForEveryone() {
    InquiryBooks b;
    InquiryResults& results = InquiryResults::of(b.dm().session());
    // of returns the same object each time for one session.
    QCOMPARE(&InquiryResults::of(b.dm().session()), &results);
    QSignalSpy spy(&results, &InquiryResults::loaded);
    loadPayeeSummary(b.dm().session(), b.start, b.end);
    loadCategorySummary(b.dm().session(), b.start, b.end);
    // Each load emits loaded once, and the later category load replaces the payee rows.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(results.rows().columns.first(), QStringLiteral("CrChartMajorID"));
    // A failing load keeps the rows shown and tells no one.
    QVERIFY_THROWS_EXCEPTION(LedgroveError, results.load(QStringLiteral("SELECT nope FROM CheckRegister"), {}));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(results.rows().rows.size(), 5);
}

// Each row gives the last Grocer detail line, January 31, and the sum under one locale.
void TestTransactionInquiry::textsUnderLocales_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("sum");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "1/31/2024|Grocer|FD|RS|-5.25"
                           << "-17.25";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "31.01.2024|Grocer|FD|RS|-5,25"
                           << "-17,25";
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << "31/01/2024|Grocer|FD|RS|-5,25"
                           << "-17,25";
    QTest::newRow("C") << QLocale::c() << "2024-01-31|Grocer|FD|RS|-5.25"
                       << "-17.25";
}

void TestTransactionInquiry::textsUnderLocales() {
    QFETCH(QLocale, locale);
    QFETCH(QString, line);
    QFETCH(QString, sum);
    InquiryBooks b;
    loadPayeeDetail(b.dm().session(), b.start, b.end, QStringLiteral("Grocer"));
    const SqlResult& r = InquiryResults::of(b.dm().session()).rows();
    QCOMPARE(texts(r, locale).last(), line);
    QCOMPARE(inquiryFooter(r, locale).last(), sum);
    // Amounts of four digits and more are grouped, as the register groups them.
    b.books.addRow(b.checking, QDate(2024, 1, 20), Currency::fromCents(-123450), QStringLiteral("Grocer"));
    loadPayeeDetail(b.dm().session(), b.start, b.end, QStringLiteral("Grocer"));
    const SqlResult& grouped = InquiryResults::of(b.dm().session()).rows();
    QCOMPARE(inquiryCellText(grouped, 2, 4, locale), Currency::fromCents(-123450).format(locale));
    // The sum is -17.25 - 1,234.50 = -1,251.75, which is -125175 cents.
    QCOMPARE(inquiryFooter(grouped, locale).last(), Currency::fromCents(-125175).format(locale));
    // The C locale is exempt. Every other locale's sum holds its group separator.
    QVERIFY(locale == QLocale::c() || inquiryFooter(grouped, locale).last().contains(locale.groupSeparator()));
}

QTEST_GUILESS_MAIN(TestTransactionInquiry)
#include "tst_transactioninquiry.moc"
