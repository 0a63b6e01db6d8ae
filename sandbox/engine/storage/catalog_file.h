#pragma once
// The instance catalog "<data>/instance.catalog": which databases exist (id, name, data and log
// path). The line "CORVANE-SANDBOX-CATALOG\n", the line "2\n", then records, each appended and
// fdatasync'd when a database is listed, relisted (new files) or removed: u8 kind ('+' / '-'),
// u32 length, u64 FNV-1a of the payload, payload (u32 id, then for '+' name, data and log path).
// The last record of an id wins. Reading stops at the first incomplete or damaged record, so a
// crash during an append leaves the catalog as it was before it; the next append cuts that tail
// off. Version "1" files (u32 count and the entries, rewritten whole each time) still read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace sandbox::storage {

struct CatalogEntry
{
    int id = 0;
    std::string name;
    std::filesystem::path dataPath;
    std::filesystem::path logPath;
};

class CatalogFile
{
public:
    explicit CatalogFile(std::filesystem::path path) : m_path(std::move(path)) {}
    const std::filesystem::path& path() const { return m_path; }

    // Throws std::runtime_error when the file is not a catalog, std::system_error when it cannot
    // be read. A version 1 file is rewritten in this format.
    std::map<int, CatalogEntry> load();
    // Each appends one record; throws std::system_error when it cannot be written.
    void list(const CatalogEntry& entry);
    void unlist(int id);
    // Writes the catalog anew (temp file + fsync + rename) as these entries alone.
    void rewrite(const std::map<int, CatalogEntry>& entries);
    // Records beyond those of the entries: the next rewrite drops them.
    bool worthCompacting(size_t entries) const { return m_records > 2 * entries + 64; }

private:
    void append(char kind, const std::string& payload);

    std::filesystem::path m_path;
    uint64_t m_validBytes = 0; // up to the end of the last complete record
    size_t m_records = 0;
};

} // namespace sandbox::storage
