#pragma once
// Failed file operations as the Windows error codes a client of SQL Server expects (the sandbox
// runs on POSIX; engine/api/os_error.h prints them).

#include "engine/api/os_error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace sandbox::maintenance {

// The Windows code for a failed open of `path`: a missing folder is 3, a missing file 2,
// a directory or a permission problem 5.
int windowsErrorFor(const std::error_code& error, const std::filesystem::path& path);

// Whether a backup file can be written at `path` (the file itself is left as it was).
// Returns the Windows code when it cannot.
std::optional<int> probeWritableFile(const std::filesystem::path& path);

// Reads a whole file, returning the Windows code when it cannot be opened or read.
std::optional<int> readWholeFile(const std::filesystem::path& path, std::string& bytes);

} // namespace sandbox::maintenance
