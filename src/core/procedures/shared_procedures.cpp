#include "core/procedures/shared_procedures.h"

#include "core/server/sql_text.h"
#include "core/session/server_session.h"

namespace corvane {

namespace {
constexpr int catalogCheckCompleted = 2528;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString makeBackupFileName(const QString& databaseName, const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    return databaseName + QLatin1Char('_') + twoDigits(date.month()) + twoDigits(date.day()) +
           twoDigits(time.hour()) + twoDigits(time.minute()) + twoDigits(time.second()) +
           QStringLiteral(".bak");
}

QString quoteSql(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return quoted;
}

bool tryListDatabases(ServerSession& session, QStringList& names)
{
    names.clear();
    try {
        names = session.server()->listDatabases();
        return true;
    } catch (const ServerError& e) {
        session.setLastError(e.lastErrorText());
    }
    return false;
}

bool tryRebuildIndexes(ServerSession& session, const QString& database, const QString& schema,
                       const QString& table)
{
    try {
        session.server()->rebuildTableIndexes(database, schema, table);
        return true;
    } catch (const ServerError& e) {
        session.setLastError(e.lastErrorText());
    }
    return false;
}

bool isCatalogCheckClean(const ServerMessages& messages)
{
    for (const ServerMessage& m : messages) {
        if (m.number != catalogCheckCompleted)
            return false;
    }
    return true;
}

} // namespace corvane
