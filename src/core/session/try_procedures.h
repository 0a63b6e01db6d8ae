#pragma once
// The Try... procedures on the session's server object: each returns a success flag and leaves
// the failure in LastError without showing anything.

#include <QString>
#include <QStringList>

namespace corvane {

class ServerSession;

// The databases of the session's connected server, in the server's order (0-based list; the
// dialogs' 1-based numbering is theirs). `names` is left empty on failure.
bool tryListDatabases(ServerSession& session, QStringList& names);
bool tryRebuildIndexes(ServerSession& session, const QString& database, const QString& schema,
                       const QString& table);

} // namespace corvane
