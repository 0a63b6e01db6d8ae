#include "engine/maintenance/backup_device.h"

#include "engine/maintenance/messages.h"
#include "engine/maintenance/os_errors.h"
#include "engine/storage/serialization.h"

namespace sandbox::maintenance {

void failStatement(ExecContext& ctx, const SqlError& cause, const std::string& statementName)
{
    ctx.sendError(cause);
    throw messages::terminating(statementName);
}

BackupMedia readBackupDevice(ExecContext& ctx, const std::string& path,
                             const std::string& statementName)
{
    std::string bytes;
    if (const auto error = readWholeFile(path, bytes))
        failStatement(ctx, messages::cannotOpenBackupDevice(path, *error), statementName);
    if (!looksLikeBackupFile(bytes))
        failStatement(ctx, messages::mediaIncorrectlyFormed(path), statementName);
    try {
        return parseBackupMedia(bytes);
    } catch (const storage::FormatError&) {
        failStatement(ctx, messages::mediaIncorrectlyFormed(path), statementName);
    }
}

const BackupSet& selectBackupSet(ExecContext& ctx, const BackupMedia& media, int position,
                                 const std::string& path, const std::string& statementName)
{
    if (const auto* set = media.find(position))
        return *set;
    failStatement(ctx, messages::cannotFindFileId(position, path), statementName);
}

} // namespace sandbox::maintenance
