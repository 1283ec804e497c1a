#pragma once

#include <QDate>
#include <QString>
#include <optional>

class Query;
class TDataModule2;
class TableView;
class TdmReports;

// Runs the four reports: refills the report's work table for the period,
// loads its project from the report folder, sets its parameters and executes
// it on the project's output. Returns when the output is done. Errors (of the
// statement, a missing project file, the output) pass through; the steps
// after the failing one are skipped.
class TReportManager {
public:
    TReportManager(TDataModule2& dm, TdmReports& reports);

    // Opens nxAccounts, nxCkReg and nxChartMajor when closed; DateRange.
    void RunAccountSummary(const QDate& StartDate, const QDate& EndDate);
    // DateRange; Account = the current account's name.
    void RunTransactionRegister(const QDate& StartDate, const QDate& EndDate, int AccountID);
    // DateRange; AccountName = the current account's name, or "All Accounts" for AccountID 0.
    void RunCategorySpending(const QDate& StartDate, const QDate& EndDate, int AccountID);
    // DateRange = start " - " end.
    void RunMonthlyCashflow(const QDate& StartDate, const QDate& EndDate);

    // The four reports, and their names as the command line and the project
    // files spell them ("AccountSummary", ..., "MonthlyCashflow").
    enum class Report { AccountSummary, TransactionRegister, CategorySpending, MonthlyCashflow };
    static QString reportName(Report report);
    static std::optional<Report> reportNamed(const QString& name); // case-insensitive
    // The first two steps of a run: refills the report's work table for the
    // period (and account, where the report has one) and reopens its table
    // object, which is returned.
    TableView* workTable(Report report) const;
    TableView* Prepare(Report report, const QDate& StartDate, const QDate& EndDate, int AccountID = 0);
    // Runs a report by kind; AccountID is used by the Transaction Register and Category Spending.
    void Run(Report report, const QDate& StartDate, const QDate& EndDate, int AccountID = 0);

    // "As of mm/dd/yyyy" for one day, else "For the Period mm/dd/yyyy to
    // mm/dd/yyyy" ("/" standing for the user's date separator).
    static QString GetPeriodCaption(const QDate& StartDate, const QDate& EndDate);

    // The current account's AccName and AccNumber (empty and 0 when there is none).
    QString currentAccountName() const;
    int currentAccountNumber() const;

private:
    struct Parameter {
        const char* name;
        QString value;
    };
    void prepare(Query& statement, TableView* table, const QDate& start, const QDate& end, const int* accountId);
    void runProject(const QString& fileName, std::initializer_list<Parameter> parameters);

    TDataModule2& m_dm;
    TdmReports& m_reports;
};
