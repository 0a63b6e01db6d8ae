#pragma once
// msdb's backup history as SQL Server keeps it: dbo.backupset (one row per backup set the server
// has made or restored) and dbo.restorehistory (one row per restore, pointing at its set).
// Only sysadmin reads them here (public holds no SELECT on them; 229 otherwise).

#include "engine/storage/database.h"

#include <string>

namespace sandbox::storage {

class Instance;

// Adds the two tables to msdb where they are missing; true when one was added.
bool ensureHistoryTables(Database& msdb);
// Whether `table` of `db` is one of the two (so reading it needs SELECT in msdb).
bool isHistoryTable(const Database& db, const Table& table);

struct RestoredSet
{
    int position = 1;
    char type = 'D'; // backupset.type: D full database, I differential
    std::string name;
    std::string userName;
    std::string databaseName;
    std::string serverName;
    std::string machineName;
    DateTimeValue startDate;
    DateTimeValue finishDate;
};

struct RestoreRecord
{
    std::string destination;
    std::string userName;
    bool replace = false;
    bool recovery = true;
};

// Appends the set's backupset row and a restorehistory row pointing at it (restore_type the
// set's type, 'D' for a full backup; restore_date now), and marks msdb changed. Does nothing when
// msdb is not online.
void recordRestore(Instance& instance, const RestoredSet& set, const RestoreRecord& restore);

} // namespace sandbox::storage
