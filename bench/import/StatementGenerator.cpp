/*
 * Writes synthetic bank statements as OFX or CSV. rowAt derives each row from its index and a
 * seeded generator, drawing the amount first and then the payee. The same seed and count therefore
 * give the same rows in either format. openOrThrow truncates the target and throws
 * std::runtime_error if it cannot be opened.
 */
#include "StatementGenerator.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTextStream>
#include <stdexcept>

namespace {

const char* const kPayees[] = {"COFFEE & CO",  "ACME STORE 12", "PAYROLL DEPOSIT", "CITY WATER",   "FUEL STATION 7",
                               "GROCERY MART", "ONLINE BOOKS",  "PHARMACY 24",     "RENT PAYMENT", "CINEMA CENTRAL"};

struct Row {
    QDate date;
    qint64 cents;
    QString payee;
    QString id;
};

Row rowAt(int i, const QDate& first, QRandomGenerator& rng, int count) {
    // Rows per day is count / 3650 rounded up once count passes 3,650. For example, 10,000 rows
    // gives 13,649 / 3,650 = 3 a day over 3,334 days.
    const int perDay = count > 3650 ? (count + 3649) / 3650 : 1;
    Row r;
    r.date = first.addDays(i / perDay);
    // bounded(100000) gives 0 to 99,999, so cents range from -50,000 to 49,999, and 0 becomes 1 so
    // no amount is zero.
    r.cents = qint64(rng.bounded(100000)) - 50000;
    if (r.cents == 0)
        r.cents = 1;
    r.payee = QString::fromLatin1(kPayees[rng.bounded(int(std::size(kPayees)))]) + QStringLiteral(" #%1").arg(i);
    // The identifier is the index padded to nine digits, as in BENCH000000042, so each identifier
    // is unique within the file.
    r.id = QStringLiteral("BENCH%1").arg(i, 9, 10, QLatin1Char('0'));
    return r;
}

// Formats cents as a signed decimal. For example, -1234 gives "-12.34" and 5 gives "0.05".
QString amount(qint64 cents) {
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

QFile& openOrThrow(QFile& f) {
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("cannot write " + f.fileName() + ": " + f.errorString()).toStdString());
    return f;
}

} // namespace

namespace StatementGenerator {

void writeOFX(const QString& path, int count, const QDate& first, quint32 seed) {
    QFile f(path);
    QTextStream out(&openOrThrow(f));
    out << "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nENCODING:USASCII\r\nCHARSET:1252\r\n\r\n"
        << "<OFX>\r\n<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<STMTRS>\r\n<CURDEF>USD\r\n<BANKTRANLIST>\r\n";
    QRandomGenerator rng(seed);
    for (int i = 0; i < count; ++i) {
        const Row r = rowAt(i, first, rng, count);
        QString name = r.payee;
        // The payee is SGML text, so '&' in "COFFEE & CO" is escaped.
        name.replace(QLatin1String("&"), QLatin1String("&amp;"));
        out << "<STMTTRN>\r\n<TRNTYPE>" << (r.cents < 0 ? "DEBIT" : "CREDIT") << "\r\n<DTPOSTED>"
            << r.date.toString(QStringLiteral("yyyyMMdd")) << "120000.000[-5:EST]\r\n<TRNAMT>" << amount(r.cents)
            << "\r\n<FITID>" << r.id << "\r\n<NAME>" << name << "\r\n<MEMO>Benchmark transaction " << i
            << "\r\n</STMTTRN>\r\n";
    }
    out << "</BANKTRANLIST>\r\n</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n";
}

void writeCSV(const QString& path, int count, const QDate& first, quint32 seed) {
    QFile f(path);
    QTextStream out(&openOrThrow(f));
    out << "Date,Description,Amount,Transaction ID\r\n";
    QRandomGenerator rng(seed);
    for (int i = 0; i < count; ++i) {
        const Row r = rowAt(i, first, rng, count);
        // The payee is quoted; none of the payees holds a quote, so no escaping is needed.
        out << r.date.toString(QStringLiteral("MM/dd/yyyy")) << ",\"" << r.payee << "\"," << amount(r.cents) << ","
            << r.id << "\r\n";
    }
}

} // namespace StatementGenerator
