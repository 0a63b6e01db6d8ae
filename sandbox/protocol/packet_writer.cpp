#include "protocol/packet_writer.h"

#include "protocol/packet.h"

namespace sandbox::tds {

void PacketWriter::append(const Bytes& tokens)
{
    m_pending.insert(m_pending.end(), tokens.begin(), tokens.end());
    const size_t body = m_packetSize - HeaderSize;
    size_t sent = 0;
    // Keep at least one byte back so that the end-of-message packet is never empty.
    while (m_pending.size() - sent > body) {
        sendPacket(m_pending.data() + sent, body, false);
        sent += body;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(sent));
}

void PacketWriter::flushPartial()
{
    if (m_pending.empty())
        return;
    sendPacket(m_pending.data(), m_pending.size(), false);
    m_pending.clear();
}

void PacketWriter::endMessage()
{
    sendPacket(m_pending.data(), m_pending.size(), true);
    m_pending.clear();
}

void PacketWriter::sendPacket(const uint8_t* data, size_t size, bool last)
{
    if (!m_healthy)
        return;
    WireWriter packet;
    packet.u8(TabularResult);
    packet.u8(last ? StatusEndOfMessage : StatusNormal);
    packet.u16be(static_cast<uint16_t>(size + HeaderSize));
    packet.u16be(m_spid);
    packet.u8(m_packetId++);
    packet.u8(0);
    packet.bytes(data, size);
    const Bytes& bytes = packet.data();
    if (!m_stream.write(bytes.data(), bytes.size()))
        m_healthy = false;
}

} // namespace sandbox::tds
