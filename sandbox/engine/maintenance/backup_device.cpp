#include "engine/maintenance/backup_device.h"

#include "engine/maintenance/messages.h"
#include "engine/maintenance/os_errors.h"
#include "engine/storage/serialization.h"
#include "engine/util/text.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>

namespace sandbox::maintenance {

void failStatement(ExecContext& ctx, const SqlError& cause, const std::string& statementName)
{
    ctx.sendError(cause);
    throw messages::terminating(statementName);
}

void checkOptionValues(ExecContext& ctx, const sql::TransferOptions& transfer,
                       std::optional<int64_t> file, const std::string& statementName)
{
    if (file && *file < 1)
        failStatement(ctx, messages::valueOutOfRange(*file, "FILE"), statementName);
    if (const auto size = transfer.blockSize) {
        if (*size < 512 || *size > 65536)
            failStatement(ctx, messages::valueOutOfRange(*size, "BLOCKSIZE"), statementName);
        if ((*size & (*size - 1)) != 0)
            failStatement(ctx, messages::blockSizeNotPowerOfTwo(), statementName);
    }
    if (const auto count = transfer.bufferCount; count && *count < 1)
        failStatement(ctx, messages::valueOutOfRange(*count, "BUFFERCOUNT"), statementName);
    // SQL Server rounds a size between the bounds to whole 64 KB units; only the bounds refuse.
    if (const auto size = transfer.maxTransferSize; size && (*size < 65536 || *size > 4194304))
        failStatement(ctx, messages::valueOutOfRange(*size, "MAXTRANSFERSIZE"), statementName);
}

BulkOperationLock::~BulkOperationLock()
{
    if (m_held)
        m_ctx.backupLocks().release(m_databaseId);
}

BulkOperationLock::Outcome BulkOperationLock::take()
{
    using Clock = std::chrono::steady_clock;
    auto& locks = m_ctx.backupLocks();
    const int64_t timeout = m_ctx.lockTimeoutMs();
    const auto until = Clock::now() + std::chrono::milliseconds(std::max<int64_t>(0, timeout));
    if (locks.tryTake(m_databaseId)) {
        m_held = true;
        return Outcome::Taken;
    }
    m_ctx.request().setStatus("suspended");
    Outcome outcome = Outcome::TimedOut;
    while (timeout < 0 || Clock::now() < until) {
        if (!m_ctx.sleepUnlocked(std::chrono::milliseconds(20))) {
            outcome = Outcome::Cancelled;
            break;
        }
        if (locks.tryTake(m_databaseId)) {
            m_held = true;
            outcome = Outcome::Taken;
            break;
        }
    }
    m_ctx.request().setStatus("running");
    return outcome;
}

std::string resolveBackupDevice(ExecContext& ctx, const std::vector<std::string>& disks)
{
    // Striped media sets are not modelled: the set lives on the first device.
    const std::string path = disks.empty() ? std::string() : disks.front();
    const bool windowsAbsolute = (path.size() >= 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0;
    if (path.empty() || windowsAbsolute || std::filesystem::path(path).is_absolute())
        return path;
    return (ctx.instance().backupDir() / path).lexically_normal().string();
}

BackupMedia readBackupDevice(ExecContext& ctx, const std::string& path,
                             const std::string& statementName)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        failStatement(ctx, messages::cannotOpenBackupDevice(path, AccessDenied), statementName);
    try {
        return readBackupMedia(path);
    } catch (const std::system_error& e) {
        failStatement(ctx, messages::cannotOpenBackupDevice(path, windowsErrorFor(e.code(), path)),
                      statementName);
    } catch (const storage::FormatError&) {
        failStatement(ctx, messages::mediaIncorrectlyFormed(path), statementName);
    }
}

void checkMediaName(ExecContext& ctx, const BackupMedia& media,
                    const std::optional<std::string>& given, const std::string& path,
                    const std::string& statementName)
{
    // Names compare as the server's collation compares them.
    if (given && !(media.mediaName && text::equalsIgnoreCase(*media.mediaName, *given)))
        failStatement(
            ctx, messages::mediaNameMismatch(*given, media.mediaName.value_or(std::string()), path),
            statementName);
}

const BackupSet& selectBackupSet(ExecContext& ctx, const BackupMedia& media, int64_t position,
                                 const std::string& path, const std::string& statementName)
{
    if (const auto* set = position <= INT32_MAX ? media.find(static_cast<int>(position)) : nullptr)
        return *set;
    failStatement(ctx, messages::cannotFindFileId(position, path), statementName);
}

} // namespace sandbox::maintenance
