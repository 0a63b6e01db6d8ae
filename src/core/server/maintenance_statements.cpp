#include "core/server/maintenance_statements.h"

#include "core/server/management_server.h"
#include "core/server/odbc_connection.h"
#include "core/server/progress_sink.h"
#include "core/server/sql_text.h"

namespace corvane {

ServerMessages MaintenanceStatements::executeInDatabase(const QString& database,
                                                        const QString& command)
{
    const QString use =
        QStringLiteral("USE ") + quoteIdentifier(database) + QStringLiteral(";\r\n");
    return m_server.connection().execute(use + command).messages;
}

void MaintenanceStatements::checkpointDatabase(const QString& database)
{
    executeInDatabase(database, QStringLiteral("CHECKPOINT"));
}

ServerMessages MaintenanceStatements::rebuildTableIndexes(const QString& database,
                                                          const QString& schema,
                                                          const QString& table,
                                                          ProgressSink* progress)
{
    const QString sql = QStringLiteral("ALTER INDEX ALL ON ") + quoteIdentifier(database) +
                        QLatin1Char('.') + quoteIdentifier(schema) + QLatin1Char('.') +
                        quoteIdentifier(table) + QStringLiteral(" REBUILD");
    if (progress != nullptr)
        progress->reportStep(table);
    return m_server.runMaintenance(sql, progress, false);
}

ServerMessages MaintenanceStatements::shrinkDatabase(const QString& database, int targetFreePercent,
                                                     ProgressSink* progress)
{
    quoteIdentifier(database); // the same name rules as everywhere
    const QString sql = QStringLiteral("DBCC SHRINKDATABASE (") + quoteLiteral(database) +
                        QStringLiteral(", ") + QString::number(qBound(0, targetFreePercent, 100)) +
                        QStringLiteral(")");
    return m_server.runMaintenance(sql, progress, true);
}

ServerMessages MaintenanceStatements::checkCatalog(const QString& database, ProgressSink* progress)
{
    quoteIdentifier(database);
    const QString sql =
        QStringLiteral("DBCC CHECKCATALOG (") + quoteLiteral(database) + QStringLiteral(")");
    return m_server.runMaintenance(sql, progress, false);
}

ServerMessages MaintenanceStatements::checkDatabase(const QString& database, ProgressSink* progress)
{
    const QString sql = QStringLiteral("DBCC CHECKDB (") + quoteIdentifier(database) +
                        QStringLiteral(") WITH NO_INFOMSGS");
    return m_server.runMaintenance(sql, progress, false);
}

} // namespace corvane
