#pragma once

#include "CalendarMonth.h"

#include <QWidget>

class TDataModule2;
class QLabel;
class QPushButton;
class QTableView;
class CalendarGridModel;

// The month calendar of the current account: a header panel with the month
// title, the account name and "Next", "Prior", "Today", over a 7 x 7 grid whose
// first row names the weekdays and whose other rows are six weeks of day cells.
// What the cells hold is computed by CalendarMonth; this window paints it.
// Created once at start-up, shown non-modal and maximised; closing it hides it.
class TfrmCalendarGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int HeaderRowHeight = 35;
    static constexpr int TextOffset = 6; // day numbers and weekday names, from the cell's top-left corner
    // The grid model's role that tells whether a day cell carries the
    // below-minimum mark (bool); its tooltip says the minimum.
    static constexpr int BelowMinimumRole = Qt::UserRole + 2;

    explicit TfrmCalendarGrid(TDataModule2& dm, QWidget* parent = nullptr);

    QWidget* pnlHeader = nullptr;
    QLabel* lblCaption = nullptr; // the header panel's caption: the month title
    QLabel* lblAccountName = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnToday = nullptr;
    QTableView* CalendarGrid = nullptr;

    CalendarMonth& month() { return m_month; }
    const CalendarMonth& month() const { return m_month; }
    bool calReady() const { return FCalReady; }

    void FormShow();
    void FormResize();
    void btnNextClick();
    void btnPriorClick();
    void btnTodayClick();
    void ShowAccountName();
    // Carried balance, then the cells of x's month, then a repaint.
    void BuildMonth(const QDate& x);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCaptionFor(const QDate& date);
    void moveMonth(int step);

    TDataModule2& m_dm;
    CalendarMonth m_month;
    CalendarGridModel* m_model = nullptr;
    bool FCalReady = false;
};
