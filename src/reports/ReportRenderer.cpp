/*
 * Lays an executed report out as a rich-text document and paints it page by page on a paged
 * device. build() fills a QTextDocument with the title, the parameter lines, a table sized by
 * fit() and, when the project has one, a bar chart whose rows are inline objects drawn by
 * ChartRowHandler. fit() and pageLayout() both rest on columnNeeds(), which measures headings and
 * rigid cell text with TextMeasure independently of device resolution. print() builds the
 * document, attaches the chart handler and the device, then draws a running head, the page's body
 * slice and a footer for each page.
 */
#include "ReportRenderer.h"

#include "Currency.h"
#include "LedgroveError.h"
#include "ReportText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace {

// Colours of the printed page.
const QColor ink(0x1a, 0x1a, 0x1a);
const QColor titleInk(0x1f, 0x3a, 0x5f);
const QColor mutedInk(0x55, 0x5f, 0x6b);
const QColor negativeInk(0xb0, 0x1e, 0x1e);
const QColor headingFill(0xdd, 0xe5, 0xee);
const QColor stripeFill(0xf3, 0xf6, 0xf9);
const QColor totalFill(0xe8, 0xed, 0xf2);
const QColor ruleInk(0x8a, 0x99, 0xa8);

// Shared by the char formats, the chart font and TextMeasure, so measured text and laid-out text
// use the same family.
const QString fontFamily = QStringLiteral("DejaVu Sans");

// One bar row of a chart, drawn by ChartRowHandler as an inline object.
constexpr int ChartRowType = QTextFormat::UserObject + 1;
// Each chart row's data travels on its object's char format under these user property ids, and
// drawObject reads it back by the same ids.
enum ChartProperty {
    ChartLabel = QTextFormat::UserProperty + 1,
    ChartValues,  // QVariantList of double
    ChartTexts,   // QVariantList of QString, the values as printed
    ChartColors,  // QVariantList of QColor
    ChartMinimum, // the smallest value of the whole chart (at most 0)
    ChartMaximum, // the largest (at least 0)
};

// Sizes of a chart row, in points.
constexpr double barPoints = 9;
// A row is bars × barPoints tall plus one barGapPoints, split half above and half below the bars.
constexpr double barGapPoints = 4;
constexpr double chartFontPoints = 7.5;

// Registered on each document in print(); m_pt converts points to device units, so the sizes below
// are all given in points.
class ChartRowHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    ChartRowHandler(double pointToDevice, QObject* parent) : QObject(parent), m_pt(pointToDevice) {}

    // Width fills the page, or the text width when no page size is set, less two points; height
    // follows the bar count, e.g. two series give (2 × 9 + 4) × pt.
    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override {
        const int bars = int(format.property(ChartValues).toList().size());
        const double width = doc->pageSize().width() > 0 ? doc->pageSize().width() : doc->textWidth();
        return {std::max(0.0, width - 2 * m_pt), (bars * barPoints + barGapPoints) * m_pt};
    }

    void drawObject(QPainter* p, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
        const QVariantList values = format.property(ChartValues).toList();
        const QVariantList texts = format.property(ChartTexts).toList();
        const QVariantList colors = format.property(ChartColors).toList();
        const double lo = format.property(ChartMinimum).toDouble();
        const double hi = format.property(ChartMaximum).toDouble();

        p->save();
        QFont font(fontFamily);
        font.setPointSizeF(chartFontPoints);
        p->setFont(font);
        // The row is split into a label area of 30% of its width, a 6 pt gap, the plot, another 6
        // pt gap and a 70 pt column for the printed values.
        const double labelWidth = rect.width() * 0.30;
        const double valueWidth = 70 * m_pt;
        const double plotLeft = rect.left() + labelWidth + 6 * m_pt;
        const double plotWidth = std::max(1.0, rect.right() - valueWidth - 6 * m_pt - plotLeft);
        // Maps values linearly over the whole chart's range, so every row shares one scale; with
        // lo = -50 and hi = 150 zero sits a quarter of the way across. When lo equals hi, every x
        // is plotLeft.
        auto xOf = [&](double v) { return plotLeft + (hi > lo ? (v - lo) / (hi - lo) : 0) * plotWidth; };
        const double zero = xOf(0);
        const double top = rect.top() + barGapPoints * m_pt / 2;

        p->setPen(ink);
        // One label per row, centred vertically against all of its bars and elided to fit the
        // label area.
        const QRectF labelRect(rect.left(), top, labelWidth, values.size() * barPoints * m_pt);
        p->drawText(
            labelRect, Qt::AlignRight | Qt::AlignVCenter,
            p->fontMetrics().elidedText(format.property(ChartLabel).toString(), Qt::ElideRight, int(labelWidth)));
        for (qsizetype i = 0; i < values.size(); ++i) {
            const double v = values[i].toDouble();
            const QColor color = colors.value(i).value<QColor>();
            const double y = top + double(i) * barPoints * m_pt;
            // Each bar runs from the zero line to its value on either side, inset by one point top
            // and bottom so that adjacent bars stay apart.
            const QRectF bar(QPointF(std::min(zero, xOf(v)), y + 1 * m_pt),
                             QPointF(std::max(zero, xOf(v)), y + (barPoints - 1) * m_pt));
            p->fillRect(bar, color);
            p->setPen(v < 0 ? negativeInk : ink);
            p->drawText(QRectF(rect.right() - valueWidth, y, valueWidth, barPoints * m_pt),
                        Qt::AlignRight | Qt::AlignVCenter, texts.value(i).toString());
        }
        // The zero line runs through every row, so the rows read as one chart.
        p->setPen(QPen(ruleInk, 0.75 * m_pt));
        p->drawLine(QPointF(zero, rect.top()), QPointF(zero, rect.bottom()));
        p->restore();
    }

private:
    double m_pt;
};

// Builds every text style in the document; callers vary only size, weight and colour.
QTextCharFormat charFormat(double points, bool bold = false, const QColor& color = ink) {
    QTextCharFormat f;
    f.setFontFamilies({fontFamily});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setForeground(color);
    // No ligatures: "Inflows" must come back as typed when searched or copied.
    f.setFontStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Sets only alignment and vertical spacing; everything else keeps its defaults.
QTextBlockFormat blockFormat(Qt::Alignment align = Qt::AlignLeft, double top = 0, double bottom = 0) {
    QTextBlockFormat b;
    b.setAlignment(align);
    b.setTopMargin(top);
    b.setBottomMargin(bottom);
    return b;
}

// A chart label: "{A}" is field A's text, "{A|B}" the first of A and B that is not empty.
QString chartLabel(const ReportData& data, const QVector<QVariant>& row, const QString& pattern,
                   const QLocale& locale) {
    QString out;
    qsizetype pos = 0;
    // Copies the literal text between placeholders and, for each {A|B}, uses the first non-blank
    // alternative, formatting dates with "date" and other values with toString(). An unclosed '{'
    // is copied literally. With MonthName empty and YearNum 12, "{MonthName} {YearNum}" gives "
    // 12" here.
    while (pos < pattern.size()) {
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), pos);
        const qsizetype close = open < 0 ? -1 : pattern.indexOf(QLatin1Char('}'), open);
        if (open < 0 || close < 0) {
            out += pattern.mid(pos);
            break;
        }
        out += pattern.mid(pos, open - pos);
        for (const QString& field : pattern.mid(open + 1, close - open - 1).split(QLatin1Char('|'))) {
            const QVariant v = data.value(row, field.trimmed());
            const QString text = v.metaType().id() == QMetaType::QDate
                                     ? ReportText::formatValue(v, QStringLiteral("date"), locale)
                                     : v.toString();
            if (!text.trimmed().isEmpty()) {
                out += text;
                break;
            }
        }
        pos = close + 1;
    }
    // simplified() trims and collapses the spaces that empty placeholders leave, so " 12" becomes
    // "12" and an all-blank label becomes empty, which build() replaces with emptyLabel.
    return out.simplified();
}

// Missing and null values count as 0, so they draw no bar and leave the range unchanged.
double numberOf(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    return v.toDouble();
}

// Sizes of the table, in points at scale 1.
constexpr double tablePoints = 8.5;
constexpr double cellPaddingPoints = 2.25;
// Slack for the difference between measuring here and laying out on the device.
constexpr double fitSlackPoints = 2;
// The narrowest a wrapping text column may become, before its heading's words.
constexpr double textColumnPoints = 30;

// Text widths in points at a given size, measured once at a large pixel size
// so that the result does not depend on a device's resolution or hinting.
class TextMeasure {
public:
    // Both metrics are built once per TextMeasure, so columnNeeds() makes one and reuses it for
    // every cell.
    TextMeasure() : m_plain(font(false)), m_bold(font(true)) {}
    double width(const QString& text, double points, bool bold) const {
        // Scales the 1000-pixel advance down to points: a word 4200 px wide at 8.5 pt measures
        // 4200 × 8.5 / 1000 = 35.7 pt.
        return (bold ? m_bold : m_plain).horizontalAdvance(text) * points / measurePixels;
    }
    // The widest word of a text that may wrap between words.
    double widestWord(const QString& text, double points, bool bold) const {
        double w = 0;
        // Splits on spaces only; a heading without spaces counts as one word, and an empty heading
        // measures 0.
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            w = std::max(w, width(word, points, bold));
        return w;
    }

private:
    static constexpr int measurePixels = 1000;
    static QFont font(bool bold) {
        QFont f(fontFamily);
        f.setPixelSize(measurePixels);
        f.setBold(bold);
        // No hinting and no shaping keep widths proportional to size, matching the document's
        // no-shaping char formats.
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }
    QFontMetricsF m_plain;
    QFontMetricsF m_bold;
};

// Rigid columns (amounts, counts and dates) are sized by their widest value and never wrap; every
// other format is text that may wrap.
bool isRigid(const ReportColumn& column) {
    return column.format == QLatin1String("#,##0.00") || column.format == QLatin1String("0") ||
           column.format == QLatin1String("date");
}

// Page margins, in millimetres.
const QMarginsF pageMargins(15, 14, 15, 14);

} // namespace

// Colours are checked here, before any drawing, so a bad chart colour fails the whole report up
// front; a report without a chart skips the check.
ReportRenderer::ReportRenderer(ReportData data, const QLocale& locale) : m_data(std::move(data)), m_locale(locale) {
    if (!m_data.definition.chart)
        return;
    for (const ReportChartSeries& s : m_data.definition.chart->series)
        if (!QColor(s.color).isValid() || (s.negativeColor && !QColor(*s.negativeColor).isValid()))
            throw LedgroveError(QStringLiteral("The report project \"%1\" is not valid: chart series \"%2\" has an "
                                               "unknown colour.")
                                    .arg(m_data.definition.fileName, s.field));
}

QPageLayout ReportRenderer::pageLayout() const {
    // Letter for locales using the US measurement system, A4 otherwise.
    const bool usLetter = m_locale.measurementSystem() == QLocale::ImperialUSSystem;
    const QPageSize size(usLetter ? QPageSize::Letter : QPageSize::A4);
    bool landscape = m_data.definition.landscape;
    // A portrait project turns landscape when its columns' minimum widths at full size add up to
    // more than the portrait width between the margins; on A4 that is about 595 pt less 30 mm
    // (about 85 pt), which leaves about 510 pt.
    if (!landscape) {
        double needed = 0;
        for (const ColumnNeed& need : columnNeeds())
            needed += need.minimum;
        const double across = size.sizePoints().width() - (pageMargins.left() + pageMargins.right()) * 72 / 25.4;
        landscape = needed > across;
    }
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, pageMargins,
                       QPageLayout::Millimeter);
}

QString ReportRenderer::cellText(const QVector<QVariant>& row, const ReportColumn& column) const {
    return ReportText::formatValue(m_data.value(row, column.field), column.format, m_locale);
}

QVariant ReportRenderer::total(const ReportColumn& column) const {
    // Only columns named in totals get a total; the others return an invalid QVariant, which
    // callers read as having no total.
    if (!m_data.definition.totals.contains(column.field, Qt::CaseInsensitive))
        return {};
    // Money columns add Currency values as Currency; if any value has another non-null type, the
    // result becomes a double of both sums together.
    if (column.format == QLatin1String("#,##0.00")) {
        bool plainNumbers = false;
        Currency money;
        double number = 0;
        for (const auto& values : m_data.rows) {
            const QVariant v = m_data.value(values, column.field);
            if (v.metaType() == QMetaType::fromType<Currency>())
                money += v.value<Currency>();
            else if (v.isValid() && !v.isNull()) {
                plainNumbers = true;
                number += v.toDouble();
            }
        }
        return plainNumbers ? QVariant(number + money.toDouble()) : QVariant::fromValue(money);
    }
    // Every other format sums its values as whole numbers, and values that do not convert count as
    // 0.
    qint64 count = 0;
    for (const auto& values : m_data.rows)
        count += m_data.value(values, column.field).toLongLong();
    return count;
}

// Each column's minimum width in points at scale 1: the widest heading word, then, for rigid
// columns, the widest formatted cell and total, or at least textColumnPoints for text; padding on
// both sides and the slack are added. A 40 pt heading word on a text column gives 40 + 4.5 + 2 =
// 46.5 pt.
std::vector<ReportRenderer::ColumnNeed> ReportRenderer::columnNeeds() const {
    const TextMeasure measure;
    std::vector<ColumnNeed> needs;
    for (const ReportColumn& column : m_data.definition.columns) {
        ColumnNeed need;
        need.rigid = isRigid(column);
        // Headings wrap between words.
        double w = measure.widestWord(column.heading, tablePoints, true);
        if (need.rigid) {
            // Every cell of a rigid column is formatted and measured, so the cost grows with the
            // row count, and both pageLayout() and fit() call this.
            for (const auto& row : m_data.rows)
                w = std::max(w, measure.width(cellText(row, column), tablePoints, false));
            const QVariant sum = total(column);
            if (sum.isValid())
                w = std::max(w,
                             measure.width(ReportText::formatValue(sum, column.format, m_locale), tablePoints, true));
        } else {
            w = std::max(w, textColumnPoints);
        }
        need.minimum = w + 2 * cellPaddingPoints + fitSlackPoints;
        needs.push_back(need);
    }
    return needs;
}

// points is the table width available, in points. When the minimums exceed it, all of them shrink
// by one factor so that they fit exactly, and build() shrinks the text by the same scale.
ReportRenderer::Fit ReportRenderer::fit(double points) const {
    const std::vector<ColumnNeed> needs = columnNeeds();
    const std::vector<ReportColumn>& columns = m_data.definition.columns;
    Fit f;
    double needed = 0;
    double weights = 0;
    for (size_t i = 0; i < needs.size(); ++i) {
        needed += needs[i].minimum;
        weights += columns[i].width;
    }
    if (needed > points && needed > 0)
        f.scale = points / needed;
    // Each column its share by weight; one that needs more takes it from the
    // columns that have some to spare, in proportion to what they spare.
    std::vector<double> minimum;
    for (const ColumnNeed& need : needs)
        minimum.push_back(need.minimum * f.scale);
    f.widths.resize(needs.size());
    double deficit = 0;
    double spare = 0;
    for (size_t i = 0; i < needs.size(); ++i) {
        // Each column first gets its share by weight; columns short of their scaled minimum add to
        // deficit, the others add their surplus to spare. E.g. 300 pt, weights 1 and 2, minimums
        // 150 and 50: shares 100 and 200, deficit 50, spare 150.
        f.widths[i] = weights > 0 ? points * columns[i].width / weights : 0;
        if (f.widths[i] < minimum[i])
            deficit += minimum[i] - f.widths[i];
        else
            spare += f.widths[i] - minimum[i];
    }
    // Short columns rise to their minimum, and each column with surplus gives up the same fraction
    // deficit/spare of it; in the example the second column loses 150 × 50/150 = 50, so the widths
    // are 150 and 150.
    for (size_t i = 0; i < needs.size(); ++i) {
        if (f.widths[i] < minimum[i])
            f.widths[i] = minimum[i];
        else if (spare > 0)
            f.widths[i] -= (f.widths[i] - minimum[i]) * std::min(1.0, deficit / spare);
    }
    return f;
}

void ReportRenderer::build(QTextDocument& doc, double pt, double width) const {
    const ReportDefinition& def = m_data.definition;
    // A zero document margin, so content begins at the edge of the device's paintable area.
    doc.setDocumentMargin(0);
    QFont base(fontFamily);
    base.setPointSizeF(9);
    doc.setDefaultFont(base);

    QTextCursor c(&doc);
    c.setBlockFormat(blockFormat(Qt::AlignLeft, 0, 2));
    c.insertText(def.title, charFormat(17, true, titleInk));
    // One block per parameter line; a parameter that was never set prints as an empty value, after
    // its label when there is one.
    for (const ReportParameterLine& line : def.parameters) {
        const QString value = m_data.parameter(line.name);
        c.insertBlock(blockFormat(Qt::AlignLeft, 1, 0));
        if (!line.label.isEmpty())
            c.insertText(line.label + QStringLiteral(": "), charFormat(10.5, true, mutedInk));
        c.insertText(value, charFormat(10.5, false, ink));
    }

    // With no rows, neither the table nor the chart is built: only the project's empty text, or a
    // fixed sentence when the project has none.
    if (m_data.rows.empty()) {
        c.insertBlock(blockFormat(Qt::AlignLeft, 14, 0));
        QTextCharFormat italic = charFormat(10, false, mutedInk);
        italic.setFontItalic(true);
        c.insertText(def.emptyText.isEmpty() ? QStringLiteral("No rows for this period.") : def.emptyText, italic);
        return;
    }

    // The table: headings (repeated on every page), rows, totals.
    c.insertBlock(blockFormat(Qt::AlignLeft, 10, 0), charFormat(4));
    const int columns = int(def.columns.size());
    const bool hasTotals = !def.totals.isEmpty();
    const int rows = 1 + int(m_data.rows.size()) + (hasTotals ? 1 : 0);
    // width is in device units and pt is device units per point, so width / pt is the width in
    // points that fit() expects.
    const Fit fitted = fit(width / pt);
    double fittedWidth = 0;
    for (double w : fitted.widths)
        fittedWidth += w;
    QVector<QTextLength> widths;
    // Widths are given to the table as percentages of their sum, so the table spans the full width
    // even when the fitted widths do not add up to it exactly.
    for (double w : fitted.widths)
        widths << QTextLength(QTextLength::PercentageLength, fittedWidth > 0 ? 100.0 * w / fittedWidth : 0);
    // The text shrinks by the same factor as the columns; a fit scale of 0.8 prints the table at
    // 6.8 pt.
    const double points = tablePoints * fitted.scale;
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellSpacing(0);
    // Table lengths are laid out in pixels of 1/96 inch, scaled to the device.
    tf.setCellPadding(cellPaddingPoints * fitted.scale * 96 / 72);
    tf.setHeaderRowCount(1);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setColumnWidthConstraints(widths);
    tf.setBorderCollapse(true);
    QTextTable* table = c.insertTable(rows, columns, tf);

    // Sets one cell's fill, optional rules and block format, then writes its text; the column's
    // alignment applies unless leftAligned is set, as it is for the totals label.
    auto fillCell = [&](int row, int col, const QString& text, const QTextCharFormat& cf, const QColor& fill,
                        double topRule, double bottomRule, bool leftAligned = false) {
        QTextTableCell cell = table->cellAt(row, col);
        QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        if (fill.isValid())
            cellFormat.setBackground(fill);
        if (topRule > 0) {
            cellFormat.setTopBorder(topRule);
            cellFormat.setTopBorderBrush(ruleInk.darker(130));
            cellFormat.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        }
        if (bottomRule > 0) {
            cellFormat.setBottomBorder(bottomRule);
            cellFormat.setBottomBorderBrush(ruleInk.darker(130));
            cellFormat.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        }
        cell.setFormat(cellFormat);
        QTextCursor cc = cell.firstCursorPosition();
        QTextBlockFormat bf = blockFormat(leftAligned ? Qt::AlignLeft : def.columns[size_t(col)].align);
        // An amount, number or date is never broken over two lines.
        bf.setNonBreakableLines(!leftAligned && row > 0 && isRigid(def.columns[size_t(col)]));
        cc.setBlockFormat(bf);
        cc.insertText(text, cf);
    };

    const QTextCharFormat headingFormat = charFormat(points, true, titleInk);
    for (int col = 0; col < columns; ++col)
        fillCell(0, col, def.columns[size_t(col)].heading, headingFormat, headingFill, 0, 1);

    const QTextCharFormat plain = charFormat(points);
    const QTextCharFormat negative = charFormat(points, false, negativeInk);
    for (size_t r = 0; r < m_data.rows.size(); ++r) {
        const QVector<QVariant>& values = m_data.rows[r];
        // Odd data rows get the stripe; the invalid QColor leaves even rows unfilled.
        const QColor fill = r % 2 == 1 ? stripeFill : QColor();
        for (int col = 0; col < columns; ++col) {
            const ReportColumn& column = def.columns[size_t(col)];
            const QVariant v = m_data.value(values, column.field);
            const bool money = column.format == QLatin1String("#,##0.00");
            // Only money columns print negatives in red; counts and dates always use plain ink.
            fillCell(int(r) + 1, col, cellText(values, column), money && ReportText::isNegative(v) ? negative : plain,
                     fill, 0, 0);
        }
    }

    if (hasTotals) {
        const int totalRow = rows - 1;
        const QTextCharFormat bold = charFormat(points, true);
        const QTextCharFormat boldNegative = charFormat(points, true, negativeInk);
        // The first column without a total takes the totals label, and later ones stay blank.
        bool labelled = false;
        for (int col = 0; col < columns; ++col) {
            const ReportColumn& column = def.columns[size_t(col)];
            const QVariant sum = total(column);
            QString text;
            bool below = false;
            bool label = false;
            if (sum.isValid()) {
                text = ReportText::formatValue(sum, column.format, m_locale);
                below = ReportText::isNegative(sum);
            } else if (!labelled) {
                text = def.totalsLabel;
                labelled = true;
                label = true;
            }
            fillCell(totalRow, col, text, below ? boldNegative : bold, totalFill, 1.5, 0, label);
        }
        // The label spans the columns before the first total.
        int firstTotal = 0;
        while (firstTotal < columns && !def.totals.contains(def.columns[size_t(firstTotal)].field, Qt::CaseInsensitive))
            ++firstTotal;
        // Merges only when two or more columns come before the first total; with the first total
        // in the fourth column, cells 0 to 2 merge so the label reads across them.
        if (firstTotal > 1)
            table->mergeCells(totalRow, 0, 1, firstTotal);
    }
    // Leaves the table, so the chart's blocks follow it instead of landing inside its last cell.
    c.movePosition(QTextCursor::End);

    if (!def.chart)
        return;
    const ReportChart& chart = *def.chart;
    c.insertBlock(blockFormat(Qt::AlignLeft, 18, 4));
    c.insertText(chart.title, charFormat(11, true, titleInk));
    // The legend names the series by their colours.
    c.insertBlock(blockFormat(Qt::AlignLeft, 0, 6));
    for (const ReportChartSeries& s : chart.series) {
        // A filled square in the series' colour, and in its negative colour when it has one, comes
        // before each legend label.
        c.insertText(QStringLiteral("\u25A0 "), charFormat(9, false, QColor(s.color)));
        c.insertText(s.label + QStringLiteral("    "), charFormat(8.5, false, mutedInk));
        if (s.negativeColor) {
            c.insertText(QStringLiteral("\u25A0 "), charFormat(9, false, QColor(*s.negativeColor)));
            c.insertText(s.negativeLabel + QStringLiteral("    "), charFormat(8.5, false, mutedInk));
        }
    }

    // The range starts at 0, so lo ≤ 0 ≤ hi always holds: the zero line is always inside the plot,
    // and data that are all positive start at its left edge.
    double lo = 0;
    double hi = 0;
    for (const auto& values : m_data.rows)
        for (const ReportChartSeries& s : chart.series) {
            const double v = numberOf(m_data.value(values, s.field));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    QTextBlockFormat rowBlock = blockFormat();
    // Single line height, so row blocks add no extra leading around their objects.
    rowBlock.setLineHeight(100, QTextBlockFormat::SingleHeight);
    for (const auto& values : m_data.rows) {
        QTextCharFormat object;
        object.setObjectType(ChartRowType);
        QString label = chartLabel(m_data, values, chart.label, m_locale);
        if (label.isEmpty())
            label = chart.emptyLabel;
        QVariantList numbers;
        QVariantList texts;
        QVariantList colors;
        for (const ReportChartSeries& s : chart.series) {
            const QVariant v = m_data.value(values, s.field);
            const double number = numberOf(v);
            numbers << number;
            // Every chart value is printed in the money format.
            texts << ReportText::formatValue(v, QStringLiteral("#,##0.00"), m_locale);
            // A negative value takes negativeColor when the series has one, and the series colour
            // otherwise.
            colors << QColor(number < 0 && s.negativeColor ? *s.negativeColor : s.color);
        }
        object.setProperty(ChartLabel, label);
        object.setProperty(ChartValues, numbers);
        object.setProperty(ChartTexts, texts);
        object.setProperty(ChartColors, colors);
        object.setProperty(ChartMinimum, lo);
        object.setProperty(ChartMaximum, hi);
        c.insertBlock(rowBlock);
        // Each row is one object replacement character whose char format carries the row's data to
        // ChartRowHandler.
        c.insertText(QString(QChar::ObjectReplacementCharacter), object);
    }
}

// Paints every page on device and returns the page count; throws when the painter cannot begin on
// the device.
int ReportRenderer::print(QPagedPaintDevice* device) const {
    QPainter p;
    if (!p.begin(device))
        throw LedgroveError(QStringLiteral("The report \"%1\" could not be printed.").arg(m_data.definition.title));
    // Device units per point, from the vertical logical resolution; 1200 dpi gives 16.67 units per
    // point.
    const double pt = device->logicalDpiY() / 72.0;
    const double width = device->width();
    const double height = device->height();
    // Each page keeps 24 pt for the running head and 20 pt for the footer, and the document's page
    // height is what remains.
    const double headHeight = 24 * pt;
    const double footHeight = 20 * pt;
    const double bodyHeight = height - headHeight - footHeight;

    // The content goes in before the layout exists: a layout present while a
    // long table is filled would lay the table out again after every cell.
    QTextDocument doc;
    build(doc, pt, width);
    // The handler must be registered before pageCount() lays the document out, because
    // intrinsicSize() gives each chart row its height.
    doc.documentLayout()->registerHandler(ChartRowType, new ChartRowHandler(pt, &doc));
    // Lays out against the device, so line and page breaks match what is drawn.
    doc.documentLayout()->setPaintDevice(device);
    doc.setPageSize(QSizeF(width, bodyHeight));
    // At least one page, so an empty document still prints its head and footer.
    const int pages = std::max(1, doc.pageCount());

    QFont small(fontFamily);
    small.setPointSizeF(7.5);
    const QString stamp = QStringLiteral("Printed ") + ReportText::printStamp(m_data.printedAt, m_locale);
    // Every page names the report, its account and its period.
    QStringList headParts{m_data.definition.title};
    // Parameters with empty values are left out of the running head, so no empty separator
    // appears.
    for (const ReportParameterLine& line : m_data.definition.parameters)
        if (!m_data.parameter(line.name).isEmpty())
            headParts << m_data.parameter(line.name);
    const QString runningHead = QStringLiteral("Ledgrove \u2014 ") + headParts.join(QStringLiteral(" \u00B7 "));
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device->newPage();
        p.save();
        p.setFont(small);
        p.setPen(mutedInk);
        const QRectF head(0, 0, width, headHeight - 8 * pt);
        // The head is elided to three quarters of the width, leaving room for the stamp at the
        // right.
        p.drawText(head, Qt::AlignLeft | Qt::AlignTop,
                   p.fontMetrics().elidedText(runningHead, Qt::ElideRight, int(width * 0.75)));
        p.drawText(head, Qt::AlignRight | Qt::AlignTop, stamp);
        p.setPen(QPen(ruleInk, 0.5 * pt));
        p.drawLine(QPointF(0, headHeight - 10 * pt), QPointF(width, headHeight - 10 * pt));
        p.setPen(mutedInk);
        p.drawText(QRectF(0, height - footHeight + 6 * pt, width, footHeight - 6 * pt),
                   Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
        p.restore();

        // Page n shows the document slice that starts at n × bodyHeight: the painter moves down
        // past the head, clips to the body, then moves up by the slices already printed, so
        // document coordinates land in the body area.
        p.save();
        p.translate(0, headHeight);
        p.setClipRect(QRectF(0, 0, width, bodyHeight));
        p.translate(0, -page * bodyHeight);
        doc.drawContents(&p, QRectF(0, page * bodyHeight, width, bodyHeight));
        p.restore();
    }
    p.end();
    return pages;
}

#include "ReportRenderer.moc"
