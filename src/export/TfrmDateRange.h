#pragma once

#include <QDate>
#include <QDialog>

class DateEntry;
class QLabel;
class QPushButton;

// "Date Range": a start and an end date (dates only). Every time it is shown
// the start is 1 January of the current year and the end is today (Clock).
// OK is the default button; Escape cancels. The two dates are not compared.
class TfrmDateRange : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDateRange(QWidget* parent = nullptr);

    QLabel* lblStart;
    DateEntry* dtpStart;
    QLabel* lblEnd;
    DateEntry* dtpEnd;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows a fresh TfrmDateRange modally and frees it. Returns true and sets
// `startDate` and `endDate` when the user closes it with OK; returns false
// and leaves them unchanged otherwise.
bool ShowDateRangeDialog(QWidget* parent, QDate& startDate, QDate& endDate);
