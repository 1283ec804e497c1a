/*
 * Implements a date field made of a line edit and a calendar pop-up, keeping m_date as the last
 * date that was read successfully. The typed text is read by the static read() when editing
 * finishes, when the calendar opens, or when checkedDate() is called. A readable text becomes the
 * new date through setDate(), which rewrites the line in the user's form. An unreadable one stays
 * in the line, marked refused with the refusal() message until the user types again. The calendar
 * pop-up is built on first use and writes the chosen date back through setDate().
 */
#include "DateEntry.h"

#include "Clock.h"
#include "Dates.h"
#include "LedgroveError.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order in which day, month and year are written in the user's form:
// a string of 'd', 'M' and 'y'.
QString fieldOrder(const QString& text, const QLocale& locale) {
    // Without regional settings dates show as ISO, and the month-first form
    // with slashes is read as well.
    if (locale.language() == QLocale::C && text.contains(QLatin1Char('/')))
        return QStringLiteral("Mdy");
    // Takes the first d, M and y of the short format in the order they appear, so "dd.MM.yyyy"
    // gives "dMy". A format lacking any of the three falls back to month first.
    QString order;
    for (const QChar c : Dates::shortFormat(locale))
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    return order.size() == 3 ? order : QStringLiteral("Mdy");
}

} // namespace

DateEntry::DateEntry(QWidget* parent) : QWidget(parent) {
    m_line = new QLineEdit(this);
    m_line->setObjectName(QStringLiteral("dateText"));
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("dateCalendar"));
    m_button->setText(QStringLiteral("\u25BE"));
    m_button->setToolTip(QStringLiteral("Pick the date from a calendar (Alt+Down)"));
    // The button never takes focus, so clicking it leaves the line focused.
    m_button->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_line, 1);
    layout->addWidget(m_button);
    // Focus given to the entry goes to the line.
    setFocusProxy(m_line);
    // Room for the widest date of the user's form.
    m_line->setMinimumWidth(m_line->fontMetrics().horizontalAdvance(Dates::format(QDate(2026, 12, 28))) + 16);
    // Pressing Enter or leaving the line reads the text.
    connect(m_line, &QLineEdit::editingFinished, this, [this] { accept(); });
    // The refused mark lasts only until the user edits the text; the text is read again when
    // editing finishes.
    connect(m_line, &QLineEdit::textEdited, this, [this] {
        if (m_refused)
            markRefused(false);
    });
    connect(m_button, &QToolButton::clicked, this, &DateEntry::showCalendar);
    m_line->installEventFilter(this);
}

DateEntry::~DateEntry() {
    // The line edit outlives this part of the object: the focus it loses
    // while the widgets are torn down must not reach a DateEntry that is gone.
    m_line->removeEventFilter(this);
    disconnect(m_line, nullptr, this, nullptr);
}

// The line is rewritten and marked unmodified even when the date is unchanged, replacing whatever
// was typed.
void DateEntry::setDate(const QDate& date) {
    markRefused(false);
    m_line->setText(Dates::format(date));
    m_line->setModified(false);
    // dateChanged is emitted only for a different date, including a change to or from an invalid
    // one.
    if (date == m_date)
        return;
    m_date = date;
    emit dateChanged(m_date);
}

QString DateEntry::text() const {
    return m_line->text();
}

QDate DateEntry::checkedDate() {
    // accept() has already marked the line refused and kept its text; the same message is thrown.
    if (!accept())
        throw LedgroveError(refusal(m_line->text()));
    return m_date;
}

bool DateEntry::accept() {
    const QString typed = m_line->text();
    // Text that is exactly the current date as shown is kept without being read again. An invalid
    // m_date never matches, so a blank line is read and refused.
    if (typed == Dates::format(m_date) && m_date.isValid()) {
        markRefused(false);
        return true;
    }
    // Partial text is completed from today's date.
    const QDate d = read(typed, Clock::today());
    if (!d.isValid()) {
        markRefused(true, refusal(typed));
        return false;
    }
    setDate(d);
    return true;
}

void DateEntry::markRefused(bool refused, const QString& message) {
    m_refused = refused;
    m_line->setStyleSheet(refused ? QStringLiteral("QLineEdit { background: #ffd7d7; }") : QString());
    m_line->setToolTip(message);
}

QCalendarWidget* DateEntry::calendar() {
    // Built once and kept; the pop-up is a child of the entry, so it is destroyed with it.
    if (!m_calendar) {
        m_popup = new QWidget(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("dateCalendarPopup"));
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setFirstDayOfWeek(Qt::Sunday);
        m_calendar->setGridVisible(true);
        layout->addWidget(m_calendar);
        // A keyboard activation and a mouse click both close the pop-up, take the date and return
        // focus to the line.
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& d) {
            m_popup->hide();
            setDate(d);
            m_line->setFocus();
        });
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate& d) {
            m_popup->hide();
            setDate(d);
            m_line->setFocus();
        });
    }
    return m_calendar;
}

void DateEntry::showCalendar() {
    QCalendarWidget* cal = calendar();
    accept(); // start from what is typed, when it can be read
    // An unreadable or blank text opens the calendar on today.
    const QDate start = m_date.isValid() ? m_date : Clock::today();
    cal->setSelectedDate(start);
    cal->setCurrentPage(start.year(), start.month());
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // When the pop-up would pass the bottom of the screen's free area, it opens above the
        // entry instead.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // Keeps the pop-up's left edge inside the free area. The std::max keeps the upper bound no
        // lower than the left edge when the pop-up is wider than the area, as std::clamp requires.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    cal->setFocus();
}

bool DateEntry::eventFilter(QObject* watched, QEvent* event) {
    // F4, or Down with Alt held, in the line opens the calendar and the key goes no further.
    if (watched == m_line && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            showCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QDate DateEntry::read(const QString& text, const QDate& today, const QLocale& locale) {
    // Blank text is no date, and a whole date that Dates::parse reads is taken before any
    // completion.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (const QDate whole = Dates::parse(t, locale); whole.isValid())
        return whole;
    // Digits and separators only: the user's order of day, month and year,
    // with what is left out taken from today.
    static const QRegularExpression allowed(QStringLiteral("^[0-9]+([^0-9A-Za-z]+[0-9]+){0,2}[^0-9A-Za-z]?$"));
    // Refuses letters and more than three groups of digits; one trailing separator, as in "15.6.",
    // is allowed.
    if (!allowed.match(t).hasMatch())
        return {};
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    const QStringList parts = t.split(separators, Qt::SkipEmptyParts);
    const QString order = fieldOrder(t, locale);
    int day = today.day(), month = today.month(), year = today.year();
    // A part with too many digits becomes -1, which makes the QDate below invalid, so "123" is
    // refused rather than read as a day.
    auto number = [](const QString& s, int maxDigits) { return s.size() <= maxDigits ? s.toInt() : -1; };
    // One number is the day: "15" is the 15th of today's month and year.
    if (parts.size() == 1) {
        day = number(parts[0], 2);
    } else if (parts.size() == 2) {
        // Two numbers are day and month in the order the user's form puts them. With "Mdy", "6/15"
        // gives month 6 and day 15 in today's year.
        const bool dayFirst = order.indexOf(QLatin1Char('d')) < order.indexOf(QLatin1Char('M'));
        day = number(parts[dayFirst ? 0 : 1], 2);
        month = number(parts[dayFirst ? 1 : 0], 2);
    } else {
        // Three numbers follow the order exactly. A two-digit year below 50 goes to the 2000s (07
        // gives 2007) and one from 50 up goes to the 1900s (75 gives 1975). Any other year must be
        // four digits and at least 1000, else it becomes -1.
        for (int i = 0; i < 3; ++i) {
            const QChar what = order[i];
            if (what == QLatin1Char('d'))
                day = number(parts[i], 2);
            else if (what == QLatin1Char('M'))
                month = number(parts[i], 2);
            else if (parts[i].size() == 2)
                year = parts[i].toInt() < 50 ? 2000 + parts[i].toInt() : 1900 + parts[i].toInt();
            else
                year = number(parts[i], 4) >= 1000 ? parts[i].toInt() : -1;
        }
    }
    // QDate refuses a day, month or year out of range, including the -1 markers, so such text
    // reads as an invalid date.
    return QDate(year, month, day);
}

QString DateEntry::example(const QLocale& locale) {
    // The example is the 31st of December of the current year, written by Dates::format for the
    // locale.
    return Dates::format(QDate(Clock::today().year(), 12, 31), locale);
}

QString DateEntry::refusal(const QString& text, const QString& field, const QLocale& locale) {
    const QString first = QStringLiteral("'%1' is not a valid date").arg(text);
    const QString form = example(locale);
    return first + QLatin1Char('\n') +
           (field.isEmpty() ? QStringLiteral("Type it as %1").arg(form)
                            : QStringLiteral("%1: type it as %2").arg(field, form));
}
