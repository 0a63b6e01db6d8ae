#pragma once
// Shared by BACKUP, RESTORE and the RESTORE ... ONLY statements: failing the SQL Server way
// (the cause, then 3013 naming the statement) and reading a backup device.

#include "engine/exec/exec_context.h"
#include "engine/maintenance/backup_file.h"

#include <string>

namespace sandbox::maintenance {

// Sends `cause`, then throws "3013 <statementName> is terminating abnormally.".
[[noreturn]] void failStatement(ExecContext& ctx, const SqlError& cause,
                                const std::string& statementName);

// Reads the backup media at `path`: 3201 when it cannot be opened, 3241 when it is not a backup.
BackupMedia readBackupDevice(ExecContext& ctx, const std::string& path,
                             const std::string& statementName);

// The set at `position`, or 4038 + 3013.
const BackupSet& selectBackupSet(ExecContext& ctx, const BackupMedia& media, int position,
                                 const std::string& path, const std::string& statementName);

} // namespace sandbox::maintenance
