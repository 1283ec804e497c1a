// export: an account's register rows of a period as the CSV file the
// "Export" button writes.
#include "CliRegistry.h"

#include "BooksSession.h"
#include "Clock.h"
#include "RegisterExport.h"
#include "TableView.h"

namespace {

// Parses ACCOUNT and FILE, settles the period, and passes the books session to
// ExportCheckRegisterToCSV, which writes the file. --from defaults to 1 January of
// Clock::today()'s year and --to to that day; on 15 June the period runs from 1 January to 15 June
// of that year. Both dates are resolved before the account is selected. The completion line goes
// to the error stream, so nothing is written to standard output.
int exportRegister(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.setApplicationDescription(QStringLiteral(
        "Writes the account's rows dated from --from to --to (both included) to FILE as CSV, the same file the\n"
        "Export button writes; an existing FILE is replaced. The period defaults to 1 January of this year\n"
        "to today."));
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The CSV file to write."));
    p.addOption({QStringLiteral("from"), QStringLiteral("First date exported."), QStringLiteral("DATE")});
    p.addOption({QStringLiteral("to"), QStringLiteral("Last date exported."), QStringLiteral("DATE")});
    if (!ctx.parse(2, 2))
        return 0;
    const QDate today = Clock::today();
    const QDate from = ctx.dateOption(QStringLiteral("from"), QDate(today.year(), 1, 1));
    const QDate to = ctx.dateOption(QStringLiteral("to"), today);
    const int account = ctx.selectAccount(ctx.positional().at(0));
    const QString file = ctx.positional().at(1);
    ExportCheckRegisterToCSV(ctx.books(), account, file, from, to);
    ctx.err() << "Export completed successfully: " << file << '\n';
    return 0;
}

} // namespace

void addExportCommands(CliRegistry& registry) {
    registry.add({QStringLiteral("export"), QStringLiteral("Write an account's register of a period to a CSV file."),
                  exportRegister});
}
