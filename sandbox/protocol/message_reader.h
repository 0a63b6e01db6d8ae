#pragma once
// Reads packets from a connected socket and joins them until end-of-message.

#include "protocol/packet.h"

#include <initializer_list>
#include <optional>
#include <stdexcept>

namespace sandbox::tds {

// The peer broke the framing rules; the connection must be closed.
struct ProtocolError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class MessageReader
{
public:
    explicit MessageReader(int fd) : m_fd(fd) {}

    // The next whole message, or nullopt when the peer closed the connection.
    // Throws ProtocolError on a bad header, a type not in accepted (checked before the body is
    // read, so garbage is refused at once), a type change inside a message or an oversized message.
    std::optional<ClientMessage> next(std::initializer_list<uint8_t> accepted);

private:
    bool readExactly(uint8_t* out, size_t size);

    int m_fd;
};

} // namespace sandbox::tds
