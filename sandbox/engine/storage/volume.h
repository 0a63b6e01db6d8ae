#pragma once
// The file system volume a database or backup file lives on, as the operating system reports it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sandbox::storage {

struct Volume
{
    std::string mountPoint;     // ends with '/'
    std::string fileSystemType; // "EXT4", "XFS", ..., "UNKNOWN"
    int64_t totalBytes = 0;
    int64_t availableBytes = 0; // to an unprivileged writer
    bool readOnly = false;
};

// The volume of `file`, which need not exist yet (its nearest existing folder is asked);
// nullopt when the system cannot say.
std::optional<Volume> volumeOf(const std::filesystem::path& file);

} // namespace sandbox::storage
