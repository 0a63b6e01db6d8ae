#pragma once

#include <QString>

#include <optional>

namespace corvane {

class ManagementServer;

// A restore msdb has recorded: its restorehistory row joined to the backupset row it points at.
struct RestoreHistoryEntry
{
    QString restoreDate;  // as the server wrote it
    int position = 0;     // the set's number in its file
    QString databaseName; // the database the set was taken of
};

// What the server itself says about a restore after its answer was lost: its own clock, the
// database's state, and msdb's restore history. Throws ServerError (229 without SELECT in msdb).
class RestoreHistoryStatements
{
public:
    explicit RestoreHistoryStatements(ManagementServer& server) : m_server(server) {}

    // SELECT SYSDATETIME() as a datetime, in serverDateTimeLiteral()'s form; the workstation's
    // clock plays no part.
    QString serverClock();
    // sys.databases.state_desc ("ONLINE", "RESTORING", ...); empty when there is no such
    // database.
    QString databaseState(const QString& database);
    // The latest full restore of `database` recorded at or after `since` (a serverClock()).
    std::optional<RestoreHistoryEntry> restoreSince(const QString& database, const QString& since);

private:
    ManagementServer& m_server;
};

} // namespace corvane
