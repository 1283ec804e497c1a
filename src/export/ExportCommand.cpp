/*
 * Runs the export command in order: the date-range dialog, then the save-file prompt, then the
 * register export for the row current in dm.nxAccounts, then a success message. An empty answer
 * from either prompt returns before any file is touched.
 */
#include "ExportCommand.h"

#include "Prompts.h"
#include "RegisterExport.h"
#include "TDataModule2.h"
#include "TfrmDateRange.h"

void mnuExportTransactionsClick(QWidget* parent, TDataModule2& dm) {
    QDate startDate;
    QDate endDate;
    if (!ShowDateRangeDialog(parent, startDate, endDate))
        return;
    const QString fileName = Prompts::instance().saveFile(QStringLiteral("Export Transactions"),
                                                          QStringLiteral("CSV Files (*.csv)"), QStringLiteral("csv"));
    if (fileName.isEmpty())
        return;
    // The account the main window shows (none: a file holding only the heading).
    TableView* accounts = dm.nxAccounts;
    const qint64 account =
        accounts->isOpen() && !accounts->isEmpty() ? accounts->asInt(QStringLiteral("AccNumber")) : 0;
    ExportCheckRegisterToCSV(dm.session(), account, fileName, startDate, endDate);
    Prompts::instance().information(QStringLiteral("Export completed successfully:\r\n") + fileName);
}
