#pragma once
// Owning handles for SQLite's C API: a connection and a prepared statement, released on every
// path out of a function.

#include <memory>
#include <sqlite3.h>

namespace corvane {

struct SqliteConnectionCloser
{
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionCloser>;

struct SqliteStatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

} // namespace corvane
