#include "core/server/restore_history_statements.h"

#include "core/server/management_server.h"
#include "core/server/odbc_connection.h"
#include "core/server/result_reading.h"
#include "core/server/sql_text.h"

namespace corvane {

QString RestoreHistoryStatements::serverClock()
{
    // datetime: the type restore_date has, so the comparison below is exact.
    const StatementResult result =
        m_server.connection().query(QStringLiteral("SELECT CAST(SYSDATETIME() AS datetime) AS now"),
                                    m_server.queryTimeoutSeconds());
    const ResultSet& set = firstResultSet(result);
    if (set.rows.empty())
        return {};
    // Written back in the form no DATEFORMAT misreads ("2024-01-02" is 2 January only under
    // ymd); a text this cannot read is handed back as it came.
    const std::optional<QString>& text = set.rows.front().front();
    const QDateTime clock = parseServerDateTime(text);
    return clock.isValid() ? serverDateTimeLiteral(clock) : optionalText(text);
}

QString RestoreHistoryStatements::databaseState(const QString& database)
{
    const StatementResult result = m_server.connection().query(
        QStringLiteral("SELECT state_desc FROM sys.databases WHERE name = ") +
            quoteLiteral(database),
        m_server.queryTimeoutSeconds());
    const ResultSet& set = firstResultSet(result);
    return set.rows.empty() ? QString() : optionalText(set.rows.front().front());
}

std::optional<RestoreHistoryEntry> RestoreHistoryStatements::restoreSince(const QString& database,
                                                                          const QString& since)
{
    const QString sql =
        QStringLiteral("SELECT h.restore_date, b.position, b.database_name "
                       "FROM msdb.dbo.restorehistory AS h "
                       "JOIN msdb.dbo.backupset AS b ON b.backup_set_id = h.backup_set_id "
                       "WHERE h.destination_database_name = ") +
        quoteLiteral(database) +
        QStringLiteral(" AND h.restore_type = 'D' AND h.restore_date >= CAST(") +
        quoteLiteral(since) + QStringLiteral(" AS datetime) ORDER BY h.restore_history_id DESC");
    const StatementResult result = m_server.connection().query(sql, m_server.queryTimeoutSeconds());
    const ResultSet& set = firstResultSet(result);
    if (set.rows.empty())
        return std::nullopt;
    const auto& row = set.rows.front();
    RestoreHistoryEntry entry;
    entry.restoreDate = columnText(set, row, QStringLiteral("restore_date"));
    entry.position = columnText(set, row, QStringLiteral("position")).toInt();
    entry.databaseName = columnText(set, row, QStringLiteral("database_name"));
    return entry;
}

} // namespace corvane
