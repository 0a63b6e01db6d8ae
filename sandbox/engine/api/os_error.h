#pragma once
// Operating-system errors as SQL Server prints them in 3201, 5120, 5123, 5133: the Windows error
// code and its text, e.g. "3(The system cannot find the path specified.)". The sandbox runs on
// POSIX; maintenance/os_errors.h maps errno values to the Windows codes a client expects.

#include <string>

namespace sandbox {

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

} // namespace sandbox
