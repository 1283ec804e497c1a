#pragma once

#include <QWidget>

class QButtonGroup;
class DateEntry;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataModule2;
class TReportManager;
class TdmReports;

// The reports screen: pick one of the four reports and a period, and run it.
// Created once at start-up, shown non-modal; closing it hides it, and the
// chosen report and the period keep their values between showings.
class TfrmReports : public QWidget {
    Q_OBJECT
public:
    TfrmReports(TDataModule2& dm, TdmReports& reports, TReportManager& manager, QWidget* parent = nullptr);

    // "Reports": one item per entry of the table of reports, in its order
    // ("Account Summary", "Transaction Register", "Category Spending", "Cash
    // Flow"); none chosen at first.
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Items = nullptr;
    DateEntry* DateTimePicker1 = nullptr; // "Start"
    DateEntry* DateTimePicker2 = nullptr; // "End"
    QLabel* LabeledEdit1Label = nullptr;
    QLineEdit* LabeledEdit1 = nullptr; // "Account": the current account's name, shown only
    QPushButton* Button1 = nullptr;    // "Run Report"

    // The chosen report's index, -1 when none is chosen.
    int ItemIndex() const;
    void setItemIndex(int index); // as a click on the item

    // Both pickers to today.
    void FormCreate();
    // The account box takes the current account's name; the work tables open.
    void FormActivate();
    // Choosing a report that needs an account ("Transaction Register") shows
    // the account box for good.
    void RadioGroup1Click();
    // Runs the chosen report for the pickers' days and the account the box
    // shows (nothing when none is chosen).
    void Button1Click();
    // Opens each work table that is closed.
    void RunReports();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Puts the main window's selected account into the account box and
    // returns its number (0 when there is none).
    int shownAccount();

    TDataModule2& m_dm;
    TdmReports& m_reports;
    TReportManager& m_manager;
    bool m_centred = false;
};
