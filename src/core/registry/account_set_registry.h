#pragma once

#include "core/server/registry_statements.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

class ServerSession;

// One row of the registry table ZTDB in master.
struct AccountSet
{
    QString databaseName;
    QString accountSetName;
    bool operator==(const AccountSet&) const = default;
};

// True when master holds a table whose name in upper case is "ZTDB" (any schema). One batch.
// Throws ServerError.
bool hasRegistryTable(ServerSession& session);
// The batches of the registry script (ztdb.sql): its lines joined with CR LF and split at lines
// holding only GO (a client-side separator, not T-SQL); batches of blanks only are left out.
// Empty when the file does not exist or holds nothing. GB18030, or UTF-8 with a BOM.
QStringList readRegistryScript(const QString& scriptFile);
// Whether a registration can be made: ZTDB exists, or the session's ztdb.sql has something to
// create it with. Checked before a database is made, so that none is left unregistered for a
// missing script. Throws ServerError.
bool registryCanTakeRows(ServerSession& session);
// Creates ZTDB from the session's ztdb.sql when missing (a concurrent creator's 2714 means it
// is there now), then inserts the row (registryInsertStatement). The caller passes trimmed
// names. Throws ServerError.
void registerAccountSet(ServerSession& session, const QString& databaseName,
                        const QString& accountSetName);
// True when ZTDB has a row for the database (letter case ignored). Throws ServerError.
bool isRegistered(ServerSession& session, const QString& databaseName);
// The ODBC connection string for master from the session's stored (untrimmed) values.
// Holds the password: never log or show it. Throws ServerError when a value cannot be expressed.
QString masterConnectionString(const ServerSession& session);
// The account sets in ztid order, read through a connection of its own made from
// masterConnectionString. Empty without the table. `visible` gets ztname, `hidden` dbname at
// the same positions; a row with a NULL name stops the listing with ServerError, the rows
// before it stay in the lists.
void listAccountSets(ServerSession& session, QStringList& visible, QStringList& hidden);
std::vector<AccountSet> listAccountSets(ServerSession& session);
// The same for jobs that go on past a row they cannot use (backup-all): rows with a NULL name
// are left out and their positions (1-based, ztid order) put in `unusableRows`.
std::vector<AccountSet> listUsableAccountSets(ServerSession& session,
                                              std::vector<int>& unusableRows);

} // namespace corvane
