#include "CSVImport.h"

#include "BooksSession.h"
#include "CSVSettings.h"
#include "ImportCommon.h"
#include "LedgroveError.h"
#include "MoneyReader.h"

TCSVMap LoadCSVMapping(BooksSession& session, int account) {
    QStringList cols;
    for (const CSVMapKey& k : kCSVMapKeys)
        cols << QString::fromLatin1(k.column);
    const SqlResult r = session.database().query(
        QStringLiteral("SELECT %1 FROM CSVMapping WHERE csvAccount = :Account ORDER BY rowid LIMIT 1")
            .arg(cols.join(QStringLiteral(", "))),
        {{QStringLiteral("Account"), account}});
    TCSVMap map;
    if (r.rows.isEmpty())
        return map;
    for (int i = 0; i < kCSVMapKeyCount; ++i) {
        const QVariant v = r.rows[0].at(i);
        map.*kCSVMapKeys[i].field = v.isNull() ? QString() : v.toString();
    }
    return map;
}

void SaveCSVMapping(BooksSession& session, int account, const TCSVMap& map) {
    // Written with SQL rather than through the table view: an unmapped column
    // is stored as an empty name (the date, amount, memo and category columns
    // are required, and a view stores empty text as null), and a header name is
    // stored whole, since a cut name would never match its header again.
    SqlParams params{{QStringLiteral("Account"), account}};
    QStringList sets, cols, values;
    for (int i = 0; i < kCSVMapKeyCount; ++i) {
        const QString col = QString::fromLatin1(kCSVMapKeys[i].column);
        const QString p = QStringLiteral("c%1").arg(i);
        const QString& name = map.*kCSVMapKeys[i].field;
        params.insert(p, name.isNull() ? QStringLiteral("") : name);
        sets << col + QStringLiteral(" = :") + p;
        cols << col;
        values << QLatin1Char(':') + p;
    }
    Database& db = session.database();
    const SqlResult found = db.query(
        QStringLiteral("SELECT rowid FROM CSVMapping WHERE csvAccount = :Account ORDER BY rowid LIMIT 1"), params);
    if (found.rows.isEmpty()) {
        db.exec(QStringLiteral("INSERT INTO CSVMapping (csvAccount, %1) VALUES (:Account, %2)")
                    .arg(cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                params);
    } else {
        params.insert(QStringLiteral("Row"), found.rows[0].at(0));
        db.exec(QStringLiteral("UPDATE CSVMapping SET %1 WHERE rowid = :Row").arg(sets.join(QStringLiteral(", "))),
                params);
    }
    session.announceTableWritten(QStringLiteral("CSVMapping"));
}

namespace {

// The records of `file`; with `consume` (the same file), each row's cells are
// let go once the row is read, so the cells and the records are not both
// held whole.
TStatementRecords readRecords(const TCSVFile& file, const TCSVMap& map, int account, const TCSVSettings& settings,
                              TCSVFile* consume) {
    const QStringList& h = file.Headers;
    const int dateCol = FindHeaderIndex(h, map.DateCol);
    const int amountCol = FindHeaderIndex(h, map.AmountCol);
    const int debitCol = FindHeaderIndex(h, map.AmountDebitCol);
    const int creditCol = FindHeaderIndex(h, map.AmountCreditCol);
    const int memoCol = FindHeaderIndex(h, map.MemoCol);
    const int categoryCol = FindHeaderIndex(h, map.CategoryCol);
    const int fitIdCol = FindHeaderIndex(h, map.FITIDCol);
    const int transIdCol = FindHeaderIndex(h, map.TransIDCol);
    const int noteCol = FindHeaderIndex(h, map.NoteCol);
    const int balanceCol = FindHeaderIndex(h, map.BalanceCol);
    if (dateCol < 0)
        throw LedgroveError(QStringLiteral("Date column is not mapped."));
    const int indicatorCol = FindHeaderIndex(h, settings.IndicatorCol.trimmed());
    QChar decimal = settings.Decimal.isEmpty() ? QChar() : settings.Decimal.at(0);
    if (decimal.isNull()) {
        const QString guessed = GuessDecimalMark(file, {amountCol, debitCol, creditCol});
        decimal = guessed.isEmpty() ? DesktopDecimalMark() : guessed.at(0);
    }
    // Without a date order the desktop's is taken, unless the dates
    // themselves show another one (day-first dates on a month-first desktop
    // would otherwise be misread wherever the day is 12 or less).
    const QString desktopOrder = DesktopDateOrder();
    QString dateOrder = settings.DateOrder;
    if (dateOrder.isEmpty()) {
        const QString shown = GuessDateOrder(file, dateCol, desktopOrder);
        if (shown != desktopOrder)
            dateOrder = shown;
    }

    // The balance column: the balance after the last row by date. Files list
    // their rows oldest or newest first; among rows of the newest date the
    // file's own order tells which came last.
    struct BalanceCell {
        QString text;
        int line = 0;
    };
    QDate firstDate, lastDate, newest;
    BalanceCell firstOfNewest, lastOfNewest;

    const QString accountText = QString::number(account);
    TStatementRecords out;
    out.Records.reserve(file.Rows.size());
    TTransactionRecord t;
    for (qsizetype r = 0; r < file.Rows.size(); ++r) {
        if (consume)
            consume->Rows.releaseBefore(r);
        const int line = r < file.RowLines.size() ? file.RowLines.at(r) : int(r) + 2; // header on line 1
        const auto cell = [&file, r](int col) { return file.Rows.cell(r, col); };
        t.clear(account);
        const QString amountText = cell(amountCol).trimmed();
        const QString debitText = cell(debitCol).trimmed();
        const QString creditText = cell(creditCol).trimmed();
        // A debit cell wins over the credit cell unless it holds a zero
        // beside a credit that is not empty (banks that fill both columns).
        std::optional<Currency> amount = Currency();
        QString badText;
        const auto read = [&](const QString& cellText) {
            const std::optional<Currency> v = MoneyReader::readBank(cellText, decimal);
            if (!v)
                badText = cellText;
            return v;
        };
        if (!debitText.isEmpty() || !creditText.isEmpty()) {
            const std::optional<Currency> debit = debitText.isEmpty() ? std::optional<Currency>() : read(debitText);
            if (!debitText.isEmpty() && !(debit && debit->isZero() && !creditText.isEmpty()))
                amount = debit ? std::optional<Currency>(-*debit) : std::nullopt;
            else
                amount = read(creditText);
        } else if (!amountText.isEmpty()) {
            amount = read(amountText);
        }
        if (!amount) {
            out.Skipped.append({line, QStringLiteral("amount unreadable"), badText});
            continue;
        }
        if (indicatorCol >= 0) {
            // Unsigned amounts with a debit/credit indicator column.
            const QString flag = cell(indicatorCol).trimmed();
            if (!settings.IndicatorDebit.isEmpty() &&
                flag.compare(settings.IndicatorDebit.trimmed(), Qt::CaseInsensitive) == 0)
                amount = amount->isNegative() ? *amount : -*amount;
            else if (!settings.IndicatorCredit.isEmpty() &&
                     flag.compare(settings.IndicatorCredit.trimmed(), Qt::CaseInsensitive) == 0)
                amount = amount->abs();
        }
        t.setSignedAmount(*amount);
        const QString fitIdText = cell(fitIdCol).trimmed();
        const QString transIdText = cell(transIdCol).trimmed();
        t.FitID = fitIdText.isEmpty() ? transIdText : fitIdText;
        const QString dateCell = cell(dateCol);
        if (dateOrder.isEmpty()) {
            t.TxDate = ParseCSVDate(dateCell);
            if (!t.TxDate.isValid())
                t.TxDate = ParseBankDate(dateCell, desktopOrder);
        } else {
            t.TxDate = ParseBankDate(dateCell, dateOrder);
        }
        const QString memo = cell(memoCol);
        t.Payee = memo;
        t.Memo = cell(noteCol);
        t.Category = cell(categoryCol);
        if (!fitIdText.isEmpty())
            t.Hash = TransactionHashOf(accountText, fitIdText, QString(), QString(), QString());
        else if (!transIdText.isEmpty())
            t.Hash = TransactionHashOf(accountText, transIdText, QString(), QString(), QString());
        else
            t.Hash = TransactionHashOf(accountText, QString(), dateCell, debitText + creditText + amountText, memo);
        if (t.TxDate.isValid()) {
            out.Records.append(t);
            out.Lines.append(line);
            if (balanceCol >= 0) {
                if (!firstDate.isValid())
                    firstDate = t.TxDate;
                lastDate = t.TxDate;
                const BalanceCell here{cell(balanceCol).trimmed(), line};
                if (!newest.isValid() || t.TxDate > newest) {
                    newest = t.TxDate;
                    firstOfNewest = here;
                }
                if (t.TxDate == newest)
                    lastOfNewest = here;
            }
        } else
            out.Skipped.append(
                {line, dateCell.trimmed().isEmpty() ? QStringLiteral("no date") : QStringLiteral("date unreadable"),
                 dateCell});
    }
    if (consume)
        consume->Rows.clear();
    if (newest.isValid()) {
        const BalanceCell& last = firstDate > lastDate ? firstOfNewest : lastOfNewest;
        // An empty or unreadable cell states no balance.
        if (const std::optional<Currency> balance = MoneyReader::readBank(last.text, decimal)) {
            TStatementBalance b;
            b.Date = newest;
            b.Ledger = *balance;
            b.Line = last.line;
            out.Balances.append(b);
        }
    }
    return out;
}

} // namespace

TStatementRecords ReadCSVRecords(const TCSVFile& file, const TCSVMap& map, int account, const TCSVSettings& settings) {
    return readRecords(file, map, account, settings, nullptr);
}

TStatementRecords ReadCSVRecords(TCSVFile&& file, const TCSVMap& map, int account, const TCSVSettings& settings) {
    return readRecords(file, map, account, settings, &file);
}

QString CSVWarningText() {
    return QStringLiteral("CSV Import Warning\r\n\r\n"
                          "CSV files do not contain reliable transaction IDs.\r\n"
                          "Pending transactions may be imported twice, creating\r\n"
                          "duplicate entries in your register.\r\n\r\n"
                          "OFX or QFX format is strongly recommended.\r\n"
                          "Check your bank's download options for OFX/QFX support.");
}
