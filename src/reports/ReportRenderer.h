#pragma once

#include "ReportDefinition.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QVariant>
#include <QVector>
#include <vector>

class QPagedPaintDevice;
class QTextDocument;

// What one run of a report prints: its layout, its parameters and a copy of
// its rows, taken when the report was executed (an output may paint it again,
// as a print preview does when the page setup changes).
struct ReportData {
    ReportDefinition definition;
    QHash<QString, QString> parameters;  // name (lower case) → value
    QStringList fields;                  // the layout's fields, in definition.fields() order
    std::vector<QVector<QVariant>> rows; // values of `fields`, in the connection's order
    QDateTime printedAt;

    QString parameter(const QString& name) const { return parameters.value(name.toLower()); }
    QVariant value(const QVector<QVariant>& row, const QString& field) const;
};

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
