#include "engine/storage/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sandbox::storage {

namespace {
constexpr uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t prime3 = 0x165667B19E3779F9ull;

uint64_t rotl(uint64_t v, int r)
{
    return (v << r) | (v >> (64 - r));
}

uint64_t load64(const char* p)
{
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v); // little-endian hosts: the bytes in file order
    return v;
}

void syncDirectoryOf(const std::filesystem::path& path)
{
    const auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}
} // namespace

void WordChecksum::stripe(const char* p)
{
    for (int i = 0; i < 4; ++i)
        m_lanes[i] = rotl(m_lanes[i] + load64(p + 8 * i) * prime2, 31) * prime1;
}

void WordChecksum::update(std::string_view bytes)
{
    m_length += bytes.size();
    const char* p = bytes.data();
    size_t left = bytes.size();
    if (m_pendingBytes > 0) {
        const size_t take = std::min(left, sizeof m_pending - m_pendingBytes);
        std::memcpy(m_pending + m_pendingBytes, p, take);
        m_pendingBytes += take;
        p += take;
        left -= take;
        if (m_pendingBytes < sizeof m_pending)
            return;
        stripe(m_pending);
        m_pendingBytes = 0;
    }
    for (; left >= 32; p += 32, left -= 32)
        stripe(p);
    std::memcpy(m_pending, p, left);
    m_pendingBytes = left;
}

uint64_t WordChecksum::value() const
{
    uint64_t h =
        rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) + rotl(m_lanes[3], 18);
    for (uint64_t lane : m_lanes)
        h = (h ^ (rotl(lane * prime2, 31) * prime1)) * prime1 + prime3;
    h += m_length;
    for (size_t i = 0; i < m_pendingBytes; ++i)
        h = rotl(h ^ (static_cast<uint8_t>(m_pending[i]) * prime3), 11) * prime1;
    h ^= h >> 33;
    h *= prime2;
    h ^= h >> 29;
    return h;
}

uint64_t wordChecksum(std::string_view bytes)
{
    WordChecksum sum;
    sum.update(bytes);
    return sum.value();
}

FileWriter::FileWriter(std::filesystem::path path)
    : m_path(std::move(path)), m_temp(m_path.string() + ".tmp")
{
    m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), m_path.string());
}

FileWriter::~FileWriter()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temp.c_str());
    }
}

void FileWriter::fail(int error)
{
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temp.c_str());
    throw std::system_error(error, std::generic_category(), m_path.string());
}

void FileWriter::write(std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += static_cast<size_t>(n);
    }
    m_written += bytes.size();
}

void FileWriter::commit()
{
    if (::fsync(m_fd) != 0)
        fail(errno);
    if (::close(m_fd) != 0) {
        m_fd = -1;
        const int err = errno;
        ::unlink(m_temp.c_str());
        throw std::system_error(err, std::generic_category(), m_path.string());
    }
    m_fd = -1;
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        throw std::system_error(err, std::generic_category(), m_path.string());
    }
    syncDirectoryOf(m_path);
}

MappedFile::MappedFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), path.string());
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(), path.string());
    }
    m_size = static_cast<size_t>(st.st_size);
    if (m_size > 0) {
        void* data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            const int err = errno;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), path.string());
        }
        ::madvise(data, m_size, MADV_SEQUENTIAL);
        m_data = data;
    }
    ::close(fd);
}

MappedFile::~MappedFile()
{
    if (m_data)
        ::munmap(m_data, m_size);
}

std::string readFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), path.string());
    std::string bytes;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), path.string());
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    FileWriter out(path);
    out.write(bytes);
    out.commit();
}

void appendToFile(const std::filesystem::path& path, uint64_t validBytes, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), path.string());
    const auto fail = [&] {
        const int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(), path.string());
    };
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        fail();
    // What a crash left after the last complete record goes before anything is appended.
    if (static_cast<uint64_t>(st.st_size) != validBytes &&
        ::ftruncate(fd, static_cast<off_t>(validBytes)) != 0)
        fail();
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - written,
                                   static_cast<off_t>(validBytes + written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail();
        }
        written += static_cast<size_t>(n);
    }
    if (::fdatasync(fd) != 0)
        fail();
    ::close(fd);
}

uint64_t fnv1a(std::string_view bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace sandbox::storage
