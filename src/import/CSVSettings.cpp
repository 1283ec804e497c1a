/*
 * Stores one CSV settings row per account in the CSVSettings table and turns a bank file's text
 * into rows with those settings, guessing whatever a setting leaves empty. SplitCSV cuts the text
 * into line spans, takes the delimiter and header line from the settings or from GuessDelimiter
 * and GuessHeaderLine over the first 200 lines, and fills a TCSVLayout. GuessDecimalMark and
 * GuessDateOrder then examine that layout's rows. ParseBankDate reads one date in a given order,
 * and GuessHeaderLine and GuessDateOrder test cells with it. DecodeCSVBytes produces the text from
 * the file's bytes before any of this.
 */
#include "CSVSettings.h"

#include "BankFileText.h"
#include "BooksSession.h"
#include "CSVImport.h"
#include "Dates.h"
#include "ImportCommon.h"
#include "Schema.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <map>

namespace {

// Name of the settings table, used both for the existence check and for creating it from the
// schema.
const QString kTable = QStringLiteral("CSVSettings");

// Where each line of the text starts and how long it is (CR, LF or CR LF
// end a line; a break at the very end adds none): a file's lines without a
// copy of them.
struct LineSpan {
    qsizetype from = 0;
    qsizetype length = 0;
};
// Example: "a\r\nb\n\nc" gives {0,1}, {3,1}, {5,0}, {6,1}. CR LF counts as one break, an empty
// line keeps a zero-length span, and a lone CR also ends a line.
QVector<LineSpan> lineSpans(const QString& text) {
    QVector<LineSpan> spans;
    const qsizetype length = text.size();
    qsizetype from = 0;
    while (from < length) {
        qsizetype to = from;
        while (to < length && text.at(to) != QLatin1Char('\r') && text.at(to) != QLatin1Char('\n'))
            ++to;
        spans.append({from, to - from});
        if (to < length && text.at(to) == QLatin1Char('\r') && to + 1 < length && text.at(to + 1) == QLatin1Char('\n'))
            ++to;
        from = to + 1;
    }
    return spans;
}

// Month 1 to 12 for an English name, 0 for anything else. A name shorter than three letters never
// matches. Otherwise it matches an abbreviation, the full name, or any start of the full name,
// checked from January on, so "Septem" is September.
int monthNumber(const QString& name) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString n = name.toLower();
    if (n.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        const QString full = QLocale(QLocale::English).monthName(i + 1).toLower();
        if (n == QLatin1String(names[i]) || n == full || (n.size() >= 3 && full.startsWith(n)) ||
            (n == QLatin1String("sept") && i == 8))
            return i + 1;
    }
    return 0;
}

} // namespace

// Defaults come back both when the books have no such table and when the account has no row. With
// several rows for the account, the earliest by rowid wins. The cells are read by position, so
// they follow the SELECT list's order.
TCSVSettings LoadCSVSettings(BooksSession& session, int account) {
    TCSVSettings s;
    if (!session.tableFileExists(kTable))
        return s;
    const SqlResult r = session.database().query(
        QStringLiteral("SELECT csvDelimiter, csvHeaderLine, csvDateOrder, csvDecimal, csvEncoding, csvIndicatorCol, "
                       "csvIndicatorDebit, csvIndicatorCredit FROM CSVSettings WHERE csvAccount = :Account "
                       "ORDER BY rowid LIMIT 1"),
        {{QStringLiteral("Account"), account}});
    if (r.rows.isEmpty())
        return s;
    const SqlRow& v = r.rows[0];
    s.Delimiter = v[0].toString();
    s.HeaderLine = v[1].toInt();
    s.DateOrder = v[2].toString();
    s.Decimal = v[3].toString();
    s.Encoding = v[4].toString();
    s.IndicatorCol = v[5].toString();
    s.IndicatorDebit = v[6].toString();
    s.IndicatorCredit = v[7].toString();
    return s;
}

// The DELETE ahead of the INSERT leaves a single row per account, which is what LoadCSVSettings
// reads back.
void SaveCSVSettings(BooksSession& session, int account, const TCSVSettings& s) {
    Database& db = session.database();
    if (!session.tableFileExists(kTable))
        db.createTable(Schema::require(kTable));
    // A null string is bound as an empty one, so an empty setting still means "look at the file"
    // on the next load.
    const SqlParams params{
        {QStringLiteral("Account"), account},
        {QStringLiteral("Delimiter"), s.Delimiter.isNull() ? QStringLiteral("") : s.Delimiter},
        {QStringLiteral("HeaderLine"), s.HeaderLine},
        {QStringLiteral("DateOrder"), s.DateOrder.isNull() ? QStringLiteral("") : s.DateOrder},
        {QStringLiteral("Decimal"), s.Decimal.isNull() ? QStringLiteral("") : s.Decimal},
        {QStringLiteral("Encoding"), s.Encoding.isNull() ? QStringLiteral("") : s.Encoding},
        {QStringLiteral("IndCol"), s.IndicatorCol.isNull() ? QStringLiteral("") : s.IndicatorCol},
        {QStringLiteral("IndDebit"), s.IndicatorDebit.isNull() ? QStringLiteral("") : s.IndicatorDebit},
        {QStringLiteral("IndCredit"), s.IndicatorCredit.isNull() ? QStringLiteral("") : s.IndicatorCredit}};
    db.exec(QStringLiteral("DELETE FROM CSVSettings WHERE csvAccount = :Account"), params);
    db.exec(
        QStringLiteral("INSERT INTO CSVSettings (csvAccount, csvDelimiter, csvHeaderLine, csvDateOrder, csvDecimal, "
                       "csvEncoding, csvIndicatorCol, csvIndicatorDebit, csvIndicatorCredit) VALUES (:Account, "
                       ":Delimiter, :HeaderLine, :DateOrder, :Decimal, :Encoding, :IndCol, :IndDebit, :IndCredit)"),
        params);
}

// Only no name or the lower-cased names "windows-1252" and "utf-8" go straight to BankFileText.
// Any other name, not just "iso-8859-1", falls back to Latin-1 when the bytes are neither marked
// nor valid UTF-8.
QString DecodeCSVBytes(const QByteArray& bytes, const QString& encoding) {
    const QString e = encoding.toLower();
    if (e.isEmpty() || e == QLatin1String("windows-1252") || e == QLatin1String("utf-8"))
        return BankFileText::decode(bytes); // BOM, UTF-8, else Windows-1252
    // ISO-8859-1, unless a BOM or valid UTF-8 says otherwise.
    if (CSVBytesAreUnicode(bytes))
        return BankFileText::decode(bytes);
    return QString::fromLatin1(bytes);
}

// The marks checked are UTF-8 EF BB BF and UTF-16 FF FE or FE FF. Without one, the whole buffer is
// decoded as UTF-8 only to see whether an error occurs. Empty or pure ASCII bytes count as
// Unicode, which changes nothing, since Latin-1 reads ASCII the same way.
bool CSVBytesAreUnicode(const QByteArray& bytes) {
    const auto b = [&](int i) { return static_cast<unsigned char>(bytes.at(i)); };
    const bool bom = (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) ||
                     (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF)));
    if (bom)
        return true;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    (void)QString(utf8.decode(bytes));
    return !utf8.hasError();
}

// All three candidates compete in one running best, so a later delimiter must split more lines
// evenly, or as many lines into more cells, to replace an earlier one. Example: 40 lines of 6
// cells at ";" beat 12 lines of 2 cells at ",". When no candidate yields more than one cell, ","
// stays.
QChar GuessDelimiter(const QStringList& lines) {
    QChar best = QLatin1Char(',');
    int bestScore = 0, bestCells = 0;
    for (const QChar d : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')}) {
        std::map<int, int> counts; // cells per line -> lines
        for (const QString& line : lines.mid(0, 200))
            if (!line.trimmed().isEmpty())
                ++counts[int(SplitCSVLine(line, d).size())];
        for (const auto& [cells, n] : counts)
            if (cells > 1 && (n > bestScore || (n == bestScore && cells > bestCells))) {
                best = d;
                bestScore = n;
                bestCells = cells;
            }
    }
    return best;
}

int GuessHeaderLine(const QStringList& lines, QChar delimiter) {
    const int scan = int(std::min<qsizetype>(lines.size(), 200));
    QVector<int> widths(scan);
    std::map<int, int> counts; // cells per line -> lines
    for (int i = 0; i < scan; ++i) {
        widths[i] = lines.at(i).trimmed().isEmpty() ? 0 : int(SplitCSVLine(lines.at(i), delimiter).size());
        if (widths[i] > 1)
            ++counts[widths[i]];
    }
    int tableWidth = 0, most = 0;
    for (const auto& [cells, n] : counts)
        if (n > most || (n == most && cells > tableWidth)) {
            tableWidth = cells;
            most = n;
        }
    const auto holdsDate = [&](int i) {
        for (const QString& cell : SplitCSVLine(lines.at(i), delimiter))
            for (const char* order : {"ymd", "dmy", "mdy"})
                if (ParseBankDate(cell, QLatin1String(order)).isValid())
                    return true;
        return false;
    };
    // A trailing delimiter on the header or the data lines makes them differ by one cell.
    for (int i = 0; i < scan; ++i) {
        // With no line wider than one cell the threshold stays 2 and no line qualifies, so the
        // result is 1 (0 for no lines).
        if (widths[i] < std::max(2, tableWidth - 1) || !holdsDate(i))
            continue;
        for (int h = i - 1; h >= 0; --h)
            if (widths[h] > 0)
                return h + 1;
        return 0;
    }
    return lines.isEmpty() ? 0 : 1;
}

// The search by name covers every line, not only the first 200, and takes the first line with a
// cell equal to the trimmed name. A header number beyond the last line means no header. Rows are
// the lines after the header, or all lines without one, with blank lines kept as rows without
// cells.
TCSVLayout SplitCSV(const QString& text, const TCSVSettings& settings, const QString& dateColumn) {
    TCSVLayout out;
    const QVector<LineSpan> spans = lineSpans(text);
    const auto line = [&](qsizetype i) { return text.mid(spans.at(i).from, spans.at(i).length); };
    // The guesses look at the first lines only.
    QStringList head;
    for (qsizetype i = 0; i < spans.size() && i < 200; ++i)
        head << line(i);
    out.Delimiter = settings.Delimiter.isEmpty() ? GuessDelimiter(head) : settings.Delimiter.at(0);
    int header = settings.HeaderLine; // 1-based, 0 auto, -1 none
    if (header == 0) {
        // -2 keeps "not found by name" apart from -1, which means no header.
        header = -2;
        if (!dateColumn.isEmpty())
            for (qsizetype i = 0; i < spans.size(); ++i)
                if (FindHeaderIndex(SplitCSVLine(line(i), out.Delimiter), dateColumn.trimmed()) >= 0) {
                    header = int(i) + 1;
                    break;
                }
        if (header == -2)
            header = GuessHeaderLine(head, out.Delimiter);
    }
    if (header > spans.size())
        header = 0;
    int width = 0;
    if (header > 0) {
        out.HeaderLine = header;
        out.File.Headers = SplitCSVLine(line(header - 1), out.Delimiter);
        // A header cell is compared trimmed: banks pad them.
        for (QString& h : out.File.Headers)
            h = h.trimmed();
    }
    // A header of 0 or -1 starts the rows at the first line. A header N starts them at index N,
    // the line after it.
    const qsizetype rows = spans.size() - std::max(header, 0);
    out.RowLines.reserve(rows);
    out.File.RowLines.reserve(rows);
    for (qsizetype i = std::max(header, 0); i < spans.size(); ++i) {
        const QStringList cells = SplitCSVLine(line(i), out.Delimiter);
        width = std::max(width, int(cells.size()));
        out.File.Rows.append(cells);
        out.RowLines.append(int(i) + 1);
        out.File.RowLines.append(int(i) + 1);
    }
    // Without a header the names run up to the widest row, so every cell of every row has a column
    // name.
    if (header <= 0)
        for (int c = 1; c <= width; ++c)
            out.File.Headers << QStringLiteral("Column %1").arg(c);
    return out;
}

// Each cell in the given columns votes for a comma when it ends in a digit, a comma and one or two
// digits, and votes for a point likewise. Trailing non-digits such as " EUR" are allowed unless
// they hold the other mark. "1.234,56" votes comma, "1,234.56" votes point, and "1,000" votes
// neither. Columns beyond a row are skipped.
QString GuessDecimalMark(const TCSVFile& file, const QList<int>& amountColumns) {
    static const QRegularExpression comma(QStringLiteral("\\d,\\d{1,2}(\\D*)$"));
    static const QRegularExpression point(QStringLiteral("\\d\\.\\d{1,2}(\\D*)$"));
    int commas = 0, points = 0;
    for (qsizetype r = 0; r < file.Rows.size(); ++r)
        for (int col : amountColumns) {
            if (col < 0 || col >= file.Rows.cellCount(r))
                continue;
            const QString cell = file.Rows.cell(r, col).trimmed();
            const auto c = comma.match(cell);
            const auto p = point.match(cell);
            if (c.hasMatch() && !c.captured(1).contains(QLatin1Char('.')))
                ++commas;
            if (p.hasMatch() && !p.captured(1).contains(QLatin1Char(',')))
                ++points;
        }
    // Mixed votes or no votes give an empty answer.
    if (commas > 0 && points == 0)
        return QStringLiteral(",");
    if (points > 0 && commas == 0)
        return QStringLiteral(".");
    return {};
}

// Example with "mdy": "01/15/2024 8:30 PM" splits into 01, 15, 2024, 8:30, PM. The two time parts
// are dropped, and the date reads as 15 January 2024. "15 Jan 2024" reads with "dmy" through the
// month name.
QDate ParseBankDate(const QString& text, const QString& order) {
    QString s = text.trimmed();
    // A time after a "T" that follows a digit (2024-01-15T08:30:00).
    static const QRegularExpression isoTime(QStringLiteral("(\\d)T\\d.*$"));
    s.replace(isoTime, QStringLiteral("\\1"));
    static const QRegularExpression separators(QStringLiteral("[/\\-. ,]+"));
    QStringList parts = s.split(separators, Qt::SkipEmptyParts);
    // A time of day after the date: hh:mm[:ss], with or without AM/PM.
    while (parts.size() > 3 && (parts.last().contains(QLatin1Char(':')) ||
                                parts.last().compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0 ||
                                parts.last().compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0))
        parts.removeLast();
    // A date written without separators: 20240115 (ymd), 15012024 (dmy, mdy).
    static const QRegularExpression compact(QStringLiteral("^\\d{8}$"));
    // An eight-digit run is cut by the order: "ymd" as 4, 2, 2, any other as 2, 2, 4. So
    // "15012024" with "dmy" becomes 15, 01, 2024.
    if (parts.size() == 1 && compact.match(parts.first()).hasMatch() && order.size() == 3) {
        const QString p = parts.first();
        parts = order.startsWith(QLatin1Char('y')) ? QStringList{p.left(4), p.mid(4, 2), p.mid(6, 2)}
                                                   : QStringList{p.left(2), p.mid(2, 2), p.mid(4, 4)};
    }
    // Anything other than three parts, or an order not three letters long, is no date.
    if (parts.size() != 3 || order.size() != 3)
        return {};
    int day = 0, month = 0, year = 0;
    bool yearDigits4 = false;
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts.at(i);
        bool isNumber = false;
        const int n = p.toInt(&isNumber);
        // A letter other than d, m or y makes the text unreadable. A repeated letter leaves a
        // missing part at 0, which QDate rejects.
        switch (order.at(i).unicode()) {
        case 'd':
            if (!isNumber || p.size() > 2)
                return {};
            day = n;
            break;
        case 'm':
            // A month of three or more characters goes to monthNumber, so "001" or an unknown name
            // gives 0 and an invalid date.
            month = isNumber && p.size() <= 2 ? n : monthNumber(p);
            break;
        case 'y':
            if (!isNumber || (p.size() != 2 && p.size() != 4))
                return {};
            year = n;
            yearDigits4 = p.size() == 4;
            break;
        default:
            return {};
        }
    }
    // Two-digit years pivot at 70: "69" is 2069, "70" is 1970.
    if (!yearDigits4)
        year += year < 70 ? 2000 : 1900;
    // QDate rejects impossible days, so 31/02/2024 reads as invalid rather than rolling over.
    const QDate d(year, month, day);
    return d.isValid() ? d : QDate();
}

// Only the first d, M and y of the format are compared: "dd.MM.yyyy" gives "dmy" and "yyyy-MM-dd"
// gives "ymd". A format missing any of them gives "mdy".
QString DesktopDateOrder() {
    // The form the register shows and reads (ISO without regional settings).
    const QString f = Dates::shortFormat();
    const qsizetype d = f.indexOf(QLatin1Char('d')), m = f.indexOf(QLatin1Char('M')), y = f.indexOf(QLatin1Char('y'));
    if (d < 0 || m < 0 || y < 0)
        return QStringLiteral("mdy");
    if (y < m && m < d)
        return QStringLiteral("ymd");
    return d < m ? QStringLiteral("dmy") : QStringLiteral("mdy");
}

// The preferred order is tried first, followed by those of mdy, dmy, ymd not already listed.
// Example with "mdy" preferred: "03/04/2024" reads as mdy and dmy. Then "25/04/2024" fails mdy,
// which leaves dmy as the only order that never failed, and it is returned at once.
QString GuessDateOrder(const TCSVFile& file, int dateColumn, const QString& preferred) {
    QStringList orders{preferred};
    for (const char* o : {"mdy", "dmy", "ymd"})
        if (!orders.contains(QLatin1String(o)))
            orders << QString::fromLatin1(o);
    const qsizetype n = orders.size();
    QVector<int> read(n, 0);
    QVector<bool> failed(n, false);
    for (qsizetype r = 0; r < file.Rows.size(); ++r) {
        if (dateColumn < 0 || dateColumn >= file.Rows.cellCount(r))
            continue;
        const QString date = file.Rows.cell(r, dateColumn);
        QVector<bool> ok(n);
        bool any = false;
        for (qsizetype i = 0; i < n; ++i)
            any = (ok[i] = ParseBankDate(date, orders.at(i)).isValid()) || any;
        if (!any)
            continue; // a balance line, a repeated header: no order reads it
        for (qsizetype i = 0; i < n; ++i) {
            read[i] += ok[i] ? 1 : 0;
            failed[i] = failed[i] || !ok[i];
        }
        // Once a single order has read every date so far, the others are wrong.
        if (std::count(failed.cbegin(), failed.cend(), false) == 1)
            return orders.at(std::find(failed.cbegin(), failed.cend(), false) - failed.cbegin());
    }
    // Several orders read every date (or none does): the preferred one among
    // those, else the one that reads the most.
    for (qsizetype i = 0; i < n; ++i)
        if (!failed[i] && read[i] > 0)
            return orders.at(i);
    // On a tie in counts the earlier order in the list wins, the preferred one first.
    const qsizetype best = std::max_element(read.cbegin(), read.cend()) - read.cbegin();
    return read[best] > 0 ? orders.at(best) : preferred;
}
