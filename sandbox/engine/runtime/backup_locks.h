#pragma once
// Who holds what while a backup or a shrink runs: SQL Server serialises data backups and shrinks
// of one database (the second waits for the first's lock, then 3023), and a backup keeps its
// device open, so another backup cannot open the same file (3201, operating system error 32).
// Guarded by the instance lock, which the holders release between their progress steps.

#include <filesystem>
#include <set>

namespace sandbox {

class BackupLocks
{
public:
    // The database's lock for a data backup or a shrink; false when one of them holds it.
    bool tryTake(int databaseId) { return m_databases.insert(databaseId).second; }
    void release(int databaseId) { m_databases.erase(databaseId); }

    // A backup device held open, compared after normalisation.
    bool tryOpen(const std::filesystem::path& device)
    {
        return m_devices.insert(key(device)).second;
    }
    void close(const std::filesystem::path& device) { m_devices.erase(key(device)); }

private:
    static std::filesystem::path key(const std::filesystem::path& device)
    {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(device, ec);
        return (ec ? device : absolute).lexically_normal();
    }
    std::set<int> m_databases;
    std::set<std::filesystem::path> m_devices;
};

} // namespace sandbox
