#pragma once
// Shared by BACKUP, RESTORE and the RESTORE ... ONLY statements: failing the SQL Server way
// (the cause, then 3013 naming the statement) and reading a backup device.

#include "engine/exec/exec_context.h"
#include "engine/maintenance/backup_file.h"
#include "engine/sql/ast.h"

#include <optional>

#include <string>
#include <vector>

namespace sandbox::maintenance {

// Sends `cause`, then throws "3013 <statementName> is terminating abnormally.".
[[noreturn]] void failStatement(ExecContext& ctx, const SqlError& cause,
                                const std::string& statementName);

// The option values SQL Server checks before touching a device: FILE from 1, BLOCKSIZE a power of
// two from 512 to 64 KB (3253 / 3250), BUFFERCOUNT from 1, MAXTRANSFERSIZE from 64 KB to 4 MB
// (3250 naming the option). Each failure is the cause, then 3013.
void checkOptionValues(ExecContext& ctx, const sql::TransferOptions& transfer,
                       std::optional<int64_t> file, const std::string& statementName);

// Holds a database's lock for a data backup or a shrink for as long as it lives. take() waits
// while another one holds it, up to SET LOCK_TIMEOUT (-1: until the holder ends or the client
// cancels), releasing the instance lock meanwhile: look databases up again afterwards.
class BulkOperationLock
{
public:
    enum class Outcome
    {
        Taken,
        Cancelled,
        TimedOut
    };
    BulkOperationLock(ExecContext& ctx, int databaseId) : m_ctx(ctx), m_databaseId(databaseId) {}
    ~BulkOperationLock();
    BulkOperationLock(const BulkOperationLock&) = delete;
    BulkOperationLock& operator=(const BulkOperationLock&) = delete;
    Outcome take();

private:
    ExecContext& m_ctx;
    int m_databaseId;
    bool m_held = false;
};

// The device a statement names, as the server opens it: a relative path lies in the instance's
// default backup folder. Absolute paths (also Windows ones: `C:\`, `\\host\`) are kept.
std::string resolveBackupDevice(ExecContext& ctx, const std::vector<std::string>& disks);

// Reads the backup media at `path`: 3201 when it cannot be opened, 3241 when it is not a backup.
BackupMedia readBackupDevice(ExecContext& ctx, const std::string& path,
                             const std::string& statementName);

// A MEDIANAME given with the statement must be the media's (4037 + 3013); none is checked.
void checkMediaName(ExecContext& ctx, const BackupMedia& media,
                    const std::optional<std::string>& given, const std::string& path,
                    const std::string& statementName);

// The set at `position`, or 4038 + 3013.
const BackupSet& selectBackupSet(ExecContext& ctx, const BackupMedia& media, int64_t position,
                                 const std::string& path, const std::string& statementName);

} // namespace sandbox::maintenance
