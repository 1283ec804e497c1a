#pragma once

#include "ReportDefinition.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <vector>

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
