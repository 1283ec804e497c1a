#pragma once

#include "Database.h"

class Currency;
class QDate;

// A statement object with named parameters and a materialised result, read
// row by row: set the text, bind parameters, open (rows) or exec (no rows),
// close. Changing the text closes the query and forgets its parameters.
class Query {
public:
    Query(Database& db, const QString& name, const QString& sql = QString());

    const QString& name() const { return m_name; }
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    const SqlParams& params() const { return m_params; }

    void open();
    int exec(); // returns the rows changed
    void close();
    bool isOpen() const { return m_open; }

    int rowCount() const { return int(m_result.rows.size()); }
    bool isEmpty() const { return m_result.rows.isEmpty(); }
    bool eof() const { return m_pos >= rowCount(); }
    void first() { m_pos = 0; }
    void next() { ++m_pos; }
    const SqlResult& result() const { return m_result; }

    // Values of the current row by column name (case-insensitive). Money
    // columns come back as integers of ten-thousandths: read them with asCurrency.
    QVariant value(const QString& column) const;
    bool isNull(const QString& column) const;
    QString asString(const QString& column) const;
    qint64 asInt(const QString& column) const;
    Currency asCurrency(const QString& column) const;
    QDate asDate(const QString& column) const;

private:
    Database& m_db;
    QString m_name;
    QString m_sql;
    SqlParams m_params;
    SqlResult m_result;
    int m_pos = 0;
    bool m_open = false;
};
