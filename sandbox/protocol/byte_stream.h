#pragma once
// Where TDS packets are read from and written to: the socket itself, or a TLS session on it.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <sys/types.h>

namespace sandbox::tds {

class ByteStream
{
public:
    virtual ~ByteStream() = default;
    // Up to size bytes, blocking until some arrive: > 0 bytes read, 0 the peer closed the
    // stream, < 0 an error (errno says which; EINTR is retried by the caller).
    virtual ssize_t read(uint8_t* out, size_t size) = 0;
    // All of data; false once the peer is gone.
    virtual bool write(const uint8_t* data, size_t size) = 0;
};

// How reading exactly a number of bytes ended.
enum class ReadEnd
{
    Full,         // all of them
    Closed,       // the peer closed the stream before the first
    ClosedInside, // the peer closed it part way
    Failed,       // a read error (errno says which)
};

// Reads exactly size bytes, retrying EINTR.
inline ReadEnd readExactly(ByteStream& stream, uint8_t* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = stream.read(out + done, size - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0)
            return ReadEnd::Failed;
        else
            return done == 0 ? ReadEnd::Closed : ReadEnd::ClosedInside;
    }
    return ReadEnd::Full;
}

// A connected socket, unencrypted.
class SocketStream : public ByteStream
{
public:
    explicit SocketStream(int fd) : m_fd(fd) {}
    ssize_t read(uint8_t* out, size_t size) override { return ::recv(m_fd, out, size, 0); }
    bool write(const uint8_t* data, size_t size) override
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::send(m_fd, data + done, size - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_fd;
};

} // namespace sandbox::tds
