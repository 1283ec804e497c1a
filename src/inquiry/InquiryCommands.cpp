/*
 * Asks for a period and, unless that dialog is cancelled, opens a transaction inquiry window in
 * payee or category summary mode over it.
 */
#include "InquiryCommands.h"

#include "TfrmDateRange.h"
#include "TfrmTransactionQuery.h"

namespace {

void openInquiry(QWidget* parent, TDataModule2& dm, TQueryMode mode) {
    QDate startDate;
    QDate endDate;
    if (!ShowDateRangeDialog(parent, startDate, endDate))
        return;
    // Mode and dates are set before show() because the window loads its rows on its first show.
    auto* window = new TfrmTransactionQuery(dm, parent);
    window->Mode = mode;
    window->SumStartDate = startDate;
    window->SumEndDate = endDate;
    window->show();
}

} // namespace

void openPayeeInquiry(QWidget* parent, TDataModule2& dm) {
    openInquiry(parent, dm, qmPayeeSummary);
}

void openCategoryInquiry(QWidget* parent, TDataModule2& dm) {
    openInquiry(parent, dm, qmCategorySummary);
}
