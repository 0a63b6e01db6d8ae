#include "engine/storage/volume.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace sandbox::storage {

namespace {
// The nearest existing folder of `path`: a file that is not there yet still has a volume.
std::filesystem::path existingFolder(std::filesystem::path path)
{
    std::error_code ec;
    path = path.parent_path();
    while (!path.empty() && path != path.root_path() && !std::filesystem::is_directory(path, ec))
        path = path.parent_path();
    return path.empty() ? std::filesystem::path("/") : path;
}

// Walks up while the device stays the same: the last folder on it is the mount point.
std::filesystem::path mountPointOf(const std::filesystem::path& folder)
{
    struct stat here
    {
    };
    if (::stat(folder.c_str(), &here) != 0)
        return folder;
    std::filesystem::path point = folder;
    while (point.has_parent_path() && point != point.root_path()) {
        const std::filesystem::path up = point.parent_path();
        struct stat above
        {
        };
        if (::stat(up.c_str(), &above) != 0 || above.st_dev != here.st_dev)
            break;
        point = up;
    }
    return point;
}

std::string fileSystemType(const std::filesystem::path& folder)
{
    struct statfs fs
    {
    };
    if (::statfs(folder.c_str(), &fs) != 0)
        return "UNKNOWN";
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53ul:
        return "EXT4";
    case 0x58465342ul:
        return "XFS";
    case 0x9123683Eul:
        return "BTRFS";
    case 0x01021994ul:
        return "TMPFS";
    case 0x794C7630ul:
        return "OVERLAY";
    default:
        return "UNKNOWN";
    }
}
} // namespace

std::optional<Volume> volumeOf(const std::filesystem::path& file)
{
    const std::filesystem::path folder = existingFolder(file.lexically_normal());
    struct statvfs stats
    {
    };
    if (::statvfs(folder.c_str(), &stats) != 0)
        return std::nullopt;
    Volume volume;
    volume.mountPoint = mountPointOf(folder).string();
    if (volume.mountPoint.empty() || volume.mountPoint.back() != '/')
        volume.mountPoint += '/';
    volume.fileSystemType = fileSystemType(folder);
    const auto blockBytes = static_cast<int64_t>(stats.f_frsize);
    volume.totalBytes = static_cast<int64_t>(stats.f_blocks) * blockBytes;
    volume.availableBytes = static_cast<int64_t>(stats.f_bavail) * blockBytes;
    volume.readOnly = (stats.f_flag & ST_RDONLY) != 0;
    return volume;
}

} // namespace sandbox::storage
