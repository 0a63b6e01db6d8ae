#include "protocol/wire_writer.h"

#include "protocol/ucs2.h"

#include <algorithm>

namespace sandbox::tds {

void WireWriter::u16le(uint16_t v)
{
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
}

void WireWriter::u16be(uint16_t v)
{
    u8(static_cast<uint8_t>(v >> 8));
    u8(static_cast<uint8_t>(v));
}

void WireWriter::u32le(uint32_t v)
{
    u16le(static_cast<uint16_t>(v));
    u16le(static_cast<uint16_t>(v >> 16));
}

void WireWriter::u32be(uint32_t v)
{
    u16be(static_cast<uint16_t>(v >> 16));
    u16be(static_cast<uint16_t>(v));
}

void WireWriter::u64le(uint64_t v)
{
    u32le(static_cast<uint32_t>(v));
    u32le(static_cast<uint32_t>(v >> 32));
}

void WireWriter::bytes(const uint8_t* data, size_t size)
{
    m_bytes.insert(m_bytes.end(), data, data + size);
}

void WireWriter::bytes(std::string_view data)
{
    bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

void WireWriter::ucs2(std::string_view utf8)
{
    for (char16_t u : utf8ToUtf16(utf8))
        u16le(u);
}

namespace {

// Cuts to at most maxUnits without splitting a surrogate pair.
std::u16string cutUnits(std::u16string units, size_t maxUnits)
{
    if (units.size() <= maxUnits)
        return units;
    size_t n = maxUnits;
    if (n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF)
        --n;
    units.resize(n);
    return units;
}

} // namespace

void WireWriter::bVarchar(std::string_view utf8)
{
    const std::u16string units = cutUnits(utf8ToUtf16(utf8), 255);
    u8(static_cast<uint8_t>(units.size()));
    for (char16_t u : units)
        u16le(u);
}

void WireWriter::usVarchar(std::string_view utf8, size_t maxUnits)
{
    const std::u16string units = cutUnits(utf8ToUtf16(utf8), std::min<size_t>(maxUnits, 0xFFFF));
    u16le(static_cast<uint16_t>(units.size()));
    for (char16_t u : units)
        u16le(u);
}

void WireWriter::patchU16le(size_t offset, uint16_t v)
{
    m_bytes.at(offset) = static_cast<uint8_t>(v);
    m_bytes.at(offset + 1) = static_cast<uint8_t>(v >> 8);
}

} // namespace sandbox::tds
