/*
 * Tests for the reports screen, TfrmReports, over the fixture register. Screen builds the fixture,
 * the reports module, the manager and the window, and sends every report to a PDF in a temporary
 * folder. A test picks a report by clicking its radio indicator, sets the period and clicks
 * Button1. It then reads the PDF's text back with pdfText and looks for the expected strings.
 * Other cases swap in a print preview output, or build the whole shell to reach the screen from
 * the main window; each ends by checking the fixture's scripted prompts.
 */
#include "LedgroveShell.h"
#include "PdfReportOutput.h"
#include "PreviewReportOutput.h"
#include "ReportFixture.h"
#include "ReportPdf.h"
#include "TReportManager.h"
#include "TdmReports.h"
#include "TfrmMain.h"
#include "TfrmReports.h"

#include "DateEntry.h"
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The reports screen over the fixture register, shown, writing its reports
// to a PDF file.
struct Screen {
    // Members are initialised in declaration order, and each later member uses an earlier one:
    // reports and window need f.dm(), pdf needs out, and output needs pdf. Reordering them would
    // use an unbuilt member.
    ReportFixture f;
    TdmReports reports{f.dm().session()};
    TReportManager manager{f.dm().session(), reports};
    QTemporaryDir out;
    // The PDF lives inside the temporary folder, so it is removed with the Screen; tests see
    // whether a run wrote it with QFile::exists.
    QString pdf = out.filePath("report.pdf");
    PdfReportOutput output{pdf};
    TfrmReports window{f.dm(), reports, manager};

    Screen() {
        reports.setReportFolder(QStringLiteral(LEDGROVE_REPORT_PROJECTS));
        // The output must be set before any run; tests that want a preview replace it afterwards
        // with another setOutput call.
        reports.RvProject.setOutput(&output);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // A screenshot is saved only when LEDGROVE_SHOTS names a folder; otherwise the window is
        // not grabbed.
        if (!qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS"))
            window.grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") + QStringLiteral("/reports-screen.png"));
    }
    void choose(int index) {
        // On the indicator: the item's text does not reach across the group.
        QAbstractButton* item = window.RadioGroup1Items->button(index);
        // The click lands 8 pixels from the left at half the button's height, e.g. (8, 10) on a
        // 20-pixel-high item, so it hits the indicator rather than the text.
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
    }
    void period(const QDate& start, const QDate& end) {
        window.DateTimePicker1->setDate(start);
        window.DateTimePicker2->setDate(end);
    }
    void run() { QTest::mouseClick(window.Button1, Qt::LeftButton); }
};

} // namespace

class TestReportsWindow : public QObject {
    Q_OBJECT
private slots:
    void firstShowing() {
        Screen s;
        TfrmReports& w = s.window;
        QCOMPARE(w.windowTitle(), QString("frmReports"));
        QCOMPARE(w.RadioGroup1->title(), QString("Reports"));
        QStringList items;
        for (int i = 0; i < 4; ++i)
            items << w.RadioGroup1Items->button(i)->text();
        QCOMPARE(items, QStringList({"Account Summary", "Transaction Register", "Category Spending", "Cash Flow"}));
        // -1 means no report is chosen yet; nothingChosen shows that running in this state writes
        // nothing.
        QCOMPARE(w.ItemIndex(), -1);
        QCOMPARE(w.DateTimePicker1->date(), QDate(2025, 6, 15));
        QCOMPARE(w.DateTimePicker2->date(), QDate(2025, 6, 15));
        QVERIFY(!w.LabeledEdit1->isVisible());
        QCOMPARE(w.LabeledEdit1->text(), QString("Checking"));
        for (TableView* t : {s.reports.tblRptAccountSummary, s.reports.tblRptTransactionRegister,
                             s.reports.tblRptCategorySpending, s.reports.tblRptMonthlyCashFlow})
            QVERIFY2(t->isOpen(), qPrintable(t->name()));
        VERIFY_PROMPTS(s.f.books.prompts());
    }

    void accountBox() {
        Screen s;
        s.choose(0);
        QVERIFY(!s.window.LabeledEdit1->isVisible());
        s.choose(1);
        QVERIFY(s.window.LabeledEdit1->isVisible());
        QVERIFY(s.window.LabeledEdit1Label->isVisible());
        s.choose(3);
        QVERIFY(s.window.LabeledEdit1->isVisible()); // stays, whatever is chosen next
        // Another account chosen in the main window shows when the screen is back.
        s.window.hide();
        s.f.books.select(s.f.savings);
        s.window.show();
        // QTRY_COMPARE waits, because the account name is picked up only once the screen is shown
        // again.
        QTRY_COMPARE(s.window.LabeledEdit1->text(), QString("Savings"));
        VERIFY_PROMPTS(s.f.books.prompts());
    }

    // Each row gives the radio index to click and strings that must all appear in the PDF text for
    // June 2025.
    void runReport_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Account Summary") << 0 << QStringList{"Account Summary", "Checking", "Savings", "2,296.63"};
        QTest::newRow("Transaction Register")
            << 1 << QStringList{"Transaction Register", "Account: Checking", "Farmers Market", "-30.26"};
        QTest::newRow("Category Spending")
            << 2 << QStringList{"Category Spending", "Account: Checking", "Groceries", "-75.36"};
        QTest::newRow("Cash Flow") << 3 << QStringList{"Cash Flow", "Period: 06/01/2025 - 06/30/2025", "June"};
    }
    void runReport() {
        QFETCH(int, item);
        QFETCH(QStringList, expected);
        REQUIRE_PDFTOTEXT();
        Screen s;
        s.choose(item);
        s.period(QDate(2025, 6, 1), QDate(2025, 6, 30));
        s.run();
        QVERIFY(QFile::exists(s.pdf));
        const QString text = pdfText(s.pdf);
        VERIFY_CONTAINS_ALL(text, expected);
        // The "For the Period" heading is checked for every report but Cash Flow (index 3), whose
        // row expects its own "Period:" line.
        if (item != 3)
            VERIFY_CONTAINS_ALL(text, QStringList{"For the Period 06/01/2025 to 06/30/2025"});
        VERIFY_PROMPTS(s.f.books.prompts());
    }

    // The report runs for the account the screen shows: the one selected in
    // the main window when the screen became active.
    void runsForShownAccount() {
        REQUIRE_PDFTOTEXT();
        Screen s;
        s.window.hide();
        s.f.books.select(s.f.savings);
        s.window.show();
        QTRY_COMPARE(s.window.LabeledEdit1->text(), QString("Savings"));
        s.choose(1);
        s.period(QDate(2025, 1, 1), QDate(2025, 12, 31));
        s.run();
        const QString text = pdfText(s.pdf);
        VERIFY_CONTAINS_ALL(text, (QStringList{"Account: Savings", "Transfer out", "401.25", "-97.45"}));
        // Besides the Savings entries, this checks that a payee name is missing from the text, so
        // the run used only the shown account.
        QVERIFY2(!text.contains("Corner Grocer"), qPrintable(text));
        VERIFY_PROMPTS(s.f.books.prompts());
    }

    void nothingChosen() {
        Screen s;
        s.run();
        QVERIFY(!QFile::exists(s.pdf));
        // With nothing chosen, the Account Summary report table also stays empty.
        QCOMPARE(s.f.books.rowCount("Rpt_AccountSummary"), 0);
        VERIFY_PROMPTS(s.f.books.prompts());
    }

    // A failing run reaches the default error box; the screen stays usable.
    void missingProject() {
        Screen s;
        QTemporaryDir empty;
        s.reports.setReportFolder(empty.path());
        // The error prompt is expected before the run, because the run raises it while the folder
        // holds no project.
        s.f.books.prompts().expect(ScriptedPrompts::Kind::Error, "\"MonthlyCashflow.rav\" was not found");
        s.choose(3);
        s.run();
        VERIFY_PROMPTS(s.f.books.prompts());
        QVERIFY(!QFile::exists(s.pdf));
        // Restoring the folder and running again on the same screen shows that the failed run left
        // it able to write the PDF.
        s.reports.setReportFolder(QStringLiteral(LEDGROVE_REPORT_PROJECTS));
        s.run();
        QVERIFY(QFile::exists(s.pdf));
    }

    // The main window's "Reports Screen" shows the one reports screen, whose
    // reports go to the print preview.
    void reportsScreenButton() {
        ReportFixture f;
        LedgroveShell shell(f.dm());
        shell.createWindows();
        QVERIFY(shell.frmReports && !shell.frmReports->isVisible());
        // Unlike Screen, the shell sends reports to a print preview by default.
        QVERIFY(dynamic_cast<PreviewReportOutput*>(shell.dmReports->RvProject.output()));
        shell.frmMain->commandButton(QStringLiteral("Reports Screen"))->click();
        TfrmReports* screen = shell.frmReports;
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->LabeledEdit1->text(), QString("Checking"));
        screen->close();
        QVERIFY(!screen->isVisible());
        shell.frmMain->commandButton(QStringLiteral("Reports Screen"))->click();
        // The second click shows the same window object again instead of creating another.
        QCOMPARE(shell.frmReports, screen);
        QVERIFY(screen->isVisible());
        VERIFY_PROMPTS(f.books.prompts());
    }

    // In the program the report goes to a print preview; the run ends when it closes.
    void preview() {
        Screen s;
        PreviewReportOutput preview(&s.window);
        s.reports.RvProject.setOutput(&preview);
        s.choose(1);
        s.period(QDate(2025, 1, 1), QDate(2025, 12, 31));
        int pages = -1;
        QString title;
        // The timer is queued before run(), because run() blocks in the modal preview dialog. The
        // lambda runs inside that dialog's event loop: it waits for the dialog and its pages,
        // records the title and page count, and rejects the dialog so the run can return.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget()));
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            title = dialog->windowTitle();
            auto* widget = dialog->findChild<QPrintPreviewWidget*>();
            QTRY_VERIFY(widget && widget->pageCount() > 0);
            pages = widget->pageCount();
            dialog->reject();
        });
        s.run();
        QCOMPARE(title, QString("Transaction Register"));
        QCOMPARE(pages, 1);
        // Once the preview closes, the report project is no longer open.
        QVERIFY(!s.reports.RvProject.isOpen());
        VERIFY_PROMPTS(s.f.books.prompts());
    }
};

LEDGROVE_TEST_MAIN(TestReportsWindow)
#include "tst_reportswindow.moc"
