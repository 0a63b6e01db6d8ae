// The little-endian, length-prefixed building blocks of the sandbox's file formats.
#include "engine/storage/serialization.h"

#include <cstring>

namespace sandbox::storage {

ByteWriter::ByteWriter(Sink sink, size_t chunkBytes)
    : m_sink(std::move(sink)), m_chunkBytes(chunkBytes)
{
    m_bytes.reserve(chunkBytes + (64 << 10));
}

ByteWriter ByteWriter::counting()
{
    ByteWriter w;
    w.m_countOnly = true;
    return w;
}

void ByteWriter::flush()
{
    if (m_sink && !m_bytes.empty()) {
        m_sink(m_bytes);
        m_handedOn += m_bytes.size();
        m_bytes.clear();
    }
}

void ByteWriter::u32(uint32_t v)
{
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    raw(std::string_view(b, 4));
}

void ByteWriter::u64(uint64_t v)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    raw(std::string_view(b, 8));
}

void ByteWriter::f64(double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    u64(bits);
}

void ByteWriter::str(std::string_view s)
{
    u32(static_cast<uint32_t>(s.size()));
    raw(s);
}

void ByteWriter::value(const Value& v)
{
    u8(static_cast<uint8_t>(v.index()));
    if (const auto* i = std::get_if<int64_t>(&v))
        i64(*i);
    else if (const auto* d = std::get_if<double>(&v))
        f64(*d);
    else if (const auto* s = std::get_if<std::string>(&v))
        str(*s);
    else if (const auto* t = std::get_if<DateTimeValue>(&v))
        date(*t);
    else if (const auto* t2 = std::get_if<DateTime2Value>(&v)) {
        u32(static_cast<uint32_t>(t2->days));
        i64(t2->time);
        u32(static_cast<uint32_t>(static_cast<int32_t>(t2->offsetMinutes)));
    } else if (const auto* dec = std::get_if<DecimalValue>(&v)) {
        __extension__ typedef unsigned __int128 Bits;
        const auto bits = static_cast<Bits>(dec->unscaled);
        u64(static_cast<uint64_t>(bits));
        u64(static_cast<uint64_t>(bits >> 64));
    }
}

void ByteReader::need(size_t n) const
{
    if (m_bytes.size() - m_pos < n)
        throw FormatError("file is truncated");
}

uint8_t ByteReader::u8()
{
    need(1);
    return static_cast<uint8_t>(m_bytes[m_pos++]);
}

uint32_t ByteReader::u32()
{
    need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(m_bytes[m_pos++])) << (8 * i);
    return v;
}

uint64_t ByteReader::u64()
{
    need(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(static_cast<uint8_t>(m_bytes[m_pos++])) << (8 * i);
    return v;
}

double ByteReader::f64()
{
    const uint64_t bits = u64();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string ByteReader::str()
{
    const uint32_t n = u32();
    return std::string(raw(n));
}

std::string_view ByteReader::raw(size_t n)
{
    need(n);
    auto s = m_bytes.substr(m_pos, n);
    m_pos += n;
    return s;
}

void ByteReader::skipValue()
{
    switch (u8()) {
    case 0:
        return;
    case 1:
    case 2:
    case 4:
        (void)raw(8);
        return;
    case 3:
        (void)raw(u32());
        return;
    case 5: // datetime2 / datetimeoffset: days, time, offset
        (void)raw(4 + 8 + 4);
        return;
    case 6: // decimal: a 128-bit coefficient
        (void)raw(16);
        return;
    default:
        throw FormatError("unknown value kind");
    }
}

Value ByteReader::value()
{
    switch (u8()) {
    case 0:
        return std::monostate{};
    case 1:
        return i64();
    case 2:
        return f64();
    case 3:
        return str();
    case 4:
        return date();
    case 5: {
        DateTime2Value t;
        t.days = static_cast<int32_t>(u32());
        t.time = i64();
        t.offsetMinutes = static_cast<int16_t>(static_cast<int32_t>(u32()));
        return t;
    }
    case 6: {
        __extension__ typedef unsigned __int128 Bits;
        const Bits low = u64();
        const Bits high = u64();
        return DecimalValue{static_cast<Int128>((high << 64) | low)};
    }
    default:
        throw FormatError("unknown value kind");
    }
}

void ByteWriter::date(DateTimeValue d)
{
    u32(static_cast<uint32_t>(d.days));
    u32(d.ticks);
}

DateTimeValue ByteReader::date()
{
    DateTimeValue d;
    d.days = static_cast<int32_t>(u32());
    d.ticks = u32();
    return d;
}

} // namespace sandbox::storage
