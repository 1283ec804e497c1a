// report: refills a report's work table and prints the report to PDF, or
// writes the table's rows (--output) for a spreadsheet.
#include "CliRegistry.h"

#include "Currency.h"
#include "ReportOutput.h"
#include "TDataModule2.h"
#include "TReportManager.h"
#include "TdmReports.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// The work table's rows in its order, every stored column.
CliTable rowsOf(TableView* table) {
    CliTable out;
    const QStringList fields = table->fieldNames();
    out.headers = fields;
    for (int r = 0; r < table->rowCount(); ++r) {
        QVariantList row;
        for (int f = 0; f < fields.size(); ++f) {
            const QVariant v = table->valueAt(r, f);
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
    p.addPositionalArgument(
        QStringLiteral("NAME"),
        QStringLiteral("AccountSummary, TransactionRegister, CategorySpending or MonthlyCashflow."));
    p.addOption({QStringLiteral("from"), QStringLiteral("First day of the period."), QStringLiteral("DATE")});
    p.addOption({QStringLiteral("to"), QStringLiteral("Last day of the period."), QStringLiteral("DATE")});
    p.addOption({QStringLiteral("account"),
                 QStringLiteral("The account (number or name). TransactionRegister needs one; CategorySpending "
                                "covers every account without it."),
                 QStringLiteral("ACCOUNT")});
    p.addOption({QStringLiteral("pdf"), QStringLiteral("Print the report to FILE as PDF."), QStringLiteral("FILE")});
    ctx.addOutputOption();
    if (!ctx.parse(1, 1))
        return 0;

    const QString name = ctx.positional().first();
    const std::optional<TReportManager::Report> report = TReportManager::reportNamed(name);
    if (!report)
        throw CliUsageError(QStringLiteral("unknown report '%1' (AccountSummary, TransactionRegister, "
                                           "CategorySpending or MonthlyCashflow).")
                                .arg(name));
    if (!ctx.isSet(QStringLiteral("from")) || !ctx.isSet(QStringLiteral("to")))
        throw CliUsageError(QStringLiteral("the period is required: --from DATE --to DATE."));
    const QDate from = ctx.dateOption(QStringLiteral("from"));
    const QDate to = ctx.dateOption(QStringLiteral("to"));
    const bool hasAccount = ctx.isSet(QStringLiteral("account"));
    const bool byAccount =
        *report == TReportManager::Report::TransactionRegister || *report == TReportManager::Report::CategorySpending;
    if (hasAccount && !byAccount)
        throw CliUsageError(QStringLiteral("%1 covers every account; --account does not apply.")
                                .arg(TReportManager::reportName(*report)));
    if (!hasAccount && *report == TReportManager::Report::TransactionRegister)
        throw CliUsageError(QStringLiteral("TransactionRegister needs --account ACCOUNT."));
    const QString pdf = ctx.option(QStringLiteral("pdf"));
    const bool rows = ctx.isSet(QStringLiteral("output"));
    if (pdf.isEmpty() && !rows)
        throw CliUsageError(QStringLiteral("give --pdf FILE for the printed report, or --output csv for its rows."));
    // Reports are drawn with Qt Gui; main() starts the report command under a
    // QGuiApplication on the offscreen platform.
    if (!pdf.isEmpty() && !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw LedgroveError(QStringLiteral("Reports can only be printed under a graphical application object."));

    TDataModule2& dm = ctx.books();
    const int account = hasAccount ? ctx.selectAccount(ctx.option(QStringLiteral("account"))) : 0;
    TdmReports reports(dm);
    TReportManager manager(dm, reports);
    if (!pdf.isEmpty()) {
        PdfReportOutput output(pdf);
        reports.RvProject.setOutput(&output);
        manager.Run(*report, from, to, account);
        ctx.err() << TReportManager::reportName(*report) << ": " << output.pageCount()
                  << (output.pageCount() == 1 ? " page" : " pages") << " written to "
                  << QFileInfo(pdf).absoluteFilePath() << '\n';
    } else {
        manager.Prepare(*report, from, to, account);
    }
    if (rows)
        ctx.printTable(rowsOf(manager.workTable(*report)));
    return 0;
}

} // namespace

void addReportCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("report"),
                  QStringLiteral("Print one of the four reports to PDF, or write its rows for a spreadsheet."),
                  runReport});
}
