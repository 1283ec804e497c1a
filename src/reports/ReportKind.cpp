/*
 * Holds the fixed table of report kinds and the lookups built on it. all() builds the table once,
 * on its first call, as a function-local static, so the pointers that named() returns stay valid
 * for the life of the program. nameList() renders the names in table order for messages.
 */
#include "ReportKind.h"

#include "ReportStatements.h"

#include <QStringList>

const std::vector<ReportKind>& ReportKind::all() {
    using A = ReportKind::Account;
    using V = ReportKind::Value;
    // Each brace list fills the struct's fields in declaration order, so an entry's values must
    // keep that order: name, caption, project file, work table, table object, index name,
    // statement name, statement function, connection, account mode and printed parameters.
    static const std::vector<ReportKind> kinds{
        {QStringLiteral("AccountSummary"),
         QStringLiteral("Account Summary"),
         QStringLiteral("AccountSummary.rav"),
         QStringLiteral("Rpt_AccountSummary"),
         QStringLiteral("tblRptAccountSummary"),
         QString(),
         QStringLiteral("qryPrepAccountSummary"),
         &ReportStatements::accountSummary,
         QStringLiteral("dcAccountSummary"),
         A::None,
         {{QStringLiteral("DateRange"), V::PeriodCaption}}},
        {QStringLiteral("TransactionRegister"),
         QStringLiteral("Transaction Register"),
         QStringLiteral("TransactionRegister.rav"),
         QStringLiteral("Rpt_TransactionRegister"),
         QStringLiteral("tblRptTransactionRegister"),
         QString(),
         QStringLiteral("qryPrepTransactionRegister"),
         &ReportStatements::transactionRegister,
         QStringLiteral("dcTransactionRegister"),
         A::Required,
         {{QStringLiteral("DateRange"), V::PeriodCaption}, {QStringLiteral("Account"), V::AccountName}}},
        {QStringLiteral("CategorySpending"),
         QStringLiteral("Category Spending"),
         QStringLiteral("CategorySpending.rav"),
         QStringLiteral("Rpt_CategorySpending"),
         QStringLiteral("tblRptCategorySpending"),
         QStringLiteral("Index_1"),
         QStringLiteral("qryPrepCategorySpending"),
         &ReportStatements::categorySpending,
         QStringLiteral("dcCategorySpending"),
         A::Optional,
         {{QStringLiteral("DateRange"), V::PeriodCaption}, {QStringLiteral("AccountName"), V::AccountNameOrAll}}},
        {QStringLiteral("MonthlyCashflow"),
         QStringLiteral("Cash Flow"),
         QStringLiteral("MonthlyCashflow.rav"),
         QStringLiteral("RptMonthlyCashFlow"),
         QStringLiteral("tblRptMonthlyCashFlow"),
         QStringLiteral("Index_1"),
         QStringLiteral("qryPrepMonthlyCashFlow"),
         &ReportStatements::monthlyCashFlow,
         QStringLiteral("dcMonthlyCashFlow"),
         A::None,
         {{QStringLiteral("DateRange"), V::PeriodDates}}},
    };
    return kinds;
}

const ReportKind* ReportKind::named(const QString& name) {
    for (const ReportKind& kind : all())
        if (kind.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &kind;
    return nullptr;
}

QString ReportKind::nameList() {
    QStringList names;
    for (const ReportKind& kind : all())
        names << kind.name;
    // No names give an empty string and one gives that name alone; with four, the first three are
    // joined by commas and the last is added after "or".
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}
