#pragma once

#include "TransactionInquiry.h"

#include <QDate>
#include <QWidget>

class InquiryGridModel;
class QPushButton;
class QTableView;
class TDataModule2;

// An inquiry window: totals by payee or by category for a period, with a
// double-click on a total listing the rows behind it. The opener sets Mode,
// SumStartDate and SumEndDate before showing it. Every inquiry window shows
// the rows last loaded by any of them (one shared query of the data
// module). The window frees itself when closed.
class TfrmTransactionQuery : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTransactionQuery(TDataModule2& dm, QWidget* parent = nullptr);

    TQueryMode Mode = qmNone;
    QDate SumStartDate;
    QDate SumEndDate;

    void ShowPayeeSummary();
    void ShowPayeeDetail();
    void ShowCategorySummary();
    void SetupCategorySummaryGrid();
    void ShowCategoryDetail();
    void SetupCategoryDetailGrid();
    void DBAdvGrid1DblClick();

    InquiryGridModel* model() const { return m_model; }
    InquiryGridModel* footerModel() const { return m_footerModel; }

    QPushButton* Button1;
    QTableView* DBAdvGrid1;
    QTableView* grdFooter; // the fixed footer row of DBAdvGrid1

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void setWidths(std::initializer_list<int> widths, int firstColumn);
    QString currentText(const QString& column) const;

    TDataModule2& m_dm;
    InquiryGridModel* m_model;
    InquiryGridModel* m_footerModel;
    bool m_shown = false;
};
