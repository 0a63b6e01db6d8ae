#pragma once
// The registry table ZTDB in master as the core's use cases work on it, inside their own
// try blocks: every function here throws ServerError. The front ends use account_set_registry.h.

#include "core/server/registry_statements.h"
#include "core/server/server_error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

class ServerSession;

// True when master holds a table whose name in upper case is "ZTDB" (any schema). One batch.
bool hasRegistryTable(ServerSession& session);
// The batches of the registry script (ztdb.sql): its lines joined with CR LF and split at lines
// holding only GO (a client-side separator, not T-SQL); batches of blanks only are left out.
// Empty when the file does not exist or holds nothing. GB18030, or UTF-8 with a BOM.
QStringList readRegistryScript(const QString& scriptFile);
// Whether a registration can be made: ZTDB exists, or the session's ztdb.sql has something to
// create it with. Checked before a database is made, so that none is left unregistered for a
// missing script.
bool registryCanTakeRows(ServerSession& session);
// Creates ZTDB from the session's ztdb.sql when missing (a concurrent creator's 2714 means it
// is there now), then inserts the row (registryInsertStatement). The caller passes trimmed
// names.
void registerAccountSet(ServerSession& session, const QString& databaseName,
                        const QString& accountSetName);
// True when ZTDB has a row for the database (letter case ignored); a row without a name fails
// as in listAccountSets.
bool isRegistered(ServerSession& session, const QString& databaseName);
// The ODBC connection string for master from the session's stored (untrimmed) values.
// Holds the password: never log or show it. Throws when a value cannot be expressed.
QString masterConnectionString(const ServerSession& session);

// Reads ZTDB in ztid order through a connection of its own made from masterConnectionString;
// nothing without the table. `onRow` gets the 1-based position and the two names (NULL as
// nullopt) and returns false to stop.
using RegistryRowHandler =
    std::function<bool(int position, const std::optional<QString>& databaseName,
                       const std::optional<QString>& accountSetName)>;
void forEachRegistryRow(ServerSession& session, const RegistryRowHandler& onRow);
// What a row with a NULL name fails with where every row must name its account set.
ServerError unnamedRegistryRow(int position);

} // namespace corvane
