// payee, category: register totals of a period over every account, or the
// rows behind one total; search: rows of every account matching a text.
#include "CliRegistry.h"

#include "BooksSession.h"
#include "Clock.h"
#include "Currency.h"
#include "Dates.h"
#include "TableView.h"
#include "TransactionInquiry.h"
#include "TransactionSearch.h"

namespace {

// Reads a stored amount whatever type the database hands back: a Double is rounded to the nearest
// whole raw unit (1234.6 becomes 1235), and any other type is read as an integer, so a null comes
// out as zero.
Currency money(const QVariant& v) {
    return v.metaType().id() == QMetaType::Double ? Currency::fromRaw(qRound64(v.toDouble()))
                                                  : Currency::fromRaw(v.toLongLong());
}

// The inquiry rows as a table with typed cells; the table output ends with
// a line of the sums of the amount and count columns.
void printInquiry(CliContext& ctx, const SqlResult& rows) {
    CliTable table{rows.columns, {}};
    // Both sum vectors have one slot per column so they can be indexed by column number; only the
    // slots of amount and summed columns are ever filled or read.
    QVector<Currency> amountSums(rows.columns.size());
    QVector<qint64> countSums(rows.columns.size());
    for (const SqlRow& row : rows.rows) {
        QVariantList cells;
        for (int c = 0; c < rows.columns.size(); ++c) {
            const QString& name = rows.columns.at(c);
            const QVariant& v = row.at(c);
            if (isInquiryAmountColumn(name)) {
                // A null amount adds zero to the sum, but its cell stays empty rather than showing
                // 0.00.
                amountSums[c] += money(v);
                cells << (v.isNull() ? QVariant() : QVariant::fromValue(money(v)));
            } else if (isInquirySummedColumn(name)) {
                countSums[c] += v.toLongLong();
                cells << QVariant(v.toLongLong());
            } else if (name.compare(QLatin1String("CrDate"), Qt::CaseInsensitive) == 0) {
                // The date column is matched ignoring case and turned from ISO text into a date,
                // so it prints as a date.
                cells << QVariant(Dates::fromIso(v.toString()));
            } else {
                cells << QVariant(v.toString());
            }
        }
        table.rows << cells;
    }
    // The sums line is added only when no --output is given or it is "table", so other formats
    // carry just the data rows.
    const bool plain =
        !ctx.isSet(QStringLiteral("output")) || ctx.option(QStringLiteral("output")) == QLatin1String("table");
    if (plain) {
        QVariantList footer;
        for (int c = 0; c < rows.columns.size(); ++c) {
            const QString& name = rows.columns.at(c);
            if (isInquiryAmountColumn(name))
                footer << QVariant::fromValue(amountSums[c]);
            else if (isInquirySummedColumn(name))
                footer << QVariant(countSums[c]);
            else
                footer << QVariant(c == 0 ? QStringLiteral("Total") : QString());
        }
        table.rows << footer;
    }
    ctx.printTable(table);
}

void addPeriodOptions(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addOption({QStringLiteral("from"), QStringLiteral("First date (default: 1 January of this year)."),
                 QStringLiteral("DATE")});
    p.addOption({QStringLiteral("to"), QStringLiteral("Last date (default: today)."), QStringLiteral("DATE")});
    ctx.addOutputOption();
}

// With neither option given, the period runs from 1 January of the current year through today;
// either end can be given alone.
std::pair<QDate, QDate> period(CliContext& ctx) {
    const QDate today = Clock::today();
    return {ctx.dateOption(QStringLiteral("from"), QDate(today.year(), 1, 1)),
            ctx.dateOption(QStringLiteral("to"), today)};
}

// What tells the payee and category inquiries apart: their texts and the
// loads behind the totals and behind the rows of one total.
struct InquiryKind {
    QString description;
    QString argument;
    QString argumentHelp;
    // Neither load returns rows: each leaves its results in the session, and runInquiry reads them
    // back through InquiryResults afterwards.
    void (*summary)(BooksSession&, const QDate&, const QDate&);
    void (*detail)(BooksSession&, const QDate&, const QDate&, const QString&);
};

int runInquiry(CliContext& ctx, const InquiryKind& kind) {
    ctx.parser().setApplicationDescription(kind.description);
    ctx.parser().addPositionalArgument(kind.argument, kind.argumentHelp,
                                       QLatin1Char('[') + kind.argument + QLatin1Char(']'));
    addPeriodOptions(ctx);
    // Accepts zero or one positional argument; a parse that returns false ends the command with
    // exit code 0.
    if (!ctx.parse(0, 1))
        return 0;
    const auto [from, to] = period(ctx);
    BooksSession& session = ctx.books();
    // Only a missing argument picks the totals. An empty string given as "" still counts as an
    // argument and runs the detail load with it.
    if (ctx.positional().isEmpty())
        kind.summary(session, from, to);
    else
        kind.detail(session, from, to, ctx.positional().first());
    // The rows come from whichever load ran just before, so printing has to follow the load.
    printInquiry(ctx, InquiryResults::of(session).rows());
    return 0;
}

int payeeInquiry(CliContext& ctx) {
    return runInquiry(
        ctx,
        {QStringLiteral("Totals by payee over every account for the period, or with PAYEE the rows of that payee\n"
                        "(an empty PAYEE \"\" lists the rows without one). The table ends with the sums."),
         QStringLiteral("PAYEE"), QStringLiteral("The payee whose rows to list."), loadPayeeSummary, loadPayeeDetail});
}

int categoryInquiry(CliContext& ctx) {
    return runInquiry(
        ctx, {QStringLiteral("Totals by major and minor category over every account for the period, or with MAJOR the "
                             "rows of\nevery minor category of that major category. The table ends with the sums."),
              QStringLiteral("MAJOR"), QStringLiteral("The major category to list."), loadCategorySummary,
              loadCategoryDetail});
}

int searchAll(CliContext& ctx) {
    ctx.parser().setApplicationDescription(QStringLiteral(
        "Rows of every account whose payee or major category contains TEXT (case ignored), whose date is TEXT\n"
        "in the short date format, or whose amount, either sign, is the amount TEXT spells. Replaces the\n"
        "results the Search window shows. Write -- before a TEXT that begins with \"-\"."));
    ctx.parser().addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("What to look for."));
    ctx.addOutputOption();
    // Exactly one TEXT is required.
    if (!ctx.parse(1, 1))
        return 0;
    BooksSession& session = ctx.books();
    // The search writes its matches into the SearchResults table. The query below reads that table
    // back in rowid order, so the printed rows keep the order the search stored them in.
    SearchAllTransactions(session, ctx.positional().first(), ctx.progress());
    CliTable table{{QStringLiteral("CrAcct"), QStringLiteral("AcctName"), QStringLiteral("CrDate"),
                    QStringLiteral("CrPayee"), QStringLiteral("CrTransAmount"), QStringLiteral("CrChartMajorID")},
                   {}};
    session.database().forEach(
        QStringLiteral("SELECT CrAcct, AcctName, CrDate, CrPayee, CrTransAmount, CrChartMajorID FROM SearchResults "
                       "ORDER BY rowid"),
        {}, [&table](const QStringList&, const SqlRow& r) {
            // Each cell is read by its position in the SELECT list, so the list and these indexes
            // must change together.
            table.rows << QVariantList{r.at(0).toLongLong(),
                                       r.at(1).toString(),
                                       Dates::fromIso(r.at(2).toString()),
                                       r.at(3).toString(),
                                       QVariant::fromValue(money(r.at(4))),
                                       r.at(5).toString()};
            return true;
        });
    ctx.printTable(table);
    return 0;
}

} // namespace

// Registers the three command names a user types, each with its one-line help and its handler.
void addInquiryCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("payee"), QStringLiteral("Totals by payee over every account, or one payee's rows."),
                  payeeInquiry});
    registry.add({QStringLiteral("category"),
                  QStringLiteral("Totals by category over every account, or one major category's rows."),
                  categoryInquiry});
    registry.add({QStringLiteral("search"),
                  QStringLiteral("Find rows of every account by payee, category, date or amount."), searchAll});
}
