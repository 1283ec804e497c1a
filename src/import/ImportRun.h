#pragma once

#include "BankFormat.h"
#include "CSVImport.h"
#include "CSVSettings.h"
#include "ImportRecords.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class Progress;
class BooksSession;

// One import of one bank file into one account, the same behind the window's
// Import button and behind `ledgrove-cli import`: read the file, turn it into
// records, post them, stamp the account, and say what happened. The face
// answers the run's questions through ImportAnswers.

// Files above this size are refused before they are read: no bank statement
// comes near it, and a larger file is something else picked by mistake.
constexpr qint64 kMaxStatementBytes = 100LL * 1024 * 1024;

// The file's bytes; throws LedgroveError naming the file when it cannot be
// read or is larger than kMaxStatementBytes (then nothing of it is read).
QByteArray ReadStatementFile(const QString& fileName);

// A column of a CSV file whose amounts are all unsigned, holding only two
// short debit/credit values: the file gives the sign there.
struct TIndicatorColumn {
    QString Column;
    QString DebitValue;  // the value taken for money out (first when it cannot be told)
    QString CreditValue; // the value taken for money in
};
// The indicator column of a file read with `map` and `settings`, when no
// indicator is set, every amount (through the amount column) is unsigned and
// one unmapped column holds exactly two distinct debit/credit words (D/C,
// DR/CR, debit/credit, Af/Bij, S/H, ...) or two distinct single letters.
std::optional<TIndicatorColumn> FindIndicatorColumn(const TCSVFile& file, const TCSVMap& map,
                                                    const TCSVSettings& settings);
// The refusal: names the column, its two values and the way to give them.
QString UnsignedFileMessage(const TIndicatorColumn& found);

// What the run asks of the face that started it.
class ImportAnswers {
public:
    virtual ~ImportAnswers() = default;
    // An OFX file holds statements for several account IDs (each with its
    // number of records, in file order). The ID to import, kAllAccountIds for
    // all of them, or nothing to stop (the books are untouched).
    virtual std::optional<QString> accountIdToImport(const QList<QPair<QString, int>>& ids) = 0;
    // A CSV file: the mapping and settings to read it with, or nothing to stop
    // (the books are untouched).
    virtual std::optional<std::pair<TCSVMap, TCSVSettings>> csvChoice(const QByteArray& bytes) = 0;
    // The CSV file as split with the choice, before anything is posted: throw
    // to stop (nothing posted); store the choice here when the face stores it.
    virtual void csvSplit(const TCSVLayout& layout, const TCSVMap& map, const TCSVSettings& settings) = 0;
    // Every amount is unsigned and `found` looks like the sign: true to
    // import as the file stands, false to stop (nothing posted). A face that
    // cannot ask throws with UnsignedFileMessage.
    virtual bool importUnsigned(const TIndicatorColumn& found) = 0;
};

inline const QString kAllAccountIds = QStringLiteral("all");

struct ImportOutcome {
    bool Ran = false;                   // false when the face stopped before anything changed
    const BankFormat* Format = nullptr; // the format the file was read as
    TImportSummary Summary;
};

// Imports the file into the account numbered `account`. `format` null: from
// the file's name, else from its content (BankFormat). Stale pending rows are promoted
// just before posting; the account's last import date is stamped after a
// posting that ran to its end. Errors pass on as LedgroveError after the rows
// posted before them (and the balances repaired).
ImportOutcome RunImport(BooksSession& session, int account, const QString& fileName, const BankFormat* format,
                        ImportAnswers& answers, Progress& progress);

// The account IDs with their counts, at most `limit` of them, then "and N
// more"; for messages.
QString ListAccountIds(const QList<QPair<QString, int>>& ids, int limit = 20);
