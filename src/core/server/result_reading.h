#pragma once
// Reading the rows the statement groups get back: NULL as empty text, a missing result set as
// an empty one, columns by name where the server's column order is not ours.

#include "core/server/odbc_connection.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace corvane {

QString optionalText(const std::optional<QString>& value);
// "yyyy-MM-dd HH:mm:ss[.zzz]" or ISO; invalid when NULL or unreadable.
QDateTime parseServerDateTime(const std::optional<QString>& value);
const ResultSet& firstResultSet(const StatementResult& result);
// The row's value in the named column; empty when the result has no such column.
QString columnText(const ResultSet& set, const std::vector<std::optional<QString>>& row,
                   const QString& column);

} // namespace corvane
