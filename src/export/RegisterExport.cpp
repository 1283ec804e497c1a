#include "RegisterExport.h"

#include "Dates.h"
#include "LedgroveError.h"
#include "TDataModule2.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

const char* const ExportHeading = "Date,Check Number,Payee,Category,Memo,Debit,Credit,Amount";

namespace {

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

QString QuoteCSVField(const QString& text) {
    static const QString special = QStringLiteral(",\"\n\r");
    bool quote = false;
    for (QChar c : text)
        if (special.contains(c)) {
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
    const qint64 magnitude = raw < 0 ? -raw : raw;
    const qint64 cents = (magnitude + 50) / 100; // half away from zero
    QString text = QString::number(cents / 100) + locale.decimalPoint() +
                   QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    if (raw < 0 && cents != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString ExportAmountField(Currency amount, const QLocale& locale) {
    return QuoteCSVField(FormatAmount2(amount, locale));
}

QByteArray BuildCheckRegisterCSV(TDataModule2& dm, qint64 account, const QDate& startDate, const QDate& endDate,
                                 const QLocale& locale) {
    Query& q = dm.qTransQuery;
    q.close();
    q.setSql(statementText());
    q.setParam(QStringLiteral("Acct"), account);
    q.setParam(QStringLiteral("StartDate"), startDate);
    q.setParam(QStringLiteral("EndDate"), endDate);
    CloseOnExit closer{q};
    q.open();

    const QString crlf = QStringLiteral("\r\n");
    const QLatin1Char comma(',');
    QString text;
    text.reserve(64 + q.rowCount() * 80);
    text += QChar(0xFEFF);
    text += QLatin1String(ExportHeading) + crlf;
    for (q.first(); !q.eof(); q.next()) {
        QString category = q.asString(QStringLiteral("CategoryMajor"));
        const QString minor = q.asString(QStringLiteral("CategoryMinor"));
        if (!minor.isEmpty())
            category += QStringLiteral(": ") + minor;
        text += q.asDate(QStringLiteral("CrDate")).toString(QStringLiteral("yyyy-MM-dd"));
        text += comma;
        text += QuoteCSVField(q.asString(QStringLiteral("CrNumber")));
        text += comma;
        text += QuoteCSVField(q.asString(QStringLiteral("CrPayee")));
        text += comma;
        text += QuoteCSVField(category.trimmed());
        text += comma;
        text += QuoteCSVField(q.asString(QStringLiteral("CrMemo")));
        text += comma;
        text += ExportAmountField(q.asCurrency(QStringLiteral("CrAmountDebit")), locale);
        text += comma;
        text += ExportAmountField(q.asCurrency(QStringLiteral("CrAmountCredit")), locale);
        text += comma;
        text += ExportAmountField(q.asCurrency(QStringLiteral("CrTransAmount")), locale);
        text += crlf;
    }
    return text.toUtf8();
}

void WriteFileReplacing(const QString& fileName, const QByteArray& bytes) {
    const QString shown = QDir::toNativeSeparators(fileName);
    auto fail = [&shown](const QString& reason) {
        throw LedgroveError(QStringLiteral("Cannot write the file %1: %2").arg(shown, reason));
    };
    if (QFileInfo(fileName).isDir())
        fail(QStringLiteral("a folder of that name exists"));
    QSaveFile file(fileName);
    // Never fall back to writing the target in place: a failure must leave it whole.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(bytes) != bytes.size())
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
}

void ExportCheckRegisterToCSV(TDataModule2& dm, const QString& fileName, const QDate& startDate, const QDate& endDate) {
    TableView* accounts = dm.nxAccounts;
    const qint64 account =
        accounts->isOpen() && !accounts->isEmpty() ? accounts->asInt(QStringLiteral("AccNumber")) : 0;
    WriteFileReplacing(fileName, BuildCheckRegisterCSV(dm, account, startDate, endDate));
}
