#pragma once

#include "LedgroveError.h"

#include <QCommandLineParser>
#include <QDate>
#include <QStringList>
#include <QTextStream>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

class BooksSession;
class Currency;
class Progress;
class TableView;

// A wrong command line: printed with a hint to --help, exit status 2.
class CliUsageError : public LedgroveError {
public:
    using LedgroveError::LedgroveError;
};

// A table of results, printed aligned, as CSV or as JSON (--output). Cells are
// QString, qint64, Currency (printed "0.00"), QDate (printed YYYY-MM-DD) or
// null (empty; null in JSON).
struct CliTable {
    QStringList headers;
    QList<QVariantList> rows;
};

class CliContext;

// One command of ledgrove-cli. `name` is one or two words ("accounts",
// "accounts add"); the longest name matching the leading arguments runs.
struct CliCommand {
    QString name;
    QString summary; // one line for the command list
    std::function<int(CliContext&)> run;
};

// What a running command gets: its arguments, the option parser, the books,
// output streams and helpers that keep every command's conventions (dates as
// YYYY-MM-DD, accounts by number or name, --output, progress on a terminal).
class CliContext {
public:
    CliContext(const CliCommand& command, QStringList args, QTextStream& out, QTextStream& err);
    ~CliContext();

    // The command's parser, already holding the options every command takes:
    // --help, --data-dir and --output. Add the command's own options and
    // positional arguments, then call parse().
    QCommandLineParser& parser() { return m_parser; }
    // Says that the command prints a table (--output table|csv|json shows in
    // its help); every command accepts --output, as a global option.
    void addOutputOption();
    // Text printed after the command's help: the other commands of its group.
    void setGroupHelp(const QString& text) { m_groupHelp = text; }
    // Parses the arguments. Returns false after printing the help on --help
    // (the command then returns 0). Throws CliUsageError for unknown options
    // or when the number of positional arguments is outside [min, max].
    bool parse(int minPositional = 0, int maxPositional = 0);
    QStringList positional() const { return m_parser.positionalArguments(); }
    QString option(const QString& name) const { return m_parser.value(name); }
    bool isSet(const QString& name) const { return m_parser.isSet(name); }

    // A command that deletes runs only with --yes (an option the command
    // added): throws CliUsageError otherwise, before the books are opened.
    void requireYes() const;

    // The data folder: --data-dir, else LEDGROVE_DATA_DIR, else the default.
    QString dataFolder() const;
    // How books() treats stored balances that disagree with the rows.
    enum class StoredBalances { Repair, AsFound };
    // Takes the folder's lock and opens the books (creating the folder and
    // its tables on first use, as the program does), then, like the program's
    // start-up, brings every stored balance in line with its rows when the
    // last run did not close the books (it may have stopped between a row
    // and its balance) or a restore was settled, with a line on ledgrove.data
    // for each. AsFound leaves them as found, for a command that reports
    // them. Opened once per command.
    BooksSession& books(StoredBalances balances = StoredBalances::Repair);
    // True when the command stored a change and no change failed after it:
    // an error now comes from what follows the change (showing it).
    bool changeStored() const;
    // An open view of the books for a command that edits rows as the windows
    // do (their checks, their messages): "Accounts" (storing through the
    // books engine), "Chart", "ChartSub", "Names" (in its name order) or
    // "Reminders" (following the current row of the Accounts view). Made on
    // first use; opens the books.
    TableView& view(const QString& table);
    // Takes the folder's lock (creating the folder when missing) without
    // opening the books, for work on the files themselves (restore); books()
    // keeps the same lock.
    void lockBooks();

    // Reads a date option (DateReader::readOption: YYYY-MM-DD); `what` names
    // the option in the usage error.
    static QDate parseDate(const QString& text, const QString& what);
    // Reads an amount option (MoneyReader::option: "1234.56", or the user's
    // number format where it cannot be read another way); refuses the rest
    // with "'%s' is not a valid floating point value".
    static Currency parseAmount(const QString& text);
    // The value of a date option, or `fallback` when it is not given.
    QDate dateOption(const QString& name, const QDate& fallback = QDate()) const;
    // An account by its number or its name (case-insensitive); an unknown or
    // ambiguous one is an error naming it. Returns its number; the accounts
    // view's current row is left where it is.
    int selectAccount(const QString& text);

    // Prints the table in the --output format. The aligned table shows book
    // text through terminalSafe(); CSV and JSON carry it exactly.
    void printTable(const CliTable& table);
    // The --output format: "table" (the default), "csv" or "json".
    QString outputFormat() const;
    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }
    // A progress line on stderr when stderr is a terminal; silent otherwise.
    Progress& progress();

    const CliCommand& command() const { return m_command; }

private:
    const CliCommand& m_command;
    QStringList m_args;
    QTextStream& m_out;
    QTextStream& m_err;
    QCommandLineParser m_parser;
    bool m_hasOutput = false;
    QString m_groupHelp;
    std::unique_ptr<BooksSession> m_session;
    int m_storedAtOpen = 0; // changes the opening of the books stored
    bool m_started = false;
    std::map<QString, std::unique_ptr<TableView>> m_views; // closed before the session

    std::unique_ptr<Progress> m_progress;
};

// Formats one cell as the table and CSV outputs print it.
QString cliCellText(const QVariant& cell);

// Text from the books made safe to print on a terminal: control characters
// (C0 and C1, DEL), and the marks that reorder text (bidi embeddings,
// overrides and isolates, LRM/RLM/ALM) are shown as escapes ("\x1B", "\b",
// "\0", "\n", "\u202E"), so a payee from a bank file cannot move the
// cursor, set the window title or reverse what the terminal shows.
QString terminalSafe(const QString& text);
