/*
 * Tests the reminders window and the calendar grid window against fresh TestBooks data. Each slot
 * adds accounts, register rows and reminder rows, selects an account, then builds the window over
 * books.dm() and drives it with clicks, keys and window activation. Results are read back through
 * the windows' models, the TableViews shared through dm() (nxReminders, nxAccounts), row counts of
 * stored tables and grabbed pixels. Prompts the code under test must raise are queued with
 * expect() before the action that raises them, and VERIFY_PROMPTS checks that every queued prompt
 * was used. The calendar expectations assume today is Sunday 15 June 2025.
 */
#include "TfrmCalendarGrid.h"
#include "TfrmReminders.h"

#include "Clock.h"
#include "LedgroveShell.h"
#include "TableViewModel.h"
#include "TestBooks.h"
#include "TfrmMain.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Writes a reminder straight into the Reminders table with SQL, so none of the window's field
// checks run; RmWeekNumber is always 1 and the columns not listed are not set here.
void addReminder(TestBooks& books, int account, const QDate& date, const QDate& end, int indicator,
                 const QString& description, Currency amount) {
    books.dm().database().exec(
        QStringLiteral("INSERT INTO Reminders (RmAccount, RmDate, RmDescription, RmEndDate, RmAmount, "
                       "RmDateIndicator, RmWeekNumber) VALUES (:a, :d, :t, :e, :m, :i, 1)"),
        {{QStringLiteral("a"), account},
         {QStringLiteral("d"), date},
         {QStringLiteral("t"), description},
         {QStringLiteral("e"), end},
         {QStringLiteral("m"), QVariant::fromValue(amount)},
         {QStringLiteral("i"), indicator}});
}

// Row 0 of the grid holds weekday names and rows 1 to 6 the weeks; for June 2025, which starts on
// a Sunday, cell(1, 1) is 2 June, cell(3, 0) is 15 June and cell(6, 6) is 12 July.
QModelIndex cell(const TfrmCalendarGrid& w, int row, int column) {
    return w.CalendarGrid->model()->index(row, column);
}

} // namespace

class TestReminderWindows : public QObject {
    Q_OBJECT
private slots:
    void remindersWindowListsTheAccountsRemindersByDate();
    void addToCalendarButtonExpandsAndReportsFailures();
    void remindersGridKeys();
    void activationMovesToTheFirstReminder();
    void calendarShowsTodaysMonth();
    void calendarNavigation();
    void calendarNameFollowsTheAccountRead();
    void calendarLayoutAndPaint();
    void calendarMarksDaysBelowTheMinimum();
    void mainWindowButtonsShowTheWindows();
};

// "Later" is inserted before "Earlier", so getting Earlier in row 0 proves the model sorts by
// RmDate rather than by insertion, and the Savings row proves it filters by the selected account.
void TestReminderWindows::remindersWindowListsTheAccountsRemindersByDate() {
    TestBooks books;
    const int checking = books.addAccount(QStringLiteral("Checking"));
    const int savings = books.addAccount(QStringLiteral("Savings"));
    addReminder(books, checking, QDate(2025, 3, 1), QDate(2025, 5, 1), 0, QStringLiteral("Later"), {});
    addReminder(books, checking, QDate(2025, 1, 1), QDate(2025, 5, 1), 0, QStringLiteral("Earlier"), {});
    addReminder(books, savings, QDate(2025, 2, 1), QDate(2025, 5, 1), 0, QStringLiteral("Other"), {});
    books.select(checking);

    TfrmReminders w(books.dm());
    QAbstractItemModelTester tester(w.remindersModel());
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Reminders"));
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QCOMPARE(w.lblHeading->text(), QStringLiteral("Reminders"));
    QCOMPARE(w.btnCalendar->text(), QStringLiteral("Add To Calendar"));
    QStringList titles;
    for (int c = 0; c < w.remindersModel()->columnCount(); ++c)
        titles << w.remindersModel()->headerData(c, Qt::Horizontal).toString();
    // The header titles are the raw field names, in this fixed column order; column 2 is
    // RmDescription, which the checks below read.
    QCOMPARE(titles, (QStringList{"RmAccount", "RmDate", "RmDescription", "RmEndDate", "RmTimes", "RmType", "RmAmount",
                                  "RmJoint", "RmDateIndicator", "RmWeekNumber"}));
    QAbstractItemModel* m = w.remindersModel();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("Earlier"));
    QCOMPARE(m->index(1, 2).data().toString(), QStringLiteral("Later"));

    // The grid follows the account selected in the main window.
    books.select(savings);
    // The same model object drops to one row without the window being reopened, so the reminders
    // view is tied to the main window's selection.
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("Other"));
    VERIFY_PROMPTS(books.prompts());
}

// The single "Gym" reminder running 10 January to 10 March expands into three CalendarReminders
// rows when the button is clicked.
void TestReminderWindows::addToCalendarButtonExpandsAndReportsFailures() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    addReminder(books, account, QDate(2025, 1, 10), QDate(2025, 3, 10), 0, QStringLiteral("Gym"), {});
    books.select(account);
    TfrmReminders w(books.dm());
    w.show();
    QTest::mouseClick(w.btnCalendar, Qt::LeftButton);
    QCOMPARE(books.rowCount(QStringLiteral("CalendarReminders")), 3);

    // The application's error box shows the failure; the rows written so far stay.
    addReminder(books, account, QDate(2025, 2, 1), QDate(2025, 3, 1), 4, QStringLiteral("Broken"), {});
    // Indicator 4 is not an accepted RmDateIndicator, so the second click must show this error
    // once; the count then stands at 4, not 0 or 3.
    books.prompts().expect(ScriptedPrompts::Kind::Error, QStringLiteral("Invalid RmDateIndicator"));
    QTest::mouseClick(w.btnCalendar, Qt::LeftButton);
    QCOMPARE(books.rowCount(QStringLiteral("CalendarReminders")), 4);
    // The error box does not close the reminders window.
    QVERIFY(w.isVisible());
    VERIFY_PROMPTS(books.prompts());
}

void TestReminderWindows::remindersGridKeys() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    addReminder(books, account, QDate(2025, 1, 10), QDate(2025, 3, 10), 0, QStringLiteral("Gym"), {});
    books.select(account);
    TfrmReminders w(books.dm());
    w.show();
    // The grid edits through the data module's nxReminders view, so its state and fields are
    // checked there rather than on the widget.
    TableView* v = books.dm().nxReminders;

    QTest::keyClick(w.DBGrid1, Qt::Key_Insert);
    // Insert opens a new record already tied to the selected account through RmAccount.
    QCOMPARE(v->state(), TableView::State::Insert);
    QCOMPARE(v->asInt(QStringLiteral("RmAccount")), account);
    QTest::keyClick(w.DBGrid1, Qt::Key_Escape);
    // Escape cancels the new record and the table still holds only the Gym row.
    QCOMPARE(v->state(), TableView::State::Browse);
    QCOMPARE(w.remindersModel()->rowCount(), 1);

    // A rule 2 reminder with week number 6 is refused when it is stored.
    QTest::keyClick(w.DBGrid1, Qt::Key_Down);
    // Down on the last row appends a new record instead of moving.
    QCOMPARE(v->state(), TableView::State::Insert);
    v->setValue(QStringLiteral("RmDate"), QDate(2025, 4, 1));
    v->setValue(QStringLiteral("RmDateIndicator"), 2);
    v->setValue(QStringLiteral("RmWeekNumber"), 6);
    books.prompts().expect(ScriptedPrompts::Kind::Error, QStringLiteral("Field 'RmWeekNumber' must be 1 to 5"));
    // The calendar button stores the pending record first; the rejected store keeps the record in
    // Insert and nothing is written.
    QTest::mouseClick(w.btnCalendar, Qt::LeftButton);
    QCOMPARE(v->state(), TableView::State::Insert);
    QCOMPARE(books.rowCount(QStringLiteral("Reminders")), 1);
    // With the week number back in range the same click stores the row, so Reminders goes from 1
    // to 2.
    v->setValue(QStringLiteral("RmWeekNumber"), 1);
    QTest::mouseClick(w.btnCalendar, Qt::LeftButton);
    QCOMPARE(books.rowCount(QStringLiteral("Reminders")), 2);

    books.prompts().expect(ScriptedPrompts::Kind::OkCancel, QStringLiteral("Delete record?"), true);
    // Ctrl+Delete asks before deleting; the scripted answer true confirms it.
    QTest::keyClick(w.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(books.rowCount(QStringLiteral("Reminders")), 1);
    VERIFY_PROMPTS(books.prompts());

    // A new reminder without its date is left pending: closing the window and
    // the books must not try to store it.
    QTest::keyClick(w.DBGrid1, Qt::Key_Insert);
    // The test ends with this record still pending, so the scope-end teardown of w and books is
    // what is exercised.
    QCOMPARE(v->state(), TableView::State::Insert);
}

// Activating the reminders window moves the cursor back to the first reminder unless a record is
// being edited.
void TestReminderWindows::activationMovesToTheFirstReminder() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Checking"));
    addReminder(books, account, QDate(2025, 1, 10), QDate(2025, 3, 10), 0, QStringLiteral("First"), {});
    addReminder(books, account, QDate(2025, 2, 10), QDate(2025, 3, 10), 0, QStringLiteral("Second"), {});
    books.select(account);
    TfrmReminders w(books.dm());
    QWidget other;
    w.show();
    other.show();
    TableView* v = books.dm().nxReminders;

    // Making the other widget active first makes the later activation of w a real change that the
    // window reacts to.
    QApplication::setActiveWindow(&other);
    v->moveTo(1);
    QApplication::setActiveWindow(&w);
    QCOMPARE(v->currentRow(), 0);

    // A reminder being edited stays where it is.
    QApplication::setActiveWindow(&other);
    v->moveTo(1);
    v->setValue(QStringLiteral("RmDescription"), QStringLiteral("Changed"));
    QApplication::setActiveWindow(&w);
    // The edited record keeps row 1 and its edit state.
    QCOMPARE(v->currentRow(), 1);
    QVERIFY(v->isEditing());
}

// Opening balance 100.00 plus the 50.00 deposit on 2 June gives the 150.00 in 2 June's cell.
void TestReminderWindows::calendarShowsTodaysMonth() {
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Household"), Currency::fromUnits(100));
    books.addRow(account, QDate(2025, 6, 2), Currency::fromUnits(50), QStringLiteral("Deposit"));
    books.select(account);
    TfrmCalendarGrid w(books.dm());
    QAbstractItemModelTester tester(w.CalendarGrid->model());
    // calReady is false until the window is shown, so the grid is filled on show rather than in
    // the constructor.
    QVERIFY(!w.calReady());
    w.show();
    QVERIFY(w.calReady());
    QCOMPARE(w.windowTitle(), QStringLiteral("Calendar"));
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QCOMPARE(w.lblCaption->text(), QStringLiteral("June 2025"));
    QCOMPARE(w.lblAccountName->text(), QStringLiteral("Household"));
    // The navigation buttons sit right of the account name, in the order Next, Prior, Today from
    // left to right.
    QVERIFY(w.btnNext->x() < w.btnPrior->x() && w.btnPrior->x() < w.btnToday->x());
    QVERIFY(w.lblAccountName->x() < w.btnNext->x());
    QCOMPARE(w.pnlHeader->height(), 50);

    QStringList weekdays;
    for (int c = 0; c < 7; ++c)
        weekdays << cell(w, 0, c).data().toString();
    QCOMPARE(weekdays, (QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
    QCOMPARE(cell(w, 1, 1).data().toString(), w.month().CellText(2));
    QVERIFY(cell(w, 1, 1).data().toString().contains(QStringLiteral("150.00")));
    // Today's cell has its own tint, other days of the month are white, days of the next month are
    // grey, and the weekday row is white.
    QCOMPARE(cell(w, 3, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 230)); // 15 June
    QCOMPARE(cell(w, 3, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(cell(w, 6, 6).data(Qt::BackgroundRole).value<QColor>(), QColor(240, 240, 240)); // 12 July
    QCOMPARE(cell(w, 0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
}

// Each step clicks a button and checks both the caption and the month object; the walk crosses
// December to January so the year must roll over.
void TestReminderWindows::calendarNavigation() {
    TestBooks books;
    books.select(books.addAccount(QStringLiteral("Household")));
    TfrmCalendarGrid w(books.dm());
    w.show();
    const std::pair<QPushButton*, const char*> steps[] = {
        {w.btnNext, "July 2025"},      {w.btnPrior, "June 2025"},   {w.btnPrior, "May 2025"},
        {w.btnToday, "June 2025"},     {w.btnNext, "July 2025"},    {w.btnNext, "August 2025"},
        {w.btnNext, "September 2025"}, {w.btnNext, "October 2025"}, {w.btnNext, "November 2025"},
        {w.btnNext, "December 2025"},  {w.btnNext, "January 2026"}, {w.btnPrior, "December 2025"}};
    for (const auto& [button, caption] : steps) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(w.lblCaption->text(), QString::fromLatin1(caption));
        // The month object's year and month, formatted in the current locale, must give the same
        // text as the caption.
        QCOMPARE(QLocale().toString(QDate(w.month().FYear, w.month().FMonth, 1), QStringLiteral("MMMM yyyy")),
                 QString::fromLatin1(caption));
    }
    // Showing again starts from today's month.
    w.hide();
    // Hiding and showing resets to today's month even though the last caption was December 2025.
    w.show();
    QCOMPARE(w.lblCaption->text(), QStringLiteral("June 2025"));
    // Cell 1 is 1 June because June 2025 begins on a Sunday, the grid's first column.
    QCOMPARE(w.month().FCalDate(1), QDate(2025, 6, 1));
}

// The account name and balances are read again when the month is rebuilt, here by the Next click
// after the selection changes.
void TestReminderWindows::calendarNameFollowsTheAccountRead() {
    TestBooks books;
    const int checking = books.addAccount(QStringLiteral("Checking"), Currency::fromUnits(10));
    const int savings = books.addAccount(QStringLiteral("Savings"), Currency::fromUnits(20));
    books.select(checking);
    TfrmCalendarGrid w(books.dm());
    w.show();
    QCOMPARE(w.lblAccountName->text(), QStringLiteral("Checking"));
    books.select(savings);
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QCOMPARE(w.lblAccountName->text(), QStringLiteral("Savings"));
    // Savings has no rows, so the first cell's balance is its 20.00 opening balance.
    QCOMPARE(w.month().CalendarDays(1).DayBalance, Currency::fromUnits(20));
}

// The header row is fixed at 35 pixels and the six week rows share the rest of the viewport
// evenly; with a 665-pixel viewport each week row gets (665 - 35) / 6 = 105.
void TestReminderWindows::calendarLayoutAndPaint() {
    TestBooks books;
    books.select(books.addAccount(QStringLiteral("Household")));
    TfrmCalendarGrid w(books.dm());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const QSize size : {QSize(900, 700), QSize(1234, 811)}) {
        // The window is first taken out of the maximized state so that resize takes effect.
        w.setWindowState(Qt::WindowNoState);
        w.resize(size);
        QCoreApplication::processEvents();
        const QSize client = w.CalendarGrid->viewport()->size();
        QCOMPARE(w.CalendarGrid->rowHeight(0), 35);
        for (int r = 1; r < 7; ++r)
            QCOMPARE(w.CalendarGrid->rowHeight(r), (client.height() - 35) / 6);
        for (int c = 0; c < 7; ++c)
            QCOMPARE(w.CalendarGrid->columnWidth(c), client.width() / 7);
    }
    // Today's cell is painted in its colour: look at a pixel near its bottom-right corner.
    const QImage image = w.CalendarGrid->viewport()->grab().toImage();
    const QRect today = w.CalendarGrid->visualRect(cell(w, 3, 0));
    // The pixel 4 pixels in from the cell's bottom-right corner is checked, away from the grid
    // lines and the cell's text.
    QCOMPARE(QColor(image.pixel(today.bottomRight() - QPoint(4, 4))), QColor(255, 255, 230));
    const QRect outside = w.CalendarGrid->visualRect(cell(w, 6, 6));
    QCOMPARE(QColor(image.pixel(outside.bottomRight() - QPoint(4, 4))), QColor(240, 240, 240));
}

void TestReminderWindows::calendarMarksDaysBelowTheMinimum() {
    // Today is Sunday 15 June 2025, the grid's cell n is June n (cells 31 to
    // 42 are 1 to 12 July). Opening 1,000.00; -700.00 on 5 June and +600.00 on
    // 12 June (900.00 today); then the calendar's occurrences: -400.00 on 18
    // June (500.00, the minimum itself), -0.01 on 20 June (499.99) and +100.00
    // on 3 July (599.99).
    TestBooks books;
    const int account = books.addAccount(QStringLiteral("Household"), Currency::fromUnits(1000));
    books.addRow(account, QDate(2025, 6, 5), Currency::fromUnits(-700), QStringLiteral("Car"));
    books.addRow(account, QDate(2025, 6, 12), Currency::fromUnits(600), QStringLiteral("Deposit"));
    // Raw amounts are stored at 10,000 per currency unit, as the comment above shows: -4000000 is
    // -400.00 and -100 is -0.01.
    for (const auto& [day, raw] :
         {std::pair{QDate(2025, 6, 18), qint64(-4000000)}, std::pair{QDate(2025, 6, 20), qint64(-100)},
          std::pair{QDate(2025, 7, 3), qint64(1000000)}})
        books.dm().database().exec(
            QStringLiteral("INSERT INTO CalendarReminders (RmAccount, RmDate, RmDescription, "
                           "RmAmount) VALUES (:a, :d, 'Bill', :m)"),
            {{QStringLiteral("a"), account}, {QStringLiteral("d"), day}, {QStringLiteral("m"), raw}});
    books.select(account);
    // The minimum as the account window stores it.
    TableView* accounts = books.dm().nxAccounts;
    // The minimum is typed and posted through the accounts view as the account window stores it,
    // so its text goes through the same parsing; an empty string leaves no minimum.
    auto setMinimum = [&](const QString& typed) {
        accounts->edit();
        accounts->setText(QStringLiteral("AccMinBalance"), typed);
        accounts->post();
    };
    setMinimum(QStringLiteral("500.00"));

    TfrmCalendarGrid w(books.dm());
    QAbstractItemModelTester tester(w.CalendarGrid->model());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Maps a 1-based cell number to a model index; cell 20 gives row cellIndex(1, 0) + 19 / 7 and
    // column 19 % 7 = 5, the Friday 20 June.
    auto dayCell = [&](int index) {
        return cell(w, CalendarMonth::cellIndex(1, 0) + (index - 1) / 7, (index - 1) % 7);
    };
    // Marked: 20 June to 2 July. Not: the days before today (5 June at
    // 300.00 is history), 18 and 19 June at the minimum itself, July from the 3rd.
    QStringList marked;
    for (int i = 1; i <= CalendarMonth::CellCount; ++i)
        if (dayCell(i).data(TfrmCalendarGrid::BelowMinimumRole).toBool())
            marked << w.month().FCalDate(i).toString(Qt::ISODate);
    // 20 to 30 June is 11 days, plus 1 and 2 July, giving 13 marked days.
    QCOMPARE(marked.size(), 13);
    QCOMPARE(marked.first(), QStringLiteral("2025-06-20"));
    QCOMPARE(marked.last(), QStringLiteral("2025-07-02"));
    QCOMPARE(dayCell(20).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Projected balance 499.99 is below the minimum balance of 500.00"));
    QCOMPARE(dayCell(20).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 214, 214));
    // 5 June is before today, 15 June holds 900.00 and 18 and 19 June sit exactly at 500.00, so a
    // balance equal to the minimum is not marked.
    for (int day : {5, 15, 18, 19})
        QVERIFY2(dayCell(day).data(Qt::ToolTipRole).toString().isEmpty(), qPrintable(QString::number(day)));
    // Today keeps its own tint when it is not below the minimum.
    QCOMPARE(dayCell(15).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 230));

    // What the user sees: the tint and a red frame round the day.
    w.setWindowState(Qt::WindowNoState);
    // A fixed window size makes cells large enough to sample the frame and the fill separately.
    w.resize(1000, 760);
    QCoreApplication::processEvents();
    const QImage image = w.CalendarGrid->viewport()->grab().toImage();
    const QRect low = w.CalendarGrid->visualRect(dayCell(20));
    QCOMPARE(QColor(image.pixel(low.bottomRight() - QPoint(8, 8))), QColor(255, 214, 214));
    // 2 pixels inside the left and top edges of a marked day lie on the red frame.
    QCOMPARE(QColor(image.pixel(low.left() + 2, low.center().y())), QColor(204, 0, 0));
    QCOMPARE(QColor(image.pixel(low.center().x(), low.top() + 2)), QColor(204, 0, 0));
    const QRect plain = w.CalendarGrid->visualRect(dayCell(19));
    // The same spot on an unmarked day is white, so the frame belongs to marked days only.
    QCOMPARE(QColor(image.pixel(plain.left() + 2, plain.center().y())), QColor(Qt::white));

    // Today's own balance below a higher minimum is marked too, as it stands.
    setMinimum(QStringLiteral("950"));
    // btnTodayClick rebuilds the month so the new minimum is read; today's tooltip says "Balance"
    // where later days say "Projected balance".
    w.btnTodayClick();
    QCOMPARE(dayCell(15).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Balance 900.00 is below the minimum balance of 950.00"));
    QVERIFY(dayCell(15).data(TfrmCalendarGrid::BelowMinimumRole).toBool());

    // Without a minimum nothing is marked.
    setMinimum(QString());
    w.btnTodayClick();
    for (int i = 1; i <= CalendarMonth::CellCount; ++i) {
        QVERIFY(!dayCell(i).data(TfrmCalendarGrid::BelowMinimumRole).toBool());
        QVERIFY(dayCell(i).data(Qt::ToolTipRole).toString().isEmpty());
    }
}

// The shell creates both windows hidden; the main window's command buttons show them, and closing
// hides a window instead of destroying it, so the same pointer comes back.
void TestReminderWindows::mainWindowButtonsShowTheWindows() {
    TestBooks books;
    books.select(books.addAccount(QStringLiteral("Household")));
    LedgroveShell shell(books.dm());
    shell.createWindows();
    QVERIFY(shell.frmCalendarGrid && shell.frmReminders);
    QVERIFY(!shell.frmCalendarGrid->isVisible() && !shell.frmReminders->isVisible());
    shell.frmMain->commandButton(QStringLiteral("Calendar"))->click();
    QVERIFY(shell.frmCalendarGrid->isVisible());
    QCOMPARE(shell.frmCalendarGrid->lblAccountName->text(), QStringLiteral("Household"));
    shell.frmMain->commandButton(QStringLiteral("Reminders"))->click();
    QVERIFY(shell.frmReminders->isVisible());

    // Closing hides the window; the same one comes back.
    auto* calendar = shell.frmCalendarGrid;
    calendar->close();
    QVERIFY(!calendar->isVisible());
    shell.frmMain->commandButton(QStringLiteral("Calendar"))->click();
    QCOMPARE(shell.frmCalendarGrid, calendar);
    QVERIFY(calendar->isVisible());
}

LEDGROVE_TEST_MAIN(TestReminderWindows)
#include "tst_reminderwindows.moc"
