// accounts, accounts add, accounts edit, accounts delete: the account list
// and its maintenance under the account window's rules.
#include "CliRegistry.h"

#include "BooksSession.h"
#include "Currency.h"
#include "Dates.h"
#include "Reconciliation.h"
#include "TableView.h"

namespace {

// The option names are declared once here. addAccountOptions registers them, and setAccountValues,
// readAmountOptions and editAccount read them, so a renamed option stays in step everywhere.
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kOpening = QStringLiteral("opening");
const QString kBank = QStringLiteral("bank");
const QString kWeb = QStringLiteral("web");
const QString kMinimum = QStringLiteral("minimum");
const QString kNoMinimum = QStringLiteral("no-minimum");

// Reads every account in number order, then looks up each account's last reconciliation and newest
// bank agreement separately. It prints one row per account, with the values in the order of the
// ten headers below.
int listAccounts(CliContext& ctx) {
    ctx.addOutputOption();
    if (!ctx.parse())
        return 0;
    BooksSession& session = ctx.books();
    const SqlResult r = session.database().query(QStringLiteral(
        "SELECT AccNumber, AccName, AccType, AccBegBal, AccBalance, AccLastImportDate, AccBankName, AccMinBalance "
        "FROM Accounts ORDER BY AccNumber"));
    CliTable table{{QStringLiteral("Number"), QStringLiteral("Name"), QStringLiteral("Type"),
                    QStringLiteral("Beginning"), QStringLiteral("Balance"), QStringLiteral("Last import"),
                    QStringLiteral("Bank"), QStringLiteral("Reconciled"), QStringLiteral("Bank balance"),
                    QStringLiteral("Minimum")},
                   {}};
    // Stored amounts are raw integers, turned into Currency by fromRaw. A NULL stays an empty
    // QVariant, so an account without a minimum shows a blank cell rather than a zero amount.
    auto money = [](const QVariant& v) {
        return v.isNull() ? QVariant() : QVariant::fromValue(Currency::fromRaw(v.toLongLong()));
    };
    for (const SqlRow& row : r.rows) {
        const int account = row[0].toInt();
        // When the account has no reconciliation, the Reconciled cell stays empty.
        const auto reconciled = LastReconciliation(session, account);
        // The newest bank balance against the books: "agrees" or "differs by 5.80", and its day.
        QString bank;
        // The difference is taken as an absolute value, so the text does not say which side is
        // higher. For example, books of 100.00 against a bank's 105.80 give abs(-5.80), which
        // prints "differs by 5.80". With no agreement at all, the Bank balance cell stays empty.
        if (const auto agreement = NewestBankAgreement(session, account))
            bank = agreement->agrees() ? QStringLiteral("agrees %1").arg(agreement->date.toString(Qt::ISODate))
                                       : QStringLiteral("differs by %1 %2")
                                             .arg((agreement->books - agreement->bank).abs().formatPlain(),
                                                  agreement->date.toString(Qt::ISODate));
        // Last import is stored as ISO text and parsed by Dates::fromIso. A NULL date stays an
        // empty cell.
        table.rows.push_back({row[0].toLongLong(), row[1].toString(), row[2].toString(), money(row[3]), money(row[4]),
                              row[5].isNull() ? QVariant() : QVariant(Dates::fromIso(row[5].toString())),
                              row[6].toString(), reconciled ? QVariant(reconciled->date) : QVariant(), bank,
                              money(row[7])});
    }
    ctx.printTable(table);
    return 0;
}

// Account names are unique without regard to case (and to blanks around
// them), so that a later command can name an account without ambiguity.
void refuseTakenName(BooksSession& session, const QString& name, int except) {
    // Every account is read and compared in code, with both names trimmed and case ignored, so "
    // Checking " and "checking" collide. `except` skips the account being renamed, which lets an
    // edit keep its own name or change only its case. Add passes -1.
    const SqlResult r =
        session.database().query(QStringLiteral("SELECT AccNumber, AccName FROM Accounts ORDER BY AccNumber"));
    for (const SqlRow& row : r.rows)
        if (row[0].toInt() != except && row[1].toString().trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            throw LedgroveError(QStringLiteral("Account %1 is already named \"%2\"; account names must differ in more "
                                               "than case.")
                                    .arg(row[0].toString(), row[1].toString()));
}

// `editing` adds --name and --no-minimum, which only accounts edit takes; accounts add gets its
// name as a positional argument instead. The --opening help differs because add stores a default
// beginning balance while edit leaves the old one.
void addAccountOptions(QCommandLineParser& p, bool editing) {
    if (editing)
        p.addOption({kName, QStringLiteral("A new name."), QStringLiteral("NAME")});
    p.addOption({kType, QStringLiteral("Checking, Savings, Credit Cards or Loans (or any other text)."),
                 QStringLiteral("TYPE")});
    p.addOption({kOpening,
                 editing ? QStringLiteral("The beginning balance, e.g. 1500.00.")
                         : QStringLiteral("The beginning balance, e.g. 1500.00 (default 0.00)."),
                 QStringLiteral("AMOUNT")});
    p.addOption({kBank, QStringLiteral("The bank's name."), QStringLiteral("NAME")});
    p.addOption({kWeb, QStringLiteral("The bank's web address."), QStringLiteral("URL")});
    p.addOption({kMinimum,
                 QStringLiteral("The minimum balance, e.g. 500.00: the calendar marks the days projected below it."),
                 QStringLiteral("AMOUNT")});
    if (editing)
        p.addOption({kNoMinimum, QStringLiteral("Remove the minimum balance.")});
}

// Writes the options given into the account row being edited or inserted.
// `editing`: the command has --name (accounts edit).
void setAccountValues(CliContext& ctx, TableView* acc, bool editing) {
    // Only the options given are written, so a field without an option keeps its value. On add,
    // AccName and AccBegBal are already set by the caller. editAccount refuses --minimum together
    // with --no-minimum, so the two never both reach this point.
    if (editing && ctx.isSet(kName))
        acc->setValue(QStringLiteral("AccName"), ctx.option(kName));
    if (ctx.isSet(kType))
        acc->setValue(QStringLiteral("AccType"), ctx.option(kType));
    if (ctx.isSet(kOpening))
        acc->setValue(QStringLiteral("AccBegBal"), QVariant::fromValue(CliContext::parseAmount(ctx.option(kOpening))));
    if (ctx.isSet(kBank))
        acc->setValue(QStringLiteral("AccBankName"), ctx.option(kBank));
    if (ctx.isSet(kWeb))
        acc->setValue(QStringLiteral("AccWebPage"), ctx.option(kWeb));
    if (ctx.isSet(kMinimum))
        acc->setValue(QStringLiteral("AccMinBalance"),
                      QVariant::fromValue(CliContext::parseAmount(ctx.option(kMinimum))));
    if (editing && ctx.isSet(kNoMinimum))
        acc->setValue(QStringLiteral("AccMinBalance"), QVariant());
}

// Amounts are read before the books change: an unreadable one changes nothing.
void readAmountOptions(CliContext& ctx) {
    // Each amount is parsed only to make an unreadable one throw here, before any row is touched.
    // The parsed value is discarded, and setAccountValues parses the text again.
    for (const QString& name : {kOpening, kMinimum})
        if (ctx.isSet(name))
            CliContext::parseAmount(ctx.option(name));
}

int addAccount(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("The account's name."));
    addAccountOptions(p, false);
    if (!ctx.parse(1, 1))
        return 0;
    const QString name = ctx.positional().first();
    // A name that is empty or only blanks is refused before the session is used.
    if (name.trimmed().isEmpty())
        throw LedgroveError(QStringLiteral("Account Name is required."));
    readAmountOptions(ctx);
    // Without --opening, a default-constructed Currency is stored as the beginning balance.
    const Currency opening = ctx.isSet(kOpening) ? CliContext::parseAmount(ctx.option(kOpening)) : Currency();
    BooksSession& session = ctx.books();
    // The uniqueness check runs before append, so a taken name never leaves a half-filled row in
    // the view.
    refuseTakenName(session, name, -1);
    TableView* acc = &ctx.view(QStringLiteral("Accounts"));
    acc->append();
    // Any throw from setValue or post cancels the appended row before the error propagates, so the
    // view is not left holding a pending insert.
    try {
        acc->setValue(QStringLiteral("AccName"), name);
        acc->setValue(QStringLiteral("AccBegBal"), QVariant::fromValue(opening));
        setAccountValues(ctx, acc, false);
        acc->post();
    } catch (...) {
        acc->cancel();
        throw;
    }
    // The number is read after post, so the message shows the value the posted row holds.
    const int number = acc->value(QStringLiteral("AccNumber")).toInt();
    ctx.out() << "Account " << number << " \"" << terminalSafe(acc->value(QStringLiteral("AccName")).toString())
              << "\" added.\n";
    return 0;
}

// All usage checks run before the books are used: something to change, not both minimum options,
// and no blank new name. Amounts are checked next, then the account is resolved, the new name is
// checked against the others, and the row is located, edited and posted.
int editAccount(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    addAccountOptions(p, true);
    if (!ctx.parse(1, 1))
        return 0;
    // Without any option, the edit would post an unchanged row, so the call is refused as a usage
    // error instead.
    if (!ctx.isSet(kName) && !ctx.isSet(kType) && !ctx.isSet(kOpening) && !ctx.isSet(kBank) && !ctx.isSet(kWeb) &&
        !ctx.isSet(kMinimum) && !ctx.isSet(kNoMinimum))
        throw CliUsageError(QStringLiteral(
            "nothing to change: give --name, --type, --opening, --bank, --web, --minimum or --no-minimum"));
    if (ctx.isSet(kMinimum) && ctx.isSet(kNoMinimum))
        throw CliUsageError(QStringLiteral("give --minimum or --no-minimum, not both"));
    if (ctx.isSet(kName) && ctx.option(kName).trimmed().isEmpty())
        throw LedgroveError(QStringLiteral("Account Name is required."));
    readAmountOptions(ctx);
    // The resolved number serves both as the uniqueness check's exception and as the key that
    // locate looks for.
    const int number = ctx.selectAccount(ctx.positional().first());
    BooksSession& session = ctx.books();
    if (ctx.isSet(kName))
        refuseTakenName(session, ctx.option(kName), number);
    TableView* acc = &ctx.view(QStringLiteral("Accounts"));
    // When the Accounts view has no row with this number, nothing is edited.
    if (!acc->locate(QStringLiteral("AccNumber"), number))
        throw LedgroveError(QStringLiteral("No account '%1'.").arg(ctx.positional().first()));
    acc->edit();
    try {
        setAccountValues(ctx, acc, true);
        acc->post();
    } catch (...) {
        acc->cancel();
        throw;
    }
    ctx.out() << "Account " << number << " \"" << terminalSafe(acc->value(QStringLiteral("AccName")).toString())
              << "\" changed.\n";
    return 0;
}

// Deletion needs --yes. An account that still has register rows is refused unless --with-rows is
// given, in which case its rows are deleted first and then the account row is removed.
int deleteAccount(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    p.addOption({QStringLiteral("yes"), QStringLiteral("Delete without asking (required).")});
    p.addOption({QStringLiteral("with-rows"),
                 QStringLiteral("Delete the account's register rows as well (refused otherwise while it has any).")});
    if (!ctx.parse(1, 1))
        return 0;
    ctx.requireYes();
    const int number = ctx.selectAccount(ctx.positional().first());
    BooksSession& session = ctx.books();
    Database& db = session.database();
    const SqlParams acct{{QStringLiteral("Acc"), number}};
    // COUNT(*) always returns exactly one row, so rows[0][0] is present even for an account with
    // no register rows.
    const qint64 rows = db.query(QStringLiteral("SELECT COUNT(*) FROM CheckRegister WHERE CrAcct = :Acc"), acct)
                            .rows[0][0]
                            .toLongLong();
    TableView* acc = &ctx.view(QStringLiteral("Accounts"));
    if (!acc->locate(QStringLiteral("AccNumber"), number))
        throw LedgroveError(QStringLiteral("No account '%1'.").arg(ctx.positional().first()));
    // The name is read before removal, so the final message can still name the account.
    const QString name = acc->value(QStringLiteral("AccName")).toString();
    if (rows > 0 && !ctx.isSet(QStringLiteral("with-rows")))
        throw LedgroveError(QStringLiteral("Account %1 \"%2\" has %3 register row(s); nothing was deleted. Give "
                                           "--with-rows to delete them with the account.")
                                .arg(QString::number(number), name, QString::number(rows)));
    // The rows go first: a run stopped between the two leaves an account
    // without rows, whose stored balance the next open brings in line.
    if (rows > 0)
        db.exec(QStringLiteral("DELETE FROM CheckRegister WHERE CrAcct = :Acc"), acct);
    acc->remove();
    ctx.out() << "Account " << number << " \"" << terminalSafe(name) << "\" deleted";
    if (rows > 0)
        ctx.out() << " with its " << rows << " register row(s)";
    ctx.out() << ".\n";
    return 0;
}

} // namespace

// The command names hold spaces. "accounts add", "accounts edit" and "accounts delete" are
// separate entries beside "accounts".
void addAccountCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("accounts"), QStringLiteral("List the accounts with their balances."), listAccounts});
    registry.add({QStringLiteral("accounts add"), QStringLiteral("Add an account."), addAccount});
    registry.add(
        {QStringLiteral("accounts edit"),
         QStringLiteral("Change an account's name, type, beginning balance, bank, web address or minimum balance."),
         editAccount});
    registry.add({QStringLiteral("accounts delete"),
                  QStringLiteral("Delete an account (with its register rows: --with-rows)."), deleteAccount});
}
