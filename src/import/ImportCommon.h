#pragma once

#include "TTransactionRecord.h"

#include <QHash>
#include <QString>
#include <functional>

#include <optional>

class TDataModule2;
class TableView;

// AccNumber of the account selected in the main window; throws LedgroveError
// when no account is selected.
int SelectedAccountNumber(TDataModule2& dm);

// Reads an amount as the bank files write it: an optional leading sign,
// digits and the locale's decimal separator; blanks around it are allowed, no
// grouping, no symbol. Decimals past the fourth are rounded half away from
// zero. Nothing for anything else, and nothing for an amount whose magnitude
// is beyond 999,999,999,999.99 (see AmountBeyondLimit).
std::optional<Currency> ReadCurrencyValue(const QString& text);
// True when the text reads as a number but one too large for any bank amount.
bool AmountBeyondLimit(const QString& text);

// Fingerprint of an imported transaction: lower-case hex MD5 of the UTF-8 text
// "account|identifier" when the identifier is not empty, otherwise
// "account|date|amount|memo".
QString MakeTransactionHash(const QString& account, const QString& identifier, const QString& dateText,
                            const QString& amountText, const QString& memoText);

// Promotes pending ("P") rows of every account dated more than five days
// before today to cleared ("C"). Runs once per import, before any posting.
void ClearStalePending(TDataModule2& dm);

// Renames an imported payee through the bank-description mapping: the first
// Names row (in idxName order, any account) whose NaBankDesc occurs in the
// payee, compared case-sensitively, replaces payee and category; `found`
// tells whether there was one.
void LookupBankName(TableView& names, QString& payee, QString& category, bool& found);

// Posts imported transactions to the current account's register view. One
// poster serves one import: it keeps a lookup of the register's fingerprints
// (the duplicate check never scans the register) and holds the account
// balance recomputation until finish() or its destruction, where it runs
// once. The register view must not be changed by anything else while the
// poster lives.
class TImportPoster {
public:
    TImportPoster(TDataModule2& dm, TableView& reg);
    ~TImportPoster();
    TImportPoster(const TImportPoster&) = delete;
    TImportPoster& operator=(const TImportPoster&) = delete;

    // Duplicate (fingerprint already in the register): false. Confirms a
    // cleared row without identifier or a pending row: false. Otherwise
    // appends a row with status `status` and returns true. An error while the
    // new row is filled or posted cancels it and passes on.
    bool PostImportedTransaction(const TTransactionRecord& t, const QString& status);

    // The SQL tests on nxQuery2: a candidate row exists in the account within
    // five days with the same debit and credit amounts.
    bool ClearedMatchExists(const TTransactionRecord& t);
    bool PendingMatchExists(const TTransactionRecord& t);
    // The register scans: the first qualifying row in index order takes the
    // transaction's fingerprint (and identifier); nothing when none qualifies.
    void StampClearedMatch(const TTransactionRecord& t);
    void ClearPendingMatch(const TTransactionRecord& t);

    // Recomputes the account balance once, if anything was posted. Throws on
    // database errors; the destructor does the same silently.
    void finish();

private:
    bool matchExists(const QString& statusTest, const TTransactionRecord& t);
    // The first row, in index order, that the scans would change; -1 if none.
    int findClearedMatch(const TTransactionRecord& t) const;
    int findPendingMatch(const TTransactionRecord& t) const;
    // First row at or after the first one dated no earlier than `from`.
    int firstRowFrom(const QDate& from) const;
    void ensureHashes();
    void replaceHash(const QVariant& old, const QString& now);
    void editRow(int row, const std::function<void()>& fill);

    TDataModule2& m_dm;
    TableView& m_reg;
    int m_dateField;
    int m_hashField;
    bool m_hashesLoaded = false;
    QHash<QString, int> m_hashes; // fingerprint -> rows carrying it
    bool m_holding = true;
};
