#include "CliRegistry.h"

#include "BooksLock.h"

void CliRegistry::add(CliCommand command) {
    m_commands.push_back(std::move(command));
}

const CliCommand* CliRegistry::find(const QStringList& args) const {
    const CliCommand* best = nullptr;
    qsizetype bestWords = 0;
    for (const CliCommand& c : m_commands) {
        const QStringList words = c.name.split(QLatin1Char(' '));
        if (words.size() > args.size() || words.size() <= bestWords)
            continue;
        if (std::equal(words.begin(), words.end(), args.begin())) {
            best = &c;
            bestWords = words.size();
        }
    }
    return best;
}

CliRegistry CliRegistry::all() {
    CliRegistry r;
    addAccountCommands(r);
    addRegisterCommands(r);
    addReminderCommands(r);
    addCheckCommands(r);
    addBackupCommands(r);
    addExportCommands(r);
    addInquiryCommands(r);
    addReportCommands(r);
    addImportCommands(r);
    return r;
}

namespace {

void printOverview(const CliRegistry& registry, QTextStream& out) {
    out << "Usage: ledgrove-cli COMMAND [options]\n\n"
           "Ledgrove's books from the command line. Every command takes --help and\n"
           "--data-dir DIR (default: $LEDGROVE_DATA_DIR, else /var/lib/ledgrove/CheckbookData).\n"
           "Dates are written YYYY-MM-DD.\n\nCommands:\n";
    qsizetype width = 0;
    for (const CliCommand& c : registry.commands())
        width = std::max(width, c.name.size());
    for (const CliCommand& c : registry.commands())
        out << "  " << c.name.leftJustified(width) << "  " << c.summary << '\n';
    out.flush();
}

} // namespace

int runCli(const QStringList& args, QTextStream& out, QTextStream& err) {
    const CliRegistry registry = CliRegistry::all();
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
        args.first() == QLatin1String("help")) {
        printOverview(registry, args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        out << "ledgrove-cli " << LEDGROVE_VERSION << '\n';
        return 0;
    }
    const CliCommand* command = registry.find(args);
    if (!command) {
        err << "ledgrove-cli: unknown command '" << args.first() << "'. See 'ledgrove-cli --help'.\n";
        return 2;
    }
    const qsizetype words = command->name.count(QLatin1Char(' ')) + 1;
    try {
        CliContext context(*command, args.mid(words), out, err);
        const int status = command->run(context);
        out.flush();
        return status;
    } catch (const CliUsageError& e) {
        out.flush();
        err << "ledgrove-cli " << command->name << ": " << e.message() << "\nSee 'ledgrove-cli " << command->name
            << " --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        out.flush();
        err << errorMessage(e) << '\n';
        return 1;
    }
}
