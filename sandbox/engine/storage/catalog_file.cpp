#include "engine/storage/catalog_file.h"

#include "engine/storage/serialization.h"

#include <stdexcept>

namespace sandbox::storage {

namespace {
constexpr std::string_view magic = "CORVANE-SANDBOX-CATALOG\n";
constexpr std::string_view version1 = "1\n";
constexpr std::string_view version2 = "2\n";
constexpr size_t recordHeaderBytes = 1 + 4 + 8;

std::string payloadOf(const CatalogEntry& entry)
{
    ByteWriter w;
    w.u32(static_cast<uint32_t>(entry.id));
    w.str(entry.name);
    w.str(entry.dataPath.string());
    w.str(entry.logPath.string());
    return w.take();
}

CatalogEntry readEntry(ByteReader& r)
{
    CatalogEntry entry;
    entry.id = static_cast<int>(r.u32());
    entry.name = r.str();
    entry.dataPath = r.str();
    entry.logPath = r.str();
    return entry;
}
} // namespace

std::map<int, CatalogEntry> CatalogFile::load()
{
    const std::string bytes = readFile(m_path);
    std::map<int, CatalogEntry> entries;
    const size_t headerBytes = magic.size() + version2.size();
    if (bytes.substr(0, magic.size()) != magic || bytes.size() < headerBytes)
        throw std::runtime_error("not an instance catalog: " + m_path.string());
    const std::string_view version = std::string_view(bytes).substr(magic.size(), 2);
    if (version == version1) {
        ByteReader r(std::string_view(bytes).substr(headerBytes));
        try {
            for (uint32_t n = r.u32(); n > 0; --n) {
                CatalogEntry entry = readEntry(r);
                entries[entry.id] = std::move(entry);
            }
        } catch (const FormatError&) {
            throw std::runtime_error("instance catalog is damaged: " + m_path.string());
        }
        rewrite(entries);
        return entries;
    }
    if (version != version2)
        throw std::runtime_error("unknown instance catalog version: " + m_path.string());
    const std::string_view all(bytes);
    m_validBytes = headerBytes;
    m_records = 0;
    while (all.size() - m_validBytes >= recordHeaderBytes) {
        ByteReader header(all.substr(m_validBytes, recordHeaderBytes));
        const char kind = static_cast<char>(header.u8());
        const uint32_t length = header.u32();
        const uint64_t hash = header.u64();
        if ((kind != '+' && kind != '-') || all.size() - m_validBytes - recordHeaderBytes < length)
            break;
        const std::string_view payload = all.substr(m_validBytes + recordHeaderBytes, length);
        if (fnv1a(payload) != hash)
            break;
        try {
            ByteReader r(payload);
            if (kind == '+') {
                CatalogEntry entry = readEntry(r);
                entries[entry.id] = std::move(entry);
            } else {
                entries.erase(static_cast<int>(r.u32()));
            }
        } catch (const FormatError&) {
            break;
        }
        m_validBytes += recordHeaderBytes + length;
        ++m_records;
    }
    return entries;
}

void CatalogFile::list(const CatalogEntry& entry)
{
    append('+', payloadOf(entry));
}

void CatalogFile::unlist(int id)
{
    ByteWriter w;
    w.u32(static_cast<uint32_t>(id));
    append('-', w.take());
}

void CatalogFile::append(char kind, const std::string& payload)
{
    ByteWriter w;
    w.u8(static_cast<uint8_t>(kind));
    w.u32(static_cast<uint32_t>(payload.size()));
    w.u64(fnv1a(payload));
    w.raw(payload);
    appendToFile(m_path, m_validBytes, w.bytes());
    m_validBytes += w.bytes().size();
    ++m_records;
}

void CatalogFile::rewrite(const std::map<int, CatalogEntry>& entries)
{
    ByteWriter w;
    w.raw(magic);
    w.raw(version2);
    for (const auto& [id, entry] : entries) {
        const std::string payload = payloadOf(entry);
        w.u8('+');
        w.u32(static_cast<uint32_t>(payload.size()));
        w.u64(fnv1a(payload));
        w.raw(payload);
    }
    writeFileAtomically(m_path, w.bytes());
    m_validBytes = w.bytes().size();
    m_records = entries.size();
}

} // namespace sandbox::storage
