#include "TdmReports.h"

#include "ReportStatements.h"
#include "TDataModule2.h"
#include "TableView.h"

#include <QCoreApplication>

TdmReports::TdmReports(TDataModule2& dm, QObject* parent)
    : QObject(parent), tblRptAccountSummary(new TableView(dm.database(), QStringLiteral("Rpt_AccountSummary"),
                                                          QStringLiteral("tblRptAccountSummary"), this)),
      tblRptTransactionRegister(new TableView(dm.database(), QStringLiteral("Rpt_TransactionRegister"),
                                              QStringLiteral("tblRptTransactionRegister"), this)),
      tblRptCategorySpending(new TableView(dm.database(), QStringLiteral("Rpt_CategorySpending"),
                                           QStringLiteral("tblRptCategorySpending"), this)),
      tblRptMonthlyCashFlow(new TableView(dm.database(), QStringLiteral("RptMonthlyCashFlow"),
                                          QStringLiteral("tblRptMonthlyCashFlow"), this)),
      qryPrepAccountSummary(dm.database(), QStringLiteral("qryPrepAccountSummary"), ReportStatements::accountSummary()),
      qryPrepTransactionRegister(dm.database(), QStringLiteral("qryPrepTransactionRegister"),
                                 ReportStatements::transactionRegister()),
      qryPrepCategorySpending(dm.database(), QStringLiteral("qryPrepCategorySpending"),
                              ReportStatements::categorySpending()),
      qryPrepMonthlyCashFlow(dm.database(), QStringLiteral("qryPrepMonthlyCashFlow"),
                             ReportStatements::monthlyCashFlow()),
      m_reportFolder(defaultReportFolder()) {
    setObjectName(QStringLiteral("dmReports"));
    tblRptCategorySpending->setIndexName(QStringLiteral("Index_1"));
    tblRptMonthlyCashFlow->setIndexName(QStringLiteral("Index_1"));
    RvProject.addConnection(QStringLiteral("dcAccountSummary"), tblRptAccountSummary);
    RvProject.addConnection(QStringLiteral("dcTransactionRegister"), tblRptTransactionRegister);
    RvProject.addConnection(QStringLiteral("dcCategorySpending"), tblRptCategorySpending);
    RvProject.addConnection(QStringLiteral("dcMonthlyCashFlow"), tblRptMonthlyCashFlow);
}

QString TdmReports::defaultReportFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/reports");
}
