#pragma once

#include "Query.h"
#include "ReportProject.h"

#include <QObject>
#include <memory>
#include <vector>

class BooksSession;
class TableView;
struct ReportKind;

// The report data module: for every entry of the table of reports
// (ReportKind::all()) its work table object, the statement that refills it,
// and its data connection on the report project. It uses the main data
// module's database; created once at start-up.
class TdmReports : public QObject {
    Q_OBJECT
public:
    explicit TdmReports(BooksSession& session, QObject* parent = nullptr);
    ~TdmReports() override;

    // The fixed folder of the report project files: "reports" beside the
    // executable. Tests and scripts may point it elsewhere.
    const QString& reportFolder() const { return m_reportFolder; }
    void setReportFolder(const QString& folder) { m_reportFolder = folder; }
    static QString defaultReportFolder();

    // A report's work table object (owned; closed until a report or the
    // reports screen opens it, read in the report's index order) and its
    // preparation statement (:StartDate, :EndDate and, where the report takes
    // an account, :AccountID; it returns no rows).
    TableView* workTable(const ReportKind& kind) const;
    Query& statement(const ReportKind& kind) const;
    // Every work table object, in the order of the table of reports.
    std::vector<TableView*> workTables() const;

    // Offers every work table under its report's connection name.
    ReportProject RvProject;

private:
    struct Entry;
    std::vector<Entry> m_entries;
    QString m_reportFolder;

public:
    // The four reports' objects by the names the program gives them.
    TableView* const tblRptAccountSummary;
    TableView* const tblRptTransactionRegister;
    TableView* const tblRptCategorySpending;
    TableView* const tblRptMonthlyCashFlow;
    Query& qryPrepAccountSummary;
    Query& qryPrepTransactionRegister;
    Query& qryPrepCategorySpending;
    Query& qryPrepMonthlyCashFlow;

private:
    const Entry& entryNamed(const char* tableObject) const;
};
