/*
 * Holds the fixed table of bank file formats and the lookups over it: by name, by file suffix and
 * by sniffing a file's first bytes. It also builds the joined lists of names, suffixes and labels
 * used in messages and file dialogs. The two readers, readOFX and readCSV, take a Reading and may
 * ask the user questions through its answers object. Each returns nothing when the user stops, and
 * calls beforePosting only once no later question can cancel. The table is built on first use, and
 * the lookups return pointers into it that stay valid for the rest of the run.
 */
#include "BankFormat.h"

#include "CSVImport.h"
#include "CSVSettings.h"
#include "ImportRun.h"
#include "OFXImport.h"

#include <QFileInfo>

namespace {

// "a or b", "a, b or c".
QString orList(const QStringList& items) {
    // One item is returned as it stands and an empty list gives an empty string; {"ofx", "qfx",
    // "csv"} gives "ofx, qfx or csv".
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + items.last();
}

bool looksLikeOFX(const QByteArray& head) {
    // Upper-casing lets the markers match in any case.
    const QByteArray upper = head.toUpper();
    // UTF-16 files put a zero byte beside every letter.
    QByteArray narrow = upper;
    // Removing zero bytes turns UTF-16 text such as "O\0F\0X\0" into "OFX", so the markers are
    // looked for in both the raw head and the narrowed one.
    narrow.removeIf([](char c) { return c == 0; });
    for (const QByteArray& h : {upper, narrow})
        if (h.contains("OFXHEADER:") || h.contains("<?OFX") || h.contains("<OFX>"))
            return true;
    return false;
}

std::optional<TStatementRecords> readOFX(BankFormat::Reading& r) {
    TStatementRecords statement = ReadOFXBytes(r.bytes, r.account);
    // A file holding several accounts asks which one to import; kAllAccountIds keeps them all, and
    // any other answer keeps only that account's records.
    const QList<QPair<QString, int>> ids = StatementAccountIds(statement);
    if (ids.size() > 1) {
        const std::optional<QString> wanted = r.answers.accountIdToImport(ids);
        // No answer means the user stopped; returning before beforePosting leaves the books
        // untouched.
        if (!wanted)
            return std::nullopt;
        if (*wanted != kAllAccountIds)
            KeepAccountId(statement, *wanted);
    }
    // Stale pending rows are promoted only after every question has been answered.
    r.beforePosting();
    return statement;
}

std::optional<TStatementRecords> readCSV(BankFormat::Reading& r) {
    const auto choice = r.answers.csvChoice(r.bytes);
    if (!choice)
        return std::nullopt;
    const auto& [map, settings] = *choice;
    // The file's bytes, its text and its cells live only until the next of
    // them is made, and the cells only until their records are: a large file
    // is held about twice at any moment.
    QString text = DecodeCSVBytes(r.bytes, settings.Encoding);
    r.bytes = QByteArray();
    TCSVLayout layout = SplitCSV(text, settings, map.DateCol);
    text = QString();
    r.answers.csvSplit(layout, map, settings);
    // When an indicator column is found the user is asked about the unsigned amounts, and a
    // refusal stops the import before anything is posted.
    if (const auto found = FindIndicatorColumn(layout.File, map, settings))
        if (!r.answers.importUnsigned(*found))
            return std::nullopt;
    r.beforePosting();
    // "Date column is not mapped." comes after the promotion and posts nothing.
    return ReadCSVRecords(std::move(layout.File), map, r.account, settings);
}

} // namespace

const std::vector<BankFormat>& BankFormat::all() {
    // The function-local static is built once, on the first call. Its fields follow the struct's
    // order: name, choice, suffixes, status, countsPosted, sniff, read and warning. CSV has no
    // sniffer, so it takes every file that OFX does not claim.
    static const std::vector<BankFormat> formats{
        {QStringLiteral("OFX"),
         QStringLiteral("OFX / QFX  (recommended)"),
         {QStringLiteral("ofx"), QStringLiteral("qfx")},
         QStringLiteral("C"),
         true,
         &looksLikeOFX,
         &readOFX,
         nullptr},
        {QStringLiteral("CSV"),
         QStringLiteral("CSV"),
         {QStringLiteral("csv")},
         QStringLiteral("P"),
         false,
         nullptr,
         &readCSV,
         &CSVWarningText},
    };
    return formats;
}

const BankFormat* BankFormat::named(const QString& name) {
    for (const BankFormat& f : all())
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Only the last suffix counts, and in any case: "statement.backup.CSV" gives "csv".
const BankFormat* BankFormat::fromFileName(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const BankFormat& f : all())
        if (f.suffixes.contains(suffix))
            return &f;
    return nullptr;
}

const BankFormat& BankFormat::fromContent(const QByteArray& bytes) {
    // Only the first kSniffBytes bytes are inspected, so a marker further into the file goes
    // unnoticed.
    const QByteArray head = bytes.left(kSniffBytes);
    const BankFormat* other = nullptr;
    for (const BankFormat& f : all()) {
        if (!f.sniff)
            other = other ? other : &f;
        else if (f.sniff(head))
            return f;
    }
    // The table must hold at least one format without a sniffer; in this table that format is CSV.
    Q_ASSERT(other);
    return *other;
}

QString BankFormat::nameList() {
    QStringList names;
    for (const BankFormat& f : all())
        names << f.name.toLower();
    return orList(names);
}

QString BankFormat::suffixList() {
    QStringList suffixes;
    for (const BankFormat& f : all())
        for (const QString& s : f.suffixes)
            suffixes << s.toUpper();
    return orList(suffixes);
}

QString BankFormat::labelList() {
    QStringList labels;
    for (const BankFormat& f : all())
        labels << f.label();
    return orList(labels);
}

QString BankFormat::label() const {
    // {"ofx", "qfx"} gives "OFX/QFX".
    return suffixes.join(QLatin1Char('/')).toUpper();
}

QString BankFormat::dialogTitle() const {
    QStringList upper;
    for (const QString& s : suffixes)
        upper << s.toUpper();
    return QStringLiteral("Select %1 File").arg(upper.join(QStringLiteral(" or ")));
}

QString BankFormat::fileFilter() const {
    QStringList patterns;
    for (const QString& s : suffixes)
        patterns << QStringLiteral("*.") + s;
    // Both lower- and upper-case patterns are listed, so the filter matches either case on file
    // systems that tell them apart.
    for (const QString& s : suffixes)
        patterns << QStringLiteral("*.") + s.toUpper();
    return QStringLiteral("%1 Files (%2);;All Files (*)").arg(label(), patterns.join(QLatin1Char(' ')));
}
