#include "SchemaMigrations.h"

#include "CSVMapping.h"
#include "Schema.h"

namespace {

// CSVMapping: each layout after the first adds the columns of the mapping
// keys that came with it (version 2: the note column and the statement's
// running balance column).
void addMappingKeyMigrations(std::vector<Migration>& steps) {
    for (int layout = 2;; ++layout) {
        QStringList statements;
        for (const CSVMapKey& k : kCSVMapKeys)
            if (k.layout == layout)
                statements << QStringLiteral("ALTER TABLE \"CSVMapping\".\"CSVMapping\" ADD COLUMN \"%1\" TEXT")
                                  .arg(QLatin1String(k.column));
        if (statements.isEmpty())
            return;
        steps.push_back({QStringLiteral("CSVMapping"), layout - 1, statements});
    }
}

std::vector<Migration> buildMigrations() {
    std::vector<Migration> steps{
        // Version 2: the payee text exactly as the bank file gave it, before
        // any name mapping renames it.
        {QStringLiteral("CheckRegister"),
         1,
         {QStringLiteral("ALTER TABLE \"CheckRegister\".\"CheckRegister\" ADD COLUMN \"CrBankPayee\" TEXT")}},
        // Version 3: an index of the transfer rows alone.
        {QStringLiteral("CheckRegister"),
         2,
         {QStringLiteral("CREATE INDEX \"CheckRegister\".\"TransferIndx\" ON \"CheckRegister\" (\"CrTransferID\") "
                         "WHERE \"CrTransferID\" IS NOT NULL")}},
        // Version 4: an index of the pending rows alone.
        {QStringLiteral("CheckRegister"),
         3,
         {QStringLiteral("CREATE INDEX \"CheckRegister\".\"PendingIndx\" ON \"CheckRegister\" (\"CrDate\") "
                         "WHERE \"CrClearedStat\" = 'P'")}},
        // Version 5: an index of the rows a bank row may confirm.
        {QStringLiteral("CheckRegister"),
         4,
         {QStringLiteral(
             "CREATE INDEX \"CheckRegister\".\"CandidateIndx\" ON \"CheckRegister\" (\"CrAcct\", \"CrDate\") "
             "WHERE IFNULL(\"CrHash\", '') = '' AND \"CrClearedStat\" IN ('C', 'R', 'P')")}},
        // Version 6: an index of the rows an import posted that a bank row
        // may still confirm.
        {QStringLiteral("CheckRegister"),
         5,
         {QStringLiteral(
             "CREATE INDEX \"CheckRegister\".\"ImportedCandidateIndx\" ON \"CheckRegister\" "
             "(\"CrAcct\", \"CrDate\") WHERE IFNULL(\"CrHash\", '') <> '' AND "
             "(\"CrClearedStat\" = 'P' OR (\"CrClearedStat\" IN ('C', 'R') AND IFNULL(\"CrFitID\", '') = ''))")}},
        // Version 2: the account's minimum balance, which the calendar warns
        // of; existing accounts have none.
        {QStringLiteral("Accounts"),
         1,
         {QStringLiteral("ALTER TABLE \"Accounts\".\"Accounts\" ADD COLUMN \"AccMinBalance\" INTEGER")}},
    };
    addMappingKeyMigrations(steps);
    return steps;
}

} // namespace

namespace Schema {

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> all = buildMigrations();
    return all;
}

int currentVersion(const QString& table) {
    const TableDef& def = require(table);
    int version = 1;
    for (const Migration& m : migrations())
        if (m.table.compare(def.name, Qt::CaseInsensitive) == 0 && m.fromVersion == version)
            ++version;
    return version;
}

std::vector<const Migration*> migrationsFrom(const QString& table, int fromVersion) {
    std::vector<const Migration*> steps;
    int version = fromVersion;
    for (const Migration& m : migrations())
        if (m.table.compare(table, Qt::CaseInsensitive) == 0 && m.fromVersion == version) {
            steps.push_back(&m);
            ++version;
        }
    return steps;
}

QString setAsidePath(const QString& tableFilePath, int oldVersion) {
    return tableFilePath + QStringLiteral(".v%1").arg(oldVersion);
}

} // namespace Schema
