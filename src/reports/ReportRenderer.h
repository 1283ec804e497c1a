#pragma once

#include "ReportData.h"

#include <QLocale>
#include <QPageLayout>

class QPagedPaintDevice;
class QTextDocument;

// Lays a report out as a QTextDocument (title, printed parameters, a table of
// rows with headings and totals, an optional bar chart) and paints it on the
// pages of any paged device: a PDF writer or a printer. Every page carries a
// running head (title, print stamp) and "Page n of m".
//
// Amounts, numbers and dates never wrap inside their cells: each such column
// is at least as wide as its widest text (heading words, rows, total); text
// columns give up width for them. When the columns cannot fit across a
// portrait page the report goes landscape, and when they cannot fit across
// that either the table's text shrinks until they do.
class ReportRenderer {
public:
    // Throws LedgroveError naming the project when a chart colour is not one
    // Qt knows.
    explicit ReportRenderer(ReportData data, const QLocale& locale = QLocale());

    const ReportData& data() const { return m_data; }
    // Letter in the United States, A4 elsewhere; the project's orientation,
    // or landscape when the table does not fit across a portrait page.
    QPageLayout pageLayout() const;

    // How the table fits a page `points` wide: the scale of its text (1 when
    // nothing had to shrink) and each column's width in points.
    struct Fit {
        double scale = 1;
        std::vector<double> widths;
    };
    Fit fit(double points) const;
    // Paints every page on `device` (already set up with its page layout) and
    // returns the number of pages. Throws LedgroveError when the device
    // cannot be painted on (a PDF file that cannot be written).
    int print(QPagedPaintDevice* device) const;

private:
    void build(QTextDocument& doc, double pt, double width) const;
    // What each column must have at scale 1, in points, and what it would like.
    struct ColumnNeed {
        double minimum = 0;
        bool rigid = false; // amounts, numbers, dates: never narrower than their text
    };
    std::vector<ColumnNeed> columnNeeds() const;
    QString cellText(const QVector<QVariant>& row, const ReportColumn& column) const;
    QVariant total(const ReportColumn& column) const;

    ReportData m_data;
    QLocale m_locale;
};
