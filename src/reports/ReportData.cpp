/*
 * Finds a field's value by case-insensitive name; an unknown field or a short row gives an invalid
 * QVariant.
 */
#include "ReportData.h"

QVariant ReportData::value(const QVector<QVariant>& row, const QString& field) const {
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return row.value(i);
    return {};
}
