#include "ImportCommon.h"

#include "Dates.h"
#include "StatementBalanceCheck.h"

#include "Books.h"
#include "Clock.h"
#include "LedgroveError.h"
#include "MoneyReader.h"
#include "Database.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <limits>

QString TrimmedCellText(const QVariant& v) {
    QString s = v.toString();
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

namespace {

bool withinAmountLimit(const Currency& c) {
    return MoneyReader::withinLimit(c);
}

QChar localeDecimal() {
    const QString dp = QLocale().decimalPoint();
    return dp.isEmpty() ? QLatin1Char('.') : dp.at(0);
}

std::optional<Currency> readDecimalUnlimited(const QString& text, QChar decimal) {
    const QString s = TrimmedCellText(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        negative = s.at(i++) == QLatin1Char('-');
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 10;
    qint64 raw = 0; // ten-thousandths
    int fracDigits = 0;
    bool seenDecimal = false, anyDigit = false, roundUp = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == decimal && !seenDecimal) {
            seenDecimal = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        anyDigit = true;
        const int d = c.unicode() - '0';
        if (seenDecimal && fracDigits >= 4) {
            if (fracDigits++ == 4)
                roundUp = d >= 5;
            continue;
        }
        if (raw > limit)
            return std::nullopt;
        raw = raw * 10 + d;
        if (seenDecimal)
            ++fracDigits;
    }
    if (!anyDigit)
        return std::nullopt;
    for (int k = fracDigits; k < 4; ++k) {
        if (raw > limit)
            return std::nullopt;
        raw *= 10;
    }
    if (roundUp)
        ++raw;
    return Currency::fromRaw(negative ? -raw : raw);
}

} // namespace

std::optional<Currency> ReadDecimalValue(const QString& text, QChar decimal) {
    const auto value = readDecimalUnlimited(text, decimal);
    if (value && !withinAmountLimit(*value))
        return std::nullopt;
    return value;
}

std::optional<Currency> ReadCurrencyValue(const QString& text) {
    return ReadDecimalValue(text, localeDecimal());
}

std::optional<Currency> ReadOFXAmount(const QString& text) {
    // OFX writes the amount with "." or "," as the decimal mark, whatever the
    // reader's region; it never groups thousands.
    const bool comma = text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('.'));
    return ReadDecimalValue(text, comma ? QLatin1Char(',') : QLatin1Char('.'));
}

bool AmountBeyondLimit(const QString& text) {
    const auto value = readDecimalUnlimited(text, localeDecimal());
    // Too many digits for the type at all is beyond the limit too.
    if (!value) {
        QString digits = TrimmedCellText(text);
        if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
            digits.remove(0, 1);
        const qsizetype point = digits.indexOf(localeDecimal());
        const QString whole = point < 0 ? digits : digits.left(point);
        if (whole.size() < 13)
            return false;
        for (const QChar c : whole)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    }
    return !withinAmountLimit(*value);
}

TransactionHash TransactionHashOf(const QString& account, const QString& identifier, const QString& dateText,
                                  const QString& amountText, const QString& memoText) {
    const QString bar = QStringLiteral("|");
    const QString text = identifier.isEmpty() ? account + bar + dateText + bar + amountText + bar + memoText
                                              : account + bar + identifier;
    return TransactionHash::fromDigest(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5));
}

QString MakeTransactionHash(const QString& account, const QString& identifier, const QString& dateText,
                            const QString& amountText, const QString& memoText) {
    return TransactionHashOf(account, identifier, dateText, amountText, memoText).toString();
}

QString CutAtCharacter(const QString& text, qsizetype length) {
    if (text.size() <= length)
        return text;
    qsizetype n = length;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

BankWords KeptBankWords(const TTransactionRecord& t, bool renamed, bool bankPayeeColumn) {
    constexpr qsizetype kMemoLength = 100;
    constexpr qsizetype kBankPayeeLength = 100;
    BankWords w;
    const QString memo = t.Memo.trimmed();
    if (!memo.isEmpty() && memo != t.Payee.trimmed())
        w.memo = CutAtCharacter(memo, kMemoLength);
    if (bankPayeeColumn)
        w.bankPayee = CutAtCharacter(t.Payee, kBankPayeeLength);
    else if (renamed && w.memo.isEmpty())
        w.memo = CutAtCharacter(t.Payee, kMemoLength);
    return w;
}

void ClearStalePending(Books& books) {
    books.promotePending(Clock::today().addDays(-5));
}

QList<BankName> LoadBankNames(Database& db) {
    QList<BankName> names;
    db.forEach(QStringLiteral("SELECT NaBankDesc, NaPreferred, NaChartMajorID FROM Names ORDER BY NaAcct, NaBankDesc, rowid"),
               {}, [&](const QStringList&, const SqlRow& row) {
                   names.append({row.at(0).toString(), row.at(1).toString(), row.at(2).toString()});
                   return true;
               });
    return names;
}

void LookupBankName(const QList<BankName>& names, QString& payee, QString& category, bool& found) {
    found = false;
    for (const BankName& n : names) {
        if (n.bankDesc.isEmpty() || !payee.contains(n.bankDesc, Qt::CaseSensitive))
            continue;
        payee = n.preferred;
        category = n.major;
        found = true;
        return;
    }
}

Q_DECLARE_LOGGING_CATEGORY(lcData)

namespace {

void repairAfterFailedImport(Books& books, int accountNumber, const QString& error) {
    const QString account = QString::number(accountNumber);
    try {
        const int repaired = books.repairBalances();
        qCWarning(lcData,
                  "The import into account %s stopped part-way (%s); the rows posted before it stay. "
                  "Stored balances recomputed: %d repaired",
                  qPrintable(account), qPrintable(error), repaired);
    } catch (const std::exception& e) {
        qCWarning(lcData,
                  "The import into account %s stopped part-way (%s); the stored balances could not be "
                  "recomputed (%s) and will be at the next start",
                  qPrintable(account), qPrintable(error), qPrintable(errorMessage(e)));
    }
}

} // namespace

TImportSummary PostRepairingOnFailure(Books& books, int account, const std::function<TImportSummary()>& post) {
    try {
        return post();
    } catch (const std::exception& e) {
        repairAfterFailedImport(books, account, errorMessage(e));
        throw;
    } catch (...) {
        repairAfterFailedImport(books, account, QStringLiteral("unknown error"));
        throw;
    }
}

void StampImportDate(Books& books, int account) {
    books.stampImport(account, Clock::today());
}

QStringList ImportSummaryLines(const TImportSummary& summary, int listed) {
    QStringList lines{QStringLiteral("Posted: %1").arg(summary.Posted),
                      QStringLiteral("Matched (already present): %1").arg(summary.Matched),
                      QStringLiteral("Confirmed: %1").arg(summary.Confirmed),
                      QStringLiteral("Skipped: %1").arg(summary.Skipped.size())};
    if (summary.KeptSeparate > 0)
        lines << QStringLiteral("Identical rows of the file kept as separate rows: %1").arg(summary.KeptSeparate);
    const auto describe = [](const TSkippedRow& s) {
        return s.Detail.isEmpty() ? QStringLiteral("  line %1: %2").arg(s.Line).arg(s.Reason)
                                  : QStringLiteral("  line %1: %2 (%3)").arg(s.Line).arg(s.Reason, s.Detail);
    };
    // A long list would make a message box taller than the screen.
    const auto describeAll = [&](const QVector<TSkippedRow>& rows) {
        for (qsizetype i = 0; i < rows.size() && i < listed; ++i)
            lines << describe(rows.at(i));
        if (rows.size() > listed)
            lines << QStringLiteral("  and %1 more").arg(rows.size() - listed);
    };
    describeAll(summary.Skipped);
    if (!summary.RepeatedIds.isEmpty()) {
        lines << QStringLiteral("Posted with an identifier already used for another amount: %1")
                     .arg(summary.RepeatedIds.size());
        describeAll(summary.RepeatedIds);
    }
    if (!summary.EmptyReason.isEmpty())
        lines << QStringLiteral("No transactions: %1.").arg(summary.EmptyReason);
    // Each balance the bank stated, oldest first; a file of several account
    // IDs names the one each balance is of.
    QSet<QString> ids;
    int agreeing = 0;
    for (const TBalanceCheck& b : summary.Balances) {
        ids.insert(b.AccountId);
        agreeing += b.agrees() ? 1 : 0;
    }
    if (summary.Balances.size() > 1)
        lines << QStringLiteral("Balances stated by the bank: %1, of which %2 agree")
                     .arg(summary.Balances.size())
                     .arg(agreeing);
    // The newest are the ones that matter when there are too many to list.
    const qsizetype from = std::max<qsizetype>(0, summary.Balances.size() - listed);
    if (from > 0)
        lines << QStringLiteral("  %1 older not listed").arg(from);
    for (qsizetype i = from; i < summary.Balances.size(); ++i) {
        const TBalanceCheck& b = summary.Balances.at(i);
        const QString prefix =
            ids.size() > 1 ? QStringLiteral("Account ID %1: ").arg(b.AccountId.isEmpty() ? QStringLiteral("(none)") : b.AccountId)
                           : QString();
        lines << prefix + BalanceCheckText(b);
        if (!b.agrees())
            lines << QStringLiteral("The books' balance on %1: %2").arg(Dates::format(b.Date), b.Books.format());
    }
    return lines;
}
