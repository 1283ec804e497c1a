#pragma once

#include "ImportCommon.h"
#include "ImportRecords.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <QDate>
#include <QString>

// Reads an OFX or QFX statement (SGML or XML form) with a tolerant
// line-and-tag scanner: one record per transaction block (STMTTRN) with an
// identifier and a readable date, for the account numbered `account`; the
// other blocks are listed as skipped. Needs nothing but the text.
TStatementRecords ReadOFXText(const QString& text, int account);
TStatementRecords ReadOFXBytes(const QByteArray& bytes, int account);

// The account IDs of a statement's records, in file order, each with its
// number of records; a file for one account gives one entry.
QList<QPair<QString, int>> StatementAccountIds(const TStatementRecords& statement);
// Keeps only the records (and the stated balances) of one account ID.
void KeepAccountId(TStatementRecords& statement, const QString& id);

// "YYYYMMDD..." with optional time, fractions and "[zone]"; the date is taken
// as written. Throws LedgroveError "Cannot parse OFX date: "%s"".
QDate ParseOFXDate(const QString& text);

// Replaces &amp; &apos; &lt; &gt; &quot;, in that order, each over the whole text.
QString UnescapeOFXText(const QString& text);

// The scanner behind ReadOFXText.
class TOFXReader {
public:
    explicit TOFXReader(int account);
    TStatementRecords read(const QString& text);

private:
    void FlushOFXTransaction();
    void tag(const QString& name, const QString& value);
    // Ends the LEDGERBAL or AVAILBAL aggregate being read, keeping its balance
    // when both its amount and its date could be read.
    void finishBalance();

    int m_account;
    QString m_accountText;
    TTransactionRecord m_record;
    TStatementRecords m_result;
    QString m_dateText;
    QString m_amountText;
    bool m_amountRead = false;
    QString m_acctId;        // the statement's account ID, for the blocks after it
    QString m_statusCode;    // the last STATUS CODE seen outside a block
    QString m_statusMessage; // its MESSAGE, when the code is not 0
    bool m_sawOFX = false;
    bool m_inTransaction = false;
    int m_line = 1;
    int m_blockLine = 0;
    enum class BalanceKind { None, Ledger, Available };
    BalanceKind m_balanceKind = BalanceKind::None;
    QString m_balanceAmount;
    QString m_balanceDate;
    int m_balanceLine = 0;
};
