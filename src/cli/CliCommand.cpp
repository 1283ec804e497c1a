/*
 * Gives each command its argument parsing, access to the books and output. A CliContext is built
 * per run from the command and its arguments, and parse() must run before options are read.
 * books() and view() open a BooksSession on first use, under the folder lock taken by lockBooks().
 * Tables go through printTable in one of three formats: cell text comes from cliCellText, and only
 * the aligned form escapes it with terminalSafe. changeStored compares the engine's stored-change
 * count with the count taken right after opening, so only the command's own changes count.
 */
#include "CliCommand.h"
#include "Books.h"

#include "BackupRestore.h"
#include "BooksSession.h"
#include "Currency.h"
#include "DateReader.h"
#include "Dates.h"
#include "MoneyReader.h"
#include "Progress.h"
#include "TableView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <unistd.h>

namespace {

// Option names shared by the constructor, parse() and the accessors, so each spelling lives in one
// place.
const QString kDataDir = QStringLiteral("data-dir");
const QString kOutput = QStringLiteral("output");

// One line on stderr, rewritten in place: "Importing ... 1234/5000 (24%)".
class TerminalProgress final : public Progress {
public:
    explicit TerminalProgress(QTextStream& err) : m_err(err) {}
    void start(const QString& label, qint64 total) override {
        m_label = label;
        update(0, total);
    }
    // Redraws only when the whole percent changes, or when done is 0, so start() always shows the
    // label. With total 5000, done 1234 prints 24%, and every later update up to 1249 is skipped.
    // Without a total, only the count is shown; percent then stays 0, so every later update is
    // skipped. Always returns true.
    bool update(qint64 done, qint64 total) override {
        const int percent = total > 0 ? int(done * 100 / total) : 0;
        if (percent == m_shown && done != 0)
            return true;
        m_shown = percent;
        // The carriage return goes back to the start of the line, and the trailing escape clears
        // what a longer earlier line left behind.
        m_err << '\r' << m_label << ' ' << done;
        if (total > 0)
            m_err << '/' << total << " (" << percent << "%)";
        m_err << "\x1b[K";
        m_err.flush();
        return true;
    }
    void end() override {
        // Wipes the progress line so the next output starts on an empty line.
        m_err << "\r\x1b[K";
        m_err.flush();
    }

private:
    QTextStream& m_err;
    QString m_label;
    // -1 matches no real percent, so the first update after construction is never skipped.
    int m_shown = -1;
};

// Quotes a field only when it holds a comma, a quote or a line break, doubling inner quotes: a"b,c
// becomes "a""b,c".
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Drives right alignment in the aligned table: a column turns right-aligned once any of its cells
// is a Currency, an integer or a Double.
bool isNumeric(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<Currency>() || v.typeId() == QMetaType::LongLong ||
           v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double;
}

QJsonValue jsonCell(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return QJsonValue(v.value<Currency>().toDouble());
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return QJsonValue(v.toLongLong());
    if (v.typeId() == QMetaType::Bool)
        return QJsonValue(v.toBool());
    return QJsonValue(cliCellText(v));
}

bool reordersText(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

} // namespace

// Copies lazily. Nothing is built until the first character that needs an escape; then the
// untouched prefix is copied once and the rest is appended. A string with nothing to escape is
// returned as it came.
QString terminalSafe(const QString& text) {
    QString safe;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        QString escape;
        switch (c) {
        case 0x00:
            escape = QStringLiteral("\\0");
            break;
        case 0x08:
            escape = QStringLiteral("\\b");
            break;
        case 0x09:
            escape = QStringLiteral("\\t");
            break;
        case 0x0A:
            escape = QStringLiteral("\\n");
            break;
        case 0x0D:
            escape = QStringLiteral("\\r");
            break;
        default:
            // Other C0 codes, DEL and the C1 range become two-digit uppercase hex, so ESC turns
            // into \x1B. Each UTF-16 unit is tested alone, so characters beyond the BMP pass
            // through as their surrogate pairs.
            if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
                escape =
                    QStringLiteral("\\x") + QString::number(int(c), 16).toUpper().rightJustified(2, QLatin1Char('0'));
            else if (reordersText(c))
                escape =
                    QStringLiteral("\\u") + QString::number(int(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        }
        if (escape.isEmpty()) {
            if (changed)
                safe += text.at(i);
            continue;
        }
        // At the first escape, the text starts from the characters before it, all of which passed
        // unchanged.
        if (!changed) {
            safe = text.left(i);
            changed = true;
        }
        safe += escape;
    }
    return changed ? safe : text;
}

// Null or invalid cells give empty text; a Currency uses formatPlain and a date ISO form, so the
// table, the CSV and the JSON fallback print them alike.
QString cliCellText(const QVariant& cell) {
    if (!cell.isValid() || cell.isNull())
        return {};
    if (cell.metaType() == QMetaType::fromType<Currency>())
        return cell.value<Currency>().formatPlain();
    if (cell.typeId() == QMetaType::QDate)
        return Dates::toIso(cell.toDate());
    return cell.toString();
}

CliContext::CliContext(const CliCommand& command, QStringList args, QTextStream& out, QTextStream& err)
    : m_command(command), m_args(std::move(args)), m_out(out), m_err(err) {
    m_parser.setApplicationDescription(command.summary);
    // Lets -data-dir and -output work like their double-dash forms, which runCli also accepts
    // before the command.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")));
    m_parser.addOption(QCommandLineOption(kDataDir,
                                          QStringLiteral("The data folder (default: $LEDGROVE_DATA_DIR, else %1).")
                                              .arg(QStringLiteral("/var/lib/ledgrove/CheckbookData")),
                                          QStringLiteral("DIR")));
    QCommandLineOption output(kOutput, QStringLiteral("Output format: table (default), csv or json."),
                              QStringLiteral("FORMAT"));
    // Shown in the help of the commands that print a table (addOutputOption).
    output.setFlags(QCommandLineOption::HiddenFromHelp);
    m_parser.addOption(output);
}

CliContext::~CliContext() {
    // Nothing is stored at the end: a row still being edited is abandoned.
    for (auto& [name, v] : m_views)
        v->cancel();
    // Drops the views here, while m_session still exists.
    m_views.clear();
}

void CliContext::addOutputOption() {
    m_hasOutput = true;
}

bool CliContext::parse(int minPositional, int maxPositional) {
    // QCommandLineParser expects the program name first; ours is the command.
    QStringList line = m_args;
    line.prepend(QStringLiteral("ledgrove-cli ") + m_command.name);
    // Unknown options and options missing their value end here as usage errors.
    if (!m_parser.parse(line))
        throw CliUsageError(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        // The parser names the program by its file; the user typed "ledgrove-cli <command>".
        QString help = m_parser.helpText();
        // Rewrites the usage line between "Usage: " (7 characters) and " [options]" to the full
        // command name; if the help does not have that shape, it is left alone.
        const qsizetype options = help.indexOf(QLatin1String(" [options]"));
        if (help.startsWith(QLatin1String("Usage: ")) && options > 0)
            help.replace(7, options - 7, QStringLiteral("ledgrove-cli ") + m_command.name);
        if (m_hasOutput) {
            // The parser hides --output everywhere; a command with a table shows it.
            const qsizetype at = help.indexOf(QLatin1String("  --data-dir"));
            if (at >= 0)
                help.insert(at, QStringLiteral("  --output <FORMAT>  Output format: table (default), csv or json.\n"));
        }
        m_out << help;
        if (!help.endsWith(QLatin1Char('\n')))
            m_out << '\n';
        if (!m_groupHelp.isEmpty())
            m_out << '\n' << m_groupHelp;
        m_out.flush();
        // False tells the command to return at once without doing its work.
        return false;
    }
    const int n = m_parser.positionalArguments().size();
    if (n < minPositional)
        throw CliUsageError(QStringLiteral("missing argument"));
    // Names the first extra argument: with maxPositional 1 and the arguments a b, the error quotes
    // b.
    if (n > maxPositional)
        throw CliUsageError(
            QStringLiteral("unexpected argument '%1'").arg(m_parser.positionalArguments().at(maxPositional)));
    // Checked for every command, even one that never prints a table, so a misspelt format fails
    // before any work.
    if (m_parser.isSet(kOutput)) {
        const QString f = m_parser.value(kOutput);
        if (f != QLatin1String("table") && f != QLatin1String("csv") && f != QLatin1String("json"))
            throw CliUsageError(QStringLiteral("--output must be table, csv or json, not '%1'").arg(f));
    }
    return true;
}

void CliContext::requireYes() const {
    // Only reads the parser, so when called before books() it fails without locking or opening
    // anything.
    if (!m_parser.isSet(QStringLiteral("yes")))
        throw CliUsageError(QStringLiteral("nothing was deleted: give --yes to confirm"));
}

QString CliContext::dataFolder() const {
    if (m_parser.isSet(kDataDir))
        return m_parser.value(kDataDir);
    return BooksSession::defaultDataFolder();
}

BooksSession& CliContext::books(StoredBalances balances) {
    lockBooks();
    // Start-up, repair and warnings happen once per context; later calls return the same session,
    // whatever balances mode they pass.
    if (!m_started) {
        m_session->start();
        m_started = true;
        QStringList warnings;
        // Repairs only in Repair mode and only when the session reports it is needed; the names
        // repairBalances returns in beyond become one warning.
        if (balances == StoredBalances::Repair && m_session->balancesNeedRepair()) {
            QStringList beyond;
            m_session->repairBalances(&beyond);
            if (!beyond.isEmpty())
                warnings << BeyondBalanceWarning(beyond);
        }
        m_storedAtOpen = m_session->books().storedChanges(); // the start-up's own repairs are not the command's
        if (const QString unpaired = m_session->unpairedWarning(); !unpaired.isEmpty())
            warnings << unpaired.split(QLatin1Char('\n'));
        // Warnings go to stderr before the command prints anything, each line prefixed with
        // "warning: ".
        for (const QString& line : warnings)
            m_err << "warning: " << line << '\n';
        m_err.flush();
    }
    return *m_session;
}

// False until the books were started. After that, it is true only when the change count rose past
// the one taken after start-up and the last change did not fail; runCli uses this to say a change
// was stored.
bool CliContext::changeStored() const {
    if (!m_session || !m_started)
        return false;
    const Books& engine = m_session->books();
    return engine.storedChanges() > m_storedAtOpen && !engine.lastChangeFailed();
}

// The session is built and locked before it is kept, so if takeLock throws, m_session stays empty
// and a later call tries again.
void CliContext::lockBooks() {
    if (!m_session) {
        auto session = std::make_unique<BooksSession>(dataFolder());
        session->takeLock();
        m_session = std::move(session);
        clearKilledBackup();
    }
}

// Views are cached by table name, so each is made and opened once per context.
TableView& CliContext::view(const QString& table) {
    if (auto it = m_views.find(table); it != m_views.end())
        return *it->second;
    BooksSession& session = books();
    // Reminders need the Accounts view as their master, so that view is made first through this
    // same method and linked by account number.
    TableView* accounts = table == QLatin1String("Reminders") ? &view(QStringLiteral("Accounts")) : nullptr;
    auto v = std::make_unique<TableView>(session.database(), table, QStringLiteral("nx") + table);
    if (table == QLatin1String("Accounts"))
        v->setRowStore(session.books().accountStore());
    else if (table == QLatin1String("Names"))
        v->setIndexName(QStringLiteral("idxName"));
    else if (table == QLatin1String("Reminders")) {
        v->setOrderColumns({QStringLiteral("RmAccount")});
        v->setMasterLink(accounts, QStringLiteral("AccNumber"), QStringLiteral("RmAccount"));
    }
    v->open();
    return *m_views.emplace(table, std::move(v)).first->second;
}

QDate CliContext::parseDate(const QString& text, const QString& what) {
    const QDate d = DateReader::readOption(text);
    if (!d.isValid())
        throw CliUsageError(QStringLiteral("%1 must be a date as YYYY-MM-DD, not '%2'").arg(what, text));
    return d;
}

Currency CliContext::parseAmount(const QString& text) {
    return MoneyReader::option(text);
}

QDate CliContext::dateOption(const QString& name, const QDate& fallback) const {
    if (!m_parser.isSet(name))
        return fallback;
    return parseDate(m_parser.value(name), QStringLiteral("--") + name);
}

// Text that reads as an integer matches only account numbers, never names, so an account whose
// name is all digits cannot be picked by name. Otherwise, names are compared trimmed and
// case-insensitively. Duplicate names raise an error listing the numbers in row order, e.g.
// "accounts 3, 7 share it".
int CliContext::selectAccount(const QString& text) {
    const SqlResult accounts =
        books().database().query(QStringLiteral("SELECT AccNumber, AccName FROM Accounts ORDER BY rowid"));
    const QString wanted = text.trimmed();
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    QList<int> matches;
    for (const SqlRow& row : accounts.rows) {
        const int n = row[0].toInt();
        if (isNumber ? n == number : row[1].toString().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            matches << n;
    }
    if (matches.isEmpty())
        throw LedgroveError(QStringLiteral("No account '%1'.").arg(text));
    if (matches.size() > 1)
        throw LedgroveError(
            QStringLiteral("The account name '%1' is ambiguous: accounts %2 share it; give the number.").arg(text, [&] {
                QStringList l;
                for (int m : matches)
                    l << QString::number(m);
                return l.join(QStringLiteral(", "));
            }()));
    return matches.first();
}

QString CliContext::outputFormat() const {
    return m_parser.isSet(kOutput) ? m_parser.value(kOutput) : QStringLiteral("table");
}

// Columns follow the headers. CSV prints each row's cells as given. JSON keys each cell by its
// header, drops cells past the headers and keeps the last value when two headers are equal. The
// aligned table shows missing cells as empty and ignores extra ones.
void CliContext::printTable(const CliTable& table) {
    const QString format = outputFormat();
    if (format == QLatin1String("csv")) {
        QStringList head;
        for (const QString& h : table.headers)
            head << csvField(h);
        m_out << head.join(QLatin1Char(',')) << '\n';
        for (const QVariantList& row : table.rows) {
            QStringList cells;
            for (const QVariant& c : row)
                cells << csvField(cliCellText(c));
            m_out << cells.join(QLatin1Char(',')) << '\n';
        }
    } else if (format == QLatin1String("json")) {
        QJsonArray array;
        for (const QVariantList& row : table.rows) {
            QJsonObject o;
            for (int i = 0; i < table.headers.size() && i < row.size(); ++i)
                o.insert(table.headers[i], jsonCell(row[i]));
            array.append(o);
        }
        m_out << QJsonDocument(array).toJson(QJsonDocument::Indented);
    } else {
        // With the headers Name and Amount and one row of Cash and 12.50, the widths are 4 and 6,
        // Amount is right-aligned, and the row prints as "Cash   12.50".
        const int columns = int(table.headers.size());
        QVector<int> width(columns);
        QVector<bool> right(columns, false);
        for (int i = 0; i < columns; ++i)
            width[i] = int(table.headers[i].size());
        // Every cell's text, row after row, `columns` to a row (a row with
        // fewer cells shows the rest empty).
        QVector<QString> texts;
        texts.reserve(qsizetype(table.rows.size()) * columns);
        for (const QVariantList& row : table.rows) {
            for (int i = 0; i < columns; ++i) {
                if (i >= row.size()) {
                    texts.append(QString());
                    continue;
                }
                texts.append(terminalSafe(cliCellText(row[i])));
                width[i] = std::max(width[i], int(texts.constLast().size()));
                // One numeric cell is enough to right-align its whole column, header and rule
                // included.
                if (!right[i] && isNumeric(row[i]))
                    right[i] = true;
            }
        }
        // One line: the cells padded to their column's width, two spaces
        // apart, the last column left as it is, no spaces at the end.
        QString text;
        auto line = [&](const QString* cells) {
            text.resize(0);
            for (int i = 0; i < columns; ++i) {
                const QString& c = cells[i];
                if (i)
                    text += QLatin1String("  ");
                const qsizetype pad = std::max<qsizetype>(0, width[i] - c.size());
                if (right[i]) {
                    text.resize(text.size() + pad, QLatin1Char(' '));
                    text += c;
                } else {
                    text += c;
                    if (i + 1 < columns)
                        text.resize(text.size() + pad, QLatin1Char(' '));
                }
            }
            // Trimming also ends a row early when its last cells are empty, since their padding is
            // only spaces.
            qsizetype end = text.size();
            while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
                --end;
            text.resize(end);
            text += QLatin1Char('\n');
            m_out << text;
        };
        QVector<QString> heads(columns);
        for (int i = 0; i < columns; ++i)
            heads[i] = table.headers[i];
        line(heads.constData());
        QVector<QString> rule(columns);
        for (int i = 0; i < columns; ++i)
            rule[i] = QString(width[i], QLatin1Char('-'));
        line(rule.constData());
        // texts is flat, so each line starts `columns` entries after the previous one.
        for (qsizetype at = 0; at < texts.size(); at += columns)
            line(texts.constData() + at);
    }
    m_out.flush();
}

// Chosen once, on the first call, by whether stderr is a terminal; a piped or redirected stderr
// gets SilentProgress, so no carriage returns land in a log.
Progress& CliContext::progress() {
    if (!m_progress) {
        if (isatty(STDERR_FILENO))
            m_progress = std::make_unique<TerminalProgress>(m_err);
        else
            m_progress = std::make_unique<SilentProgress>();
    }
    return *m_progress;
}
