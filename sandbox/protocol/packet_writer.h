#pragma once
// Sends one server message as type-4 packets no larger than the negotiated size. Data can be
// pushed out early as a shorter packet without end-of-message, which FreeTDS parses at once:
// that is how progress messages reach a client while a statement still runs.

#include "protocol/byte_stream.h"
#include "protocol/wire_writer.h"

#include <cstdint>

namespace sandbox::tds {

class PacketWriter
{
public:
    explicit PacketWriter(ByteStream& stream) : m_stream(stream) {}

    void setPacketSize(size_t size) { m_packetSize = size; }
    void setSpid(uint16_t spid) { m_spid = spid; }

    // Appends token bytes to the current message, sending full packets as they fill.
    void append(const Bytes& tokens);
    // Sends what is buffered as a packet without end-of-message (nothing when empty).
    void flushPartial();
    // Sends the rest with end-of-message.
    void endMessage();

    // False once a send failed (peer gone); later calls do nothing.
    bool healthy() const { return m_healthy; }

private:
    void sendPacket(const uint8_t* data, size_t size, bool last);

    ByteStream& m_stream;
    size_t m_packetSize = 4096;
    uint16_t m_spid = 0;
    uint8_t m_packetId = 1;
    bool m_healthy = true;
    Bytes m_pending;
};

} // namespace sandbox::tds
