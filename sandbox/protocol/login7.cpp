#include "protocol/login7.h"

#include "protocol/message_reader.h"
#include "protocol/tds_version.h"
#include "protocol/ucs2.h"

namespace sandbox::tds {
namespace {

constexpr size_t FixedPartMinimum = 86; // up to and including ibAtchDBFile/cchAtchDBFile (TDS 7.1)
constexpr size_t MaxLogin7Size = 128 * 1024 - 1;

uint16_t le16(const std::vector<uint8_t>& p, size_t at)
{
    return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}

uint32_t le32(const std::vector<uint8_t>& p, size_t at)
{
    return uint32_t{p[at]} | (uint32_t{p[at + 1]} << 8) | (uint32_t{p[at + 2]} << 16) |
           (uint32_t{p[at + 3]} << 24);
}

// Checks a field's bytes lie inside the LOGIN7 structure and returns them.
std::vector<uint8_t> fieldBytes(const std::vector<uint8_t>& p, size_t loginLength,
                                size_t entryOffset, size_t unitSize)
{
    const size_t offset = le16(p, entryOffset);
    const size_t byteCount = size_t{le16(p, entryOffset + 2)} * unitSize;
    if (byteCount == 0)
        return {};
    if (offset < FixedPartMinimum || offset + byteCount > loginLength)
        throw ProtocolError("LOGIN7 field outside the message");
    return {p.begin() + static_cast<std::ptrdiff_t>(offset),
            p.begin() + static_cast<std::ptrdiff_t>(offset + byteCount)};
}

std::string textField(const std::vector<uint8_t>& p, size_t loginLength, size_t entryOffset)
{
    const auto bytes = fieldBytes(p, loginLength, entryOffset, 2);
    return ucs2leToUtf8(bytes.data(), bytes.size());
}

std::string unscramblePassword(std::vector<uint8_t> bytes)
{
    for (auto& b : bytes) {
        b ^= 0xA5;
        b = static_cast<uint8_t>(((b << 4) | (b >> 4)) & 0xFF);
    }
    return ucs2leToUtf8(bytes.data(), bytes.size());
}

} // namespace

Login7Request parseLogin7(const std::vector<uint8_t>& payload)
{
    if (payload.size() < FixedPartMinimum)
        throw ProtocolError("LOGIN7 shorter than its fixed part");
    const size_t length = le32(payload, 0);
    if (length < FixedPartMinimum || length > payload.size() || length > MaxLogin7Size)
        throw ProtocolError("LOGIN7 length field does not match the message");

    Login7Request r;
    r.tdsVersion = le32(payload, 4);
    r.packetSize = le32(payload, 8);
    r.integratedSecurity = (payload[25] & 0x80) != 0;
    r.odbcOrOleDb = (payload[25] & 0x02) != 0 || (payload[26] & 0x10) != 0;
    r.hostName = textField(payload, length, 36);
    r.userName = textField(payload, length, 40);
    r.password = unscramblePassword(fieldBytes(payload, length, 44, 2));
    r.appName = textField(payload, length, 48);
    r.serverName = textField(payload, length, 52);
    if (const auto nul = r.serverName.find('\0'); nul != std::string::npos)
        r.serverName.resize(nul);
    // Extension, client library name: checked but not used.
    if (payload[27] & 0x10) {
        const auto ext = fieldBytes(payload, length, 56, 1);
        if (ext.size() >= 4) {
            const size_t featureOffset = le32(ext, 0);
            if (featureOffset > length)
                throw ProtocolError("LOGIN7 feature extension outside the message");
        }
    }
    (void)fieldBytes(payload, length, 60, 2);
    r.language = textField(payload, length, 64);
    r.database = textField(payload, length, 68);
    if (!fieldBytes(payload, length, 78, 1).empty())
        r.integratedSecurity = true;
    (void)fieldBytes(payload, length, 82, 2);
    // ChangePassword exists from 7.2 on; before that these bytes are already variable data.
    if (r.tdsVersion >= 0x72000000 && length >= 94)
        (void)fieldBytes(payload, length, 86, 2);
    return r;
}

uint32_t negotiatedTdsVersion(uint32_t clientVersion)
{
    // The lower of the client's version and 7.4, in the form SQL Server acknowledges it. The
    // oldest spoken is 7.1 (7.0 had no collations); a 7.0 client is offered that.
    if (clientVersion >= 0x74000004)
        return Tds74;
    if (clientVersion >= 0x730B0003)
        return Tds73B;
    if (clientVersion >= 0x730A0003)
        return Tds73A;
    if (clientVersion >= 0x72090002)
        return Tds72;
    if (clientVersion >= 0x71000001)
        return Tds71Rev1;
    return Tds71;
}

} // namespace sandbox::tds
