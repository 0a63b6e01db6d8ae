#pragma once
// Which set a backup added to its file, told by comparing the file's sets before and after; and
// the second look after a backup whose answer was lost with the connection.

#include "core/server/server_records.h"
#include "core/text/server_path.h"

#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class ServerSession;

// Our set: the one set of this database the backup added. Two new ones (another backup into
// the same file at once) or none (no backup written after all) name no set: 0. Without the
// sets before (the file could not be read), the newest set of the database is taken as ours.
int newSetOf(const std::optional<std::vector<BackupSetHeader>>& before,
             const std::vector<BackupSetHeader>& after, const QString& database);

// What the second look found.
struct SetAfterLostAnswer
{
    bool reconnected = false;
    int position = 0;                   // 0: no new set was there within the wait
    std::vector<BackupSetHeader> after; // the file's sets at the last reading
};

// The connection broke before the backup's answer: the backup may have been written, or may
// still be running. Connects again with the stored logon and reads the file's sets until a new
// set of the database is there, for at most `wait` (a stop ends the wait early). Without the
// sets before, no set can be told ours: it only connects again. The session's LastError stays
// what it was.
SetAfterLostAnswer
lookForSetAfterLostAnswer(ServerSession& session, const ServerPath& file,
                          const std::optional<std::vector<BackupSetHeader>>& before,
                          const QString& database, std::chrono::milliseconds wait,
                          std::stop_token stop);

} // namespace corvane
