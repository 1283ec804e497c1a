#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A report project file ("*.rav"): Ledgrove's own JSON layout of one report.
//
//   {
//     "title": "Account Summary",
//     "connection": "dcAccountSummary",         data connection the rows come from
//     "orientation": "portrait" | "landscape",
//     "parameters": [ { "name": "DateRange" }, { "name": "Account", "label": "Account" } ],
//     "columns": [ { "field": "AcctName", "heading": "Account", "width": 30,
//                    "align": "left" | "right" | "center", "format": "text" | "date" | "0" | "#,##0.00" } ],
//     "totals": { "label": "Totals", "fields": [ "NetChange" ] },
//     "emptyText": "No transactions in this period.",
//     "chart": { "title": "...", "label": "{MonthName} {YearNum}", "emptyLabel": "(none)",
//                "series": [ { "field": "TotalIncome", "label": "Income", "color": "#2e7d32",
//                              "negativeColor": "#c62828", "negativeLabel": "Money out" } ] }
//   }
//
// Widths are relative weights of the table's width. A chart label is a
// template: "{A}" is field A's text, "{A|B}" the first of A and B that is not
// empty; a label that comes out blank is replaced by emptyLabel.
struct ReportColumn {
    QString field;
    QString heading;
    double width = 1;
    Qt::Alignment align = Qt::AlignLeft;
    QString format; // "text", "date", "0" or "#,##0.00"
};

struct ReportParameterLine {
    QString name;
    QString label; // printed before the value as "label: value"; empty: the value alone
};

struct ReportChartSeries {
    QString field;
    QString label;
    QString color;                        // as the project writes it: "#2e7d32", "green"
    std::optional<QString> negativeColor; // bars below zero, when given (with their own legend label)
    QString negativeLabel;
};

struct ReportChart {
    QString title;
    QString label;
    QString emptyLabel;
    std::vector<ReportChartSeries> series;
};

struct ReportDefinition {
    QString fileName; // of the project, for messages
    QString title;
    QString connection;
    bool landscape = false;
    std::vector<ReportParameterLine> parameters;
    std::vector<ReportColumn> columns;
    QString totalsLabel;
    QStringList totals;
    QString emptyText;
    std::optional<ReportChart> chart;

    // Reads a project from its JSON text. Throws LedgroveError naming
    // `fileName` when the text is not a valid project. Colours are checked
    // where they are drawn (ReportRenderer), the only place that knows them.
    static ReportDefinition fromJson(const QByteArray& json, const QString& fileName);
    // Fields the layout reads (columns, totals, chart), each once.
    QStringList fields() const;
};
