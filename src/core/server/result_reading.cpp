#include "core/server/result_reading.h"

namespace corvane {

QString optionalText(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

QDateTime parseServerDateTime(const std::optional<QString>& value)
{
    if (!value)
        return {};
    QDateTime dt = QDateTime::fromString(*value, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        dt = QDateTime::fromString(*value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(*value, Qt::ISODateWithMs);
    return dt;
}

const ResultSet& firstResultSet(const StatementResult& result)
{
    static const ResultSet empty;
    return result.resultSets.empty() ? empty : result.resultSets.front();
}

QString columnText(const ResultSet& set, const std::vector<std::optional<QString>>& row,
                   const QString& column)
{
    const int index = set.columnIndex(column);
    return index < 0 ? QString() : optionalText(row[static_cast<size_t>(index)]);
}

} // namespace corvane
