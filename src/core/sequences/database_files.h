#pragma once

#include "core/sequences/restore_relocation.h"

#include <vector>

namespace corvane {

class ServerSession;

// The files of one database on the server (sys.master_files), in file_id order;
// empty when the database is not there. Read through a connection of its own to
// master, made from the session's stored logon, because the management object
// returns no rows of its own queries. Throws ServerError.
std::vector<DatabaseFile> readDatabaseFiles(ServerSession& session, const QString& database);

} // namespace corvane
