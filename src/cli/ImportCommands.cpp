// import: one OFX/QFX or CSV bank file into an account, as the main window's
// Import command does.
#include "CliRegistry.h"

#include "BankFileText.h"
#include "BankFormat.h"
#include "BooksSession.h"
#include "CSVImport.h"
#include "CSVSettings.h"
#include "ImportCommon.h"
#include "ImportRun.h"
#include "OFXImport.h"
#include "StatementBalanceCheck.h"
#include "TableView.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

// The format of the bank file is settled first, from --format, else the file's name, else its
// first bytes. Options belonging to another format are refused, and --map is parsed before the
// books are opened. RunImport then receives an OptionAnswers, which answers each question the
// import would ask from the command line's options or ends with an error naming the option to
// give: the OFX account ID, the CSV mapping and settings, the file's layout once split, and
// unsigned amounts. Given mappings and settings are saved only after every named column is found
// in the header. The outcome prints as summary lines or, with JSON output, as one object.
const QString kFormat = QStringLiteral("format");
const QString kMap = QStringLiteral("map");
const QString kAcctId = QStringLiteral("acctid");
const QString kDelimiter = QStringLiteral("delimiter");
const QString kHeaderLine = QStringLiteral("header-line");
const QString kNoHeader = QStringLiteral("no-header");
const QString kDateOrder = QStringLiteral("date-order");
const QString kDecimal = QStringLiteral("decimal");
const QString kEncoding = QStringLiteral("encoding");
const QString kIndicator = QStringLiteral("indicator");
const QString kUnsignedOk = QStringLiteral("unsigned-ok");

// The options that apply to one format only, by the format's name.
const QList<QPair<QString, QStringList>> kFormatOptions{
    {QStringLiteral("CSV"),
     {kMap, kDelimiter, kHeaderLine, kNoHeader, kDateOrder, kDecimal, kEncoding, kIndicator, kUnsignedOk}},
    {QStringLiteral("OFX"), {kAcctId}},
};

// Compares the key exactly with each entry; parseMap lowercases the key first. Returns null for a
// key not in the table.
const CSVMapKey* mapKey(const QString& key) {
    for (const CSVMapKey& k : kCSVMapKeys)
        if (key == QLatin1String(k.key))
            return &k;
    return nullptr;
}

QString keyList() {
    QStringList keys;
    for (const CSVMapKey& k : kCSVMapKeys)
        keys << QString::fromLatin1(k.key);
    return keys.join(QStringLiteral(", "));
}

// "date=Booking Date,amount=Amount": every key once; a key not given is not mapped.
TCSVMap parseMap(const QString& text) {
    TCSVMap map;
    QStringList seen;
    // Each pair fills the TCSVMap member that its key's table entry points to. A trailing comma
    // makes an empty pair, which is refused like an unknown key.
    for (const QString& pair : text.split(QLatin1Char(','))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(eq).trimmed().toLower();
        // eq > 0 requires a key before '='. "=Date" is refused, and so is "date" without '=',
        // since eq is -1 there.
        const CSVMapKey* mapped = eq > 0 ? mapKey(key) : nullptr;
        if (!mapped)
            throw CliUsageError(QStringLiteral("--map takes KEY=NAME pairs separated by commas, with the keys %1; "
                                               "'%2' is not one.")
                                    .arg(keyList(), pair));
        // Keys are compared after lowercasing, so "Date=A,date=B" is a repeat.
        if (seen.contains(key))
            throw CliUsageError(QStringLiteral("--map gives '%1' twice.").arg(key));
        seen << key;
        // Blanks around a name are the typist's, as the header's own are the bank's.
        map.*mapped->field = pair.mid(eq + 1).trimmed();
    }
    // "date=" leaves DateCol empty and fails here. A parsed map therefore always names a date
    // column and never equals an empty TCSVMap.
    if (map.DateCol.isEmpty())
        throw CliUsageError(QStringLiteral("--map must name the date column (date=NAME)."));
    return map;
}

// The CSV settings given on the command line over the stored ones; true when
// any was given.
bool applySettingOptions(CliContext& ctx, TCSVSettings& s) {
    // Each valid option overwrites the stored setting in `s`. The return value tells the caller
    // whether there is anything to save.
    bool any = false;
    if (ctx.isSet(kDelimiter)) {
        const QString d = ctx.option(kDelimiter);
        // Only ",", ";", the word "tab" in any case, or a literal tab character are accepted.
        if (d == QLatin1String(","))
            s.Delimiter = QStringLiteral(",");
        else if (d == QLatin1String(";"))
            s.Delimiter = QStringLiteral(";");
        else if (d.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0 || d == QLatin1String("\t"))
            s.Delimiter = QStringLiteral("\t");
        else
            throw CliUsageError(QStringLiteral("--delimiter is ',', ';' or tab, not '%1'.").arg(d));
        any = true;
    }
    // The conflict is checked before either option is applied, so neither is half-applied.
    if (ctx.isSet(kHeaderLine) && ctx.isSet(kNoHeader))
        throw CliUsageError(QStringLiteral("Give --header-line or --no-header, not both."));
    if (ctx.isSet(kHeaderLine)) {
        bool ok = false;
        const int n = ctx.option(kHeaderLine).toInt(&ok);
        if (!ok || n < 1)
            throw CliUsageError(
                QStringLiteral("--header-line takes a line number from 1, not '%1'.").arg(ctx.option(kHeaderLine)));
        s.HeaderLine = n;
        any = true;
    }
    if (ctx.isSet(kNoHeader)) {
        // -1 marks "no header". requireColumns tests HeaderLine > 0 to word its message the same
        // way.
        s.HeaderLine = -1;
        any = true;
    }
    if (ctx.isSet(kDateOrder)) {
        // The value is lowercased, so "DMY" is accepted and stored as "dmy". --encoding is handled
        // the same way below.
        const QString o = ctx.option(kDateOrder).toLower();
        if (o != QLatin1String("mdy") && o != QLatin1String("dmy") && o != QLatin1String("ymd"))
            throw CliUsageError(
                QStringLiteral("--date-order is mdy, dmy or ymd, not '%1'.").arg(ctx.option(kDateOrder)));
        s.DateOrder = o;
        any = true;
    }
    if (ctx.isSet(kDecimal)) {
        const QString d = ctx.option(kDecimal);
        if (d != QLatin1String(".") && d != QLatin1String(","))
            throw CliUsageError(QStringLiteral("--decimal is '.' or ',', not '%1'.").arg(d));
        s.Decimal = d;
        any = true;
    }
    if (ctx.isSet(kEncoding)) {
        const QString e = ctx.option(kEncoding).toLower();
        if (e != QLatin1String("windows-1252") && e != QLatin1String("iso-8859-1") && e != QLatin1String("utf-8"))
            throw CliUsageError(QStringLiteral("--encoding is windows-1252, iso-8859-1 or utf-8, not '%1'.")
                                    .arg(ctx.option(kEncoding)));
        s.Encoding = e;
        any = true;
    }
    if (ctx.isSet(kIndicator)) {
        // COLUMN=DEBITVALUE/CREDITVALUE; the column's name may hold "=" no more.
        const QString v = ctx.option(kIndicator);
        // Splitting at the last '=' lets the column name contain '='. "A=B=D/C" gives column
        // "A=B", debit "D" and credit "C".
        const qsizetype eq = v.lastIndexOf(QLatin1Char('='));
        const QString values = eq < 0 ? QString() : v.mid(eq + 1);
        const qsizetype slash = values.indexOf(QLatin1Char('/'));
        // Refused when '=' is missing, the column is empty, the slash is missing, the debit is
        // empty (slash at 0), or the credit is empty (slash last). The credit value may itself
        // contain '/'.
        if (eq <= 0 || slash <= 0 || slash == values.size() - 1)
            throw CliUsageError(
                QStringLiteral("--indicator takes COLUMN=DEBITVALUE/CREDITVALUE (e.g. CreditDebet=D/C), not '%1'.")
                    .arg(v));
        s.IndicatorCol = v.left(eq);
        s.IndicatorDebit = values.left(slash);
        s.IndicatorCredit = values.mid(slash + 1);
        any = true;
    }
    return any;
}

// The mapped names with the option that gave them ("--map memo").
QList<QPair<QString, QString>> mapNames(const TCSVMap& map) {
    // Walks kCSVMapKeys in table order and keeps only mapped keys. Each name is paired with its
    // option label for requireColumns' message.
    QList<QPair<QString, QString>> names;
    for (const CSVMapKey& k : kCSVMapKeys) {
        const QString& name = map.*k.field;
        if (!name.isEmpty())
            names.append({QStringLiteral("--map ") + QString::fromLatin1(k.key), name});
    }
    return names;
}

// Refuses a column name the file's header does not hold, naming the header's columns.
void requireColumns(const TCSVLayout& layout, const QList<QPair<QString, QString>>& names) {
    // Stops at the first name not found in the header. The message lists every header column, or
    // the generated column names when there is no header.
    for (const auto& [option, name] : names) {
        if (FindHeaderIndex(layout.File.Headers, name) >= 0)
            continue;
        const QString where = layout.HeaderLine > 0
                                  ? QStringLiteral("Its header (line %1) names").arg(layout.HeaderLine)
                                  : QStringLiteral("It has no header line; its columns are");
        throw LedgroveError(QStringLiteral("The file has no column named '%1' (%2). %3: %4.")
                                .arg(name, option, where, layout.File.Headers.join(QStringLiteral(", "))));
    }
}

// The format given with --format; null when the run is to tell it from the
// file's name or content.
const BankFormat* givenFormat(CliContext& ctx) {
    // Without --format, the caller tries the file name and then the content. An unknown name is a
    // usage error listing the valid names.
    if (!ctx.isSet(kFormat))
        return nullptr;
    if (const BankFormat* f = BankFormat::named(ctx.option(kFormat)))
        return f;
    throw CliUsageError(QStringLiteral("--format is %1, not '%2'.").arg(BankFormat::nameList(), ctx.option(kFormat)));
}

// The command line's answers: its options.
class OptionAnswers final : public ImportAnswers {
public:
    // m_settingsGiven is set in csvChoice and read in csvSplit, so the settings are saved only if
    // csvChoice ran first.
    OptionAnswers(CliContext& ctx, BooksSession& session, int account, const std::optional<TCSVMap>& given)
        : m_ctx(ctx), m_session(session), m_account(account), m_given(given) {}

    std::optional<QString> accountIdToImport(const QList<QPair<QString, int>>& ids) override {
        // Without --acctid this is an error listing the IDs. "all" is passed through unchanged;
        // any other value must equal one of the file's IDs exactly.
        if (!m_ctx.isSet(kAcctId))
            throw LedgroveError(QStringLiteral("The file holds statements for %1 accounts: %2. Give --acctid ID to "
                                               "import one of them, or --acctid all to import all of them.")
                                    .arg(ids.size())
                                    .arg(ListAccountIds(ids)));
        const QString wanted = m_ctx.option(kAcctId);
        if (wanted != kAllAccountIds &&
            std::none_of(ids.cbegin(), ids.cend(), [&](const QPair<QString, int>& p) { return p.first == wanted; }))
            throw LedgroveError(QStringLiteral("The file holds no statement for account ID %1; it holds: %2.")
                                    .arg(wanted, ListAccountIds(ids)));
        return wanted;
    }

    std::optional<std::pair<TCSVMap, TCSVSettings>> csvChoice(const QByteArray&) override {
        // Options are laid over the account's stored settings. The map is the one given, else the
        // stored one. An empty map can only come from storage, since parseMap never returns one.
        TCSVSettings settings = LoadCSVSettings(m_session, m_account);
        m_settingsGiven = applySettingOptions(m_ctx, settings);
        const TCSVMap map = m_given ? *m_given : LoadCSVMapping(m_session, m_account);
        if (map == TCSVMap())
            throw LedgroveError(QStringLiteral("Account %1 has no CSV column mapping yet. Give --map with the file's "
                                               "header names, e.g. --map date=Date,amount=Amount,memo=Description "
                                               "(keys: %2).")
                                    .arg(m_account)
                                    .arg(keyList()));
        return std::make_pair(map, settings);
    }

    void csvSplit(const TCSVLayout& layout, const TCSVMap&, const TCSVSettings& settings) override {
        // Names given here must be in the file: a misspelt one would import
        // every row without that item. Nothing is stored when one is not.
        if (m_given)
            requireColumns(layout, mapNames(*m_given));
        // The indicator column is trimmed before being looked up in the header.
        if (m_ctx.isSet(kIndicator))
            requireColumns(layout, {{QStringLiteral("--indicator"), settings.IndicatorCol.trimmed()}});
        // Saving comes after both checks, so a missing column leaves the stored mapping and
        // settings untouched. Only values given on the command line are saved.
        if (m_given)
            SaveCSVMapping(m_session, m_account, *m_given);
        if (m_settingsGiven)
            SaveCSVSettings(m_session, m_account, settings);
    }

    // Without --unsigned-ok, the import stops with UnsignedFileMessage's text instead of treating
    // every amount as money in.
    bool importUnsigned(const TIndicatorColumn& found) override {
        if (m_ctx.isSet(kUnsignedOk))
            return true;
        throw LedgroveError(UnsignedFileMessage(found));
    }

private:
    CliContext& m_ctx;
    BooksSession& m_session;
    int m_account;
    std::optional<TCSVMap> m_given;
    bool m_settingsGiven = false;
};

// Each skipped or repeated row becomes {line, reason, detail}.
QJsonArray rowsJson(const QVector<TSkippedRow>& rows) {
    QJsonArray out;
    for (const TSkippedRow& r : rows)
        out.append(QJsonObject{{QStringLiteral("line"), r.Line},
                               {QStringLiteral("reason"), r.Reason},
                               {QStringLiteral("detail"), r.Detail}});
    return out;
}

// The summary for scripts: counts, the rows left out, and the bank's balance
// against the books' (amounts as numbers, dates YYYY-MM-DD).
QJsonObject summaryJson(const TImportSummary& s) {
    // "skipped" is the count of the same list that skippedRows gives in full.
    QJsonObject o{{QStringLiteral("posted"), s.Posted},
                  {QStringLiteral("matched"), s.Matched},
                  {QStringLiteral("confirmed"), s.Confirmed},
                  {QStringLiteral("skipped"), int(s.Skipped.size())},
                  {QStringLiteral("keptSeparate"), s.KeptSeparate},
                  {QStringLiteral("skippedRows"), rowsJson(s.Skipped)},
                  {QStringLiteral("repeatedIds"), rowsJson(s.RepeatedIds)}};
    // noTransactions appears only when the summary carries a reason for having no transactions.
    if (!s.EmptyReason.isEmpty())
        o.insert(QStringLiteral("noTransactions"), s.EmptyReason);
    const auto balanceJson = [](const TBalanceCheck& b) {
        QJsonObject balance{{QStringLiteral("date"), b.Date.toString(Qt::ISODate)},
                            {QStringLiteral("bank"), b.Bank.toDouble()},
                            {QStringLiteral("books"), b.Books.toDouble()},
                            {QStringLiteral("difference"), b.difference().toDouble()},
                            {QStringLiteral("agrees"), b.agrees()},
                            {QStringLiteral("message"), BalanceCheckText(b)}};
        if (b.Available)
            balance.insert(QStringLiteral("available"), b.Available->toDouble());
        if (!b.AccountId.isEmpty())
            balance.insert(QStringLiteral("accountId"), b.AccountId);
        return balance;
    };
    // The newest on its own, and every one the file stated, oldest first.
    if (s.Balance)
        o.insert(QStringLiteral("statementBalance"), balanceJson(*s.Balance));
    QJsonArray all;
    for (const TBalanceCheck& b : s.Balances)
        all.append(balanceJson(b));
    o.insert(QStringLiteral("statementBalances"), all);
    return o;
}

int importFile(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    p.addPositionalArgument(QStringLiteral("FILE"),
                            QStringLiteral("The bank file (%1).").arg(BankFormat::suffixList()));
    p.addOption(
        {kFormat,
         BankFormat::nameList() + QStringLiteral(" (default: from the file's extension, else from its first bytes)."),
         QStringLiteral("FORMAT")});
    p.addOption({kMap,
                 QStringLiteral("Stores the account's CSV column mapping first: KEY=NAME pairs separated by commas, "
                                "NAME a header as it stands in the file; keys: ") +
                     keyList() + QStringLiteral(". Keys not given are not mapped."),
                 QStringLiteral("MAPPING")});
    p.addOption({kAcctId,
                 QStringLiteral("OFX files with statements for several accounts: the account ID to import, or "
                                "'all' to import every statement into ACCOUNT."),
                 QStringLiteral("ID")});
    p.addOption({kDelimiter, QStringLiteral("CSV: the delimiter, ',', ';' or tab (default: found from the file)."),
                 QStringLiteral("D")});
    p.addOption({kHeaderLine,
                 QStringLiteral("CSV: the header's line number, from 1 (default: the first line naming the date "
                                "column)."),
                 QStringLiteral("N")});
    p.addOption({kNoHeader, QStringLiteral("CSV: the file has no header line; its columns are \"Column 1\", ...")});
    p.addOption(
        {kDateOrder, QStringLiteral("CSV: mdy, dmy or ymd (default: the desktop's)."), QStringLiteral("ORDER")});
    p.addOption({kDecimal, QStringLiteral("CSV: the decimal mark, '.' or ',' (default: found from the amounts)."),
                 QStringLiteral("MARK")});
    p.addOption({kEncoding,
                 QStringLiteral("CSV: windows-1252, iso-8859-1 or utf-8, for a file without BOM that is not UTF-8."),
                 QStringLiteral("NAME")});
    p.addOption({kIndicator,
                 QStringLiteral("CSV: a debit/credit indicator column for unsigned amounts, e.g. CreditDebet=D/C."),
                 QStringLiteral("COLUMN=DEBIT/CREDIT")});
    p.addOption(
        {kUnsignedOk, QStringLiteral("CSV: import a file whose amounts are all unsigned although a column looks like a "
                                     "debit/credit indicator (every amount is then money in).")});
    if (!ctx.parse(2, 2))
        return 0;
    const QString file = ctx.positional().at(1);
    // The format decides which options apply: given, else from the name, else
    // from the first bytes (read again by the run, which refuses huge files).
    const BankFormat* format = givenFormat(ctx);
    if (!format)
        format = BankFormat::fromFileName(file);
    if (!format)
        format = &BankFormat::fromContent(ReadStatementFile(file));
    // With a CSV file, any set OFX-only option fails here, and the reverse; this happens before
    // --map is parsed or the books are opened.
    for (const auto& [owner, options] : kFormatOptions)
        if (format->name != owner)
            for (const QString& o : options)
                if (ctx.isSet(o))
                    throw CliUsageError(QStringLiteral("--%1 is for %2 files only.").arg(o, owner));
    std::optional<TCSVMap> given;
    if (ctx.isSet(kMap))
        given = parseMap(ctx.option(kMap));
    // The file must be readable before the books are opened at all.
    if (!QFileInfo(file).isFile())
        (void)ReadStatementFile(file);
    const int account = ctx.selectAccount(ctx.positional().first());
    BooksSession& session = ctx.books();
    OptionAnswers answers(ctx, session, account, given);
    // RunImport drives the import and calls back into `answers`. ctx.progress() is passed along
    // for its progress reporting.
    const ImportOutcome outcome = RunImport(session, account, file, format, answers, ctx.progress());
    // JSON output prints one indented object. Any other format prints ImportSummaryLines one per
    // line.
    if (ctx.outputFormat() == QLatin1String("json")) {
        ctx.out() << QJsonDocument(summaryJson(outcome.Summary)).toJson(QJsonDocument::Indented);
        return 0;
    }
    for (const QString& line : ImportSummaryLines(outcome.Summary))
        ctx.out() << line << '\n';
    return 0;
}

} // namespace

void addImportCommands(CliRegistry& registry) {
    // The description lists the supported formats' labels from BankFormat.
    registry.add({QStringLiteral("import"),
                  QStringLiteral("Import an %1 bank file into an account.").arg(BankFormat::labelList()), importFile});
}
