#include "engine/api/os_error.h"

namespace sandbox {

std::string osErrorText(int windowsCode)
{
    const char* text = "Access is denied.";
    switch (windowsCode) {
    case FileNotFound:
        text = "The system cannot find the file specified.";
        break;
    case PathNotFound:
        text = "The system cannot find the path specified.";
        break;
    case AccessDenied:
        text = "Access is denied.";
        break;
    case SharingViolation:
        text = "The process cannot access the file because it is being used by another process.";
        break;
    case HandleEof:
        text = "Reached the end of the file.";
        break;
    case DiskFull:
        text = "There is not enough space on the disk.";
        break;
    default:
        break;
    }
    return std::to_string(windowsCode) + "(" + text + ")";
}

} // namespace sandbox
