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

QString TReportManager::reportName(Report report) {
    switch (report) {
    case Report::AccountSummary:
        return QStringLiteral("AccountSummary");
    case Report::TransactionRegister:
        return QStringLiteral("TransactionRegister");
    case Report::CategorySpending:
        return QStringLiteral("CategorySpending");
    case Report::MonthlyCashflow:
        return QStringLiteral("MonthlyCashflow");
    }
    return {};
}

std::optional<TReportManager::Report> TReportManager::reportNamed(const QString& name) {
    for (Report r :
         {Report::AccountSummary, Report::TransactionRegister, Report::CategorySpending, Report::MonthlyCashflow})
        if (reportName(r).compare(name, Qt::CaseInsensitive) == 0)
            return r;
    return std::nullopt;
}

TableView* TReportManager::workTable(Report report) const {
    switch (report) {
    case Report::AccountSummary:
        return m_reports.tblRptAccountSummary;
    case Report::TransactionRegister:
        return m_reports.tblRptTransactionRegister;
    case Report::CategorySpending:
        return m_reports.tblRptCategorySpending;
    case Report::MonthlyCashflow:
        return m_reports.tblRptMonthlyCashFlow;
    }
    return nullptr;
}

TableView* TReportManager::Prepare(Report report, const QDate& StartDate, const QDate& EndDate, int AccountID) {
    switch (report) {
    case Report::AccountSummary:
        for (TableView* v : {m_dm.nxAccounts, m_dm.nxCkReg, m_dm.nxChartMajor})
            if (!v->isOpen())
                v->open();
        prepare(m_reports.qryPrepAccountSummary, m_reports.tblRptAccountSummary, StartDate, EndDate, nullptr);
        return m_reports.tblRptAccountSummary;
    case Report::TransactionRegister:
        prepare(m_reports.qryPrepTransactionRegister, m_reports.tblRptTransactionRegister, StartDate, EndDate,
                &AccountID);
        return m_reports.tblRptTransactionRegister;
    case Report::CategorySpending:
        prepare(m_reports.qryPrepCategorySpending, m_reports.tblRptCategorySpending, StartDate, EndDate, &AccountID);
        return m_reports.tblRptCategorySpending;
    case Report::MonthlyCashflow:
        prepare(m_reports.qryPrepMonthlyCashFlow, m_reports.tblRptMonthlyCashFlow, StartDate, EndDate, nullptr);
        return m_reports.tblRptMonthlyCashFlow;
    }
    return nullptr;
}

void TReportManager::Run(Report report, const QDate& StartDate, const QDate& EndDate, int AccountID) {
    switch (report) {
    case Report::AccountSummary:
        RunAccountSummary(StartDate, EndDate);
        break;
    case Report::TransactionRegister:
        RunTransactionRegister(StartDate, EndDate, AccountID);
        break;
    case Report::CategorySpending:
        RunCategorySpending(StartDate, EndDate, AccountID);
        break;
    case Report::MonthlyCashflow:
        RunMonthlyCashflow(StartDate, EndDate);
        break;
    }
}

void TReportManager::RunAccountSummary(const QDate& StartDate, const QDate& EndDate) {
    Prepare(Report::AccountSummary, StartDate, EndDate);
    runProject(QStringLiteral("AccountSummary.rav"), {{"DateRange", GetPeriodCaption(StartDate, EndDate)}});
}

void TReportManager::RunTransactionRegister(const QDate& StartDate, const QDate& EndDate, int AccountID) {
    Prepare(Report::TransactionRegister, StartDate, EndDate, AccountID);
    runProject(QStringLiteral("TransactionRegister.rav"),
               {{"DateRange", GetPeriodCaption(StartDate, EndDate)}, {"Account", currentAccountName()}});
}

void TReportManager::RunCategorySpending(const QDate& StartDate, const QDate& EndDate, int AccountID) {
    Prepare(Report::CategorySpending, StartDate, EndDate, AccountID);
    runProject(QStringLiteral("CategorySpending.rav"),
               {{"DateRange", GetPeriodCaption(StartDate, EndDate)},
                {"AccountName", AccountID != 0 ? currentAccountName() : QStringLiteral("All Accounts")}});
}

void TReportManager::RunMonthlyCashflow(const QDate& StartDate, const QDate& EndDate) {
    Prepare(Report::MonthlyCashflow, StartDate, EndDate);
    runProject(
        QStringLiteral("MonthlyCashflow.rav"),
        {{"DateRange", ReportText::periodDate(StartDate) + QStringLiteral(" - ") + ReportText::periodDate(EndDate)}});
}
