#include "core/server/registry_statements.h"

#include "core/server/sql_text.h"

namespace corvane {

QString registryInsertStatement(const QString& databaseName, const QString& accountSetName)
{
    return QStringLiteral("INSERT INTO ") + registryTableName +
           QStringLiteral(" ([dbname],[ztname]) VALUES(") + quoteLiteral(databaseName) +
           QLatin1Char(',') + quoteLiteral(accountSetName) + QLatin1Char(')');
}

QString registryListStatement()
{
    return QStringLiteral("SELECT * FROM ") + registryTableName +
           QStringLiteral(" ORDER BY [ztid]");
}

} // namespace corvane
