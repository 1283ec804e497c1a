// reconcile: an account against a bank statement, as the reconcile window
// does: the rows the statement may show and the difference, then, with
// --mark or --mark-cleared, the rows marked reconciled.
#include "CliRegistry.h"

#include "BooksSession.h"
#include "Dates.h"
#include "Reconciliation.h"
#include "TableView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Each option name is used both to declare the option and to look it up later, so they are kept as
// shared constants.
const QString kDate = QStringLiteral("date");
const QString kBalance = QStringLiteral("balance");
const QString kMark = QStringLiteral("mark");
const QString kMarkCleared = QStringLiteral("mark-cleared");

// Empty parts are skipped, so "3,,5" gives 3 and 5, and an empty text gives no IDs. Each part is
// trimmed, and zero, negative or non-numeric parts are refused by name. Duplicates are kept.
QList<qint64> parseIds(const QString& text) {
    QList<qint64> ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            throw CliUsageError(QStringLiteral("--mark takes register row IDs separated by commas (the ID column of "
                                               "\"register\"); '%1' is not one.")
                                    .arg(part));
        ids << id;
    }
    return ids;
}

int reconcile(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    p.addOption({kDate,
                 QStringLiteral("The statement's date, YYYY-MM-DD (default: the newest balance an import kept)."),
                 QStringLiteral("DATE")});
    p.addOption({kBalance,
                 QStringLiteral("The statement's ending balance, e.g. 1234.56 (default: the newest balance an "
                                "import kept)."),
                 QStringLiteral("AMOUNT")});
    p.addOption({kMark,
                 QStringLiteral("Finishes the reconciliation, marking these rows (IDs of the candidate list) "
                                "reconciled; refused unless the difference is 0.00."),
                 QStringLiteral("ID,ID,...")});
    p.addOption({kMarkCleared, QStringLiteral("Finishes the reconciliation, marking the candidate rows that are "
                                              "cleared (\"C\") reconciled; refused unless the difference is 0.00.")});
    ctx.addOutputOption();
    if (!ctx.parse(1, 1))
        return 0;
    // The two finishing modes exclude each other, and this is checked before any ID is parsed.
    if (ctx.isSet(kMark) && ctx.isSet(kMarkCleared))
        throw CliUsageError(QStringLiteral("Give --mark or --mark-cleared, not both."));
    const QList<qint64> given = ctx.isSet(kMark) ? parseIds(ctx.option(kMark)) : QList<qint64>();
    // With no default given, an unset --date stays an invalid date, which the proposal below may
    // fill in.
    QDate day = ctx.dateOption(kDate);
    std::optional<Currency> balance;
    if (ctx.isSet(kBalance))
        balance = CliContext::parseAmount(ctx.option(kBalance));
    const int account = ctx.selectAccount(ctx.positional().first());
    BooksSession& session = ctx.books();
    Reconciliation rec(session, account);
    // The proposal supplies only what was left out. Its balance is taken only when the statement
    // date equals its date, so a --date differing from the proposal's without --balance ends in
    // the usage error.
    if (const auto proposed = rec.proposal()) {
        if (!day.isValid())
            day = proposed->date;
        if (!balance && day == proposed->date)
            balance = proposed->balance;
    }
    if (!day.isValid() || !balance)
        throw CliUsageError(QStringLiteral("Give the statement's --date and --balance: no balance kept from an "
                                           "import is newer than the last reconciliation."));

    // The candidate rows are those up to the statement date.
    const QVector<ReconcileRow> rows = rec.rowsUpTo(day);
    // With --mark, only the given IDs are ticked. Otherwise, both for a plain listing and for
    // --mark-cleared, every candidate already cleared is ticked.
    QList<qint64> ticked = given;
    if (!ctx.isSet(kMark))
        for (const ReconcileRow& r : rows)
            if (r.clearedAlready())
                ticked << r.rowid;
    const Currency difference = rec.difference(*balance, rows, ticked);
    // A run finishes only with --mark or --mark-cleared; without them it only shows the candidates
    // and the difference.
    const bool finishing = ctx.isSet(kMark) || ctx.isSet(kMarkCleared);
    // Taken before finish runs, so the start balance reported is the one found before any rows are
    // marked.
    const Currency start = rec.startBalance();

    if (finishing)
        rec.finish(day, *balance, ticked); // refuses a difference that is not 0.00, marking nothing

    const QString format = ctx.outputFormat();
    // JSON output holds the whole state in one object and returns early, so it has no table and no
    // summary lines. Amounts are written as doubles.
    if (format == QLatin1String("json")) {
        QJsonArray list;
        for (const ReconcileRow& r : rows)
            list.append(QJsonObject{{QStringLiteral("id"), r.rowid},
                                    {QStringLiteral("date"), r.date.toString(Qt::ISODate)},
                                    {QStringLiteral("number"), r.number},
                                    {QStringLiteral("payee"), r.payee},
                                    {QStringLiteral("amount"), r.amount.toDouble()},
                                    {QStringLiteral("cleared"), r.cleared},
                                    {QStringLiteral("ticked"), ticked.contains(r.rowid)}});
        ctx.out() << QJsonDocument(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)},
                                               {QStringLiteral("balance"), balance->toDouble()},
                                               {QStringLiteral("start"), start.toDouble()},
                                               {QStringLiteral("difference"), difference.toDouble()},
                                               {QStringLiteral("finished"), finishing},
                                               {QStringLiteral("rows"), list}})
                         .toJson(QJsonDocument::Indented);
        return 0;
    }
    CliTable table{{QStringLiteral("ID"), QStringLiteral("Date"), QStringLiteral("Number"), QStringLiteral("Payee"),
                    QStringLiteral("Amount"), QStringLiteral("Cleared"), QStringLiteral("Ticked")},
                   {}};
    for (const ReconcileRow& r : rows)
        table.rows.push_back({r.rowid, r.date, r.number, r.payee, QVariant::fromValue(r.amount), r.cleared,
                              ticked.contains(r.rowid) ? QStringLiteral("x") : QString()});
    ctx.printTable(table);
    // CSV output stops after the table, so it stays pure rows.
    if (format == QLatin1String("csv"))
        return 0;
    ctx.out() << QStringLiteral("Statement of %1: %2\n").arg(day.toString(Qt::ISODate), balance->formatPlain());
    // The last reconciliation is shown only when this run does not finish one.
    if (const auto& last = rec.lastReconciled(); last && !finishing)
        ctx.out() << QStringLiteral("Last reconciled on %1\n").arg(last->date.toString(Qt::ISODate));
    ctx.out() << QStringLiteral("Difference: %1\n").arg(difference.formatPlain());
    if (finishing)
        ctx.out() << QStringLiteral("Reconciled: %1 row(s) marked.\n").arg(ticked.size());
    return 0;
}

} // namespace

// Registers the single reconcile command with its help line.
void addReconcileCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("reconcile"),
                  QStringLiteral("Reconcile an account with a bank statement: the candidate rows and the difference; "
                                 "--mark or --mark-cleared finishes it."),
                  reconcile});
}
