#pragma once
// What SQLite answered, in words an operator can act on; the file is always named.

#include "core/outcome/error.h"

#include <QString>

#include <sqlite3.h>

namespace corvane {

QString shownPath(const QString& path);

// `code` is SQLite's (extended) result code, kept as the error's number.
Error describe(int code, const QString& sqliteMessage, const QString& path);
// The same with the connection's own message and extended code, when there is a connection.
Error describe(sqlite3* db, int code, const QString& path);

} // namespace corvane
