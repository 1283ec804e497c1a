#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <vector>

// The rows of a CSV file, held compactly: the cells' text as UTF-8, one block
// of rows after another, with where each cell and each row ends. A file of
// millions of short cells costs about its own size, not a string object per
// cell. A row is handed out as a fresh list of its cells; blocks already read
// can be let go while the rows after them are still being read.
class TCSVRows {
public:
    class const_iterator {
    public:
        using value_type = QStringList;
        using difference_type = qsizetype;
        const_iterator(const TCSVRows* rows, qsizetype row) : m_rows(rows), m_row(row) {}
        QStringList operator*() const { return m_rows->at(m_row); }
        const_iterator& operator++() {
            ++m_row;
            return *this;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const TCSVRows* m_rows;
        qsizetype m_row;
    };

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // The cells of a row; a row of a block let go reads as no cells.
    QStringList at(qsizetype row) const;
    QStringList last() const { return at(m_size - 1); }
    qsizetype cellCount(qsizetype row) const;
    // One cell, without reading the rest of its row; empty beyond the row's cells.
    QString cell(qsizetype row, qsizetype column) const;

    void append(const QStringList& cells);
    TCSVRows& operator<<(const QStringList& cells) {
        append(cells);
        return *this;
    }
    void clear();
    // Lets go of the blocks that hold only rows before `row`.
    void releaseBefore(qsizetype row);

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    static constexpr qsizetype kBlockRows = 1024;
    struct Block {
        QByteArray text;               // every cell's UTF-8, one after the other
        std::vector<quint32> cellEnds; // end of each cell in text
        std::vector<quint32> rowEnds;  // end of each row in cellEnds
        bool released = false;
    };
    // The cells [first, end) of a row within its block.
    std::pair<quint32, quint32> cellRange(const Block& b, qsizetype inBlock) const;
    static QString cellText(const Block& b, quint32 cell);

    std::vector<Block> m_blocks;
    qsizetype m_size = 0;
    qsizetype m_released = 0; // blocks let go, from the first
};

// A bank CSV file as read: the cells of its first line and of every further line.
struct TCSVFile {
    QStringList Headers;   // as read, not trimmed
    TCSVRows Rows;         // one entry per further line, in file order
    QVector<int> RowLines; // 1-based line of each row; empty: the line after the header
};

// Reads the whole file (see BankFileText for its encoding) and splits it into
// lines at CR, LF or CR LF; a line break at the very end adds no line. Every
// line is one record: a quoted cell never spans lines. Throws LedgroveError
// with the system's reason when the file cannot be read.
TCSVFile LoadCSVFile(const QString& fileName);
TCSVFile ParseCSVText(const QString& text);

// Cells of one line: only `delimiter` separates; blanks belong to the cells.
// A cell that begins with a double quote runs to the closing quote
// (delimiters inside stay, "" reads as one quote); text after the closing
// quote is kept with the cell, and a quote that never closes is read as an
// ordinary character. An empty line has no cells.
QStringList SplitCSVLine(const QString& line, QChar delimiter = QLatin1Char(','));

// Position of the first header equal to `name` (ASCII letters without regard
// to case); -1 when `name` is empty or not found.
int FindHeaderIndex(const QStringList& headers, const QString& name);

// The text up to its first blank, read in the user's short date format, then
// again with every "-" read as "/". Invalid date when neither reads.
QDate ParseCSVDate(const QString& text);

// The desktop's decimal mark, "." unless the user's region writes ",".
QChar DesktopDecimalMark();
