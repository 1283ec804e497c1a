// accounts, accounts add: the account list and a new account under the
// account window's rules.
#include "CliRegistry.h"

#include "Currency.h"
#include "Dates.h"
#include "TDataModule2.h"

namespace {

int listAccounts(CliContext& ctx) {
    ctx.addOutputOption();
    if (!ctx.parse())
        return 0;
    TDataModule2& dm = ctx.books();
    const SqlResult r = dm.database().query(QStringLiteral(
        "SELECT AccNumber, AccName, AccType, AccBegBal, AccBalance, AccLastImportDate, AccBankName "
        "FROM Accounts ORDER BY AccNumber"));
    CliTable table{{QStringLiteral("Number"), QStringLiteral("Name"), QStringLiteral("Type"),
                    QStringLiteral("Beginning"), QStringLiteral("Balance"), QStringLiteral("Last import"),
                    QStringLiteral("Bank")},
                   {}};
    auto money = [](const QVariant& v) {
        return v.isNull() ? QVariant() : QVariant::fromValue(Currency::fromRaw(v.toLongLong()));
    };
    for (const SqlRow& row : r.rows)
        table.rows.push_back({row[0].toLongLong(), row[1].toString(), row[2].toString(), money(row[3]),
                              money(row[4]), row[5].isNull() ? QVariant() : QVariant(Dates::fromIso(row[5].toString())),
                              row[6].toString()});
    ctx.printTable(table);
    return 0;
}

int addAccount(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("The account's name."));
    p.addOption({QStringLiteral("type"), QStringLiteral("Checking, Savings, Credit Cards or Loans."),
                 QStringLiteral("TYPE")});
    p.addOption({QStringLiteral("opening"), QStringLiteral("The beginning balance, e.g. 1500.00."),
                 QStringLiteral("AMOUNT")});
    p.addOption({QStringLiteral("bank"), QStringLiteral("The bank's name."), QStringLiteral("NAME")});
    if (!ctx.parse(1, 1))
        return 0;
    const QString name = ctx.positional().first();
    if (name.trimmed().isEmpty())
        throw LedgroveError(QStringLiteral("Account Name is required."));
    TDataModule2& dm = ctx.books();
    TableView* acc = dm.nxAccounts;
    acc->append();
    try {
        acc->setValue(QStringLiteral("AccName"), name);
        if (ctx.isSet(QStringLiteral("type")))
            acc->setValue(QStringLiteral("AccType"), ctx.option(QStringLiteral("type")));
        if (ctx.isSet(QStringLiteral("opening")))
            acc->setValue(QStringLiteral("AccBegBal"),
                          QVariant::fromValue(CliContext::parseAmount(ctx.option(QStringLiteral("opening")))));
        if (ctx.isSet(QStringLiteral("bank")))
            acc->setValue(QStringLiteral("AccBankName"), ctx.option(QStringLiteral("bank")));
        acc->post();
    } catch (...) {
        acc->cancel();
        throw;
    }
    const int number = acc->value(QStringLiteral("AccNumber")).toInt();
    ctx.out() << "Account " << number << " \"" << name << "\" added.\n";
    return 0;
}

} // namespace

void addAccountCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("accounts"), QStringLiteral("List the accounts with their balances."), listAccounts});
    registry.add({QStringLiteral("accounts add"), QStringLiteral("Add an account."), addAccount});
}
