#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// How each table file is brought from the layout of an older Ledgrove to the
// layout of Schema::tables(). A table file records the version of its layout
// in its header (PRAGMA user_version). Version 0, which files written before
// versions were recorded carry, is the first layout (version 1).
//
// Adding a column to a table means: the column in Schema.cpp, a migration
// here from the table's previous version, and a test that opens a fixture of
// the previous layout. A CSV mapping key brings its column and migration
// with its entry in CSVMapping.h.

struct Migration {
    QString table;
    int fromVersion;        // the file's version before; after it, fromVersion + 1
    QStringList statements; // run in one transaction; the table is attached under its own name
};

namespace Schema {

// Every migration of every table, in the order they apply.
const std::vector<Migration>& migrations();

// The version of `table`'s layout that this program writes: 1 plus the number
// of migrations of the table. Throws LedgroveError for an unknown table.
int currentVersion(const QString& table);

// A file's version as read from its header: 0 reads as 1.
inline int versionOfHeader(int userVersion) {
    return userVersion == 0 ? 1 : userVersion;
}

// The migrations that take `table` from `fromVersion` to currentVersion(), in order.
std::vector<const Migration*> migrationsFrom(const QString& table, int fromVersion);

// Where the copy of a table file is set aside before its migration:
// beside it, named "<Table>.nx1.v<old version>".
QString setAsidePath(const QString& tableFilePath, int oldVersion);

} // namespace Schema
