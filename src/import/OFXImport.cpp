#include "OFXImport.h"

#include "BankFileText.h"
#include "LedgroveError.h"
#include "Progress.h"
#include "TDataModule2.h"

namespace {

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

QString upperAscii(QString s) {
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

// A value runs from its tag's ">" to the next "<", over line ends if need be:
// some banks write the value on the line after the tag. Each line break inside
// it reads as one blank.
QString valueText(const QString& text, qsizetype from, qsizetype to) {
    trimRange(text, from, to);
    QString v;
    v.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c)) {
            v += c;
            continue;
        }
        if (c == QLatin1Char('\r') && i + 1 < to && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        v += QLatin1Char(' ');
    }
    return v;
}

// Reports progress every this many tags.
constexpr int kProgressEvery = 256;

} // namespace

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
    const QDate d(year, month, day);
    if (year < 0 || month < 0 || day < 0 || !d.isValid())
        return fail();
    return d;
}

QString UnescapeOFXText(const QString& text) {
    QString s = text;
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    return s;
}

TOFXReader::TOFXReader(TDataModule2& dm, TableView& reg, Progress& progress)
    : m_poster(dm, reg), m_progress(progress), m_account(SelectedAccountNumber(dm)),
      m_accountText(QString::number(m_account)) {
    m_record.clear(m_account);
}

void TOFXReader::FlushOFXTransaction() {
    if (m_inTransaction && !m_record.FitID.isEmpty() && m_record.TxDate.isValid()) {
        m_record.Hash = MakeTransactionHash(m_accountText, m_record.FitID, QString(), QString(), QString());
        if (m_poster.PostImportedTransaction(m_record, QStringLiteral("C")))
            ++m_count;
    }
    m_inTransaction = false;
    m_record.clear(m_account);
}

void TOFXReader::tag(const QString& name, const QString& value) {
    if (name == QLatin1String("STMTTRN")) {
        if (m_inTransaction)
            FlushOFXTransaction();
        m_inTransaction = true;
        m_record.clear(m_account);
        return;
    }
    if (name == QLatin1String("/STMTTRN")) {
        FlushOFXTransaction();
        return;
    }
    if (!m_inTransaction)
        return;
    if (name == QLatin1String("DTPOSTED")) {
        try {
            m_record.TxDate = ParseOFXDate(value);
        } catch (const LedgroveError&) {
            m_record.TxDate = QDate();
        }
    } else if (name == QLatin1String("FITID")) {
        m_record.FitID = value;
    } else if (name == QLatin1String("TRNAMT")) {
        // An amount no bank could send is refused, not taken as zero.
        if (AmountBeyondLimit(value))
            throw LedgroveError(QStringLiteral("Invalid currency value: %1").arg(value));
        m_record.setSignedAmount(ReadCurrencyValue(value).value_or(Currency()));
    } else if (name == QLatin1String("NAME")) {
        m_record.Payee = UnescapeOFXText(value);
    } else if (name == QLatin1String("MEMO")) {
        m_record.Memo = UnescapeOFXText(value);
        if (m_record.Payee.isEmpty())
            m_record.Payee = m_record.Memo;
    } else if (name == QLatin1String("CHECKNUM")) {
        m_record.CheckNumber = value;
    }
}

int TOFXReader::importText(const QString& text) {
    const qsizetype length = text.size();
    m_progress.start(QStringLiteral("Importing transactions..."), length);
    int tags = 0;
    // Every "<" starts a tag; its name must stand on the same line, before the
    // first ">"; text before the first "<" (the header block) is never read.
    qsizetype lt = text.indexOf(QLatin1Char('<'));
    while (lt >= 0) {
        const qsizetype next = text.indexOf(QLatin1Char('<'), lt + 1);
        const qsizetype end = next < 0 ? length : next;
        qsizetype gt = -1;
        for (qsizetype i = lt + 1; i < end && !isLineBreak(text.at(i)); ++i)
            if (text.at(i) == QLatin1Char('>')) {
                gt = i;
                break;
            }
        if (gt >= 0) {
            qsizetype nameFrom = lt + 1, nameTo = gt;
            trimRange(text, nameFrom, nameTo);
            const QString name = upperAscii(text.mid(nameFrom, nameTo - nameFrom));
            // Only the six fields of a block read their value.
            const bool field =
                m_inTransaction && !name.startsWith(QLatin1Char('/')) && name != QLatin1String("STMTTRN");
            tag(name, field ? valueText(text, gt + 1, end) : QString());
        }
        if (++tags % kProgressEvery == 0)
            m_progress.update(lt, length);
        lt = next;
    }
    if (m_inTransaction)
        FlushOFXTransaction();
    m_poster.finish();
    m_progress.update(length, length);
    m_progress.end();
    return m_count;
}

int ImportOFXFile(TDataModule2& dm, const QString& fileName, TableView& reg, Progress& progress) {
    const QString text = BankFileText::read(fileName);
    TOFXReader reader(dm, reg, progress);
    return reader.importText(text);
}
