#pragma once

#include "ImportRecords.h"
#include "PayeeMapping.h"
#include "TTransactionRecord.h"

#include <QList>
#include <QStringList>

#include <QString>

#include <functional>
#include <optional>

class Books;
class Database;
class QVariant;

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

// The bank-description mapping an import renames payees with: the Names rows
// in idxName order (account, then bank text, then as stored), every account's.
// An import compares the bank text with the payee case-sensitively
// (PayeeMapping::CaseRule::Exact).
using BankName = PayeeMapping::BankName;
QList<BankName> LoadBankNames(Database& db);

// What of a record's words a new register row keeps besides its payee: the
// bank's memo (cut to CrMemo's width) unless it is the text that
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
