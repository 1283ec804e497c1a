#pragma once

#include "Query.h"
#include "ReportProject.h"

#include <QObject>

class TDataModule2;
class TableView;

// The report data module: the four work tables, the statements that refill
// them, and the report project with one data connection per work table. It
// uses the main data module's database; created once at start-up.
class TdmReports : public QObject {
    Q_OBJECT
public:
    explicit TdmReports(TDataModule2& dm, QObject* parent = nullptr);

    // The fixed folder of the report project files: "reports" beside the
    // executable. Tests and scripts may point it elsewhere.
    const QString& reportFolder() const { return m_reportFolder; }
    void setReportFolder(const QString& folder) { m_reportFolder = folder; }
    static QString defaultReportFolder();

    // Work tables (owned; closed until a report or the reports screen opens
    // them). The category and cash-flow tables are read through Index_1.
    TableView* tblRptAccountSummary;
    TableView* tblRptTransactionRegister;
    TableView* tblRptCategorySpending;
    TableView* tblRptMonthlyCashFlow;

    // Preparation statements: :StartDate, :EndDate (dates) and, where used,
    // :AccountID (integer). Each returns no rows.
    Query qryPrepAccountSummary;
    Query qryPrepTransactionRegister;
    Query qryPrepCategorySpending;
    Query qryPrepMonthlyCashFlow;

    // Offers the work tables as dcAccountSummary, dcTransactionRegister,
    // dcCategorySpending and dcMonthlyCashFlow.
    ReportProject RvProject;

private:
    QString m_reportFolder;
};
