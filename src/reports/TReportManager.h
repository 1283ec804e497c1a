#pragma once

#include <QDate>
#include <QString>

class BooksSession;
class TableView;
class TdmReports;
struct ReportKind;

// Runs the reports of the table of reports (ReportKind): refills the report's
// work table for the period and the account it is given, loads its project
// from the report folder, sets its parameters and executes it on the
// project's output. Returns when the output is done. Errors (of the
// statement, a missing project file, the output) pass through; the steps
// after the failing one are skipped. The account is always passed in (0 for
// none or, where the report allows it, every account); nothing here reads
// which account a window shows.
class TReportManager {
public:
    TReportManager(BooksSession& session, TdmReports& reports);

    // The one run behind the reports screen and `ledgrove-cli report`.
    // AccountID is ignored by a report that covers every account.
    void Run(const ReportKind& report, const QDate& StartDate, const QDate& EndDate, int AccountID = 0);
    // The first two steps of a run: refills the report's work table for the
    // period (and account, where the report has one) and reopens its table
    // object, which is returned.
    TableView* Prepare(const ReportKind& report, const QDate& StartDate, const QDate& EndDate, int AccountID = 0);

    // The four reports by name. DateRange is the period caption (the cash
    // flow's: start " - " end); Account / AccountName the account's AccName
    // ("All Accounts" for Category Spending over every account).
    void RunAccountSummary(const QDate& StartDate, const QDate& EndDate);
    void RunTransactionRegister(const QDate& StartDate, const QDate& EndDate, int AccountID);
    void RunCategorySpending(const QDate& StartDate, const QDate& EndDate, int AccountID);
    void RunMonthlyCashflow(const QDate& StartDate, const QDate& EndDate);

    // "As of <day>" for one day, else "For the Period <start> to <end>", the
    // days written by ReportText::periodDate.
    static QString GetPeriodCaption(const QDate& StartDate, const QDate& EndDate);

    // The AccName of account `number`; empty when there is no such account.
    QString accountName(int number) const;

private:
    QString parameterValue(const ReportKind& report, int which, const QDate& start, const QDate& end,
                           int account) const;

    BooksSession& m_session;
    TdmReports& m_reports;
};
