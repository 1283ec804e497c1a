/*
 * Runs one import of a bank file into an account and holds helpers for CSV sign detection and
 * messages. RunImport reads the file's bytes under a size cap and picks a format from the caller,
 * the file name or the content. It lets the format read records, then posts them, stamps the
 * account and compares each stated balance with the books. The books batch is opened by a callback
 * that the format's reading calls. After a normal return the batch is ended; on any exception it
 * is aborted if it was begun, and the exception is rethrown.
 */
#include "ImportRun.h"

#include "BankFileText.h"
#include "BankFormat.h"
#include "BooksSession.h"
#include "ImportCommon.h"
#include "ImportPoster.h"
#include "LedgroveError.h"
#include "Progress.h"
#include "StatementBalanceCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

// The size check applies only to a regular file; other paths go straight to readBytes. The sizes
// in the message are truncated to whole MB, so a file of 150.7 MB reads "150 MB".
QByteArray ReadStatementFile(const QString& fileName) {
    const QFileInfo info(fileName);
    if (info.isFile() && info.size() > kMaxStatementBytes)
        throw LedgroveError(QStringLiteral("The file \"%1\" is %2 MB; a bank statement is smaller than %3 MB. "
                                           "Nothing was imported.")
                                .arg(QDir::toNativeSeparators(fileName))
                                .arg(info.size() / (1024 * 1024))
                                .arg(kMaxStatementBytes / (1024 * 1024)));
    return BankFileText::readBytes(fileName);
}

namespace {

// Words banks write in a debit/credit column, as money out (-1) or in (+1).
int indicatorWord(const QString& value) {
    // The table is built once. The lookup lowercases the cell, so "DR", "Dr" and "dr" all give -1,
    // and an unknown word gives 0.
    static const QHash<QString, int> words{
        {QStringLiteral("d"), -1},     {QStringLiteral("c"), 1},      {QStringLiteral("dr"), -1},
        {QStringLiteral("cr"), 1},     {QStringLiteral("db"), -1},    {QStringLiteral("debit"), -1},
        {QStringLiteral("credit"), 1}, {QStringLiteral("debet"), -1}, {QStringLiteral("af"), -1},
        {QStringLiteral("bij"), 1},    {QStringLiteral("s"), -1},     {QStringLiteral("h"), 1},
        {QStringLiteral("soll"), -1},  {QStringLiteral("haben"), 1},  {QStringLiteral("dbit"), -1},
        {QStringLiteral("crdt"), 1},   {QStringLiteral("out"), -1},   {QStringLiteral("in"), 1},
        {QStringLiteral("débit"), -1}, {QStringLiteral("crédit"), 1}, {QStringLiteral("withdrawal"), -1},
        {QStringLiteral("deposit"), 1}};
    return words.value(value.toLower(), 0);
}

// A minus sign, an opening parenthesis, a plus sign or U+2212 anywhere in the cell marks the
// amount as signed. For example, "(12.50)" and "-3" give false, and "12.50" gives true.
bool unsignedAmount(const QString& cell) {
    for (const QChar c : cell)
        if (c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char('+') || c == QChar(0x2212))
            return false;
    return true;
}

} // namespace

std::optional<TIndicatorColumn> FindIndicatorColumn(const TCSVFile& file, const TCSVMap& map,
                                                    const TCSVSettings& settings) {
    // An indicator the settings already name means there is nothing to detect.
    if (!settings.IndicatorCol.trimmed().isEmpty())
        return std::nullopt;
    const QStringList& h = file.Headers;
    const int amountCol = FindHeaderIndex(h, map.AmountCol);
    // Separate debit and credit columns give the sign already.
    if (amountCol < 0 || FindHeaderIndex(h, map.AmountDebitCol) >= 0 || FindHeaderIndex(h, map.AmountCreditCol) >= 0)
        return std::nullopt;
    // These are the indexes of mapped fields, which are never candidates. A name missing from the
    // headers adds whatever FindHeaderIndex gives for it, which matches no column index.
    QSet<int> mapped;
    for (const QString& name :
         {map.DateCol, map.AmountCol, map.MemoCol, map.CategoryCol, map.FITIDCol, map.TransIDCol, map.NoteCol})
        mapped.insert(FindHeaderIndex(h, name));
    const int width = int(h.size());
    // Per column: its distinct values (case-insensitive) in order, up to three.
    QVector<QStringList> values(width);
    // Once a column is ruled out it stays out for every later row.
    QVector<bool> usable(width, true);
    int amounts = 0;
    for (qsizetype r = 0; r < file.Rows.size(); ++r) {
        const qsizetype cells = file.Rows.cellCount(r);
        // A short row without the amount column says nothing about the signs.
        if (amountCol >= cells)
            continue;
        // Rows without a number there (a header repeated at the end, a
        // total line) say nothing about the signs.
        const QString amount = file.Rows.cell(r, amountCol).trimmed();
        if (std::none_of(amount.cbegin(), amount.cend(), [](QChar c) { return c.isDigit(); }))
            continue;
        // A single signed amount shows that the file carries its own signs, so no column is
        // proposed.
        if (!unsignedAmount(amount))
            return std::nullopt;
        ++amounts;
        for (int c = 0; c < width; ++c) {
            if (!usable[c] || mapped.contains(c))
                continue;
            const QString v = c < cells ? file.Rows.cell(r, c).trimmed() : QString();
            // A candidate cell must be non-empty, at most 10 characters and letters only. A blank
            // cell, "D/C" or "C1" rules the column out, and so does a missing cell in a short row.
            if (v.isEmpty() || v.size() > 10 ||
                std::any_of(v.cbegin(), v.cend(), [](QChar ch) { return !ch.isLetter(); })) {
                usable[c] = false;
                continue;
            }
            // Distinct values are compared case-insensitively and keep their first spelling. A
            // third distinct value rules the column out.
            if (!values[c].contains(v, Qt::CaseInsensitive)) {
                values[c] << v;
                if (values[c].size() > 2)
                    usable[c] = false;
            }
        }
    }
    if (amounts == 0)
        return std::nullopt;
    // Columns are tried left to right, and the first one that qualifies is returned.
    for (int c = 0; c < width; ++c) {
        if (!usable[c] || mapped.contains(c) || values[c].size() != 2)
            continue;
        const QString& a = values[c].at(0);
        const QString& b = values[c].at(1);
        const int wa = indicatorWord(a), wb = indicatorWord(b);
        // Two known words of opposite sign are ordered by their sign. For example, values seen as
        // "Bij" then "Af" give wa=+1 and wb=-1, so DebitValue is "Af" and CreditValue is "Bij".
        if (wa != 0 && wb != 0 && wa != wb)
            return TIndicatorColumn{h.at(c), wa < 0 ? a : b, wa < 0 ? b : a};
        // Two single letters that are not a known opposing pair, such as "X" and "Y", are taken in
        // order of first appearance, the first as money out. Two longer words that are not both
        // known skip the column.
        if (a.size() == 1 && b.size() == 1)
            return TIndicatorColumn{h.at(c), a, b};
    }
    return std::nullopt;
}

QString UnsignedFileMessage(const TIndicatorColumn& found) {
    return QStringLiteral("Every amount of this file is unsigned, and its column '%1' holds only the values '%2' and "
                          "'%3': it most likely says which amounts are money out. Nothing was imported. Give the "
                          "column with --indicator \"%1=%2/%3\" (the value for money out first), or choose it as the "
                          "Debit/Credit Indicator in the CSV mapping window; to import every amount as money in, "
                          "give --unsigned-ok.")
        .arg(found.Column, found.DebitValue, found.CreditValue);
}

// With 22 IDs and a limit of 20, the list names 20 of them and ends with "and 2 more". An empty ID
// is shown as "(none)".
QString ListAccountIds(const QList<QPair<QString, int>>& ids, int limit) {
    QStringList listed;
    for (qsizetype i = 0; i < ids.size() && i < limit; ++i)
        listed << QStringLiteral("%1 (%2 transaction(s))")
                      .arg(ids.at(i).first.isEmpty() ? QStringLiteral("(none)") : ids.at(i).first)
                      .arg(ids.at(i).second);
    if (ids.size() > limit)
        listed << QStringLiteral("and %1 more").arg(ids.size() - limit);
    return listed.join(QStringLiteral(", "));
}

ImportOutcome RunImport(BooksSession& session, int account, const QString& fileName, const BankFormat* format,
                        ImportAnswers& answers, Progress& progress) {
    ImportOutcome outcome;
    // The file is read whole before the books change at all.
    QByteArray bytes = ReadStatementFile(fileName);
    if (!format)
        format = BankFormat::fromFileName(fileName);
    // fromContent returns a reference, and its address is kept as the outcome's format.
    outcome.Format = format ? format : &BankFormat::fromContent(bytes);
    // From the promotion of stale pending rows to the stamp and the bank's
    // balances, the import is one batch of the books engine: what is stored
    // is stored whole, in parts of the posting (see PostStatement), and a
    // failure undoes the part under way.
    Books& books = session.books();
    // This records whether the callback began the batch. If the callback never runs, neither
    // endBatch nor abortBatch may be called.
    bool holding = false;
    // Opening the batch and clearing stale pending rows happen only when the reading calls this
    // lambda, so a reading that stops first leaves the books unchanged.
    BankFormat::Reading reading{bytes, account, answers, [&] {
                                    // Every table the import reads or writes from here on,
                                    // so that none has to be opened (which would store the
                                    // batch in two parts) while it runs.
                                    books.beginBatch({QStringLiteral("StatementBalances"), QStringLiteral("Names"),
                                                      QStringLiteral("CSVMapping"), QStringLiteral("CSVSettings")});
                                    holding = true;
                                    ClearStalePending(books);
                                }};
    try {
        const std::optional<TStatementRecords> statement = outcome.Format->read(reading);
        // An empty optional leaves Ran false and posts nothing; any batch already begun is still
        // ended below.
        if (statement) {
            outcome.Summary = PostStatement(books, account, *statement, outcome.Format->status, progress);
            // The balances to compare are taken from the statement before the stamp, and each is
            // compared after posting, so the books' side includes the rows just posted.
            const QVector<TStatementBalance> stated = BalancesToCompare(*statement);
            outcome.Ran = true;
            StampImportDate(books, account);
            // Every balance stated for the account is kept and compared, each on its own day.
            for (const TStatementBalance& b : stated)
                outcome.Summary.Balances << CompareStatementBalance(session, account, b, outcome.Format->name);
            if (!outcome.Summary.Balances.isEmpty())
                outcome.Summary.Balance = outcome.Summary.Balances.last();
        }
        // The flag is cleared before endBatch, so an exception thrown by endBatch itself does not
        // lead the handler to abort a batch that is already ending.
        if (holding) {
            holding = false;
            books.endBatch();
        }
    } catch (...) {
        if (holding)
            books.abortBatch();
        throw;
    }
    return outcome;
}
