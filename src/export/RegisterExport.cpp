/*
 * Builds the register CSV in memory and then writes it out. BuildCheckRegisterCSV runs one
 * parameterised query that joins each register row to its category names. It formats text fields
 * through QuoteCSVField and the three money columns through ExportAmountField, which uses
 * FormatAmount2. WriteFileReplacing then stores the UTF-8 bytes through a QSaveFile. The query is
 * opened and closed inside the build, so the write step holds no database state.
 */
#include "RegisterExport.h"

#include "BooksSession.h"
#include "FileSystem.h"
#include "LedgroveError.h"
#include "Query.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

const char* const ExportHeading = "Date,Check Number,Payee,Category,Memo,Debit,Credit,Amount";

namespace {

// Kept as separate lines and joined by statementText. The left joins keep a row whose category IDs
// match no chart entry; its category names then come back empty. A minor name is matched on both
// the major and the minor ID.
const char* const ExportStatement[] = {
    "SELECT c.CrDate, c.CrNumber, c.CrPayee, c.CrMemo,",
    "       mj.ChartMajorDesc AS CategoryMajor,",
    "       mn.ChartMinorDesc AS CategoryMinor,",
    "       c.CrAmountDebit, c.CrAmountCredit, c.CrTransAmount",
    "FROM CheckRegister c",
    "LEFT JOIN Chart mj ON mj.ChartMajID = c.CrChartMajorID",
    "LEFT JOIN ChartSub mn ON mn.ChartMajorID = c.CrChartMajorID AND mn.ChartMinorID = c.CrChartMinorID",
    "WHERE c.CrAcct = :Acct AND c.CrDate >= :StartDate AND c.CrDate <= :EndDate",
    "ORDER BY c.CrDate, c.CrNumber",
};

QString statementText() {
    QStringList lines;
    for (const char* line : ExportStatement)
        lines << QString::fromLatin1(line);
    return lines.join(QLatin1Char('\n'));
}

// Closes the query on every way out, also when building a line fails.
struct CloseOnExit {
    Query& q;
    ~CloseOnExit() { q.close(); }
};

} // namespace

// The scan stops at the first character that needs quoting. For example, the text say "hi" becomes
// "say ""hi""" with the outer quotes added.
QString QuoteCSVField(const QString& text) {
    bool quote = false;
    for (QChar c : text)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            quote = true;
            break;
        }
    if (!quote)
        return text;
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString FormatAmount2(Currency amount, const QLocale& locale) {
    const qint64 raw = amount.raw();
    // Worked example: raw -65950 gives (65950 + 50) / 100 = 660 cents, which prints as "-6.60"
    // with a point separator. The sign is handled separately, which is why the magnitude is used
    // here.
    quint64 cents = (quint64(raw < 0 ? -raw : raw) + 50) / 100; // half away from zero
    // Built from the right: two decimals, the separator, the whole units.
    QChar buffer[32];
    int pos = 32;
    // The buffer fills from its end, so the two decimal digits are written first.
    buffer[--pos] = QLatin1Char(char('0' + cents % 10));
    buffer[--pos] = QLatin1Char(char('0' + cents / 10 % 10));
    const QString point = locale.decimalPoint();
    // The separator is copied back to front, so a separator of several characters keeps its order.
    for (qsizetype i = point.size(); i > 0; --i)
        buffer[--pos] = point.at(i - 1);
    quint64 units = cents / 100;
    // A do-while loop is used so that a whole part of zero still writes "0".
    do {
        buffer[--pos] = QLatin1Char(char('0' + units % 10));
        units /= 10;
    } while (units && pos > 1);
    // A negative amount that rounds to zero cents, such as raw -49 (99 / 100 = 0), prints "0.00"
    // without a minus sign.
    if (raw < 0 && cents != 0)
        buffer[--pos] = QLatin1Char('-');
    return QString(buffer + pos, 32 - pos);
}

QString ExportAmountField(Currency amount, const QLocale& locale) {
    return QuoteCSVField(FormatAmount2(amount, locale));
}

QByteArray BuildCheckRegisterCSV(BooksSession& session, qint64 account, const QDate& startDate, const QDate& endDate,
                                 const QLocale& locale) {
    Query q(session.database(), QStringLiteral("qTransQuery"));
    q.setSql(statementText());
    q.setParam(QStringLiteral("Acct"), account);
    q.setParam(QStringLiteral("StartDate"), startDate);
    q.setParam(QStringLiteral("EndDate"), endDate);
    // Declared before open(), so an exception from open() or from building any line still closes
    // the query.
    CloseOnExit closer{q};
    q.open();

    const SqlResult& result = q.result();
    const int date = result.columnIndex(QStringLiteral("CrDate"));
    const int number = result.columnIndex(QStringLiteral("CrNumber"));
    const int payee = result.columnIndex(QStringLiteral("CrPayee"));
    const int major = result.columnIndex(QStringLiteral("CategoryMajor"));
    const int minor = result.columnIndex(QStringLiteral("CategoryMinor"));
    const int memo = result.columnIndex(QStringLiteral("CrMemo"));
    const int debit = result.columnIndex(QStringLiteral("CrAmountDebit"));
    const int credit = result.columnIndex(QStringLiteral("CrAmountCredit"));
    const int amount = result.columnIndex(QStringLiteral("CrTransAmount"));
    // A double column value is rounded to the nearest raw integer. Any other type is read as a
    // 64-bit integer, so a null value reads as 0 and prints "0.00".
    auto money = [&locale](const QVariant& v) {
        const Currency c = v.metaType().id() == QMetaType::Double ? Currency::fromRaw(qRound64(v.toDouble()))
                                                                  : Currency::fromRaw(v.toLongLong());
        return ExportAmountField(c, locale);
    };

    const QString crlf = QStringLiteral("\r\n");
    const QLatin1Char comma(',');
    QString text;
    // Only a capacity hint of about 80 characters per row; longer lines just grow the string.
    text.reserve(64 + result.rows.size() * 80);
    // U+FEFF becomes the byte-order mark when the text is encoded by toUtf8 at the end.
    text += QChar(0xFEFF);
    text += QLatin1String(ExportHeading) + crlf;
    for (const SqlRow& row : result.rows) {
        // An empty minor name leaves the major name alone; for example, "Home" and "Rent" give
        // "Home: Rent".
        QString category = row.at(major).toString();
        const QString minorText = row.at(minor).toString();
        if (!minorText.isEmpty())
            category += QStringLiteral(": ") + minorText;
        // Dates are stored as YYYY-MM-DD, the form of the file.
        text += row.at(date).toString().left(10);
        text += comma;
        text += QuoteCSVField(row.at(number).toString());
        text += comma;
        text += QuoteCSVField(row.at(payee).toString());
        text += comma;
        text += QuoteCSVField(category.trimmed());
        text += comma;
        text += QuoteCSVField(row.at(memo).toString());
        text += comma;
        text += money(row.at(debit));
        text += comma;
        text += money(row.at(credit));
        text += comma;
        text += money(row.at(amount));
        text += crlf;
    }
    return text.toUtf8();
}

// The fail lambda always throws, so each failing check leaves the function. A QSaveFile destroyed
// without commit discards its temporary file.
void WriteFileReplacing(const QString& fileName, const QByteArray& bytes) {
    const QString shown = QDir::toNativeSeparators(fileName);
    auto fail = [&shown](const QString& reason) {
        throw LedgroveError(QStringLiteral("Cannot write the file %1: %2").arg(shown, reason));
    };
    // A folder at the target path is refused before QSaveFile is made, which gives the user a
    // plainer reason.
    if (QFileInfo(fileName).isDir())
        fail(QStringLiteral("a folder of that name exists"));
    QSaveFile file(fileName);
    // Never fall back to writing the target in place: a failure must leave it whole.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    // Checked after open and before any byte is written: a non-empty text from
    // FileSystem::writeFaultFor for this path and size stops the write with that text as the
    // reason.
    if (const QString fault = FileSystem::writeFaultFor(fileName, bytes.size()); !fault.isEmpty())
        fail(fault);
    if (file.write(bytes) != bytes.size())
        fail(file.errorString());
    // Only commit renames the temporary file over the target, so the earlier file is replaced here
    // and nowhere before.
    if (!file.commit())
        fail(file.errorString());
}

void ExportCheckRegisterToCSV(BooksSession& session, qint64 account, const QString& fileName, const QDate& startDate,
                              const QDate& endDate) {
    // The whole file is built before the target is opened, so a failed query leaves any existing
    // file untouched.
    WriteFileReplacing(fileName, BuildCheckRegisterCSV(session, account, startDate, endDate));
}
