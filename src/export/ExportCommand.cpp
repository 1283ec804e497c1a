#include "ExportCommand.h"

#include "Prompts.h"
#include "RegisterExport.h"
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
    ExportCheckRegisterToCSV(dm, fileName, startDate, endDate);
    Prompts::instance().information(QStringLiteral("Export completed successfully:\r\n") + fileName);
}
