#include "protocol/message_reader.h"

#include <algorithm>
#include <cerrno>

namespace sandbox::tds {

bool MessageReader::readExactly(uint8_t* out, size_t size)
{
    switch (tds::readExactly(m_stream, out, size)) {
    case ReadEnd::Full:
        return true;
    case ReadEnd::ClosedInside:
        throw ProtocolError("connection closed inside a packet");
    case ReadEnd::Closed:
    case ReadEnd::Failed:
        break;
    }
    return false;
}

std::optional<ClientMessage> MessageReader::next(std::initializer_list<uint8_t> accepted)
{
    ClientMessage message;
    bool first = true;
    bool dropping = false;
    for (;;) {
        uint8_t header[HeaderSize];
        if (!readExactly(header, 1))
            return std::nullopt;
        if (!readExactly(header + 1, HeaderSize - 1))
            throw ProtocolError("connection closed inside a packet header");
        const uint8_t type = header[0];
        const uint8_t status = header[1];
        const size_t length = (size_t{header[2]} << 8) | header[3];
        if (length < HeaderSize)
            throw ProtocolError("packet length below header size");
        if (std::find(accepted.begin(), accepted.end(), type) == accepted.end())
            throw ProtocolError("unexpected packet type");
        if (!first && type != message.type)
            throw ProtocolError("packet type changed inside a message");
        const size_t bodySize = length - HeaderSize;
        if (!dropping && message.payload.size() + bodySize > m_limit) {
            if (m_oversized == Oversized::Refuse)
                throw ProtocolError("message too large");
            dropping = true;
            message.droppedBytes = message.payload.size();
            message.payload = {};
        }
        if (dropping) {
            uint8_t scratch[HeaderSize + 65536];
            if (bodySize > 0 && !readExactly(scratch, bodySize))
                throw ProtocolError("connection closed inside a packet");
            message.droppedBytes += bodySize;
        } else {
            const size_t offset = message.payload.size();
            message.payload.resize(offset + bodySize);
            if (bodySize > 0 && !readExactly(message.payload.data() + offset, bodySize))
                throw ProtocolError("connection closed inside a packet");
        }
        if (first)
            message.firstStatus = status;
        message.type = type;
        message.status = status;
        first = false;
        if (status & StatusEndOfMessage)
            return message;
    }
}

} // namespace sandbox::tds
