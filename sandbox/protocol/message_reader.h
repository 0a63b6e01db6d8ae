#pragma once
// Reads packets from a byte stream (the socket, or TLS on it) and joins them until
// end-of-message.

#include "protocol/byte_stream.h"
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
    // What to do with a message larger than limit: close (throw), or read it to its end and
    // hand it over empty, so that the client can be answered.
    enum class Oversized
    {
        Refuse,
        Drop,
    };

    explicit MessageReader(ByteStream& stream, size_t limit = MaxLoginMessageSize,
                           Oversized oversized = Oversized::Refuse)
        : m_stream(stream), m_limit(limit), m_oversized(oversized)
    {
    }

    // The next whole message, or nullopt when the peer closed the connection.
    // Throws ProtocolError on a bad header, a type not in accepted (checked before the body is
    // read, so garbage is refused at once), a type change inside a message, or (Refuse) an
    // oversized message.
    std::optional<ClientMessage> next(std::initializer_list<uint8_t> accepted);

private:
    bool readExactly(uint8_t* out, size_t size);

    ByteStream& m_stream;
    size_t m_limit;
    Oversized m_oversized;
};

} // namespace sandbox::tds
