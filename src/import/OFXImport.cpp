/*
 * Turns OFX statement text, in SGML or XML form, into records with one forward scan over its tags.
 * read() visits each "<", counts line breaks up to it to keep m_line, takes the tag name and, for
 * fields of interest, the value up to the next "<" or inside a CDATA section, and passes both to
 * tag(). tag() keeps the state: STMTTRN opens a block whose fields fill m_record, and
 * FlushOFXTransaction turns the block into a record or a skipped row. LEDGERBAL and AVAILBAL open
 * a balance that finishBalance completes from BALAMT and DTASOF, while outside blocks the OFX tag,
 * ACCTID and the status code and message are noted. When no record results, read() states why, and
 * the free functions list or filter the records by account ID.
 */
#include "OFXImport.h"

#include "BankFileText.h"
#include "LedgroveError.h"
#include "MoneyReader.h"

#include <QHash>
#include <algorithm>

namespace {

// Every code unit up to U+0020 counts as blank, so tabs, line breaks and other control characters
// are trimmed along with spaces.
bool isBlank(QChar c) {
    return c.unicode() <= 0x20;
}

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Trims blanks and control characters from both ends of text[from, to).
void trimRange(const QString& text, qsizetype& from, qsizetype& to) {
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
}

// Only ASCII a–z are raised, so "stmttrn" matches "STMTTRN" whatever the locale.
QString upperAscii(QString s) {
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

// A TRNAMT or BALAMT: OFX writes "." or "," as the decimal mark, whatever
// the reader's region, and never groups thousands.
std::optional<Currency> readAmount(const QString& text) {
    // A comma is the decimal mark only when no dot appears. For example, "-12,50" is read with a
    // comma and "12.50" with a dot.
    const bool comma = text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('.'));
    return MoneyReader::readBankNumber(text, comma ? QLatin1Char(',') : QLatin1Char('.'));
}

// A value runs from its tag's ">" to the next "<", over line ends if need be:
// some banks write the value on the line after the tag. Each line break inside
// it reads as one blank.
QString valueText(const QString& text, qsizetype from, qsizetype to) {
    // Trimming first drops the line break after the tag when the value stands on the next line.
    // For example, ">\r\nACME\r\nSTORE\r\n<" gives "ACME STORE".
    trimRange(text, from, to);
    QString v;
    v.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c)) {
            v += c;
            continue;
        }
        // A CR followed by LF yields a single blank, not two.
        if (c == QLatin1Char('\r') && i + 1 < to && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        v += QLatin1Char(' ');
    }
    return v;
}

} // namespace

// The cuts are made in turn on the shortened string. For example, "YYYYMMDDhhmmss.xxx[-5:EST]"
// keeps "YYYYMMDDhhmmss". Only the first eight characters are read, so the time is ignored.
QDate ParseOFXDate(const QString& text) {
    QString s = text.trimmed();
    for (const QChar cut : {QLatin1Char('['), QLatin1Char('.'), QLatin1Char(' ')}) {
        const qsizetype at = s.indexOf(cut);
        if (at >= 0)
            s.truncate(at);
    }
    s = s.trimmed();
    const auto fail = [&text]() -> QDate {
        throw LedgroveError(QStringLiteral("Cannot parse OFX date: \"%1\"").arg(text));
    };
    if (s.size() < 8)
        return fail();
    // Any non-digit makes the part -1, so "2024-1-3" fails, as does any text shorter than eight
    // characters.
    const auto number = [&](int from, int length) {
        int n = 0;
        for (int i = from; i < from + length; ++i) {
            const QChar c = s.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            n = n * 10 + (c.unicode() - '0');
        }
        return n;
    };
    const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
    // QDate rejects impossible dates, such as month 13 or a 30th of February, and those throw too.
    const QDate d(year, month, day);
    if (year < 0 || month < 0 || day < 0 || !d.isValid())
        return fail();
    return d;
}

// Only these five entities are replaced; any other "&" sequence stays as written.
QString UnescapeOFXText(const QString& text) {
    QString s = text;
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    return s;
}

// The account number as text is what goes into each record's hash.
TOFXReader::TOFXReader(int account) : m_account(account), m_accountText(QString::number(account)) {
    m_record.clear(m_account);
}

void TOFXReader::FlushOFXTransaction() {
    if (m_inTransaction) {
        // The checks run in this order, and the first failure gives the reason. A missing date
        // lists the FITID as the detail, and an unreadable date lists the date text.
        if (m_record.FitID.isEmpty()) {
            m_result.Skipped.append({m_blockLine, QStringLiteral("no identifier"), QString()});
        } else if (!m_record.TxDate.isValid()) {
            m_result.Skipped.append(
                {m_blockLine, m_dateText.isEmpty() ? QStringLiteral("no date") : QStringLiteral("date unreadable"),
                 m_dateText.isEmpty() ? m_record.FitID : m_dateText});
        } else if (!m_amountRead) {
            m_result.Skipped.append({m_blockLine, QStringLiteral("amount unreadable"),
                                     m_record.FitID + QStringLiteral(", ") + m_dateText +
                                         (m_amountText.isEmpty() ? QString() : QStringLiteral(", ") + m_amountText)});
        } else {
            // The hash depends only on the account number and the FITID, so a block with the same
            // FITID in the same account hashes the same whatever its date or amount.
            m_record.Hash = TransactionHashOf(m_accountText, m_record.FitID, QString(), QString(), QString());
            m_result.Records.append(m_record);
            m_result.Lines.append(m_blockLine);
            // The three parallel vectors are appended together, so index i refers to the same
            // block in each.
            m_result.AccountIds.append(m_acctId);
        }
    }
    // The state is reset even when no block was open, so a stray "</STMTTRN>" changes nothing.
    m_inTransaction = false;
    m_dateText.clear();
    m_amountText.clear();
    m_amountRead = false;
    m_record.clear(m_account);
}

void TOFXReader::finishBalance() {
    const BalanceKind kind = m_balanceKind;
    // The kind is cleared before any early return, so a failed balance never stays open.
    m_balanceKind = BalanceKind::None;
    if (kind == BalanceKind::None)
        return;
    const std::optional<Currency> amount = readAmount(m_balanceAmount);
    // An unreadable BALAMT drops the balance without a skipped row.
    if (!amount)
        return;
    if (kind == BalanceKind::Available) {
        // The available balance belongs beside the ledger balance of the same statement.
        if (!m_result.Balances.isEmpty() && m_result.Balances.last().AccountId == m_acctId)
            m_result.Balances.last().Available = *amount;
        return;
    }
    QDate date;
    try {
        // A ledger balance without a readable DTASOF is dropped silently.
        date = ParseOFXDate(m_balanceDate);
    } catch (const LedgroveError&) {
        return;
    }
    TStatementBalance balance;
    balance.AccountId = m_acctId;
    balance.Date = date;
    balance.Ledger = *amount;
    balance.Line = m_balanceLine;
    m_result.Balances.append(balance);
}

void TOFXReader::tag(const QString& name, const QString& value) {
    if (m_balanceKind != BalanceKind::None) {
        if (name == QLatin1String("BALAMT")) {
            m_balanceAmount = value;
            return;
        }
        if (name == QLatin1String("DTASOF")) {
            m_balanceDate = value;
            return;
        }
        // Comments ("<!-- ... -->") and closing tags of its fields leave it open.
        if (name == QLatin1String("/BALAMT") || name == QLatin1String("/DTASOF") || name.startsWith(QLatin1Char('!')))
            return;
        // Its closing tag, or (an SGML file that leaves it open) whatever follows it.
        finishBalance();
    }
    // Balances are recognised only outside a transaction block.
    if (!m_inTransaction && (name == QLatin1String("LEDGERBAL") || name == QLatin1String("AVAILBAL"))) {
        m_balanceKind = name == QLatin1String("LEDGERBAL") ? BalanceKind::Ledger : BalanceKind::Available;
        m_balanceAmount.clear();
        m_balanceDate.clear();
        m_balanceLine = m_line;
        return;
    }
    if (name == QLatin1String("STMTTRN")) {
        // In SGML without closing tags, a new STMTTRN closes the previous block.
        if (m_inTransaction)
            FlushOFXTransaction();
        m_inTransaction = true;
        m_blockLine = m_line;
        m_record.clear(m_account);
        return;
    }
    if (name == QLatin1String("/STMTTRN")) {
        FlushOFXTransaction();
        return;
    }
    if (!m_inTransaction) {
        if (name == QLatin1String("OFX"))
            m_sawOFX = true;
        else if (name == QLatin1String("ACCTID"))
            m_acctId = value;
        else if (name == QLatin1String("CODE"))
            m_statusCode = value;
        else if (name == QLatin1String("MESSAGE") && m_statusCode != QLatin1String("0"))
            m_statusMessage = value;
        return;
    }
    if (name == QLatin1String("DTPOSTED")) {
        m_dateText = value;
        try {
            // An unreadable date leaves TxDate invalid, and the flush then reports the block with
            // m_dateText.
            m_record.TxDate = ParseOFXDate(value);
        } catch (const LedgroveError&) {
            m_record.TxDate = QDate();
        }
    } else if (name == QLatin1String("FITID")) {
        m_record.FitID = value;
    } else if (name == QLatin1String("TRNAMT")) {
        // An unreadable amount, or one beyond what any bank moves, skips
        // its block, which is listed with its line.
        m_amountText = value;
        const std::optional<Currency> amount = readAmount(value);
        m_amountRead = amount.has_value();
        // An unreadable amount is stored as zero, but m_amountRead makes the flush skip the block.
        m_record.setSignedAmount(amount.value_or(Currency()));
    } else if (name == QLatin1String("NAME")) {
        m_record.Payee = UnescapeOFXText(value);
    } else if (name == QLatin1String("MEMO")) {
        m_record.Memo = UnescapeOFXText(value);
        // MEMO fills Payee only when no NAME came first; a NAME that comes later overwrites it.
        if (m_record.Payee.isEmpty())
            m_record.Payee = m_record.Memo;
    } else if (name == QLatin1String("CHECKNUM")) {
        m_record.CheckNumber = value;
    }
}

TStatementRecords TOFXReader::read(const QString& text) {
    const qsizetype length = text.size();
    m_result = TStatementRecords();
    m_line = 1;
    m_sawOFX = false;
    m_acctId.clear();
    m_statusCode.clear();
    m_statusMessage.clear();
    m_balanceKind = BalanceKind::None;
    // This position only moves forward, so each character is examined once for line counting
    // across the whole scan.
    qsizetype counted = 0; // line breaks are counted up to here
    // Every "<" starts a tag; its name must stand on the same line, before the
    // first ">"; text before the first "<" (the header block) is never read.
    qsizetype lt = text.indexOf(QLatin1Char('<'));
    while (lt >= 0) {
        // A CRLF is counted at its LF. A lone CR, or a CR at the end of the text, counts as one
        // line.
        for (; counted < lt; ++counted)
            if (text.at(counted) == QLatin1Char('\n') ||
                (text.at(counted) == QLatin1Char('\r') &&
                 (counted + 1 >= length || text.at(counted + 1) != QLatin1Char('\n'))))
                ++m_line;
        qsizetype next = text.indexOf(QLatin1Char('<'), lt + 1);
        const qsizetype end = next < 0 ? length : next;
        qsizetype gt = -1;
        // The search for ">" stops at a line break or at the next "<", so a tag whose name runs
        // over lines is ignored.
        for (qsizetype i = lt + 1; i < end && !isLineBreak(text.at(i)); ++i)
            if (text.at(i) == QLatin1Char('>')) {
                gt = i;
                break;
            }
        if (gt >= 0) {
            qsizetype nameFrom = lt + 1, nameTo = gt;
            trimRange(text, nameFrom, nameTo);
            const QString name = upperAscii(text.mid(nameFrom, nameTo - nameFrom));
            // Only the fields of a block and the account and status fields
            // read their value.
            const bool field = m_inTransaction
                                   ? !name.startsWith(QLatin1Char('/')) && name != QLatin1String("STMTTRN")
                                   : name == QLatin1String("ACCTID") || name == QLatin1String("CODE") ||
                                         name == QLatin1String("MESSAGE") ||
                                         (m_balanceKind != BalanceKind::None &&
                                          (name == QLatin1String("BALAMT") || name == QLatin1String("DTASOF")));
            QString value;
            // The CDATA section must start right at the next "<"; 9 is the length of "<![CDATA[".
            if (field && QStringView(text).mid(end).startsWith(QLatin1String("<![CDATA["))) {
                // An XML statement's CDATA section: its inner text, as written.
                const qsizetype from = end + 9;
                const qsizetype close = text.indexOf(QLatin1String("]]>"), from);
                const qsizetype to = close < 0 ? length : close;
                value = valueText(text, from, to);
                // Scanning resumes after "]]>", so any "<" inside the section is not taken as a
                // tag. An unclosed section runs to the end of the text and ends the scan.
                next = text.indexOf(QLatin1Char('<'), close < 0 ? length : close + 3);
            } else if (field) {
                value = valueText(text, gt + 1, end);
            }
            tag(name, value);
        }
        lt = next;
    }
    // A final block left open is flushed first, then a balance still open is completed.
    if (m_inTransaction)
        FlushOFXTransaction();
    finishBalance();
    // The reasons are checked in this order, and the first that applies is used.
    if (m_result.Records.isEmpty()) {
        if (!m_sawOFX)
            m_result.EmptyReason = QStringLiteral("not an OFX statement");
        else if (!m_statusCode.isEmpty() && m_statusCode != QLatin1String("0"))
            m_result.EmptyReason = QStringLiteral("the bank reported an error: %1")
                                       .arg(m_statusMessage.isEmpty() ? QStringLiteral("code ") + m_statusCode
                                                                      : UnescapeOFXText(m_statusMessage));
        else if (!m_result.Skipped.isEmpty() &&
                 std::all_of(m_result.Skipped.cbegin(), m_result.Skipped.cend(), [](const TSkippedRow& r) {
                     return r.Reason == QLatin1String("no date") || r.Reason == QLatin1String("date unreadable");
                 }))
            m_result.EmptyReason = QStringLiteral("no transaction has a date");
        else if (!m_result.Skipped.isEmpty())
            m_result.EmptyReason = QStringLiteral("no transaction could be read");
        else
            m_result.EmptyReason = QStringLiteral("the statement lists no transactions");
    }
    // m_result is moved out; the next call to read() assigns it afresh.
    return std::move(m_result);
}

TStatementRecords ReadOFXText(const QString& text, int account) {
    TOFXReader reader(account);
    return reader.read(text);
}

// The bytes are decoded to text by BankFileText before the scan.
TStatementRecords ReadOFXBytes(const QByteArray& bytes, int account) {
    return ReadOFXText(BankFileText::decode(bytes), account);
}

// IDs are listed in order of first appearance with their counts. For example, AccountIds [A, B, A]
// gives [(A, 2), (B, 1)].
QList<QPair<QString, int>> StatementAccountIds(const TStatementRecords& statement) {
    QList<QPair<QString, int>> ids;
    QHash<QString, qsizetype> at; // position of each ID in `ids`: one pass, whatever the number of IDs
    for (const QString& id : statement.AccountIds) {
        const auto it = at.constFind(id);
        if (it == at.cend()) {
            at.insert(id, ids.size());
            ids.append({id, 1});
        } else {
            ++ids[*it].second;
        }
    }
    return ids;
}

void KeepAccountId(TStatementRecords& statement, const QString& id) {
    TStatementRecords kept;
    // Every skipped row is kept whatever its block's account, balances are kept only for `id`, and
    // EmptyReason is left empty.
    kept.Skipped = statement.Skipped;
    for (const TStatementBalance& b : statement.Balances)
        if (b.AccountId == id)
            kept.Balances.append(b);
    for (qsizetype i = 0; i < statement.Records.size(); ++i) {
        if (statement.AccountIds.value(i) != id)
            continue;
        kept.Records.append(statement.Records.at(i));
        // If Lines is shorter than Records, value() gives 0 for the missing line.
        kept.Lines.append(statement.Lines.value(i));
        kept.AccountIds.append(id);
    }
    statement = std::move(kept);
}
