/*
 * Holds, for each kind in ReportKind::all(), a work-table view, the query that refills it, and the
 * report project that reads them. The constructor builds one Entry per kind and then binds the
 * named members to those entries. Each table is registered on RvProject under its kind's
 * connection name. Lookups scan the entries in order, matching either the ReportKind by address or
 * the table object by name.
 */
#include "TdmReports.h"

#include "BooksSession.h"
#include "LedgroveError.h"
#include "ReportKind.h"
#include "TableView.h"

#include <QCoreApplication>

struct TdmReports::Entry {
    const ReportKind* kind;
    TableView* table;
    std::unique_ptr<Query> statement;
};

// The entries are built by an immediately invoked lambda. m_entries is declared before the named
// members, so it is already filled when their initialisers call entryNamed.
TdmReports::TdmReports(BooksSession& session, QObject* parent)
    : QObject(parent), m_entries([&] {
          std::vector<Entry> entries;
          for (const ReportKind& kind : ReportKind::all()) {
              // Each table is parented to this QObject, which deletes it. The Query is owned by
              // the entry's unique_ptr.
              auto* table = new TableView(session.database(), kind.workTable, kind.tableObject, this);
              if (!kind.indexName.isEmpty())
                  table->setIndexName(kind.indexName);
              entries.push_back(
                  {&kind, table, std::make_unique<Query>(session.database(), kind.statementName, kind.statement())});
          }
          return entries;
      }()),
      m_reportFolder(defaultReportFolder()), tblRptAccountSummary(entryNamed("tblRptAccountSummary").table),
      tblRptTransactionRegister(entryNamed("tblRptTransactionRegister").table),
      tblRptCategorySpending(entryNamed("tblRptCategorySpending").table),
      tblRptMonthlyCashFlow(entryNamed("tblRptMonthlyCashFlow").table),
      qryPrepAccountSummary(*entryNamed("tblRptAccountSummary").statement),
      qryPrepTransactionRegister(*entryNamed("tblRptTransactionRegister").statement),
      qryPrepCategorySpending(*entryNamed("tblRptCategorySpending").statement),
      qryPrepMonthlyCashFlow(*entryNamed("tblRptMonthlyCashFlow").statement) {
    setObjectName(QStringLiteral("dmReports"));
    for (const Entry& e : m_entries)
        RvProject.addConnection(e.kind->connection, e.table);
}

TdmReports::~TdmReports() = default;

const TdmReports::Entry& TdmReports::entryNamed(const char* tableObject) const {
    for (const Entry& e : m_entries)
        if (e.kind->tableObject == QLatin1String(tableObject))
            return e;
    throw LedgroveError(
        QStringLiteral("The report table \"%1\" is not in the table of reports.").arg(QLatin1String(tableObject)));
}

TableView* TdmReports::workTable(const ReportKind& kind) const {
    for (const Entry& e : m_entries)
        if (e.kind == &kind)
            return e.table;
    return nullptr;
}

Query& TdmReports::statement(const ReportKind& kind) const {
    for (const Entry& e : m_entries)
        if (e.kind == &kind)
            return *e.statement;
    throw LedgroveError(QStringLiteral("The report \"%1\" is not in the table of reports.").arg(kind.name));
}

std::vector<TableView*> TdmReports::workTables() const {
    std::vector<TableView*> out;
    for (const Entry& e : m_entries)
        out.push_back(e.table);
    return out;
}

QString TdmReports::defaultReportFolder() {
    // The folder is "reports" inside the executable's directory.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/reports");
}
