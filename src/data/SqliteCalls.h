#pragma once

#include "VectorState.h"

#include <sqlite3.h>

// The data layer hands work to SQLite through these, never through
// sqlite3_step or sqlite3_exec directly: each first clears the vector state
// the rest of the program may have left behind (see VectorState.h), so that
// SQLite's own code runs at its full speed.
inline int stepStatement(sqlite3_stmt* stmt) {
    clearVectorUpperState();
    return sqlite3_step(stmt);
}

inline int execSql(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* context,
                   char** error) {
    clearVectorUpperState();
    return sqlite3_exec(db, sql, callback, context, error);
}
