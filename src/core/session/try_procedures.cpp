#include "core/session/try_procedures.h"

#include "core/session/server_session.h"

namespace corvane {

bool tryListDatabases(ServerSession& session, QStringList& names)
{
    names.clear();
    try {
        names = session.server()->catalog().listDatabases();
        return true;
    } catch (const ServerError& e) {
        session.setLastFailure(e.error());
    }
    return false;
}

bool tryRebuildIndexes(ServerSession& session, const QString& database, const QString& schema,
                       const QString& table)
{
    try {
        session.server()->maintenance().rebuildTableIndexes(database, schema, table);
        return true;
    } catch (const ServerError& e) {
        session.setLastFailure(e.error());
    }
    return false;
}

} // namespace corvane
