#include "TReportManager.h"

#include "ReportText.h"
#include "TDataModule2.h"
#include "TdmReports.h"

TReportManager::TReportManager(TDataModule2& dm, TdmReports& reports) : m_dm(dm), m_reports(reports) {}

QString TReportManager::GetPeriodCaption(const QDate& StartDate, const QDate& EndDate) {
    if (StartDate == EndDate)
        return QStringLiteral("As of ") + ReportText::periodDate(StartDate);
    return QStringLiteral("For the Period ") + ReportText::periodDate(StartDate) + QStringLiteral(" to ") +
           ReportText::periodDate(EndDate);
}

QString TReportManager::currentAccountName() const {
    TableView* a = m_dm.nxAccounts;
    if (!a->isOpen() || a->isEmpty() || a->currentRow() < 0)
        return {};
    return a->asString(QStringLiteral("AccName"));
}

int TReportManager::currentAccountNumber() const {
    TableView* a = m_dm.nxAccounts;
    if (!a->isOpen() || a->isEmpty() || a->currentRow() < 0 || a->state() == TableView::State::Insert)
        return 0;
    return int(a->asInt(QStringLiteral("AccNumber")));
}

void TReportManager::prepare(Query& statement, TableView* table, const QDate& start, const QDate& end,
                             const int* accountId) {
    statement.close();
    statement.setParam(QStringLiteral("StartDate"), start);
    statement.setParam(QStringLiteral("EndDate"), end);
    if (accountId)
        statement.setParam(QStringLiteral("AccountID"), *accountId);
    statement.exec();
    table->close();
    table->open();
}

void TReportManager::runProject(const QString& fileName, std::initializer_list<Parameter> parameters) {
    ReportProject& project = m_reports.RvProject;
    project.setProjectFile(m_reports.reportFolder() + QLatin1Char('/') + fileName);
    project.open();
    for (const Parameter& p : parameters)
        project.setParameter(QString::fromLatin1(p.name), p.value);
    try {
        project.execute();
    } catch (...) {
        project.close();
        throw;
    }
    project.close();
}

void TReportManager::RunAccountSummary(const QDate& StartDate, const QDate& EndDate) {
    for (TableView* v : {m_dm.nxAccounts, m_dm.nxCkReg, m_dm.nxChartMajor})
        if (!v->isOpen())
            v->open();
    prepare(m_reports.qryPrepAccountSummary, m_reports.tblRptAccountSummary, StartDate, EndDate, nullptr);
    runProject(QStringLiteral("AccountSummary.rav"), {{"DateRange", GetPeriodCaption(StartDate, EndDate)}});
}

void TReportManager::RunTransactionRegister(const QDate& StartDate, const QDate& EndDate, int AccountID) {
    prepare(m_reports.qryPrepTransactionRegister, m_reports.tblRptTransactionRegister, StartDate, EndDate, &AccountID);
    runProject(QStringLiteral("TransactionRegister.rav"),
               {{"DateRange", GetPeriodCaption(StartDate, EndDate)}, {"Account", currentAccountName()}});
}

void TReportManager::RunCategorySpending(const QDate& StartDate, const QDate& EndDate, int AccountID) {
    prepare(m_reports.qryPrepCategorySpending, m_reports.tblRptCategorySpending, StartDate, EndDate, &AccountID);
    runProject(QStringLiteral("CategorySpending.rav"),
               {{"DateRange", GetPeriodCaption(StartDate, EndDate)},
                {"AccountName", AccountID != 0 ? currentAccountName() : QStringLiteral("All Accounts")}});
}

void TReportManager::RunMonthlyCashflow(const QDate& StartDate, const QDate& EndDate) {
    prepare(m_reports.qryPrepMonthlyCashFlow, m_reports.tblRptMonthlyCashFlow, StartDate, EndDate, nullptr);
    runProject(
        QStringLiteral("MonthlyCashflow.rav"),
        {{"DateRange", ReportText::periodDate(StartDate) + QStringLiteral(" - ") + ReportText::periodDate(EndDate)}});
}
