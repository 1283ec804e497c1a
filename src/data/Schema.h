#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// The whole schema of the books as data: every table, its columns, indexes and
// default order. DDL is generated from it; views and the attach logic read it.

enum class ColumnType {
    AutoInc,  // INTEGER PRIMARY KEY AUTOINCREMENT
    Integer,  // signed 32-bit
    SmallInt, // signed 16-bit
    Text,     // text of at most `size` characters (0 = unbounded)
    Memo,     // free text of several lines
    Currency, // INTEGER ten-thousandths
    Float,    // REAL
    Date,     // TEXT YYYY-MM-DD
    Boolean,  // INTEGER 0/1
};

struct ColumnDef {
    QString name;
    ColumnType type;
    int size = 0; // characters, for Text
    bool required = false;
};

struct IndexDef {
    QString name;
    QStringList columns;
    bool unique = false;
    QString description;
    QString where; // a partial index's condition (SQL over the table's columns); empty: every row
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
    QString defaultIndex; // empty: rows in the order stored
    bool createdAtStartup = true;
    // Rows a fresh table starts with (column name → value), e.g. the counters.
    std::vector<std::vector<std::pair<QString, QVariant>>> seedRows = {};
    // A table that books of an earlier layout do not have: opening them adds it.
    bool addedLater = false;

    const ColumnDef* column(const QString& name) const; // case-insensitive; null if absent
    int columnIndex(const QString& name) const;         // -1 if absent
    const IndexDef* index(const QString& name) const;   // case-insensitive; null if absent
};

namespace Schema {

// All tables, in the order CreateMissingTables visits the ten start-up tables
// followed by the ones the program provides beside them.
const std::vector<TableDef>& tables();
const TableDef* table(const QString& name);   // case-insensitive; null if unknown
const TableDef& require(const QString& name); // throws LedgroveError if unknown

// The ten tables created when the accounts file is missing, in creation order.
QStringList startupTables();

// CREATE TABLE / CREATE INDEX statements for a table living in the attached
// schema of the same name.
QStringList createStatements(const TableDef& table);

} // namespace Schema
