#pragma once

#include "ImportRecords.h"
#include "TTransactionRecord.h"

#include <QList>
#include <QStringList>

#include <QString>

#include <functional>
#include <optional>

class Books;
class Database;
class QVariant;

// A cell's text without blanks and control characters at either end, as the
// register scans compare statuses and as amounts are read.
QString TrimmedCellText(const QVariant& v);

// Reads an amount as the bank files write it: an optional leading sign,
// digits and the locale's decimal separator; blanks around it are allowed, no
// grouping, no symbol. Decimals past the fourth are rounded half away from
// zero. Nothing for anything else, and nothing for an amount whose magnitude
// is beyond 999,999,999,999.99 (see AmountBeyondLimit).
std::optional<Currency> ReadCurrencyValue(const QString& text);
// True when the text reads as a number but one too large for any bank amount.
bool AmountBeyondLimit(const QString& text);
// The same with the given decimal mark.
std::optional<Currency> ReadDecimalValue(const QString& text, QChar decimal);
// An OFX TRNAMT: "." or "," as the decimal mark, whatever the user's region.
std::optional<Currency> ReadOFXAmount(const QString& text);

// Fingerprint of an imported transaction: lower-case hex MD5 of the UTF-8 text
// "account|identifier" when the identifier is not empty, otherwise
// "account|date|amount|memo".
QString MakeTransactionHash(const QString& account, const QString& identifier, const QString& dateText,
                            const QString& amountText, const QString& memoText);
// The same fingerprint as a record holds it.
TransactionHash TransactionHashOf(const QString& account, const QString& identifier, const QString& dateText,
                                  const QString& amountText, const QString& memoText);

// Promotes pending ("P") rows of every account dated more than five days
// before today to cleared ("C"). Runs once per import, before any posting.
void ClearStalePending(Books& books);

// Renames an imported payee through the bank-description mapping: the first
// Names row (in idxName order, any account) whose NaBankDesc occurs in the
// payee, compared case-sensitively, replaces payee and category; `found`
// tells whether there was one.
struct BankName {
    QString bankDesc;
    QString preferred;
    QString major;
};
// The Names rows in idxName order (account, then bank text, then as stored).
QList<BankName> LoadBankNames(Database& db);
void LookupBankName(const QList<BankName>& names, QString& payee, QString& category, bool& found);

// Runs an import's posting. When it stops part-way (a full disk, a write
// error, any exception), the rows posted before stay, every stored balance is
// brought in line with the rows (as at start-up) and a line goes to
// ledgrove.data; then the error passes on.
TImportSummary PostRepairingOnFailure(Books& books, int account, const std::function<TImportSummary()>& post);

// The text cut to at most `length` UTF-16 units, never between the two
// halves of a surrogate pair.
QString CutAtCharacter(const QString& text, qsizetype length);

// What of a record's words a new register row keeps besides its payee: the
// bank's memo (cut to CrMemo's 100 characters) unless it is the text that
// became the payee, and the payee the bank sent when a mapping renamed it.
// Without a column of its own (`bankPayeeColumn` false) the bank's payee goes
// into the memo when the memo is otherwise empty.
struct BankWords {
    QString memo;
    QString bankPayee;
};
BankWords KeptBankWords(const TTransactionRecord& t, bool renamed, bool bankPayeeColumn);

// Stamps AccLastImportDate of the account numbered `account` with today's date.
void StampImportDate(Books& books, int account);

// The end-of-import report, one line each: rows posted, matched as already
// present, confirmed, skipped, identical rows kept separately, then the first
// `listed` skipped rows with their line and reason and how many more there are.
QStringList ImportSummaryLines(const TImportSummary& summary, int listed = 20);
