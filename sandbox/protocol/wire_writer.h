#pragma once
// Appends TDS wire values to a byte buffer. Token streams are little-endian; the packet header
// and the PRELOGIN option table are the big-endian exceptions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox::tds {

using Bytes = std::vector<uint8_t>;

class WireWriter
{
public:
    void u8(uint8_t v) { m_bytes.push_back(v); }
    void u16le(uint16_t v);
    void u16be(uint16_t v);
    void u32le(uint32_t v);
    void u32be(uint32_t v);
    void u64le(uint64_t v);
    void bytes(const uint8_t* data, size_t size);
    void bytes(const Bytes& data) { bytes(data.data(), data.size()); }
    void bytes(std::string_view data);
    // UTF-8 text as UCS-2LE without a length prefix.
    void ucs2(std::string_view utf8);
    // B_VARCHAR: 1-byte count of UTF-16 units, then UCS-2LE (cut to 255 units).
    void bVarchar(std::string_view utf8);
    // US_VARCHAR: 2-byte count of UTF-16 units, then UCS-2LE (cut to maxUnits).
    void usVarchar(std::string_view utf8, size_t maxUnits = 32000);
    // Overwrites a little-endian USHORT written earlier at offset.
    void patchU16le(size_t offset, uint16_t v);

    size_t size() const { return m_bytes.size(); }
    const Bytes& data() const { return m_bytes; }
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

} // namespace sandbox::tds
