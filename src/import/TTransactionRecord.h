#pragma once

#include "Currency.h"

#include <QByteArrayView>
#include <QDate>
#include <QHashFunctions>
#include <QString>

#include <algorithm>
#include <array>

// A row's fingerprint: the MD5 digest of what identifies it (see
// MakeTransactionHash), held as its 16 bytes, for a large file's records hold
// millions of them, and written as 32 lower-case hex digits wherever it is
// stored or shown.
class TransactionHash {
public:
    TransactionHash() = default;
    // From a 16-byte digest; anything else gives an empty fingerprint.
    static TransactionHash fromDigest(QByteArrayView digest) {
        TransactionHash h;
        if (digest.size() == qsizetype(h.m_digest.size())) {
            std::copy(digest.begin(), digest.end(), h.m_digest.begin());
            h.m_set = true;
        }
        return h;
    }
    bool isEmpty() const { return !m_set; }
    qsizetype size() const { return m_set ? 32 : 0; }
    // The 32 hex digits; empty for an empty fingerprint.
    QString toString() const {
        if (!m_set)
            return {};
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(m_digest.data()), qsizetype(m_digest.size())).toHex());
    }
    bool operator==(const TransactionHash&) const = default;
    friend size_t qHash(const TransactionHash& h, size_t seed = 0) {
        return qHashBits(h.m_digest.data(), h.m_digest.size(), seed ^ size_t(h.m_set));
    }

private:
    std::array<quint8, 16> m_digest{};
    bool m_set = false;
};

// One transaction read from a bank file, on its way into the register.
struct TTransactionRecord {
    int AcctNumber = 0;    // AccNumber of the account that receives the row
    QString FitID;         // the bank's transaction identifier; empty when the file gives none
    QDate TxDate;          // posting date; invalid when the file gave none that could be read
    Currency AmountDebit;  // money in: the amount when TransAmount >= 0, else 0
    Currency AmountCredit; // money out: |TransAmount| when TransAmount < 0, else 0
    Currency TransAmount;  // signed, positive = money in; always AmountDebit - AmountCredit
    QString Payee;
    QString Category;     // text for CrChartMajorID, or empty
    QString Memo;         // the bank's memo (OFX MEMO, a CSV note column); kept in CrMemo unless it is the payee
    TransactionHash Hash; // fingerprint, see MakeTransactionHash
    QString CheckNumber;

    // Empties every field and sets the receiving account.
    void clear(int account) {
        *this = TTransactionRecord();
        AcctNumber = account;
    }
    // Sets TransAmount and splits it into AmountDebit / AmountCredit.
    void setSignedAmount(Currency amount) {
        TransAmount = amount;
        AmountDebit = amount.isNegative() ? Currency() : amount;
        AmountCredit = amount.isNegative() ? amount.abs() : Currency();
    }
};
