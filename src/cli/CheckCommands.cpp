// check: the table files are sound and the books agree with themselves.
#include "CliRegistry.h"

#include "Currency.h"
#include "Schema.h"
#include "TDataModule2.h"

#include <QFileInfo>

namespace {

int checkBooks(CliContext& ctx) {
    if (!ctx.parse())
        return 0;
    // Reports the stored balances as found: repairing them first would hide
    // what the check is for.
    TDataModule2& dm = ctx.books(CliContext::StoredBalances::AsFound);
    Database& db = dm.database();
    QStringList problems;
    for (const TableDef& table : Schema::tables()) {
        if (!db.tableFileExists(table.name))
            continue;
        const QStringList found = db.integrityCheck(table.name);
        for (const QString& line : found)
            problems << QStringLiteral("%1: %2").arg(QFileInfo(db.tableFilePath(table.name)).fileName(), line);
    }

    const SqlResult balances = db.query(
        QStringLiteral("SELECT AccNumber, AccName, AccBalance, AccBegBal FROM Accounts ORDER BY AccNumber"));
    for (const SqlRow& row : balances.rows) {
        // Summed wide: rows that add up beyond what a balance holds are shown
        // as they add up, never wrapped around.
        const RegisterSum expected = RegisterSum(row[3].toLongLong()) + dm.books().registerSum(row[0].toInt());
        if (row[2].isNull() || RegisterSum(row[2].toLongLong()) != expected)
            problems << QStringLiteral("Account %1 \"%2\": stored balance %3, beginning balance plus rows %4%5")
                            .arg(row[0].toString(), row[1].toString(),
                                 row[2].isNull() ? QStringLiteral("(none)")
                                                 : Currency::fromRaw(row[2].toLongLong()).formatPlain(),
                                 Books::formatPlain(expected),
                                 Books::fitsBalance(expected) ? QString()
                                                              : QStringLiteral(" (more than a balance can hold)"));
    }

    const SqlResult transfers = db.query(QStringLiteral(
        "SELECT CrTransferID, COUNT(*), TOTAL(CrTransAmount), COUNT(DISTINCT CrAcct) FROM CheckRegister "
        "WHERE CrTransferID IS NOT NULL GROUP BY CrTransferID HAVING COUNT(*) <> 2 OR TOTAL(CrTransAmount) <> 0 "
        "OR COUNT(DISTINCT CrAcct) <> 2 ORDER BY CrTransferID"));
    for (const SqlRow& row : transfers.rows)
        problems << QStringLiteral("Transfer %1: %2 row(s) instead of a pair of opposite amounts in two accounts")
                        .arg(row[0].toString(), row[1].toString());

    if (problems.isEmpty()) {
        ctx.out() << "The books are consistent.\n";
        return 0;
    }
    for (const QString& p : problems)
        ctx.out() << p << '\n';
    ctx.err() << problems.size() << " problem(s) found.\n";
    return 1;
}

} // namespace

void addCheckCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("check"),
                  QStringLiteral("Check the table files, the stored balances and the transfer pairs."), checkBooks});
}
