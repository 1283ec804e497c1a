// Dates typed into the date entry the way a user types them: the whole line
// selected and replaced, or a part of a date completed from today.
#include "Clock.h"
#include "DateEntry.h"
#include "Dates.h"
#include "LedgroveError.h"
#include "TestBooks.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Each test function sets its own locale and clock, and init and cleanup put the default locale
// and the clock back around every test function and data row.
class TestDateEntry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typed_data();
    void typed();
    void calendarPicksADate_data();
    void calendarPicksADate();

private:
    // The default locale as it was before the test, which cleanup restores because the tests call
    // QLocale::setDefault.
    QLocale m_pinned;
};

void TestDateEntry::init() {
    m_pinned = QLocale();
    Clock::pin(QDate(2026, 12, 13));
}

void TestDateEntry::cleanup() {
    QLocale::setDefault(m_pinned);
    Clock::unpin();
}

void TestDateEntry::typed_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("expected"); // invalid: refused
    const QDate dec13(2026, 12, 13);
    const QDate nov5(2026, 11, 5);
    // A default-constructed QDate is invalid, and typed() reads an invalid expected date as a
    // refusal.
    const QDate refused;
    // A whole date replaces the whole date, whatever was shown before.
    QTest::newRow("en_US whole date over a later one") << "en_US" << dec13 << "1/1/2022" << QDate(2022, 1, 1);
    QTest::newRow("en_US padded") << "en_US" << dec13 << "01/01/2022" << QDate(2022, 1, 1);
    QTest::newRow("en_US two-digit year") << "en_US" << dec13 << "1/2/22" << QDate(2022, 1, 2);
    QTest::newRow("en_US ISO") << "en_US" << dec13 << "2025-03-04" << QDate(2025, 3, 4);
    // The missing year comes from the pinned today, so "6/15" becomes 2026-06-15.
    QTest::newRow("en_US month and day") << "en_US" << dec13 << "6/15" << QDate(2026, 6, 15);
    QTest::newRow("en_US day only") << "en_US" << dec13 << "15" << QDate(2026, 12, 15);
    QTest::newRow("en_US month 13") << "en_US" << dec13 << "13/45/2026" << refused;
    QTest::newRow("en_US 30 February") << "en_US" << dec13 << "2/30/2026" << refused;
    QTest::newRow("en_US words") << "en_US" << dec13 << "tomorrow" << refused;
    QTest::newRow("en_US four parts") << "en_US" << dec13 << "1/2/3/4" << refused;
    QTest::newRow("de_DE whole date over an earlier day") << "de_DE" << nov5 << "13.11.2026" << QDate(2026, 11, 13);
    QTest::newRow("de_DE short") << "de_DE" << nov5 << "1.1.2022" << QDate(2022, 1, 1);
    QTest::newRow("de_DE day and month") << "de_DE" << nov5 << "15.6." << QDate(2026, 6, 15);
    // The month and year come from the pinned today, not from the shown start date: "3" over 5
    // November gives 2026-12-03.
    QTest::newRow("de_DE day only") << "de_DE" << nov5 << "3" << QDate(2026, 12, 3);
    QTest::newRow("de_DE month first is refused") << "de_DE" << nov5 << "12/31/2026" << refused;
    QTest::newRow("de_DE 31 February") << "de_DE" << nov5 << "31.02.2026" << refused;
    // fr_FR reads the day first, so 1/2/2022 is 1 February, whereas en_US reads "1/2/22" as 2
    // January.
    QTest::newRow("fr_FR day first") << "fr_FR" << nov5 << "1/2/2022" << QDate(2022, 2, 1);
    QTest::newRow("C ISO") << "C" << dec13 << "2022-01-01" << QDate(2022, 1, 1);
    // The C locale accepts a month-first date with slashes as well as the ISO form.
    QTest::newRow("C month first with slashes") << "C" << dec13 << "6/15/2025" << QDate(2025, 6, 15);
    QTest::newRow("C month and day") << "C" << dec13 << "03-04" << QDate(2026, 3, 4);
    QTest::newRow("C day only") << "C" << dec13 << "7" << QDate(2026, 12, 7);
    QTest::newRow("C month 13") << "C" << dec13 << "2026-13-01" << refused;
}

void TestDateEntry::typed() {
    QFETCH(QString, locale);
    QFETCH(QDate, start);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    TestBooks books(false); // the scripted prompts: nothing may pop up while typing
    QLocale::setDefault(QLocale(locale));
    // TestBooks pins the clock to 2025-06-15 and sets the locale to English (United States), so
    // both are set again after it is built; the locale call must come after the TestBooks line.
    Clock::pin(QDate(2026, 12, 13));
    DateEntry entry;
    entry.setDate(start);
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));
    // The window is activated and the entry focused so that the key clicks reach the line edit.
    entry.activateWindow();
    entry.setFocus();
    QSignalSpy changed(&entry, &DateEntry::dateChanged);
    QLineEdit* line = entry.lineEdit();
    // Ctrl+A selects the whole line so the typed text replaces it, and Return commits it.
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, typed);
    QTest::keyClick(line, Qt::Key_Return);
    if (expected.isValid()) {
        QCOMPARE(entry.date(), expected);
        QVERIFY(!entry.isRefused());
        QCOMPARE(entry.checkedDate(), expected);
        QCOMPARE(entry.text(), Dates::format(expected)); // shown again in the user's form
        // A commit that leaves the date unchanged is expected to emit no dateChanged.
        QCOMPARE(changed.size(), expected == start ? 0 : 1);
    } else {
        // Refused: the text stays for correcting, the last date stays, and the
        // message names the form expected.
        QVERIFY(entry.isRefused());
        QCOMPARE(entry.text(), typed);
        QCOMPARE(entry.date(), start);
        QCOMPARE(changed.size(), 0);
        // The example in the message is 31 December 2026 written in each locale's short form.
        const QString example = locale == QLatin1String("en_US")   ? QStringLiteral("12/31/2026")
                                : locale == QLatin1String("C")     ? QStringLiteral("2026-12-31")
                                : locale == QLatin1String("de_DE") ? QStringLiteral("31.12.2026")
                                                                   : QStringLiteral("31/12/2026");
        const QString message = QStringLiteral("'%1' is not a valid date\nType it as %2").arg(typed, example);
        QCOMPARE(line->toolTip(), message);
        // A refused entry is expected to throw a LedgroveError whose message matches the tooltip;
        // reaching QFAIL means checkedDate returned instead.
        try {
            entry.checkedDate();
            QFAIL("an unreadable date was taken");
        } catch (const LedgroveError& e) {
            QCOMPARE(e.message(), message);
        }
    }
    VERIFY_PROMPTS(books.prompts());
}

void TestDateEntry::calendarPicksADate_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("en_US") << "en_US"
                           << "12/24/2026";
    QTest::newRow("de_DE") << "de_DE"
                           << "24.12.2026";
}

// Alt+Down opens the calendar popup on the shown date. Picking 24 December then closes the popup
// and shows that date in the locale's form.
void TestDateEntry::calendarPicksADate() {
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    TestBooks books(false);
    QLocale::setDefault(QLocale(locale));
    Clock::pin(QDate(2026, 12, 13));
    DateEntry entry;
    entry.setDate(QDate(2026, 12, 13));
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));
    entry.setFocus();
    QTest::keyClick(entry.lineEdit(), Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget* cal = entry.calendar();
    QTRY_VERIFY(cal->isVisible());
    QCOMPARE(cal->selectedDate(), QDate(2026, 12, 13));
    // Screenshots are saved only when LEDGROVE_SHOTS names a folder, one file per locale, for
    // example dateentry-de_DE.png.
    if (!qEnvironmentVariableIsEmpty("LEDGROVE_SHOTS")) {
        entry.grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") +
                          QStringLiteral("/dateentry-%1.png").arg(QLocale().name()));
        cal->window()->grab().save(qEnvironmentVariable("LEDGROVE_SHOTS") +
                                   QStringLiteral("/dateentry-calendar-%1.png").arg(QLocale().name()));
    }
    // The calendar's clicked signal is emitted directly, as a click on that day would emit it,
    // without locating the cell on screen.
    QMetaObject::invokeMethod(cal, "clicked", Q_ARG(QDate, QDate(2026, 12, 24)));
    // The popup is expected to be hidden as soon as the date is picked, so this check does not
    // wait.
    QVERIFY(!cal->isVisible());
    QCOMPARE(entry.date(), QDate(2026, 12, 24));
    QCOMPARE(entry.text(), shown);
}

// Runs the tests under the program's application object with a settings folder of this run only.
LEDGROVE_TEST_MAIN(TestDateEntry)
#include "tst_dateentry.moc"
