/*
 * Stores a CSV file's rows compactly and parses CSV text into headers and rows. TCSVRows groups
 * rows into blocks of kBlockRows rows. Each block keeps all its cells as one UTF-8 byte array:
 * cellEnds gives where each cell ends and rowEnds gives where each row's cells end, so reading a
 * cell means slicing the array and decoding the slice. releaseBefore drops blocks from the front
 * as a reader moves forward, and the rows of a dropped block then read as empty. ParseCSVText
 * splits text into lines and each line into cells with SplitCSVLine, taking the first line as the
 * headers.
 */
#include "CSVReader.h"

#include "BankFileText.h"
#include "DateReader.h"
#include "Dates.h"

#include <QLocale>

std::pair<quint32, quint32> TCSVRows::cellRange(const Block& b, qsizetype inBlock) const {
    // Row k of a block owns the cell indices from rowEnds[k-1] (0 for the first row) up to
    // rowEnds[k]; with rowEnds {3, 5}, the second row holds cells 3 and 4.
    return {inBlock == 0 ? 0 : b.rowEnds[std::size_t(inBlock - 1)], b.rowEnds[std::size_t(inBlock)]};
}

QString TCSVRows::cellText(const Block& b, quint32 cell) {
    // Cell ends are cumulative byte offsets into the block's text: with cellEnds {4, 4, 9}, cell 1
    // is empty and cell 2 is bytes 4 to 8.
    const quint32 from = cell == 0 ? 0 : b.cellEnds[cell - 1];
    return QString::fromUtf8(b.text.constData() + from, qsizetype(b.cellEnds[cell] - from));
}

QStringList TCSVRows::at(qsizetype row) const {
    Q_ASSERT(row >= 0 && row < m_size);
    const Block& b = m_blocks[std::size_t(row / kBlockRows)];
    QStringList cells;
    // A released block has lost its text, so its rows read as having no cells instead of indexing
    // arrays that are now empty.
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
    // A column past the row's end reads as empty, so short rows behave as if the missing trailing
    // cells were blank.
    return column < end - first ? cellText(b, first + quint32(column)) : QString();
}

void TCSVRows::append(const QStringList& cells) {
    // A new block is started whenever the row count reaches a multiple of kBlockRows, the very
    // first row included.
    if (m_size % kBlockRows == 0) {
        // The block just filled keeps only what it holds.
        if (!m_blocks.empty()) {
            Block& full = m_blocks.back();
            // Squeezing the block that was just filled frees the spare capacity its text and cell
            // arrays grew while rows were appended.
            full.text.squeeze();
            full.cellEnds.shrink_to_fit();
        }
        m_blocks.emplace_back();
        m_blocks.back().rowEnds.reserve(std::size_t(kBlockRows));
    }
    Block& b = m_blocks.back();
    for (const QString& cell : cells) {
        // Cells are stored as UTF-8 and decoded again on every read, which spends time on each
        // access to save memory.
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
    // A block is freed only when every row in it lies before `row`: were kBlockRows 1000,
    // releaseBefore(2500) would free blocks 0 and 1 and keep block 2, which holds rows 2000 to
    // 2999.
    for (; m_released < qsizetype(m_blocks.size()) && (m_released + 1) * kBlockRows <= row; ++m_released) {
        Block& block = m_blocks[std::size_t(m_released)];
        // Assigning an empty Block frees its storage; the flag makes later reads return empty.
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
        // A line ends at the first CR or LF, so a quoted cell cannot span lines and each physical
        // line is one row.
        while (to < length && text.at(to) != QLatin1Char('\r') && text.at(to) != QLatin1Char('\n'))
            ++to;
        const QStringList cells = SplitCSVLine(text.mid(from, to - from));
        // The first line becomes the headers even when it is empty; empty lines after it become
        // rows with no cells.
        if (first)
            file.Headers = cells;
        else
            file.Rows.append(cells);
        first = false;
        // CR followed by LF counts as one line end, and a lone CR or LF ends a line too, so
        // "a\r\nb" gives two lines, not three.
        if (to < length && text.at(to) == QLatin1Char('\r') && to + 1 < length && text.at(to + 1) == QLatin1Char('\n'))
            ++to;
        from = to + 1;
    }
    return file;
}

TCSVFile LoadCSVFile(const QString& fileName) {
    return ParseCSVText(BankFileText::read(fileName));
}

QStringList SplitCSVLine(const QString& line, QChar delimiter) {
    QStringList cells;
    // An empty line yields no cells at all, whereas a line holding only a delimiter yields two
    // empty cells.
    if (line.isEmpty())
        return cells;
    const qsizetype length = line.size();
    qsizetype i = 0;
    while (true) {
        QString cell;
        // Only a quote at the very start of a cell opens quoting; a quote anywhere else is kept as
        // text.
        if (i < length && line.at(i) == QLatin1Char('"')) {
            qsizetype k = i + 1;
            bool closed = false;
            QString quoted;
            while (k < length) {
                if (line.at(k) == QLatin1Char('"')) {
                    // A doubled quote inside the quotes stands for one quote character, so "a""b"
                    // reads as a"b.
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
        // Unquoted text, or what follows a closing quote, up to the next delimiter.
        const qsizetype comma = line.indexOf(delimiter, i);
        const qsizetype end = comma < 0 ? length : comma;
        // Text after a closing quote is added to the quoted part, so "ab"cd reads as abcd.
        if (end > i)
            cell += QStringView(line).mid(i, end - i);
        cells << cell;
        if (comma < 0)
            break;
        // A trailing delimiter leaves one more empty cell: "a," gives two cells.
        i = comma + 1;
    }
    return cells;
}

int FindHeaderIndex(const QStringList& headers, const QString& name) {
    if (name.isEmpty())
        return -1;
    const auto lower = [](QChar c) {
        // Only the ASCII letters A to Z are folded, so the match ignores case for plain letters
        // but compares accented letters exactly.
        return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
    };
    for (int i = 0; i < headers.size(); ++i) {
        const QString& h = headers.at(i);
        // Names of a different length cannot match and are skipped early; when headers repeat, the
        // first match wins.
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

QDate ParseCSVDate(const QString& text) {
    // Years before 1 or after 9999 (a "-2024" read as a year) are no dates a
    // register can hold.
    const auto inRange = [](const QDate& d) { return d.isValid() && d.year() >= 1 && d.year() <= 9999 ? d : QDate(); };
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // Only the text before the first space is read, which drops a time part such as "2024-01-15
    // 10:30".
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
    // When the region's formats fail, dashes are turned into slashes and the text is tried once
    // more, so "15-01-2024" is read a second time as "15/01/2024".
    return inRange(DateReader::readTyped(part.replace(QLatin1Char('-'), QLatin1Char('/'))));
}

QChar DesktopDecimalMark() {
    const QString dp = QLocale().decimalPoint();
    // Any decimal point other than a comma, including one longer than a character, is reported as
    // a full stop.
    return dp == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
}
