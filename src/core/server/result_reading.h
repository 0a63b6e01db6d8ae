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
// A date and time column read as text: "yyyy-MM-dd[ HH:mm[:ss[.fffffff]]][ +hh:mm]" ("T" for
// the space taken too), as datetime arrives from every driver and datetime2, datetimeoffset and
// date arrive as nvarchar from a down-level client. Decimals beyond milliseconds are cut; an
// offset gives a time with that offset, none a local time. Invalid when NULL or unreadable.
QDateTime parseServerDateTime(const std::optional<QString>& value);
// "yyyy-MM-ddTHH:mm:ss.mmm": the one text form SQL Server reads as the same datetime whatever
// the session's language and DATEFORMAT.
QString serverDateTimeLiteral(const QDateTime& when);
const ResultSet& firstResultSet(const StatementResult& result);
// The row's value in the named column; empty when the result has no such column.
QString columnText(const ResultSet& set, const std::vector<std::optional<QString>>& row,
                   const QString& column);

} // namespace corvane
