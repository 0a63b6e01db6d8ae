#include "engine/maintenance/os_errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sandbox::maintenance {

int windowsErrorFor(const std::error_code& error, const fs::path& path)
{
    if (error.value() == ENOSPC)
        return DiskFull;
    if (error.value() == ENOENT || error.value() == ENOTDIR) {
        std::error_code ec;
        const fs::path parent = fs::absolute(path, ec).parent_path();
        return fs::is_directory(parent, ec) ? FileNotFound : PathNotFound;
    }
    return AccessDenied;
}

std::optional<int> probeWritableFile(const fs::path& path)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return AccessDenied;
    const bool existed = fs::exists(path, ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return windowsErrorFor(std::error_code(errno, std::generic_category()), path);
    ::close(fd);
    if (!existed)
        fs::remove(path, ec);
    return std::nullopt;
}

std::optional<int> readWholeFile(const fs::path& path, std::string& bytes)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return AccessDenied;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return windowsErrorFor(std::error_code(errno, std::generic_category()), path);
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return AccessDenied;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return std::nullopt;
}

} // namespace sandbox::maintenance
