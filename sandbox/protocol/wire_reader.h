#pragma once
// Reads TDS wire values from a client message, every read checked against its end: a short or
// lying message throws ProtocolError instead of reading past the buffer.

#include "protocol/message_reader.h"
#include "protocol/tds_version.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sandbox::tds {

class WireReader
{
public:
    WireReader(const std::vector<uint8_t>& data, size_t offset = 0) : m_data(data), m_pos(offset)
    {
        if (offset > data.size())
            throw ProtocolError("offset beyond the message");
    }

    bool atEnd() const { return m_pos >= m_data.size(); }
    size_t position() const { return m_pos; }
    size_t remaining() const { return m_data.size() - m_pos; }

    uint8_t u8()
    {
        need(1);
        return m_data[m_pos++];
    }
    uint8_t peek() const
    {
        need(1);
        return m_data[m_pos];
    }
    uint16_t u16le()
    {
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (uint16_t{u8()} << 8));
    }
    uint32_t u32le()
    {
        const uint32_t lo = u16le();
        return lo | (uint32_t{u16le()} << 16);
    }
    uint64_t u64le()
    {
        const uint64_t lo = u32le();
        return lo | (uint64_t{u32le()} << 32);
    }
    // The next size bytes.
    const uint8_t* bytes(size_t size)
    {
        need(size);
        const uint8_t* p = m_data.data() + m_pos;
        m_pos += size;
        return p;
    }

private:
    void need(size_t size) const
    {
        if (size > m_data.size() - m_pos)
            throw ProtocolError("message ends inside a value");
    }

    const std::vector<uint8_t>& m_data;
    size_t m_pos;
};

// Skips ALL_HEADERS at the reader's position, which SQL batches and RPC requests carry from TDS
// 7.2 on (absent before): a DWORD total length that includes itself.
inline void skipAllHeaders(WireReader& r, uint32_t tdsVersion)
{
    if (!atLeast72(tdsVersion))
        return;
    const size_t available = r.remaining();
    const uint32_t total = r.u32le();
    if (total < 4 || total > available)
        throw ProtocolError("ALL_HEADERS length outside the message");
    r.bytes(total - 4);
}

} // namespace sandbox::tds
