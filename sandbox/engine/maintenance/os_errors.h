#pragma once
// Operating-system errors as SQL Server prints them in 3201, 5120, 5133: the Windows error code
// and its text, e.g. "3(The system cannot find the path specified.)". The sandbox runs on POSIX,
// so errno values are mapped to the Windows codes a client of SQL Server expects.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace sandbox::maintenance {

enum WindowsError : int
{
    FileNotFound = 2,      // "The system cannot find the file specified."
    PathNotFound = 3,      // "The system cannot find the path specified."
    AccessDenied = 5,      // "Access is denied."
    SharingViolation = 32, // the file is open in another process (another database's file)
    HandleEof = 38,        // "Reached the end of the file."
    DiskFull = 112,        // "There is not enough space on the disk."
};

// "3(The system cannot find the path specified.)"
std::string osErrorText(int windowsCode);

// The Windows code for a failed open of `path`: a missing folder is 3, a missing file 2,
// a directory or a permission problem 5.
int windowsErrorFor(const std::error_code& error, const std::filesystem::path& path);

// Whether a backup file can be written at `path` (the file itself is left as it was).
// Returns the Windows code when it cannot.
std::optional<int> probeWritableFile(const std::filesystem::path& path);

// Reads a whole file, returning the Windows code when it cannot be opened or read.
std::optional<int> readWholeFile(const std::filesystem::path& path, std::string& bytes);

} // namespace sandbox::maintenance
