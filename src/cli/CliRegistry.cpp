/*
 * Holds every command and sends a command line to one. all() registers the groups in a fixed
 * order, and runCli moves leading global options behind the command's words. find picks the
 * command whose name matches the most leading words, and a CliContext runs it. Help and version
 * requests are answered before any lookup. The exit status is 0 for help and version, 2 for an
 * empty line, usage errors and unknown commands, 1 for any other exception, and otherwise whatever
 * the command returns.
 */
#include "CliRegistry.h"
#include <memory>

#include "BooksLock.h"

#include <QCoreApplication>

void CliRegistry::add(CliCommand command) {
    m_commands.push_back(std::move(command));
}

// Each name is split into words and compared with the leading arguments. A longer match replaces a
// shorter one, and on equal length the first registered wins. With the arguments accounts add x,
// both accounts and accounts add match, and accounts add is returned.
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

// This order sets the order of the overview and of each group's help, and it settles ties in find.
CliRegistry CliRegistry::all() {
    CliRegistry r;
    addAccountCommands(r);
    addRegisterCommands(r);
    addEntryCommands(r);
    addReferenceCommands(r);
    addReminderCommands(r);
    addCheckCommands(r);
    addBackupCommands(r);
    addExportCommands(r);
    addInquiryCommands(r);
    addReportCommands(r);
    addImportCommands(r);
    addReconcileCommands(r);
    return r;
}

namespace {

void printOverview(const CliRegistry& registry, QTextStream& out) {
    out << "Usage: ledgrove-cli COMMAND [options]\n\n"
           "Ledgrove's books from the command line. Every command takes --help,\n"
           "--data-dir DIR (default: $LEDGROVE_DATA_DIR, else /var/lib/ledgrove/CheckbookData)\n"
           "and --output table|csv|json, before or after the command's name.\n"
           "Dates are written YYYY-MM-DD; amounts as 1234.56 (or in your own number\n"
           "format, where it cannot be read another way). A negative amount is money out.\n"
           "\nCommands:\n";
    // Pads names to the longest so that all summaries start in one column.
    qsizetype width = 0;
    for (const CliCommand& c : registry.commands())
        width = std::max(width, c.name.size());
    for (const CliCommand& c : registry.commands())
        out << "  " << c.name.leftJustified(width) << "  " << c.summary << '\n';
    out.flush();
}

// The commands of the group named by the first word of `name` ("accounts"
// for "accounts add"), as lines for a help text; empty when it has no others.
QString groupHelp(const CliRegistry& registry, const QString& group) {
    // Matches the exact name or the name followed by a space, so a group accounts does not take in
    // a command named accountsx.
    QList<const CliCommand*> members;
    for (const CliCommand& c : registry.commands())
        if (c.name == group || c.name.startsWith(group + QLatin1Char(' ')))
            members << &c;
    // A lone command is no group, so no list is given.
    if (members.size() < 2)
        return {};
    qsizetype width = 0;
    for (const CliCommand* c : members)
        width = std::max(width, c->name.size());
    QString text = QStringLiteral("Commands of '%1' (each takes --help):\n").arg(group);
    for (const CliCommand* c : members)
        text += QStringLiteral("  ledgrove-cli ") + c->name.leftJustified(width) + QStringLiteral("  ") + c->summary +
                QLatin1Char('\n');
    return text;
}

// Options that every command takes and that may also come before the
// command ("ledgrove-cli --data-dir DIR accounts"): moved behind it.
bool takesGlobalValue(const QString& arg) {
    // The single-dash forms match the parser's mode that reads single-dash words as long options.
    return arg == QLatin1String("--data-dir") || arg == QLatin1String("--output") ||
           arg == QLatin1String("-data-dir") || arg == QLatin1String("-output");
}
bool isGlobalWithValue(const QString& arg) {
    return arg.startsWith(QLatin1String("--data-dir=")) || arg.startsWith(QLatin1String("--output=")) ||
           arg.startsWith(QLatin1String("-data-dir=")) || arg.startsWith(QLatin1String("-output="));
}

} // namespace

int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const CliRegistry registry = CliRegistry::all();
    QStringList globals;
    QStringList args = arguments;
    // Only options at the very front are moved; the first other argument ends the scan. Example:
    // --data-dir D accounts gives the globals --data-dir D and the args accounts.
    while (!args.isEmpty()) {
        if (takesGlobalValue(args.first())) {
            if (args.size() < 2) {
                err << "ledgrove-cli: " << args.first() << " needs a value. See 'ledgrove-cli --help'.\n";
                return 2;
            }
            globals << args.takeFirst();
            globals << args.takeFirst();
        } else if (isGlobalWithValue(args.first())) {
            globals << args.takeFirst();
        } else {
            break;
        }
    }
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
        args.first() == QLatin1String("help")) {
        // With no command, the overview goes to stderr with status 2, as a usage error; when asked
        // for, it goes to stdout with 0.
        printOverview(registry, args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        out << "ledgrove-cli " << LEDGROVE_VERSION << '\n';
        return 0;
    }
    const CliCommand* command = registry.find(args);
    // When no command matched, a group word followed by --help answers with the group's list.
    // Otherwise the error names the first word and lists that group, if it has one.
    if (!command) {
        const QString group = groupHelp(registry, args.first());
        if (!group.isEmpty() && args.size() > 1 &&
            (args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h"))) {
            out << group;
            return 0;
        }
        err << "ledgrove-cli: unknown command '" << args.first() << "'. See 'ledgrove-cli --help'.\n";
        if (!group.isEmpty())
            err << group;
        return 2;
    }
    // The command's word count is its spaces plus one. Those words are dropped and the globals go
    // first: accounts add X with --output csv gives the context --output csv X.
    const qsizetype words = command->name.count(QLatin1Char(' ')) + 1;
    // Declared outside the try so the handler can ask changeStored; it stays null if the
    // constructor threw.
    std::unique_ptr<CliContext> context;
    try {
        context = std::make_unique<CliContext>(*command, globals + args.mid(words), out, err);
        context->setGroupHelp(groupHelp(registry, command->name.section(QLatin1Char(' '), 0, 0)));
        const int status = command->run(*context);
        out.flush();
        return status;
    } catch (const CliUsageError& e) {
        out.flush();
        err << "ledgrove-cli " << command->name << ": " << terminalSafe(e.message()) << "\nSee 'ledgrove-cli "
            << command->name << " --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        out.flush();
        // A message may quote book text (a name, a payee): shown safe, line by line.
        QStringList lines = errorMessage(e).split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = terminalSafe(line);
        // What failed came after the command's change was stored (showing
        // its result): say so, so that nobody makes the change twice.
        if (context && context->changeStored())
            err << "The change was stored; what failed after it:\n";
        err << lines.join(QLatin1Char('\n')) << '\n';
        return 1;
    }
}

// Drops the program path so runCli sees only the user's words.
int runCliProcess() {
    QCoreApplication::setApplicationName(QStringLiteral("ledgrove-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LEDGROVE_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int status = runCli(args, out, err);
    out.flush();
    err.flush();
    return status;
}
