// add, edit, delete, transfer: register rows entered from the command line,
// written by the books engine under the register's rules (sign, field
// limits, stored balance, transfer pairs), as the register and the transfer
// window write them.
#include "CliRegistry.h"

#include "Books.h"
#include "BooksSession.h"
#include "Clock.h"
#include "Currency.h"
#include "Dates.h"
#include "QuickFill.h"
#include "RegisterGuard.h"
#include "TableView.h"

namespace {

// A command handler declares its own parser options, parses, and checks the option values before
// ctx.books() is called. It then resolves the account, builds or loads a RegisterRow, writes it
// through the books engine, and prints what was stored. add and edit share addRowOptions and
// applyOptions, so an option declared in one must be read in the other. applyOptions turns
// category text into stored codes through categoryCodes and pickCode. edit and delete find the row
// with rowOf and ask RegisterGuard unless --force is given. transfer writes both rows in one books
// call, then lists every row carrying the returned transfer id.
const QString kDate = QStringLiteral("date");
const QString kAmount = QStringLiteral("amount");
const QString kPayee = QStringLiteral("payee");
const QString kCategory = QStringLiteral("category");
const QString kMemo = QStringLiteral("memo");
const QString kNumber = QStringLiteral("number");
const QString kCleared = QStringLiteral("cleared");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kYes = QStringLiteral("yes");
const QString kForce = QStringLiteral("force");

// `editing` changes only the help texts. For add, --date is marked required and --amount explains
// the quick-fill. For edit, the "unchanged unless given" sentence is appended to the text options.
// The option names here are the ones applyOptions reads with isSet.
void addRowOptions(QCommandLineParser& p, bool editing) {
    const QString keep = editing ? QStringLiteral(" Unchanged unless given; \"\" empties it.") : QString();
    p.addOption({kDate, editing ? QStringLiteral("The row's date.") : QStringLiteral("The row's date (required)."),
                 QStringLiteral("DATE")});
    p.addOption({kAmount,
                 QStringLiteral("Positive is money in (Credit), negative money out (Debit).") +
                     (editing ? QString()
                              : QStringLiteral(" Without it, the amount (and the category and memo not given) "
                                               "of the payee's latest row in the account is copied.")),
                 QStringLiteral("AMOUNT")});
    p.addOption(
        {kPayee, QStringLiteral("The payee or description (50 characters are kept).") + keep, QStringLiteral("TEXT")});
    p.addOption({kCategory,
                 QStringLiteral("The category: a major category's code or description, and optionally a minor one "
                                "of it after a colon.") +
                     keep,
                 QStringLiteral("MAJOR[:MINOR]")});
    p.addOption({kMemo, QStringLiteral("The memo (100 characters are kept).") + keep, QStringLiteral("TEXT")});
    p.addOption({kNumber, QStringLiteral("The check number.") + keep, QStringLiteral("N")});
    p.addOption({kCleared, QStringLiteral("The cleared code: C (cleared), P (pending), R (reconciled).") + keep,
                 QStringLiteral("CODE")});
}

// An empty value becomes null rather than an empty string, so `--memo ""` on edit clears the
// column. The same rule applies to add.
std::optional<QString> textOrNull(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A null QVariant, meaning no category or no minor, becomes nullopt. Anything else is stored as
// its string form.
std::optional<QString> codeOrNull(const QVariant& code) {
    return code.isNull() ? std::nullopt : std::optional<QString>(code.toString());
}

// The one code among `rows` (code, description) that `text` names: the code
// as stored, else a code or a description equal to it without regard to
// case. `what` names the kind in messages.
QString pickCode(const QList<SqlRow>& rows, const QString& text, const QString& what, const QString& under) {
    // The first pass is an exact, case-sensitive match on the code. It returns at once, so an
    // exact code is never reported as ambiguous with another row whose description matches.
    for (const SqlRow& r : rows)
        if (r[0].toString() == text)
            return text;
    // The second pass collects distinct codes matched case-insensitively by code or by trimmed
    // description. Example: "rent" against (RENT, Housing) and (HOU, Rent) yields [RENT, HOU],
    // which is an ambiguity error. Two rows with the same code count once.
    QStringList found;
    for (const SqlRow& r : rows)
        if ((r[0].toString().compare(text, Qt::CaseInsensitive) == 0 ||
             r[1].toString().trimmed().compare(text, Qt::CaseInsensitive) == 0) &&
            !found.contains(r[0].toString()))
            found << r[0].toString();
    // `under` is inserted after the quoted text, for example " under 'HOU'" for a minor lookup. It
    // is empty for a major lookup.
    if (found.size() > 1)
        throw LedgroveError(QStringLiteral("The %1 '%2'%3 is ambiguous: it names the codes %4; give the code.")
                                .arg(what, text, under, found.join(QStringLiteral(", "))));
    if (found.isEmpty())
        throw LedgroveError(QStringLiteral("No %1 '%2'%3. See 'ledgrove-cli categories'.").arg(what, text, under));
    return found.first();
}

// The codes (CrChartMajorID, CrChartMinorID) that MAJOR[:MINOR] names; the
// minor category is looked for under that major category only, so that the
// register shows the pair. Empty text gives two nulls.
std::pair<QVariant, QVariant> categoryCodes(Database& db, const QString& text) {
    // Whitespace-only text also gives two nulls. An edit with --category "" therefore clears both
    // the major and the minor code.
    if (text.trimmed().isEmpty())
        return {};
    // The text is split at the first colon. "HOU:Rent" gives major "HOU" and minor "Rent". "HOU:"
    // gives an empty minor, which becomes null. Any later colons stay in the minor text and are
    // matched whole.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString majorText = (colon < 0 ? text : text.left(colon)).trimmed();
    const QString minorText = colon < 0 ? QString() : text.mid(colon + 1).trimmed();
    const QString major =
        pickCode(db.query(QStringLiteral("SELECT ChartMajID, ChartMajorDesc FROM Chart ORDER BY ChartMajID")).rows,
                 majorText, QStringLiteral("category"), QString());
    // Without a minor, the minor code is null. applyOptions overwrites both codes, so an edit
    // naming only a major drops the row's earlier minor.
    if (minorText.isEmpty())
        return {major, QVariant()};
    // Minors are queried under the chosen major only. A minor code that exists under a different
    // major is not found, and the error names the major it was looked for under.
    const SqlResult minors =
        db.query(QStringLiteral("SELECT ChartMinorID, ChartMinorDesc FROM ChartSub WHERE ChartMajorID = :Major "
                                "ORDER BY ChartMinorID"),
                 {{QStringLiteral("Major"), major}});
    return {major, pickCode(minors.rows, minorText, QStringLiteral("minor category"),
                            QStringLiteral(" under '%1'").arg(major))};
}

// Sets the columns the options give; nothing else changes.
void applyOptions(CliContext& ctx, RegisterRow& row, Database& db) {
    // Each column changes only if its option was given. For add the row starts
    // default-constructed; for edit it starts as stored. --category always sets the major and the
    // minor together.
    if (ctx.isSet(kDate))
        row.date = ctx.dateOption(kDate);
    // The amount is parsed again here; the callers parsed it earlier only to refuse bad text
    // early.
    if (ctx.isSet(kAmount))
        row.setAmount(CliContext::parseAmount(ctx.option(kAmount)));
    if (ctx.isSet(kPayee))
        row.payee = textOrNull(ctx.option(kPayee));
    if (ctx.isSet(kCategory)) {
        const auto [major, minor] = categoryCodes(db, ctx.option(kCategory));
        row.major = codeOrNull(major);
        row.minor = codeOrNull(minor);
    }
    if (ctx.isSet(kMemo))
        row.memo = textOrNull(ctx.option(kMemo));
    if (ctx.isSet(kNumber))
        row.number = textOrNull(ctx.option(kNumber));
    if (ctx.isSet(kCleared))
        row.cleared = textOrNull(ctx.option(kCleared));
}

// Stored amounts are raw integers turned into Currency. A null stays null, which leaves the cell
// empty.
QVariant money(const QVariant& raw) {
    return raw.isNull() ? QVariant() : QVariant::fromValue(Currency::fromRaw(raw.toLongLong()));
}

// Prints the stored row as the register lists it, with the account's
// balance after the change in place of the running balance.
void printRow(CliContext& ctx, BooksSession& session, int account, qint64 rowid) {
    // The LEFT JOINs keep the row when its codes are null or missing from Chart or ChartSub. The
    // minor is joined on both major and minor ID, matching how categoryCodes looks a minor up
    // under its major.
    const SqlResult r = session.database().query(
        QStringLiteral("SELECT c.rowid, c.CrDate, c.CrNumber, c.CrPayee, mj.ChartMajorDesc, mn.ChartMinorDesc, "
                       "c.CrMemo, c.CrClearedStat, c.CrTransAmount FROM CheckRegister c "
                       "LEFT JOIN Chart mj ON mj.ChartMajID = c.CrChartMajorID "
                       "LEFT JOIN ChartSub mn ON mn.ChartMajorID = c.CrChartMajorID "
                       "AND mn.ChartMinorID = c.CrChartMinorID WHERE c.rowid = :Row"),
        {{QStringLiteral("Row"), rowid}});
    // The balance is read after the write and fills the last column in place of a running balance.
    const QVariant balance = session.books().storedBalance(account);
    CliTable table{{QStringLiteral("ID"), QStringLiteral("Date"), QStringLiteral("Number"), QStringLiteral("Payee"),
                    QStringLiteral("Category"), QStringLiteral("Memo"), QStringLiteral("Cleared"),
                    QStringLiteral("Amount"), QStringLiteral("Account balance")},
                   {}};
    for (const SqlRow& row : r.rows) {
        // The category cell joins the two descriptions as "Housing: Rent". It shows only the
        // minor's description when the major's is empty.
        QString category = row[4].toString();
        if (!row[5].toString().isEmpty())
            category += (category.isEmpty() ? QString() : QStringLiteral(": ")) + row[5].toString();
        table.rows.push_back({row[0].toLongLong(), Dates::fromIso(row[1].toString()), row[2].toString(),
                              row[3].toString(), category, row[6].toString(), row[7].toString(), money(row[8]),
                              balance});
    }
    ctx.printTable(table);
}

void addAccountAndRowArguments(QCommandLineParser& p) {
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    p.addPositionalArgument(QStringLiteral("ROW-ID"), QStringLiteral("The row's ID, as 'register' lists it."));
}

// ROW-ID is positional 1. Text that is not a number, such as "12a", and values of 0 or less are
// usage errors.
qint64 rowIdArgument(CliContext& ctx) {
    bool ok = false;
    const qint64 rowid = ctx.positional().at(1).toLongLong(&ok);
    if (!ok || rowid <= 0)
        throw CliUsageError(
            QStringLiteral("ROW-ID must be a row's ID as 'register' lists it, not '%1'").arg(ctx.positional().at(1)));
    return rowid;
}

// The stored row `rowid` of `account`, or an error naming both.
RegisterRow rowOf(CliContext& ctx, int account, qint64 rowid) {
    // A row of another account is refused just like a missing one, so edit and delete reach only
    // rows of ACCOUNT. The message repeats the account as typed.
    const auto row = ctx.books().books().row(rowid);
    if (!row || row->account != account)
        throw LedgroveError(QStringLiteral("Account '%1' has no row %2. See 'ledgrove-cli register %1'.")
                                .arg(ctx.positional().at(0))
                                .arg(rowid));
    return *row;
}

int addRow(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    addRowOptions(p, false);
    ctx.addOutputOption();
    if (!ctx.parse(1, 1))
        return 0;
    if (!ctx.isSet(kDate))
        throw CliUsageError(QStringLiteral("--date is required"));
    // Without an amount the payee's history gives it: there must be a payee.
    if (!ctx.isSet(kAmount) && ctx.option(kPayee).trimmed().isEmpty())
        throw CliUsageError(QStringLiteral("--amount is required (or --payee of an earlier row to copy it from)"));
    // Refused before the books are opened.
    ctx.dateOption(kDate);
    if (ctx.isSet(kAmount))
        CliContext::parseAmount(ctx.option(kAmount));
    // The date and amount have already been checked at this point, so a bad value fails before the
    // books session is opened on the next line.
    const int account = ctx.selectAccount(ctx.positional().first());
    BooksSession& session = ctx.books();
    // The row starts empty. applyOptions sets the columns given, and without --amount the
    // quick-fill fills the rest from history.
    RegisterRow row;
    applyOptions(ctx, row, session.database());
    if (!ctx.isSet(kAmount)) {
        // Quick-fill: the payee's latest row in the account; the options given win.
        const QuickFill fill(session.books());
        const auto latest = fill.latestRowOf(account, ctx.option(kPayee));
        // A payee with no earlier row, and a latest row id that no longer loads, both end in the
        // same usage error.
        const auto from = latest ? session.books().row(*latest) : std::nullopt;
        if (!from)
            throw CliUsageError(QStringLiteral("--amount is required: account '%1' has no earlier row of '%2' to "
                                               "copy it from")
                                    .arg(ctx.positional().first(), ctx.option(kPayee).trimmed()));
        QuickFill::fillFrom(*from, row);
    }
    // append returns the new rowid. The row is then read back, so the output shows what the engine
    // stored after its limits, such as a payee cut to 50 characters.
    const qint64 rowid = session.books().append(account, row);
    printRow(ctx, session, account, rowid);
    return 0;
}

int editRow(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    addAccountAndRowArguments(p);
    addRowOptions(p, true);
    p.addOption(
        {kForce, QStringLiteral("Change the row even though it is reconciled (or its other transfer row is).")});
    ctx.addOutputOption();
    if (!ctx.parse(2, 2))
        return 0;
    const qint64 rowid = rowIdArgument(ctx);
    // At least one column option is needed. --force or --output alone does not count as a change.
    if (!ctx.isSet(kDate) && !ctx.isSet(kAmount) && !ctx.isSet(kPayee) && !ctx.isSet(kCategory) && !ctx.isSet(kMemo) &&
        !ctx.isSet(kNumber) && !ctx.isSet(kCleared))
        throw CliUsageError(QStringLiteral("nothing to change: give --date, --amount, --payee, --category, --memo, "
                                           "--number or --cleared"));
    ctx.dateOption(kDate);
    if (ctx.isSet(kAmount))
        CliContext::parseAmount(ctx.option(kAmount));
    const int account = ctx.selectAccount(ctx.positional().first());
    BooksSession& session = ctx.books();
    // The guard judges the row as stored, before the options are applied, so a reconciled row is
    // refused whatever the edit would make it. Its last argument is false here and true for
    // delete.
    RegisterRow row = rowOf(ctx, account, rowid);
    if (!ctx.isSet(kForce))
        if (const QString refused = RegisterGuard(session.books()).refusal(rowid, row, ctx.positional().first(), false);
            !refused.isEmpty())
            throw LedgroveError(refused);
    // Options are merged into the stored row, so columns not given keep their values through
    // update.
    applyOptions(ctx, row, session.database());
    session.books().update(rowid, row);
    printRow(ctx, session, account, rowid);
    return 0;
}

int deleteRow(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    addAccountAndRowArguments(p);
    p.addOption({kYes, QStringLiteral("Delete without asking (required).")});
    p.addOption(
        {kForce, QStringLiteral("Delete the row even though it is reconciled (or its other transfer row is).")});
    if (!ctx.parse(2, 2))
        return 0;
    const qint64 rowid = rowIdArgument(ctx);
    // --yes is checked before the account is resolved or the books are opened.
    ctx.requireYes();
    const int account = ctx.selectAccount(ctx.positional().first());
    BooksSession& session = ctx.books();
    // This copy outlives the removal and is used to report the other transfer row.
    const RegisterRow row = rowOf(ctx, account, rowid);
    if (!ctx.isSet(kForce))
        if (const QString refused = RegisterGuard(session.books()).refusal(rowid, row, ctx.positional().first(), true);
            !refused.isEmpty())
            throw LedgroveError(refused);
    session.books().remove(rowid);
    // The balance is read after remove, so it reflects the deletion.
    const QVariant balance = session.books().storedBalance(account);
    ctx.out() << "Row " << rowid << " deleted; the balance is now " << cliCellText(balance) << ".\n";
    // As in the register, the other row of a transfer stays.
    if (row.transferId)
        ctx.err() << "The row was one side of transfer " << *row.transferId
                  << "; its other row stays ('ledgrove-cli check' lists it).\n";
    return 0;
}

int transferFunds(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addOption({kFrom, QStringLiteral("The account the money leaves (number or name)."), QStringLiteral("ACCOUNT")});
    p.addOption({kTo, QStringLiteral("The account the money goes to (number or name)."), QStringLiteral("ACCOUNT")});
    p.addOption({kAmount, QStringLiteral("The amount moved."), QStringLiteral("AMOUNT")});
    p.addOption({kDate, QStringLiteral("The date of both rows (default: today)."), QStringLiteral("DATE")});
    p.addOption({kMemo,
                 QStringLiteral("A note after both rows' memo (\"Transfer to Savings: NOTE\"; 100 characters are "
                                "kept in all)."),
                 QStringLiteral("NOTE")});
    ctx.addOutputOption();
    if (!ctx.parse())
        return 0;
    // --from, --to and --amount are required; --date falls back to Clock::today().
    for (const QString& required : {kFrom, kTo, kAmount})
        if (!ctx.isSet(required))
            throw CliUsageError(QStringLiteral("--%1 is required").arg(required));
    const QDate date = ctx.dateOption(kDate, Clock::today());
    const Currency amount = CliContext::parseAmount(ctx.option(kAmount));
    const int from = ctx.selectAccount(ctx.option(kFrom));
    const int to = ctx.selectAccount(ctx.option(kTo));
    BooksSession& session = ctx.books();
    Database& db = session.database();
    // Account names are read from Accounts by number and go into both rows' memos.
    auto nameOf = [&](int account) {
        return db
            .query(QStringLiteral("SELECT AccName FROM Accounts WHERE AccNumber = :Acc"),
                   {{QStringLiteral("Acc"), account}})
            .rows.value(0)
            .value(0)
            .toString();
    };
    const QString fromName = nameOf(from);
    const QString toName = nameOf(to);
    const QString note = ctx.option(kMemo).trimmed();
    // Example: note "rent" moving from Checking to Savings gives "Transfer to Savings: rent" and
    // "Transfer from Checking: rent". Without a note there is no colon.
    const QString suffix = note.isEmpty() ? QString() : QStringLiteral(": ") + note;
    // One books call writes both sides and returns the transfer id they share, which the listing
    // below selects on.
    const int id = session.books().transfer({from, QStringLiteral("Transfer to ") + toName + suffix},
                                            {to, QStringLiteral("Transfer from ") + fromName + suffix}, amount, date);

    CliTable table{{QStringLiteral("Transfer"), QStringLiteral("ID"), QStringLiteral("Account"), QStringLiteral("Date"),
                    QStringLiteral("Memo"), QStringLiteral("Amount"), QStringLiteral("Account balance")},
                   {}};
    // CrAcct is selected so each listed row shows its own account's stored balance, read per row.
    const SqlResult rows = db.query(QStringLiteral("SELECT c.rowid, a.AccName, c.CrDate, c.CrMemo, c.CrTransAmount, "
                                                   "c.CrAcct FROM CheckRegister c "
                                                   "LEFT JOIN Accounts a ON a.AccNumber = c.CrAcct "
                                                   "WHERE c.CrTransferID = :Id ORDER BY c.rowid"),
                                    {{QStringLiteral("Id"), id}});
    for (const SqlRow& row : rows.rows)
        table.rows.push_back({qint64(id), row[0].toLongLong(), row[1].toString(), Dates::fromIso(row[2].toString()),
                              row[3].toString(), money(row[4]), session.books().storedBalance(row[5].toInt())});
    ctx.printTable(table);
    return 0;
}

} // namespace

// These names are the words CliRegistry::find matches against the command line.
void addEntryCommands(CliRegistry& registry) {
    registry.add(
        {QStringLiteral("add"), QStringLiteral("Enter a register row; prints it with the new balance."), addRow});
    registry.add({QStringLiteral("edit"), QStringLiteral("Change a register row."), editRow});
    registry.add({QStringLiteral("delete"), QStringLiteral("Delete a register row."), deleteRow});
    registry.add({QStringLiteral("transfer"), QStringLiteral("Move money between two accounts (both rows or neither)."),
                  transferFunds});
}
