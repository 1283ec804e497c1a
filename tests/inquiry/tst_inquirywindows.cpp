/*
 * Drives the payee, category and search windows through their widgets, on InquiryBooks. Opening an
 * inquiry first asks for a period in a modal TfrmDateRange. answerDateRange therefore queues its
 * answer before the opening call, which would otherwise block in the dialog. Inquiry windows are
 * found as children of their owner widget. The checks read their grid and footer models, column
 * widths and modes. All inquiry windows show the rows of the last load, so one window's new period
 * or drill-down changes the others. The last test reaches the same windows through the main
 * window's buttons in LedgroveShell.
 */
#include "InquiryCommands.h"
#include "InquiryGridModel.h"
#include "TfrmTransSearchAll.h"
#include "TfrmTransactionQuery.h"

#include "InquiryBooks.h"
#include "LedgroveShell.h"
#include "TableViewModel.h"
#include "TfrmDateRange.h"
#include "TfrmMain.h"

#include "DateEntry.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The zero-delay timer fires only once the event loop runs, which happens inside the dialog's own
// loop. QTRY_VERIFY then waits until a TfrmDateRange is the active modal widget. It sets both
// dates and clicks OK, or Cancel when ok is false.
void answerDateRange(const QDate& start, const QDate& end, bool ok = true) {
    QTimer::singleShot(0, [=] {
        TfrmDateRange* d = nullptr;
        QTRY_VERIFY((d = qobject_cast<TfrmDateRange*>(QApplication::activeModalWidget())) != nullptr);
        d->dtpStart->setDate(start);
        d->dtpEnd->setDate(end);
        QTest::mouseClick(ok ? d->btnOK : d->btnCancel, Qt::LeftButton);
    });
}

QList<TfrmTransactionQuery*> inquiryWindows(QWidget* owner) {
    // findChildren searches recursively, so a window counts only while its parent is the owner.
    return owner->findChildren<TfrmTransactionQuery*>();
}

// Reads the display text of one column, top to bottom.
QStringList columnTexts(QAbstractItemModel* m, int column) {
    QStringList t;
    for (int row = 0; row < m->rowCount(); ++row)
        t << m->index(row, column).data().toString();
    return t;
}

// Reads the current width of each column of the grid's model, left to right.
QList<int> widths(QTableView* grid) {
    QList<int> w;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        w << grid->columnWidth(c);
    return w;
}

void doubleClickRow(TfrmTransactionQuery* w, int row) {
    QTableView* g = w->DBAdvGrid1;
    // Column 1 is aimed at, and a single click comes before the double click, as a user's clicks
    // would.
    const QRect r = g->visualRect(g->model()->index(row, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TestInquiryWindows : public QObject {
    Q_OBJECT
private slots:
    void payeeInquiryDrillsDownOnce();
    void categoryInquiryWidthsAndDrillDown();
    void windowsShareTheLastLoad();
    void cancelledDateRangeOpensNothing();
    void searchWindowFindsAndLists();
    void mainWindowButtons();
};

void TestInquiryWindows::payeeInquiryDrillsDownOnce() {
    InquiryBooks b;
    QWidget owner;
    answerDateRange(b.start, b.end);
    openPayeeInquiry(&owner, b.dm());
    QCOMPARE(inquiryWindows(&owner).size(), 1);
    TfrmTransactionQuery* w = inquiryWindows(&owner).first();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QAbstractItemModelTester tester(w->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The title is the form's name.
    QCOMPARE(w->windowTitle(), QStringLiteral("frmTransactionQuery"));
    QCOMPARE(w->Mode, qmPayeeSummary);
    QCOMPARE(w->SumStartDate, b.start);
    // The summary grid has four columns, 30, 300, 120 and 100 wide.
    QCOMPARE(widths(w->DBAdvGrid1), (QList<int>{30, 300, 120, 100}));
    // Three payee lines, and the footer with the sums of the numbers below them.
    QAbstractItemModelTester footerTester(w->footerModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(columnTexts(w->model(), 1), (QStringList{"", "Grocer", "Landlord"}));
    QCOMPARE(columnTexts(w->model(), 2), (QStringList{"60.00", "-17.25", "-700.00"}));
    QCOMPARE(columnTexts(w->model(), 3), (QStringList{"2", "3", "1"}));
    QCOMPARE(columnTexts(w->footerModel(), 2), QStringList{"-657.25"});
    QCOMPARE(columnTexts(w->footerModel(), 3), QStringList{"6"});
    // The footer's widths follow the grid's, and the footer sits below it.
    QCOMPARE(widths(w->grdFooter), widths(w->DBAdvGrid1));
    QVERIFY(w->grdFooter->geometry().top() >= w->DBAdvGrid1->geometry().bottom());
    // The second data row stands on grid row 2: tinted.
    QCOMPARE(w->model()->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(239, 243, 247));
    QVERIFY(!w->model()->index(0, 1).data(Qt::BackgroundRole).isValid());

    doubleClickRow(w, 1); // Grocer
    QCOMPARE(w->Mode, qmPayeeDetail);
    // The detail keeps only Grocer's three rows, over both accounts.
    QCOMPARE(columnTexts(w->model(), 2), (QStringList{"Grocer", "Grocer", "Grocer"}));
    // In the detail, the sum moves to column 5: -10.00 - 2.00 - 5.25 = -17.25.
    QCOMPARE(columnTexts(w->footerModel(), 5), QStringList{"-17.25"});
    QCOMPARE(widths(w->grdFooter), widths(w->DBAdvGrid1));
    // No way further down: a double-click in a detail changes nothing.
    doubleClickRow(w, 0);
    QCOMPARE(w->Mode, qmPayeeDetail);
    QCOMPARE(w->model()->rowCount(), 3);

    QTest::mouseClick(w->Button1, Qt::LeftButton);
    // QTRY waits for the window to be deleted after it closes, which takes it off the owner's
    // children.
    QTRY_COMPARE(inquiryWindows(&owner).size(), 0); // freed on close
}

void TestInquiryWindows::categoryInquiryWidthsAndDrillDown() {
    InquiryBooks b;
    QWidget owner;
    answerDateRange(b.start, b.end);
    openCategoryInquiry(&owner, b.dm());
    TfrmTransactionQuery* w = inquiryWindows(&owner).first();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Mode, qmCategorySummary);
    // The category summary adds a minor-category column, so it has five widths.
    QCOMPARE(widths(w->DBAdvGrid1), (QList<int>{30, 300, 120, 100, 100}));
    // Counts by line: none (1), FD/GR (2), FD/RS (1), HM/RN (1), HM/RP (1). They add up to the
    // footer's 6.
    QCOMPARE(columnTexts(w->model(), 4), (QStringList{"1", "2", "1", "1", "1"}));
    QCOMPARE(columnTexts(w->footerModel(), 4), QStringList{"6"});

    doubleClickRow(w, 1); // FD / GR: two rows, but the detail lists every FD row
    QCOMPARE(w->Mode, qmCategoryDetail);
    // The detail lists both minor categories, GR and RS.
    QCOMPARE(columnTexts(w->model(), 4), (QStringList{"GR", "GR", "RS"}));
    // The detail has six columns, with widths of its own.
    QCOMPARE(widths(w->DBAdvGrid1), (QList<int>{30, 90, 200, 100, 100, 120}));
    // Amounts are right-aligned in the detail.
    QCOMPARE(w->model()->index(0, 5).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
             Qt::AlignRight);
    w->close();
}

void TestInquiryWindows::windowsShareTheLastLoad() {
    InquiryBooks b;
    QWidget owner;
    answerDateRange(b.start, b.end);
    openPayeeInquiry(&owner, b.dm());
    TfrmTransactionQuery* first = inquiryWindows(&owner).first();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    answerDateRange(b.start, b.end);
    openCategoryInquiry(&owner, b.dm());
    QCOMPARE(inquiryWindows(&owner).size(), 2);
    // The first window now shows the category totals as well.
    QCOMPARE(first->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CrChartMajorID"));
    // Five category lines.
    QCOMPARE(first->model()->rowCount(), 5);
    // An empty period in a third: every window is empty, the footer stays.
    answerDateRange(b.end, b.start);
    openPayeeInquiry(&owner, b.dm());
    // The first window empties too.
    QCOMPARE(first->model()->rowCount(), 0);
    // An empty load still gives a footer, with a sum of 0.00.
    QCOMPARE(columnTexts(first->footerModel(), 2), QStringList{"0.00"});
    // Double-clicking an empty summary runs the detail of the empty payee.
    TfrmTransactionQuery* third = nullptr;
    // The second window is in category mode. The only window other than the first that is still a
    // payee summary is therefore the third.
    for (auto* w : inquiryWindows(&owner))
        if (w != first && w->Mode == qmPayeeSummary)
            third = w;
    QVERIFY(third);
    QVERIFY(QTest::qWaitForWindowExposed(third));
    // The point (5, 200) lies in the empty viewport, below any row.
    QTest::mouseDClick(third->DBAdvGrid1->viewport(), Qt::LeftButton, {}, QPoint(5, 200));
    QCOMPARE(third->Mode, qmPayeeDetail);
    // The detail of the empty payee in the empty period loads nothing either.
    QCOMPARE(first->model()->rowCount(), 0);
    // The windows are freed before the owner goes out of scope.
    qDeleteAll(inquiryWindows(&owner));
}

void TestInquiryWindows::cancelledDateRangeOpensNothing() {
    InquiryBooks b;
    QWidget owner;
    answerDateRange(b.start, b.end, false);
    openPayeeInquiry(&owner, b.dm());
    answerDateRange(b.start, b.end, false);
    openCategoryInquiry(&owner, b.dm());
    QCOMPARE(inquiryWindows(&owner).size(), 0);
}

void TestInquiryWindows::searchWindowFindsAndLists() {
    InquiryBooks b;
    TfrmTransSearchAll w(b.dm());
    QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Search Transactions"));
    QCOMPARE(w.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CrAcct"));
    // Column 0 is hidden, so CrAcct is the first column shown.
    QVERIFY(w.grdResults->isColumnHidden(0));
    QCOMPARE(w.grdResults->columnWidth(w.model()->columnOf(QStringLiteral("CrPayee"))), 405);

    // The text has blanks on both sides.
    QTest::keyClicks(w.edtSearch, QStringLiteral("  grocer "));
    QTest::mouseClick(w.btnSearch, Qt::LeftButton);
    // All five Grocer rows are found, including the two outside January.
    QCOMPARE(w.model()->rowCount(), 5); // both accounts, every date
    const int name = w.model()->columnOf(QStringLiteral("AcctName"));
    // Rows come in the order they were entered. Checking's rows of January 1 and 31 precede the
    // Savings row of January 15.
    QCOMPARE(w.model()->index(2, name).data().toString(), QStringLiteral("Savings"));
    const int amount = w.model()->columnOf(QStringLiteral("CrTransAmount"));
    QCOMPARE(w.model()->index(0, amount).data().toString(), QStringLiteral("-10.00"));

    // Hidden and shown again: the text and the results stay.
    w.hide();
    w.show();
    QCOMPARE(w.edtSearch->text(), QStringLiteral("  grocer "));
    QCOMPARE(w.model()->rowCount(), 5);
    // With the text cleared, Return runs the search again, and an empty text finds nothing.
    w.edtSearch->clear();
    QTest::keyClick(w.edtSearch, Qt::Key_Return);
    QCOMPARE(w.model()->rowCount(), 0);
}

void TestInquiryWindows::mainWindowButtons() {
    InquiryBooks b;
    // Savings is made the current account; the export below writes that account.
    b.books.select(b.savings);
    LedgroveShell shell(b.dm());
    shell.createWindows();
    // createWindows builds the search window but leaves it hidden until its button is clicked.
    QVERIFY(shell.frmTransSearchAll && !shell.frmTransSearchAll->isVisible());
    shell.frmMain->commandButton(QStringLiteral("Search"))->click();
    QVERIFY(shell.frmTransSearchAll->isVisible());

    answerDateRange(b.start, b.end);
    shell.frmMain->commandButton(QStringLiteral("Payee Inquiry"))->click();
    answerDateRange(b.start, b.end);
    shell.frmMain->commandButton(QStringLiteral("Category Inquiry"))->click();
    // The inquiry windows are children of the main window, in the order they were opened.
    const QList<TfrmTransactionQuery*> inquiries = inquiryWindows(shell.frmMain);
    QCOMPARE(inquiries.size(), 2);
    QCOMPARE(inquiries[0]->Mode, qmPayeeSummary);
    QCOMPARE(inquiries[1]->Mode, qmCategorySummary);

    // The export writes the account selected in the main window.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("savings.csv"));
    // The scripted prompts answer the save dialog with path. They then expect the success message,
    // which holds path after a CRLF.
    b.books.prompts()
        .expect(ScriptedPrompts::Kind::SaveFile, QString(), path)
        .expect(ScriptedPrompts::Kind::Information, QStringLiteral("Export completed successfully:\r\n") + path);
    answerDateRange(b.start, b.end);
    shell.frmMain->commandButton(QStringLiteral("Export"))->click();
    VERIFY_PROMPTS(b.books.prompts());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting on '\n' gives four pieces: the heading, the Savings rows of January 15 and 20, and
    // the empty piece after the last line end.
    QCOMPARE(lines.size(), 4); // heading, the two Savings rows of January, the end
    // Each line begins with the date in ISO form.
    QVERIFY(lines[1].startsWith("2024-01-15,,Grocer,"));
    QVERIFY(lines[2].startsWith("2024-01-20,,,"));
}

LEDGROVE_TEST_MAIN(TestInquiryWindows)
#include "tst_inquirywindows.moc"
