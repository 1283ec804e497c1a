/*
 * Helpers shared by the import paths: transaction fingerprints as MD5 of joined text, the bank
 * words a new register row keeps, the bank-name mapping read from Names, pending promotion and
 * import stamping through Books, and the lines of the end-of-import report. The functions keep no
 * state between calls apart from the two column widths KeptBankWords reads from the schema on its
 * first call.
 */
#include "ImportCommon.h"
#include "DataLog.h"

#include "Dates.h"
#include "StatementBalanceCheck.h"

#include "Books.h"
#include "Clock.h"
#include "Database.h"
#include "LedgroveError.h"
#include "Schema.h"
#include "TextCut.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QSet>
#include <algorithm>

TransactionHash TransactionHashOf(const QString& account, const QString& identifier, const QString& dateText,
                                  const QString& amountText, const QString& memoText) {
    const QString bar = QStringLiteral("|");
    // With an identifier, date, amount and memo play no part: account "12" and identifier "A1"
    // give the text "12|A1" whatever the other fields hold.
    const QString text = identifier.isEmpty() ? account + bar + dateText + bar + amountText + bar + memoText
                                              : account + bar + identifier;
    return TransactionHash::fromDigest(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5));
}

QString MakeTransactionHash(const QString& account, const QString& identifier, const QString& dateText,
                            const QString& amountText, const QString& memoText) {
    return TransactionHashOf(account, identifier, dateText, amountText, memoText).toString();
}

BankWords KeptBankWords(const TTransactionRecord& t, bool renamed, bool bankPayeeColumn) {
    // Function-local statics: the schema is looked up once, on the first call, and the CrMemo and
    // CrBankPayee widths stay fixed afterwards.
    static const TableDef& reg = Schema::require(QStringLiteral("CheckRegister"));
    static const qsizetype kMemoLength = reg.column(QStringLiteral("CrMemo"))->size;
    static const qsizetype kBankPayeeLength = reg.column(QStringLiteral("CrBankPayee"))->size;
    BankWords w;
    const QString memo = t.Memo.trimmed();
    // The comparison is made after trimming and is case-sensitive, so a memo differing from the
    // payee only in letter case is kept.
    if (!memo.isEmpty() && memo != t.Payee.trimmed())
        w.memo = TextCut::toLength(memo, kMemoLength);
    // With its own column the bank's payee is always kept, renamed or not; without one it is kept
    // only when a mapping renamed it and no memo was kept.
    if (bankPayeeColumn)
        w.bankPayee = TextCut::toLength(t.Payee, kBankPayeeLength);
    else if (renamed && w.memo.isEmpty())
        w.memo = TextCut::toLength(t.Payee, kMemoLength);
    return w;
}

void ClearStalePending(Books& books) {
    // The cutoff passed is five days before today's date as Clock gives it.
    books.promotePending(Clock::today().addDays(-5));
}

QList<BankName> LoadBankNames(Database& db) {
    QList<BankName> names;
    // The ordering puts rows of one account together by bank text, with rowid breaking ties; the
    // callback returns true so every row is read.
    db.forEach(
        QStringLiteral("SELECT NaBankDesc, NaPreferred, NaChartMajorID FROM Names ORDER BY NaAcct, NaBankDesc, rowid"),
        {}, [&](const QStringList&, const SqlRow& row) {
            names.append({row.at(0).toString(), row.at(1).toString(), row.at(2).toString()});
            return true;
        });
    return names;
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
        // The cap applies separately to the skipped rows and to the repeated-identifier rows: with
        // listed 20 and 25 rows, 20 lines are followed by "and 5 more".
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
    // A single balance gets no count line, only its own check line below.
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
            ids.size() > 1
                ? QStringLiteral("Account ID %1: ").arg(b.AccountId.isEmpty() ? QStringLiteral("(none)") : b.AccountId)
                : QString();
        lines << prefix + BalanceCheckText(b);
        // A disagreeing balance is followed by the books' balance on the same date, so the
        // difference can be seen.
        if (!b.agrees())
            lines << QStringLiteral("The books' balance on %1: %2").arg(Dates::format(b.Date), b.Books.format());
    }
    return lines;
}
