#include "Schema.h"

#include "CSVMapping.h"
#include "LedgroveError.h"

#include <algorithm>

namespace {

using T = ColumnType;

ColumnDef col(const char* name, ColumnType type, int size = 0, bool required = false) {
    return ColumnDef{QString::fromLatin1(name), type, size, required};
}
ColumnDef req(const char* name, ColumnType type, int size = 0) {
    return col(name, type, size, true);
}
IndexDef idx(const char* name, QStringList columns, bool unique = false, const char* description = "") {
    IndexDef def;
    def.name = QString::fromLatin1(name);
    def.columns = std::move(columns);
    def.unique = unique;
    def.description = QString::fromLatin1(description);
    return def;
}

IndexDef partialIdx(const char* name, QStringList columns, const char* where) {
    IndexDef def = idx(name, std::move(columns));
    def.where = QString::fromLatin1(where);
    return def;
}

// The account and one column per mapping key, in the order the table files hold them.
std::vector<ColumnDef> csvMappingColumns() {
    std::vector<const CSVMapKey*> keys;
    for (const CSVMapKey& k : kCSVMapKeys)
        keys.push_back(&k);
    std::sort(keys.begin(), keys.end(),
              [](const CSVMapKey* a, const CSVMapKey* b) { return a->storedAt < b->storedAt; });
    std::vector<ColumnDef> columns{req("csvAccount", T::Integer)};
    for (const CSVMapKey* k : keys)
        columns.push_back(col(k->column, T::Text, kCSVMapNameWidth, k->required));
    return columns;
}

std::vector<TableDef> buildTables() {
    std::vector<TableDef> t;

    t.push_back({"Accounts",
                 {col("AccNumber", T::AutoInc), req("AccName", T::Text, 50), col("AccBalance", T::Currency),
                  col("AccLastImportDate", T::Date), col("AccType", T::Text, 20), req("AccBegBal", T::Currency),
                  col("AccWebPage", T::Text, 80), col("AccBankName", T::Text, 50),
                  // Version 2 (see SchemaMigrations.cpp): the balance the account
                  // should not fall below; null when the user set none.
                  col("AccMinBalance", T::Currency)},
                 {idx("AcctIndx", {"AccNumber"})},
                 "AcctIndx"});

    const std::vector<ColumnDef> reminderColumns = {
        req("RmAccount", T::Integer),   req("RmDate", T::Date),     col("RmDescription", T::Text, 50),
        col("RmEndDate", T::Date),      col("RmTimes", T::Integer), col("RmType", T::Integer),
        col("RmAmount", T::Currency),   col("RmJoint", T::Boolean), col("RmDateIndicator", T::Integer),
        col("RmWeekNumber", T::Integer)};

    t.push_back(
        {"CalendarReminders", reminderColumns, {idx("Index_1", {"RmAccount", "RmDate"}, false, "AccDate")}, "Index_1"});

    t.push_back({"Chart",
                 {col("ChartMajID", T::Text, 10), col("ChartMajorDesc", T::Text, 25), col("ChartActive", T::Boolean),
                  req("ChartType", T::Integer)},
                 {idx("CMIndx", {"ChartMajID"}, true)},
                 "CMIndx"});

    t.push_back({"ChartSub",
                 {req("ChartMajorID", T::Text, 10), req("ChartMinorID", T::Text, 10),
                  col("ChartMinorDesc", T::Text, 50), col("ChartMinorType", T::Integer)},
                 {idx("nxChartMinornxInd1", {"ChartMajorID", "ChartMinorID"})},
                 "nxChartMinornxInd1"});

    t.push_back(
        {"CheckRegister",
         {req("CrAcct", T::Integer), req("CrDate", T::Date), col("CrNumber", T::Text, 20), col("CrPayee", T::Text, 50),
          col("CrChartMajorID", T::Text, 10), col("CrChartMinorID", T::Text, 10), col("CrClearedStat", T::Text, 10),
          col("CrAmountDebit", T::Currency), col("CrAmountCredit", T::Currency), col("CrTransAmount", T::Currency),
          col("CrBalance", T::Currency), col("CrFitID", T::Text, 50), col("CrHash", T::Text, 50),
          col("CrTransferID", T::Integer), col("CrMemo", T::Text, 100),
          // Version 2 (see SchemaMigrations.cpp).
          col("CrBankPayee", T::Text, 100)},
         // AcctIndx is the register's order. The other two keep the
         // balance sum and the duplicate check off a table scan.
         {idx("AcctIndx", {"CrAcct", "CrDate"}), idx("AmountIndx", {"CrAcct", "CrTransAmount"}),
          idx("HashIndx", {"CrHash"}),
          // Version 3: the rows of transfers alone, so that the look for
          // half a transfer at every open reads them and not the register.
          partialIdx("TransferIndx", {"CrTransferID"}, "\"CrTransferID\" IS NOT NULL"),
          // Version 4: the pending rows alone, which every import
          // looks through for those grown stale.
          partialIdx("PendingIndx", {"CrDate"}, "\"CrClearedStat\" = 'P'"),
          // Version 5: the rows a bank row may confirm (no fingerprint,
          // cleared or pending), which every import reads over the
          // statement's dates; in a register of imported rows they are
          // few. The fingerprint is tested through IFNULL: a condition
          // comparing CrHash itself with a constant would make SQLite
          // prepare the import's look-up by fingerprint again for every
          // fingerprint bound to it.
          partialIdx("CandidateIndx", {"CrAcct", "CrDate"},
                     "IFNULL(\"CrHash\", '') = '' AND \"CrClearedStat\" IN ('C', 'R', 'P')"),
          // Version 6: the rows an import posted that a bank row with
          // an identifier may still confirm (pending, or cleared
          // without identifier: a CSV statement's rows), read as the
          // rows typed by hand are; in a register of rows with
          // identifiers they are few.
          partialIdx("ImportedCandidateIndx", {"CrAcct", "CrDate"},
                     "IFNULL(\"CrHash\", '') <> '' AND (\"CrClearedStat\" = 'P' OR "
                     "(\"CrClearedStat\" IN ('C', 'R') AND IFNULL(\"CrFitID\", '') = ''))")},
         "AcctIndx"});

    t.push_back({"CSVMapping", csvMappingColumns(), {idx("indxAcct", {"csvAccount"})}, ""});

    t.push_back({"DailyBalance",
                 {col("dbAcct", T::Integer), col("dbDate", T::Date), col("dbBalance", T::Currency)},
                 {idx("idxMain", {"dbAcct", "dbDate"})},
                 ""});

    t.push_back(
        {"FutureReminders", {col("RmAccount", T::Integer), col("RmDate", T::Date), col("AMT", T::Currency)}, {}, ""});

    t.push_back({"Names",
                 {req("NaAcct", T::Integer), req("NaBankDesc", T::Text, 100), req("NaPreferred", T::Text, 50),
                  col("NaChartMajorID", T::Text, 10), col("NaChartMonorID", T::Text, 10)},
                 {idx("idxName", {"NaAcct", "NaBankDesc"})},
                 ""});

    t.push_back({"Reminders", reminderColumns, {idx("Index_1", {"RmAccount", "RmDate"}, false, "AccDate")}, "Index_1"});

    // Tables the books expect to find; the program provides them together
    // with the ten above.
    TableDef idGen{"IDGenerator", {col("KeyName", T::Text, 50), col("NextID", T::Integer)}, {}, "", false};
    idGen.seedRows = {{{"KeyName", QStringLiteral("TransferID")}, {"NextID", 1}}};
    t.push_back(idGen);

    t.push_back({"Payees",
                 {col("PayeeID", T::AutoInc), col("PayeeName", T::Text, 50), col("PayeeBudget", T::Text, 10),
                  col("PayeeActive", T::Boolean), col("PayeeNotes", T::Memo)},
                 {idx("Index_1", {"PayeeName"})},
                 "",
                 false});

    // How each account's bank writes its CSV files, beside its mapping.
    t.push_back({"CSVSettings",
                 {req("csvAccount", T::Integer), col("csvDelimiter", T::Text, 3), col("csvHeaderLine", T::Integer),
                  col("csvDateOrder", T::Text, 3), col("csvDecimal", T::Text, 1), col("csvEncoding", T::Text, 20),
                  col("csvIndicatorCol", T::Text, 100), col("csvIndicatorDebit", T::Text, 30),
                  col("csvIndicatorCredit", T::Text, 30)},
                 {idx("indxAcct", {"csvAccount"})},
                 "",
                 false});

    // The balances banks gave in their statement files (OFX LEDGERBAL, a CSV
    // balance column): one row per account and date, the latest import's.
    t.push_back({"StatementBalances",
                 {req("sbAcct", T::Integer), req("sbDate", T::Date), req("sbBalance", T::Currency),
                  col("sbAvailable", T::Currency), col("sbSource", T::Text, 10), col("sbRecorded", T::Date)},
                 {idx("AcctDate", {"sbAcct", "sbDate"}, true)},
                 "AcctDate",
                 false});
    t.back().addedLater = true;

    // Each finished reconciliation of an account: the statement's date and
    // ending balance, how many rows it marked, and the day it was finished.
    t.push_back({"Reconciliations",
                 {req("rcAcct", T::Integer), req("rcDate", T::Date), req("rcBalance", T::Currency),
                  col("rcRows", T::Integer), col("rcFinished", T::Date)},
                 {idx("AcctDate", {"rcAcct", "rcDate"}, true)},
                 "AcctDate",
                 false});
    t.back().addedLater = true;

    t.push_back(
        {"SearchResults",
         {col("Hash", T::Text, 32), col("CrAcct", T::SmallInt), col("CrDate", T::Date), col("CrPayee", T::Text, 120),
          col("CrTransAmount", T::Currency), col("CrChartMajorID", T::Text, 10), col("AcctName", T::Text, 60)},
         {},
         "",
         false});

    t.push_back({"Rpt_AccountSummary",
                 {col("AcctID", T::Integer), col("AcctName", T::Text, 50), col("BeginningBalance", T::Currency),
                  col("TotalInflows", T::Currency), col("TotalOutflows", T::Currency), col("NetChange", T::Currency),
                  col("EndingBalance", T::Currency)},
                 {},
                 "",
                 false});

    t.push_back({"Rpt_TransactionRegister",
                 {col("TxID", T::Integer), col("TxDate", T::Date), col("AccountID", T::Integer),
                  col("AccountName", T::Text, 50), col("Payee", T::Text, 50), col("CategoryMajor", T::Text, 10),
                  col("CategoryMinor", T::Text, 10), col("CategoryFull", T::Text, 21), col("Memo", T::Text, 50),
                  col("Amount", T::Currency), col("RunningBalance", T::Currency)},
                 {},
                 "",
                 false});

    t.push_back({"Rpt_CategorySpending",
                 {col("CategoryMajorID", T::Text, 10), col("CategoryMajorDesc", T::Text, 25),
                  col("CategoryMinorID", T::Text, 10), col("CategoryFull", T::Text, 49),
                  col("TotalAmount", T::Currency), col("TxCount", T::Integer), col("AvgAmount", T::Float)},
                 {idx("Index_1", {"CategoryMajorDesc", "CategoryMinorID"})},
                 "",
                 false});

    t.push_back({"RptMonthlyCashFlow",
                 {col("YearMonth", T::Integer), col("YearNum", T::Integer), col("MonthNum", T::Integer),
                  col("MonthName", T::Text, 20), col("TotalIncome", T::Currency), col("TotalExpenses", T::Currency),
                  col("NetCashFlow", T::Currency)},
                 {idx("Index_1", {"YearMonth"})},
                 "",
                 false});
    return t;
}

QString sqlType(const ColumnDef& c) {
    switch (c.type) {
    case T::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case T::Integer:
    case T::SmallInt:
    case T::Currency:
    case T::Boolean:
        return QStringLiteral("INTEGER");
    case T::Float:
        return QStringLiteral("REAL");
    case T::Text:
    case T::Memo:
    case T::Date:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

} // namespace

const ColumnDef* TableDef::column(const QString& name) const {
    for (const auto& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

int TableDef::columnIndex(const QString& name) const {
    // Names are nearly always written as the schema writes them: that match
    // is a plain comparison, and every row written asks for several columns.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return int(i);
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const IndexDef* TableDef::index(const QString& name) const {
    for (const auto& i : indexes)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

namespace Schema {

const std::vector<TableDef>& tables() {
    static const std::vector<TableDef> all = buildTables();
    return all;
}

const TableDef* table(const QString& name) {
    for (const auto& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const TableDef& require(const QString& name) {
    if (const TableDef* t = table(name))
        return *t;
    throw LedgroveError(QStringLiteral("Unknown table: %1").arg(name));
}

QStringList startupTables() {
    QStringList names;
    for (const auto& t : tables())
        if (t.createdAtStartup)
            names << t.name;
    return names;
}

QStringList createStatements(const TableDef& table) {
    QStringList columns;
    for (const auto& c : table.columns) {
        QString line = QStringLiteral("\"%1\" %2").arg(c.name, sqlType(c));
        if (c.required)
            line += QStringLiteral(" NOT NULL");
        columns << line;
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE \"%1\".\"%1\" (%2)").arg(table.name, columns.join(QStringLiteral(", ")));
    for (const auto& i : table.indexes) {
        QStringList keys;
        for (const auto& k : i.columns)
            keys << QStringLiteral("\"%1\"").arg(k);
        out << QStringLiteral("CREATE %1INDEX \"%2\".\"%3\" ON \"%2\" (%4)%5")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), table.name, i.name,
                        keys.join(QStringLiteral(", ")),
                        i.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + i.where);
    }
    return out;
}

} // namespace Schema
