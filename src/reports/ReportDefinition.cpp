/*
 * Parses a report project's JSON into a ReportDefinition, checking required keys and known values
 * as it goes and throwing the program's error, with the file name, at the first problem. The
 * helpers in the anonymous namespace check single keys. fromJson walks the top level, then
 * parameters, columns, totals and the optional chart, in that order, so an error in an earlier
 * section is the one reported. fields() later derives from a parsed definition the distinct field
 * names its layout reads.
 */
#include "ReportDefinition.h"

#include "LedgroveError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Marked noreturn so that callers such as alignment() can end without a return statement after
// calling it.
[[noreturn]] void invalid(const QString& fileName, const QString& why) {
    throw LedgroveError(QStringLiteral("The report project \"%1\" is not valid: %2.").arg(fileName, why));
}

// A missing key, a non-string value and an empty string all read as empty here, so each is
// rejected the same way.
QString requiredText(const QJsonObject& o, const char* key, const QString& fileName, const QString& where) {
    const QString text = o.value(QLatin1String(key)).toString();
    if (text.isEmpty())
        invalid(fileName, QStringLiteral("%1 has no \"%2\"").arg(where, QLatin1String(key)));
    return text;
}

// An absent or empty align falls back to left; the match is case-sensitive, so "Right" is
// rejected.
Qt::Alignment alignment(const QString& text, const QString& fileName) {
    if (text.isEmpty() || text == QLatin1String("left"))
        return Qt::AlignLeft;
    if (text == QLatin1String("right"))
        return Qt::AlignRight;
    if (text == QLatin1String("center"))
        return Qt::AlignHCenter;
    invalid(fileName, QStringLiteral("unknown alignment \"%1\"").arg(text));
}

// Only these four exact strings pass, and an empty format becomes "text", so every parsed column
// carries a non-empty format.
QString format(const QString& text, const QString& fileName) {
    static const QStringList known = {QStringLiteral("text"), QStringLiteral("date"), QStringLiteral("0"),
                                      QStringLiteral("#,##0.00")};
    if (text.isEmpty())
        return QStringLiteral("text");
    if (!known.contains(text))
        invalid(fileName, QStringLiteral("unknown format \"%1\"").arg(text));
    return text;
}

} // namespace

ReportDefinition ReportDefinition::fromJson(const QByteArray& json, const QString& fileName) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        invalid(fileName, QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        invalid(fileName, QStringLiteral("the file holds no report object"));
    const QJsonObject root = doc.object();

    ReportDefinition d;
    d.fileName = fileName;
    d.title = requiredText(root, "title", fileName, QStringLiteral("the report"));
    d.connection = requiredText(root, "connection", fileName, QStringLiteral("the report"));
    const QString orientation = root.value(QLatin1String("orientation")).toString();
    // Orientation is optional: absent or empty means portrait, and any other word but the two
    // known ones is an error.
    if (!orientation.isEmpty() && orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        invalid(fileName, QStringLiteral("unknown orientation \"%1\"").arg(orientation));
    d.landscape = orientation == QLatin1String("landscape");
    d.emptyText = root.value(QLatin1String("emptyText")).toString();

    // A missing parameters key gives an empty array, so the report then prints no parameter lines.
    for (const QJsonValue& v : root.value(QLatin1String("parameters")).toArray()) {
        const QJsonObject p = v.toObject();
        d.parameters.push_back({requiredText(p, "name", fileName, QStringLiteral("a parameter")),
                                p.value(QLatin1String("label")).toString()});
    }

    const QJsonArray columns = root.value(QLatin1String("columns")).toArray();
    if (columns.isEmpty())
        invalid(fileName, QStringLiteral("the report has no columns"));
    for (const QJsonValue& v : columns) {
        const QJsonObject c = v.toObject();
        ReportColumn col;
        col.field = requiredText(c, "field", fileName, QStringLiteral("a column"));
        col.heading = c.value(QLatin1String("heading")).toString();
        col.width = c.value(QLatin1String("width")).toDouble(1);
        if (col.width <= 0)
            invalid(fileName, QStringLiteral("column \"%1\" has no width").arg(col.field));
        col.align = alignment(c.value(QLatin1String("align")).toString(), fileName);
        col.format = format(c.value(QLatin1String("format")).toString(), fileName);
        d.columns.push_back(col);
    }

    // totals is optional; each listed field must match a column's field without regard to case,
    // but it is stored as written.
    const QJsonObject totals = root.value(QLatin1String("totals")).toObject();
    d.totalsLabel = totals.value(QLatin1String("label")).toString();
    for (const QJsonValue& v : totals.value(QLatin1String("fields")).toArray()) {
        const QString field = v.toString();
        bool shown = false;
        for (const ReportColumn& c : d.columns)
            shown = shown || c.field.compare(field, Qt::CaseInsensitive) == 0;
        if (!shown)
            invalid(fileName, QStringLiteral("total \"%1\" is not one of the columns").arg(field));
        d.totals << field;
    }

    // The chart is tested with contains() rather than by value, so a chart that is present but not
    // an object reads as an empty object and fails on its missing label.
    if (root.contains(QLatin1String("chart"))) {
        const QJsonObject c = root.value(QLatin1String("chart")).toObject();
        ReportChart chart;
        chart.title = c.value(QLatin1String("title")).toString();
        chart.label = requiredText(c, "label", fileName, QStringLiteral("the chart"));
        chart.emptyLabel = c.value(QLatin1String("emptyLabel")).toString();
        for (const QJsonValue& v : c.value(QLatin1String("series")).toArray()) {
            const QJsonObject s = v.toObject();
            ReportChartSeries series;
            series.field = requiredText(s, "field", fileName, QStringLiteral("a chart series"));
            series.label = s.value(QLatin1String("label")).toString();
            // A series without a color gets a fixed default; colour strings are checked only by
            // the renderer.
            series.color = s.value(QLatin1String("color")).toString(QStringLiteral("#1f5f99"));
            // negativeColor stays unset when the key is absent, which makes negative bars use
            // color as well.
            if (s.contains(QLatin1String("negativeColor")))
                series.negativeColor = s.value(QLatin1String("negativeColor")).toString();
            series.negativeLabel = s.value(QLatin1String("negativeLabel")).toString();
            chart.series.push_back(series);
        }
        if (chart.series.empty())
            invalid(fileName, QStringLiteral("the chart has no series"));
        d.chart = chart;
    }
    return d;
}

// Duplicates are dropped without regard to case, keeping the first spelling met: column fields
// first, then chart series, then fields named in the label template. Totals add nothing new, since
// each must already be a column.
QStringList ReportDefinition::fields() const {
    QStringList out;
    auto add = [&out](const QString& f) {
        for (const QString& have : out)
            if (have.compare(f, Qt::CaseInsensitive) == 0)
                return;
        out << f;
    };
    for (const ReportColumn& c : columns)
        add(c.field);
    if (chart) {
        for (const ReportChartSeries& s : chart->series)
            add(s.field);
        QString label = chart->label;
        // Takes the text from each '{' up to the next '}' and adds every '|' alternative;
        // "{MonthName} {YearNum|Year}" adds MonthName, YearNum and Year. An unclosed '{' ends the
        // scan.
        for (qsizetype open = label.indexOf(QLatin1Char('{')); open >= 0;
             open = label.indexOf(QLatin1Char('{'), open + 1)) {
            const qsizetype close = label.indexOf(QLatin1Char('}'), open);
            if (close < 0)
                break;
            for (const QString& f : label.mid(open + 1, close - open - 1).split(QLatin1Char('|')))
                add(f.trimmed());
        }
    }
    return out;
}
