#include "core/server/driver_choice.h"

#include "core/server/server_error.h"

namespace corvane {

const QStringList& knownSqlServerDrivers()
{
    static const QStringList names{
        QStringLiteral("ODBC Driver 18 for SQL Server"),
        QStringLiteral("ODBC Driver 17 for SQL Server"),
        QStringLiteral("ODBC Driver 13.1 for SQL Server"),
        QStringLiteral("ODBC Driver 13 for SQL Server"),
        QStringLiteral("ODBC Driver 11 for SQL Server"),
        QStringLiteral("SQL Server Native Client 11.0"),
        QStringLiteral("SQL Server Native Client 10.0"),
        QStringLiteral("SQL Server"),
    };
    return names;
}

std::optional<QString> chooseDriver(const QStringList& installed)
{
    for (const QString& known : knownSqlServerDrivers()) {
        for (const QString& name : installed) {
            if (name.trimmed().compare(known, Qt::CaseInsensitive) == 0)
                return name.trimmed();
        }
    }
    return std::nullopt;
}

QString driverToUse(const QString& configured, const std::function<QStringList()>& listInstalled)
{
    if (!configured.trimmed().isEmpty())
        return configured;
    if (const std::optional<QString> chosen = chooseDriver(listInstalled()))
        return *chosen;
    throw ServerError(
        QStringLiteral("本机没有找到 SQL Server 的 ODBC 驱动程序 (找过: %1)。请安装 Microsoft "
                       "ODBC Driver 18 for SQL Server, 或在 corvane.ini 的 [Server] OdbcDriver "
                       "中写明要用的驱动程序")
            .arg(knownSqlServerDrivers().join(QStringLiteral(", "))),
        0);
}

} // namespace corvane
