#pragma once
// Checksums and whole-file I/O of the sandbox's files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sandbox::storage {

// FNV-1a, 64 bits: the checksum of change records and of backup streams of format 1.
uint64_t fnv1a(std::string_view bytes);

// The checksum of backup streams since format 2: 64-bit words in four independent lanes
// (multiply, rotate), then the tail and the length. Fed in pieces of any size.
class WordChecksum
{
public:
    void update(std::string_view bytes);
    uint64_t value() const;

private:
    void stripe(const char* p);
    uint64_t m_lanes[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0ull,
                           0x61C8864E7A143579ull};
    char m_pending[32] = {};
    size_t m_pendingBytes = 0;
    uint64_t m_length = 0;
};
uint64_t wordChecksum(std::string_view bytes);

// A file written anew: a temporary file beside `path` until commit() fsyncs it, renames it over
// `path` and fsyncs the directory; dropped uncommitted, the temporary file goes. Both throw
// std::system_error with the OS error code.
class FileWriter
{
public:
    explicit FileWriter(std::filesystem::path path);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    void write(std::string_view bytes);
    void commit();
    uint64_t written() const { return m_written; }

private:
    [[noreturn]] void fail(int error);
    std::filesystem::path m_path;
    std::string m_temp;
    int m_fd = -1;
    uint64_t m_written = 0;
};

// A file mapped read-only: a backup's image is read through it, taking no memory of its own.
class MappedFile
{
public:
    explicit MappedFile(const std::filesystem::path& path); // throws std::system_error
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::string_view bytes() const { return {static_cast<const char*>(m_data), m_size}; }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};

// Whole-file I/O. writeFileAtomically writes a temporary file beside `path`, fsyncs it, renames
// it over `path` and fsyncs the directory. Both throw std::system_error with the OS error code.
std::string readFile(const std::filesystem::path& path);
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// Cuts the file to validBytes when it is longer (what a crash left), appends `bytes` there and
// fdatasyncs it.
void appendToFile(const std::filesystem::path& path, uint64_t validBytes, std::string_view bytes);

} // namespace sandbox::storage
