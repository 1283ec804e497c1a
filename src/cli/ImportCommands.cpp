// import: one OFX/QFX or CSV bank file into an account, as the main window's
// Import command does.
#include "CliRegistry.h"

#include "BankFileText.h"
#include "CSVImport.h"
#include "ImportCommon.h"
#include "OFXImport.h"
#include "TDataModule2.h"

#include <QFileInfo>

namespace {

const QString kFormat = QStringLiteral("format");
const QString kMap = QStringLiteral("map");

const char* const kMapKeys[] = {"date", "amount", "debit", "credit", "memo", "category", "fitid", "transid"};

QString* mapField(TCSVMap& m, const QString& key) {
    QString* fields[] = {&m.DateCol, &m.AmountCol,   &m.AmountDebitCol, &m.AmountCreditCol,
                         &m.MemoCol, &m.CategoryCol, &m.FITIDCol,       &m.TransIDCol};
    for (int i = 0; i < 8; ++i)
        if (key == QLatin1String(kMapKeys[i]))
            return fields[i];
    return nullptr;
}

QString keyList() {
    QStringList keys;
    for (const char* k : kMapKeys)
        keys << QString::fromLatin1(k);
    return keys.join(QStringLiteral(", "));
}

// "date=Booking Date,amount=Amount": every key once; a key not given is not mapped.
TCSVMap parseMap(const QString& text) {
    TCSVMap map;
    QStringList seen;
    for (const QString& pair : text.split(QLatin1Char(','))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(eq).trimmed().toLower();
        QString* field = eq > 0 ? mapField(map, key) : nullptr;
        if (!field)
            throw CliUsageError(QStringLiteral("--map takes KEY=NAME pairs separated by commas, with the keys %1; "
                                               "'%2' is not one.")
                                    .arg(keyList(), pair));
        if (seen.contains(key))
            throw CliUsageError(QStringLiteral("--map gives '%1' twice.").arg(key));
        seen << key;
        *field = pair.mid(eq + 1);
    }
    if (map.DateCol.isEmpty())
        throw CliUsageError(QStringLiteral("--map must name the date column (date=NAME)."));
    return map;
}

QString formatOf(CliContext& ctx, const QString& file) {
    if (ctx.isSet(kFormat)) {
        const QString f = ctx.option(kFormat).toLower();
        if (f != QLatin1String("ofx") && f != QLatin1String("csv"))
            throw CliUsageError(QStringLiteral("--format is ofx or csv, not '%1'.").arg(ctx.option(kFormat)));
        return f;
    }
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("ofx") || suffix == QLatin1String("qfx"))
        return QStringLiteral("ofx");
    if (suffix == QLatin1String("csv"))
        return QStringLiteral("csv");
    throw CliUsageError(
        QStringLiteral("Cannot tell the format of '%1' from its name; give --format ofx or --format csv.").arg(file));
}

int importFile(CliContext& ctx) {
    QCommandLineParser& p = ctx.parser();
    p.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("The account's number or name."));
    p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The bank file (OFX, QFX or CSV)."));
    p.addOption(
        {kFormat, QStringLiteral("ofx or csv (default: from the file's extension)."), QStringLiteral("FORMAT")});
    p.addOption({kMap,
                 QStringLiteral("Stores the account's CSV column mapping first: KEY=NAME pairs separated by commas, "
                                "NAME a header as it stands in the file; keys: ") +
                     keyList() + QStringLiteral(". Keys not given are not mapped."),
                 QStringLiteral("MAPPING")});
    if (!ctx.parse(2, 2))
        return 0;
    const QString file = ctx.positional().at(1);
    const QString format = formatOf(ctx, file);
    std::optional<TCSVMap> given;
    if (ctx.isSet(kMap)) {
        if (format != QLatin1String("csv"))
            throw CliUsageError(QStringLiteral("--map is for CSV files only."));
        given = parseMap(ctx.option(kMap));
    }
    // The file is read before the books change at all.
    const QString text = BankFileText::read(file);
    const int account = ctx.selectAccount(ctx.positional().first());
    TDataModule2& dm = ctx.books();
    TImportSummary summary;
    if (format == QLatin1String("ofx")) {
        ClearStalePending(dm);
        summary = ImportOFXText(dm, text, *dm.nxCkReg, ctx.progress());
    } else {
        const TCSVFile csv = ParseCSVText(text);
        if (given)
            SaveCSVMapping(dm, *given);
        const TCSVMap map = LoadCSVMapping(dm);
        if (map == TCSVMap())
            throw LedgroveError(QStringLiteral("Account %1 has no CSV column mapping yet. Give --map with the file's "
                                               "header names, e.g. --map date=Date,amount=Amount,memo=Description "
                                               "(keys: %2).")
                                    .arg(account)
                                    .arg(keyList()));
        ClearStalePending(dm);
        summary = ImportCSVRows(dm, csv, map, *dm.nxCkReg, ctx.progress());
    }
    StampImportDate(dm);
    for (const QString& line : ImportSummaryLines(summary))
        ctx.out() << line << '\n';
    return 0;
}

} // namespace

void addImportCommands(CliRegistry& registry) {
    registry.add(
        {QStringLiteral("import"), QStringLiteral("Import an OFX/QFX or CSV bank file into an account."), importFile});
}
