#pragma once

#include "core/server/server_message.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace corvane {

class ServerSession;

// "ZT001" at 5 March 08:07:09 -> "ZT001_0305080709.bak" (month, day, hour, minute, second; no
// year).
QString makeBackupFileName(const QString& databaseName, const QDateTime& now);
// Every "'" doubled (for SQL string literals).
QString quoteSql(const QString& text);

// The databases of the session's connected server, in the server's order (0-based list; the
// dialogs' 1-based numbering is theirs). False with LastError set on failure; `names` is then
// left empty.
bool tryListDatabases(ServerSession& session, QStringList& names);
// Rebuilds every index of one table. False with LastError set on failure.
bool tryRebuildIndexes(ServerSession& session, const QString& database, const QString& schema,
                       const QString& table);

// A catalog check is clean when it returned no messages, or only the completion message 2528.
bool isCatalogCheckClean(const ServerMessages& messages);

} // namespace corvane
