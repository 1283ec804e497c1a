/*
 * Tests the date range dialog and the export menu command as the user drives them. Each test
 * queues a driver with whenDateRangeShows before making the blocking call that shows the dialog,
 * so the driver runs inside that dialog's modal loop. File and message prompts are scripted
 * through books.prompts() and checked afterwards with VERIFY_PROMPTS. The clock is pinned so that
 * the dates the dialog proposes are fixed.
 */
#include "ExportCommand.h"
#include "TfrmDateRange.h"

#include "Clock.h"
#include "EnteredRows.h"
#include "TestBooks.h"

#include "DateEntry.h"
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `drive` on the date range dialog once it is shown modally.
void whenDateRangeShows(std::function<void(TfrmDateRange*)> drive) {
    // A zero-delay single shot fires once an event loop runs, which here is the modal loop of the
    // dialog. QTRY_VERIFY then polls until the active modal widget is a TfrmDateRange, and only
    // after that is the dialog handed to drive.
    QTimer::singleShot(0, [drive] {
        TfrmDateRange* dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<TfrmDateRange*>(QApplication::activeModalWidget())) != nullptr);
        drive(dialog);
    });
}

} // namespace

class TestExportWindows : public QObject {
    Q_OBJECT
private slots:
    void dateRangeProposesThisYearOnEveryShow();
    void exportWritesTheCurrentAccountAndSaysSo();
    void cancellingEitherQuestionWritesNothing();
};

void TestExportWindows::dateRangeProposesThisYearOnEveryShow() {
    TestBooks books;
    // With the day pinned to 2026-12-13, the dialog proposes 2026-01-01 to 2026-12-13, as the
    // first driver checks.
    Clock::pin(QDate(2026, 12, 13));
    QDate start(2000, 1, 1);
    QDate end = start;
    whenDateRangeShows([](TfrmDateRange* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Date Range"));
        QCOMPARE(d->dtpStart->date(), QDate(2026, 1, 1));
        QCOMPARE(d->dtpEnd->date(), QDate(2026, 12, 13));
        QVERIFY(d->btnOK->isDefault());
        d->dtpStart->setDate(QDate(2026, 12, 20)); // after the end: not compared
        QTest::keyClick(d, Qt::Key_Return);
    });
    // Return presses the default OK button, so the call returns true and writes both fields back,
    // even though start now falls after end.
    QVERIFY(ShowDateRangeDialog(nullptr, start, end));
    QCOMPARE(start, QDate(2026, 12, 20));
    QCOMPARE(end, QDate(2026, 12, 13));

    // Shown again: the proposal again; Escape cancels and leaves the dates alone.
    whenDateRangeShows([](TfrmDateRange* d) {
        // The dialog proposes January 1 again although start now holds 2026-12-20, so the proposal
        // comes from the clock and not from the dates passed in.
        QCOMPARE(d->dtpStart->date(), QDate(2026, 1, 1));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QVERIFY(!ShowDateRangeDialog(nullptr, start, end));
    QCOMPARE(start, QDate(2026, 12, 20));
    // Nothing was scripted, so both shows are checked against an empty prompt script.
    VERIFY_PROMPTS(books.prompts());
}

void TestExportWindows::exportWritesTheCurrentAccountAndSaysSo() {
    TestBooks books;
    const int checking = books.addAccount(QStringLiteral("Checking"));
    const int savings = books.addAccount(QStringLiteral("Savings"));
    // The savings row sits on the same day so that the file can prove only the current account is
    // written; the -1250 cents go to the money-out column and come out as 0.00,12.50,-12.50.
    enterAmount(books, checking, QDate(2025, 2, 1), Currency::fromCents(-1250), QStringLiteral("Grocer"));
    enterAmount(books, savings, QDate(2025, 2, 1), Currency::fromCents(9900), QStringLiteral("Interest"));
    // The command exports whichever account is current, so checking is selected again after the
    // entries.
    books.select(checking);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("checking.csv"));
    // The save prompt is answered with path, and the confirmation message names that same path
    // after a CR LF.
    books.prompts()
        .expect(ScriptedPrompts::Kind::SaveFile, QString(), path)
        .expect(ScriptedPrompts::Kind::Information, QStringLiteral("Export completed successfully:\r\n") + path);
    whenDateRangeShows([](TfrmDateRange* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
    // This blocks in the date range dialog until the queued driver clicks OK; after that come the
    // two scripted prompts.
    mnuExportTransactionsClick(nullptr, books.dm());
    VERIFY_PROMPTS(books.prompts());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file starts with the UTF-8 byte order mark and ends each line with CR LF.
    QCOMPARE(f.readAll(), QByteArrayLiteral("\xEF\xBB\xBF"
                                            "Date,Check Number,Payee,Category,Memo,Debit,Credit,Amount\r\n"
                                            "2025-02-01,,Grocer,,,0.00,12.50,-12.50\r\n"));
}

void TestExportWindows::cancellingEitherQuestionWritesNothing() {
    TestBooks books;
    books.addAccount(QStringLiteral("Checking"));
    // Cancelling the date range ends the command before the save prompt, so nothing is scripted
    // for this run.
    whenDateRangeShows([](TfrmDateRange* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    mnuExportTransactionsClick(nullptr, books.dm());
    VERIFY_PROMPTS(books.prompts());

    // An empty answer to the save prompt ends the command with no confirmation message, so only
    // the save prompt is expected.
    books.prompts().expect(ScriptedPrompts::Kind::SaveFile, QString(), QString());
    whenDateRangeShows([](TfrmDateRange* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
    mnuExportTransactionsClick(nullptr, books.dm());
    VERIFY_PROMPTS(books.prompts());
}

LEDGROVE_TEST_MAIN(TestExportWindows)
#include "tst_exportwindows.moc"
