/*
 * Wraps one Database statement as a cursor: SQL text and named parameters are kept until run,
 * open() buffers every result row and the accessors read the current row by column name. setSql()
 * closes the result and drops the parameters, so parameters are set after the text and before
 * open() or exec().
 */
#include "Query.h"

#include "Currency.h"
#include "Dates.h"
#include "LedgroveError.h"

#include <cmath>

Query::Query(Database& db, const QString& name, const QString& sql) : m_db(db), m_name(name), m_sql(sql) {}

void Query::setSql(const QString& sql) {
    close();
    m_sql = sql;
    m_params.clear();
}

void Query::setParam(const QString& name, const QVariant& value) {
    m_params.insert(name, value);
}

void Query::open() {
    // Closing first means a query that throws leaves the Query closed, not holding the previous
    // rows.
    close();
    m_result = m_db.query(m_sql, m_params);
    m_pos = 0;
    m_open = true;
}

int Query::exec() {
    close();
    return m_db.exec(m_sql, m_params);
}

void Query::close() {
    m_result = SqlResult();
    m_pos = 0;
    m_open = false;
}

QVariant Query::value(const QString& column) const {
    if (!m_open || eof())
        throw LedgroveError(QStringLiteral("%1: no current row").arg(m_name));
    const int c = m_result.columnIndex(column);
    if (c < 0)
        throw LedgroveError(QStringLiteral("%1: Field '%2' not found").arg(m_name, column));
    return m_result.rows[m_pos][c];
}

bool Query::isNull(const QString& column) const {
    const QVariant v = value(column);
    return !v.isValid() || v.isNull();
}

QString Query::asString(const QString& column) const {
    return value(column).toString();
}

qint64 Query::asInt(const QString& column) const {
    return value(column).toLongLong();
}

Currency Query::asCurrency(const QString& column) const {
    const QVariant v = value(column);
    // A REAL column is rounded to the nearest raw unit (12.6 gives raw 13); integers are taken as
    // raw ten-thousandths as they stand.
    if (v.metaType().id() == QMetaType::Double)
        return Currency::fromRaw(std::llround(v.toDouble()));
    return Currency::fromRaw(v.toLongLong());
}

QDate Query::asDate(const QString& column) const {
    return Dates::fromIso(value(column).toString());
}
