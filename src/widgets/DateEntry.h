#pragma once

#include <QDate>
#include <QLocale>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

// The date entry of every window that takes a date: a line the user types
// into, and a button (or Alt+Down, F4) that opens a calendar.
// - The typed text is read when the user presses Enter or leaves the line, so
//   typing a whole date replaces the whole date; any form the register reads
//   is accepted. Partial text is completed from today: "15" is the 15th of
//   this month, "6/15" (or "15.6" where days come first) is in this year.
// - Text that cannot be read is kept as typed and shown as refused (red, with
//   the message as the line's tool tip); date() keeps the last accepted date.
//   Code that acts on the date calls checkedDate(), which refuses the text
//   with a message naming the form expected.
class DateEntry : public QWidget {
    Q_OBJECT
public:
    explicit DateEntry(QWidget* parent = nullptr);
    ~DateEntry() override;

    // The last accepted date (invalid until one is set or typed).
    QDate date() const { return m_date; }
    // Shows `date` in the user's short date form; emits dateChanged when it differs.
    void setDate(const QDate& date);
    // The text in the line, as shown or typed.
    QString text() const;
    // Reads what is in the line now and accepts it. Throws LedgroveError
    // ("'%s' is not a valid date", then a line naming the form expected)
    // when it cannot be read; the line keeps the text.
    QDate checkedDate();
    bool isRefused() const { return m_refused; }

    QLineEdit* lineEdit() const { return m_line; }
    QToolButton* calendarButton() const { return m_button; }
    // The calendar pop-up, created on first use.
    QCalendarWidget* calendar();
    void showCalendar();

    // The one reading of typed dates for windows and the register's date
    // cell: a whole date in any form the register reads, or a partial one
    // completed from `today`. Returns an invalid date for unreadable text.
    static QDate read(const QString& text, const QDate& today, const QLocale& locale = QLocale());
    // "'<text>' is not a valid date" and, on a second line, the form expected
    // ("Type it as 12/31/2026", or "Date: type it as 12/31/2026" when `field` is given).
    static QString refusal(const QString& text, const QString& field = QString(), const QLocale& locale = QLocale());
    // How the form expected is named: the last day of this year written the user's way.
    static QString example(const QLocale& locale = QLocale());

signals:
    void dateChanged(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool accept(); // reads the line; false (and marked refused) when unreadable
    void markRefused(bool refused, const QString& message = QString());

    QLineEdit* m_line;
    QToolButton* m_button;
    QWidget* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QDate m_date;
    bool m_refused = false;
};
