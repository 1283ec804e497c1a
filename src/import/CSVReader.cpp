#include "CSVReader.h"

#include "BankFileText.h"
#include "DateReader.h"
#include "Dates.h"
#include "ImportCommon.h"
#include "LedgroveError.h"

#include <QLocale>

std::pair<quint32, quint32> TCSVRows::cellRange(const Block& b, qsizetype inBlock) const {
    return {inBlock == 0 ? 0 : b.rowEnds[std::size_t(inBlock - 1)], b.rowEnds[std::size_t(inBlock)]};
}

QString TCSVRows::cellText(const Block& b, quint32 cell) {
    const quint32 from = cell == 0 ? 0 : b.cellEnds[cell - 1];
    return QString::fromUtf8(b.text.constData() + from, qsizetype(b.cellEnds[cell] - from));
}

QStringList TCSVRows::at(qsizetype row) const {
    Q_ASSERT(row >= 0 && row < m_size);
    const Block& b = m_blocks[std::size_t(row / kBlockRows)];
    QStringList cells;
    if (b.released)
        return cells;
    const auto [first, end] = cellRange(b, row % kBlockRows);
    cells.reserve(end - first);
    for (quint32 c = first; c < end; ++c)
        cells << cellText(b, c);
    return cells;
}

qsizetype TCSVRows::cellCount(qsizetype row) const {
    Q_ASSERT(row >= 0 && row < m_size);
    const Block& b = m_blocks[std::size_t(row / kBlockRows)];
    if (b.released)
        return 0;
    const auto [first, end] = cellRange(b, row % kBlockRows);
    return end - first;
}

QString TCSVRows::cell(qsizetype row, qsizetype column) const {
    Q_ASSERT(row >= 0 && row < m_size);
    const Block& b = m_blocks[std::size_t(row / kBlockRows)];
    if (b.released || column < 0)
        return {};
    const auto [first, end] = cellRange(b, row % kBlockRows);
    return column < end - first ? cellText(b, first + quint32(column)) : QString();
}

void TCSVRows::append(const QStringList& cells) {
    if (m_size % kBlockRows == 0) {
        // The block just filled keeps only what it holds.
        if (!m_blocks.empty()) {
            Block& full = m_blocks.back();
            full.text.squeeze();
            full.cellEnds.shrink_to_fit();
        }
        m_blocks.emplace_back();
        m_blocks.back().rowEnds.reserve(std::size_t(kBlockRows));
    }
    Block& b = m_blocks.back();
    for (const QString& cell : cells) {
        b.text += cell.toUtf8();
        b.cellEnds.push_back(quint32(b.text.size()));
    }
    b.rowEnds.push_back(quint32(b.cellEnds.size()));
    ++m_size;
}

void TCSVRows::clear() {
    m_blocks.clear();
    m_size = 0;
    m_released = 0;
}

void TCSVRows::releaseBefore(qsizetype row) {
    for (; m_released < qsizetype(m_blocks.size()) && (m_released + 1) * kBlockRows <= row; ++m_released) {
        Block& block = m_blocks[std::size_t(m_released)];
        block = Block();
        block.released = true;
    }
}

TCSVFile ParseCSVText(const QString& text) {
    TCSVFile file;
    const qsizetype length = text.size();
    qsizetype from = 0;
    bool first = true;
    while (from < length) {
        qsizetype to = from;
        while (to < length && text.at(to) != QLatin1Char('\r') && text.at(to) != QLatin1Char('\n'))
            ++to;
        const QStringList cells = SplitCSVLine(text.mid(from, to - from));
        if (first)
            file.Headers = cells;
        else
            file.Rows.append(cells);
        first = false;
        if (to < length && text.at(to) == QLatin1Char('\r') && to + 1 < length && text.at(to + 1) == QLatin1Char('\n'))
            ++to;
        from = to + 1;
    }
    return file;
}

TCSVFile LoadCSVFile(const QString& fileName) {
    return ParseCSVText(BankFileText::read(fileName));
}

QStringList SplitCSVLine(const QString& line) {
    QStringList cells;
    if (line.isEmpty())
        return cells;
    const qsizetype length = line.size();
    qsizetype i = 0;
    while (true) {
        QString cell;
        if (i < length && line.at(i) == QLatin1Char('"')) {
            qsizetype k = i + 1;
            bool closed = false;
            QString quoted;
            while (k < length) {
                if (line.at(k) == QLatin1Char('"')) {
                    if (k + 1 < length && line.at(k + 1) == QLatin1Char('"')) {
                        quoted += QLatin1Char('"');
                        k += 2;
                        continue;
                    }
                    closed = true;
                    ++k;
                    break;
                }
                quoted += line.at(k++);
            }
            // A quote that never closes is an ordinary character: the cell
            // and the ones after it are read as if it were not there, so the
            // row keeps its amounts rather than swallowing the rest of the line.
            if (closed) {
                cell = quoted;
                i = k;
            }
        }
        // Unquoted text, or what follows a closing quote, up to the next comma.
        const qsizetype comma = line.indexOf(QLatin1Char(','), i);
        const qsizetype end = comma < 0 ? length : comma;
        if (end > i)
            cell += QStringView(line).mid(i, end - i);
        cells << cell;
        if (comma < 0)
            break;
        i = comma + 1;
    }
    return cells;
}

int FindHeaderIndex(const QStringList& headers, const QString& name) {
    if (name.isEmpty())
        return -1;
    const auto lower = [](QChar c) {
        return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
    };
    for (int i = 0; i < headers.size(); ++i) {
        const QString& h = headers.at(i);
        if (h.size() != name.size())
            continue;
        bool same = true;
        for (qsizetype k = 0; k < h.size() && same; ++k)
            same = lower(h.at(k)) == lower(name.at(k));
        if (same)
            return i;
    }
    return -1;
}

Currency ParseCurrencyText(const QString& text) {
    QString s = text.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')')))
        s = QLatin1Char('-') + s.mid(1, s.size() - 2);
    s.remove(QLatin1Char('$'));
    s.remove(QLatin1Char(','));
    const auto value = ReadCurrencyValue(s);
    if (!value)
        throw LedgroveError(QStringLiteral("Invalid currency value: %1").arg(text));
    return *value;
}

QDate ParseCSVDate(const QString& text) {
    // Years before 1 or after 9999 (a "-2024" read as a year) are no dates a
    // register can hold.
    const auto inRange = [](const QDate& d) { return d.isValid() && d.year() >= 1 && d.year() <= 9999 ? d : QDate(); };
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    QString part = space < 0 ? text : text.left(space);
    if (part.isEmpty())
        return {};
    // "2024-01-15" means that day in every region: read at once, without
    // trying the region's formats first (a file holds one date a row).
    if (part.size() == 10)
        if (const QDate iso = Dates::fromIso(part); iso.isValid())
            return inRange(iso);
    const QDate d = inRange(DateReader::readTyped(part));
    if (d.isValid())
        return d;
    return inRange(DateReader::readTyped(part.replace(QLatin1Char('-'), QLatin1Char('/'))));
}

namespace {

// Marks that set the direction of text and other characters that show
// nothing; bank exports put them around amounts in right-to-left languages.
bool isInvisible(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) ||
           u == 0xFEFF || u == 0x200B;
}

bool isBlank(QChar c) {
    return c.isSpace() || c.unicode() == 0x00A0 || c.unicode() == 0x202F || isInvisible(c);
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSign(QChar c) {
    return c == QLatin1Char('-') || c == QLatin1Char('+') || c == QChar(0x2212);
}

bool isCurrencyChar(QChar c) {
    return c.isLetter() || c.category() == QChar::Symbol_Currency || c.isMark();
}

} // namespace

std::optional<Currency> ReadBankAmount(const QString& text, QChar decimal) {
    // Blanks and invisible marks at either end go; inside, they separate the
    // currency from the number or group the number's digits.
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    bool negative = false;
    if (to - from >= 2 && text.at(from) == QLatin1Char('(') && text.at(to - 1) == QLatin1Char(')')) {
        negative = true;
        ++from;
        --to;
    }
    // A currency before the number is one whole token: letters, symbols and
    // a "." inside or after an abbreviation ("EUR", "$", "CHF", "د.إ", "Fr."),
    // with signs and blanks around it in any order ("-$220.00", "$-12.00",
    // "EUR -4,50", "- $220.00").
    int signs = 0;
    bool currencySeen = false;
    while (from < to) {
        const QChar c = text.at(from);
        if (isBlank(c)) {
            ++from;
        } else if (isSign(c)) {
            if (++signs > 1)
                return std::nullopt;
            negative = negative != (c != QLatin1Char('+'));
            ++from;
        } else if (isCurrencyChar(c) && !currencySeen) {
            currencySeen = true;
            while (from < to && (isCurrencyChar(text.at(from)) ||
                                 (text.at(from) == QLatin1Char('.') && from + 1 < to &&
                                  (isCurrencyChar(text.at(from + 1)) || isBlank(text.at(from + 1))))))
                ++from;
        } else {
            break;
        }
    }
    // A currency after the number, the same way ("4,50 €", "4.750 د.إ", "12 CHF").
    bool trailing = false;
    while (to > from) {
        const QChar c = text.at(to - 1);
        if (isBlank(c)) {
            --to;
        } else if (!trailing &&
                   (isCurrencyChar(c) || (c == QLatin1Char('.') && to - 2 > from && text.at(to - 2).isLetter()))) {
            trailing = true;
            if (c == QLatin1Char('.'))
                --to;
            while (to > from && (isCurrencyChar(text.at(to - 1)) || (text.at(to - 1) == QLatin1Char('.') &&
                                                                     to - 1 > from && isCurrencyChar(text.at(to - 2)))))
                --to;
        } else {
            break; // "12.00-" and other trailing marks stay unreadable
        }
    }
    // The number: digits, one decimal mark, and thousands separators (the
    // other mark, an apostrophe, a blank) that each group three digits (two in
    // lakh grouping, before another separator) and never follow the decimal
    // mark: "-4,50" or "1.234,56" read with a decimal point are unreadable,
    // not -450.00 or -1.23.
    const QChar thousands = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const auto isSeparator = [&](QChar c) {
        return c == thousands || c == QLatin1Char('\'') || c == QChar(0x2019) || isBlank(c);
    };
    QString number;
    number.reserve(to - from);
    bool seenDecimal = false;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (isSeparator(c)) {
            if (number.isEmpty())
                return std::nullopt;
            qsizetype digits = 0;
            while (i + 1 + digits < to && isDigit(text.at(i + 1 + digits)))
                ++digits;
            const qsizetype next = i + 1 + digits;
            const bool anotherSeparator = next < to && isSeparator(text.at(next));
            if (seenDecimal || !(digits == 3 || (digits == 2 && anotherSeparator)))
                return std::nullopt;
            continue;
        }
        seenDecimal = seenDecimal || c == decimal;
        if (!isDigit(c) && c != decimal)
            return std::nullopt;
        number += c;
    }
    if (number.isEmpty())
        return std::nullopt;
    const std::optional<Currency> value = ReadDecimalValue(number, decimal);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

QChar DesktopDecimalMark() {
    const QString dp = QLocale().decimalPoint();
    return dp == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
}
