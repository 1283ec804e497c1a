#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class TDataModule2;
class TableViewModel;

// The reminders of the current account in an editable grid, and the "Add To
// Calendar" command that expands them into CalendarReminders. Created once at
// start-up, shown non-modal and maximised; closing it hides it.
//
// The grid edits in place with the program's grid editor (Insert or Down on
// the last row adds a reminder, Ctrl+Delete deletes one after "Delete
// record?", Esc abandons the edit); moving to another row stores the edited one.
class TfrmReminders : public QWidget {
    Q_OBJECT
public:
    explicit TfrmReminders(TDataModule2& dm, QWidget* parent = nullptr);

    QLabel* lblHeading = nullptr;
    QPushButton* btnCalendar = nullptr;
    QTableView* DBGrid1 = nullptr;
    TableViewModel* remindersModel() const { return m_model; }

    // Refreshes the reminders and reopens them in date order.
    void FormShow();
    // Date order again and the first reminder current (not while one is being edited).
    void FormActivate();
    // "Add To Calendar".
    void btnCalendarClick();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TDataModule2& m_dm;
    TableViewModel* m_model = nullptr;
};
