// report: refills a report's work table and prints the report to PDF, or
// writes the table's rows (--output) for a spreadsheet.
#include "CliRegistry.h"

#include "BooksSession.h"
#include "Currency.h"
#include "ReportKind.h"
#include "ReportOutput.h"
#include "TReportManager.h"
#include "TableView.h"
#include "TdmReports.h"

#include <QFileInfo>

namespace {

// Stays null until setPdfOutputFactory supplies a factory; while it is null, --pdf ends with an
// error.
PdfOutputFactory pdfOutputFactory = nullptr;

// The work table's rows in its order, every stored column.
CliTable rowsOf(TableView* table) {
    // The headers are the work table's field names, and each cell is copied by field position.
    CliTable out;
    const QStringList fields = table->fieldNames();
    out.headers = fields;
    for (int r = 0; r < table->rowCount(); ++r) {
        QVariantList row;
        for (int f = 0; f < fields.size(); ++f) {
            const QVariant v = table->valueAt(r, f);
            // Null or invalid values become empty cells, doubles become Currency, ints are widened
            // to qint64, and every other value passes through unchanged.
            if (v.isNull() || !v.isValid())
                row << QVariant();
            else if (v.metaType().id() == QMetaType::Double) // an average amount
                row << QVariant::fromValue(Currency::fromDouble(v.toDouble()));
            else if (v.metaType().id() == QMetaType::Int)
                row << QVariant(qint64(v.toInt()));
            else
                row << v;
        }
        out.rows << row;
    }
    return out;
}

int runReport(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("NAME"), ReportKind::nameList() + QLatin1Char('.'));
    p.addOption({QStringLiteral("from"), QStringLiteral("First day of the period."), QStringLiteral("DATE")});
    p.addOption({QStringLiteral("to"), QStringLiteral("Last day of the period."), QStringLiteral("DATE")});
    QStringList required;
    QStringList optional;
    // Reports are grouped by how they use an account only to write the --account help text.
    for (const ReportKind& kind : ReportKind::all()) {
        if (kind.account == ReportKind::Account::Required)
            required << kind.name;
        else if (kind.account == ReportKind::Account::Optional)
            optional << kind.name;
    }
    p.addOption({QStringLiteral("account"),
                 QStringLiteral("The account (number or name). %1 needs one; %2 covers every account without it.")
                     .arg(required.join(QStringLiteral(", ")), optional.join(QStringLiteral(", "))),
                 QStringLiteral("ACCOUNT")});
    p.addOption({QStringLiteral("pdf"), QStringLiteral("Print the report to FILE as PDF."), QStringLiteral("FILE")});
    ctx.addOutputOption();
    if (!ctx.parse(1, 1))
        return 0;

    const QString name = ctx.positional().first();
    const ReportKind* report = ReportKind::named(name);
    if (!report)
        throw CliUsageError(QStringLiteral("unknown report '%1' (%2).").arg(name, ReportKind::nameList()));
    // Both ends of the period are required before either one is parsed.
    if (!ctx.isSet(QStringLiteral("from")) || !ctx.isSet(QStringLiteral("to")))
        throw CliUsageError(QStringLiteral("the period is required: --from DATE --to DATE."));
    const QDate from = ctx.dateOption(QStringLiteral("from"));
    const QDate to = ctx.dateOption(QStringLiteral("to"));
    const bool hasAccount = ctx.isSet(QStringLiteral("account"));
    // An account is refused for reports that cover every account and required for reports that
    // need one; optional reports accept either.
    if (hasAccount && report->account == ReportKind::Account::None)
        throw CliUsageError(QStringLiteral("%1 covers every account; --account does not apply.").arg(report->name));
    if (!hasAccount && report->account == ReportKind::Account::Required)
        throw CliUsageError(QStringLiteral("%1 needs --account ACCOUNT.").arg(report->name));
    const QString pdf = ctx.option(QStringLiteral("pdf"));
    // Without --pdf the rows are written, as a table unless --output says otherwise.
    const bool rows = pdf.isEmpty() || ctx.isSet(QStringLiteral("output"));
    // The missing factory is checked before any report work starts.
    if (!pdf.isEmpty() && !pdfOutputFactory)
        throw LedgroveError(
            QStringLiteral("Reports are printed by ledgrove-cli-pdf; this program does not draw them."));

    BooksSession& session = ctx.books();
    // 0 is passed as the account when --account is not given.
    const int account = hasAccount ? ctx.selectAccount(ctx.option(QStringLiteral("account"))) : 0;
    TdmReports reports(session);
    TReportManager manager(session, reports);
    if (!pdf.isEmpty()) {
        // The output is attached to RvProject only for the run and detached before it is destroyed
        // at the end of this block, so RvProject is not left pointing at a freed output.
        const std::unique_ptr<PagedReportOutput> output = pdfOutputFactory(pdf);
        reports.RvProject.setOutput(output.get());
        manager.Run(*report, from, to, account);
        reports.RvProject.setOutput(nullptr);
        // The page count goes to the error stream, which leaves standard output for the rows when
        // --output is also given.
        ctx.err() << report->name << ": " << output->pageCount() << (output->pageCount() == 1 ? " page" : " pages")
                  << " written to " << QFileInfo(pdf).absoluteFilePath() << '\n';
    } else {
        // Without --pdf only Prepare runs; the rows printed next come from the work table it
        // leaves.
        manager.Prepare(*report, from, to, account);
    }
    if (rows)
        ctx.printTable(rowsOf(reports.workTable(*report)));
    return 0;
}

} // namespace

void setPdfOutputFactory(PdfOutputFactory factory) {
    // The factory is kept in the file's static pointer and used by every later "report --pdf".
    pdfOutputFactory = factory;
}

void addReportCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("report"),
                  QStringLiteral("Print a report to PDF, or write its rows (a table by default)."), runReport});
}
