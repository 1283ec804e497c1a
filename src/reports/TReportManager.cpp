/*
 * Runs one report end to end on behalf of callers that pass the report, the period and the
 * account. Prepare binds the period, and the account where the report has one, to the report's
 * statement from TdmReports, executes it, and then reopens the report's work table. Run calls
 * Prepare, loads the report's project file from the report folder, and sets each parameter listed
 * in the ReportKind from parameterValue. It then executes the project and closes it whether or not
 * execution throws. The four named runners look up their ReportKind by name and hand it to Run.
 */
#include "TReportManager.h"

#include "BooksSession.h"
#include "ReportKind.h"
#include "ReportText.h"
#include "TableView.h"
#include "TdmReports.h"

TReportManager::TReportManager(BooksSession& session, TdmReports& reports) : m_session(session), m_reports(reports) {}

QString TReportManager::GetPeriodCaption(const QDate& StartDate, const QDate& EndDate) {
    // Equal days read as a single day. For example, start = end gives "As of <day>", while a start
    // before the end gives "For the Period <start> to <end>".
    if (StartDate == EndDate)
        return QStringLiteral("As of ") + ReportText::periodDate(StartDate);
    return QStringLiteral("For the Period ") + ReportText::periodDate(StartDate) + QStringLiteral(" to ") +
           ReportText::periodDate(EndDate);
}

QString TReportManager::accountName(int number) const {
    // Account 0 stands for no account, so no query is made and an empty name is returned. An
    // unknown number also gives an empty name, because the query returns no row.
    if (number == 0)
        return {};
    const SqlResult r = m_session.database().query(
        QStringLiteral("SELECT AccName FROM Accounts WHERE AccNumber = :Acc"), {{QStringLiteral("Acc"), number}});
    return r.rows.isEmpty() ? QString() : r.rows[0][0].toString();
}

QString TReportManager::parameterValue(const ReportKind& report, int which, const QDate& start, const QDate& end,
                                       int account) const {
    // `which` must be a valid index into report.parameters. A value that no case handles falls
    // through to an empty string.
    switch (report.parameters[size_t(which)].value) {
    case ReportKind::Value::PeriodCaption:
        return GetPeriodCaption(start, end);
    case ReportKind::Value::PeriodDates:
        return ReportText::periodDate(start) + QStringLiteral(" - ") + ReportText::periodDate(end);
    case ReportKind::Value::AccountName:
        return accountName(account);
    case ReportKind::Value::AccountNameOrAll:
        // Account 0 here means the report covers every account.
        return account != 0 ? accountName(account) : QStringLiteral("All Accounts");
    }
    return {};
}

TableView* TReportManager::Prepare(const ReportKind& report, const QDate& StartDate, const QDate& EndDate,
                                   int AccountID) {
    Query& statement = m_reports.statement(report);
    // The statement is closed before its parameters are set, so each run executes afresh with the
    // new period.
    statement.close();
    statement.setParam(QStringLiteral("StartDate"), StartDate);
    statement.setParam(QStringLiteral("EndDate"), EndDate);
    // Only reports that have an account bind :AccountID. The statements of the other reports are
    // not given that parameter.
    if (report.account != ReportKind::Account::None)
        statement.setParam(QStringLiteral("AccountID"), AccountID);
    statement.exec();
    TableView* table = m_reports.workTable(report);
    // Closing and reopening the table makes it read the rows the statement has just written.
    table->close();
    table->open();
    return table;
}

void TReportManager::Run(const ReportKind& report, const QDate& StartDate, const QDate& EndDate, int AccountID) {
    // For a report without an account, the account is forced to 0. AccountNameOrAll then gives
    // "All Accounts", AccountName gives an empty string, and Prepare binds no account.
    const int account = report.account == ReportKind::Account::None ? 0 : AccountID;
    Prepare(report, StartDate, EndDate, account);
    ReportProject& project = m_reports.RvProject;
    project.setProjectFile(m_reports.reportFolder() + QLatin1Char('/') + report.projectFile);
    project.open();
    for (int i = 0; i < int(report.parameters.size()); ++i)
        project.setParameter(report.parameters[size_t(i)].name, parameterValue(report, i, StartDate, EndDate, account));
    // If execution throws, the project is closed first and the same exception is then rethrown to
    // the caller.
    try {
        project.execute();
    } catch (...) {
        project.close();
        throw;
    }
    project.close();
}

void TReportManager::RunAccountSummary(const QDate& StartDate, const QDate& EndDate) {
    // No AccountID is passed, so the default of 0 applies.
    Run(*ReportKind::named(QStringLiteral("AccountSummary")), StartDate, EndDate);
}

void TReportManager::RunTransactionRegister(const QDate& StartDate, const QDate& EndDate, int AccountID) {
    Run(*ReportKind::named(QStringLiteral("TransactionRegister")), StartDate, EndDate, AccountID);
}

void TReportManager::RunCategorySpending(const QDate& StartDate, const QDate& EndDate, int AccountID) {
    Run(*ReportKind::named(QStringLiteral("CategorySpending")), StartDate, EndDate, AccountID);
}

void TReportManager::RunMonthlyCashflow(const QDate& StartDate, const QDate& EndDate) {
    Run(*ReportKind::named(QStringLiteral("MonthlyCashflow")), StartDate, EndDate);
}
