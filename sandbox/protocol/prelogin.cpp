#include "protocol/prelogin.h"

#include "engine/api/server_version.h"
#include "protocol/message_reader.h"

namespace sandbox::tds {
namespace {

constexpr uint8_t OptionVersion = 0x00;
constexpr uint8_t OptionEncryption = 0x01;
constexpr uint8_t OptionInstance = 0x02;
constexpr uint8_t OptionThreadId = 0x03;
constexpr uint8_t OptionMars = 0x04;
constexpr uint8_t OptionTerminator = 0xFF;

} // namespace

PreloginRequest parsePrelogin(const std::vector<uint8_t>& payload)
{
    PreloginRequest request;
    size_t pos = 0;
    bool first = true;
    for (;;) {
        if (pos >= payload.size())
            throw ProtocolError("PRELOGIN option table not terminated");
        const uint8_t token = payload[pos];
        if (token == OptionTerminator)
            break;
        if (pos + 5 > payload.size())
            throw ProtocolError("PRELOGIN option entry truncated");
        const size_t offset = (size_t{payload[pos + 1]} << 8) | payload[pos + 2];
        const size_t length = (size_t{payload[pos + 3]} << 8) | payload[pos + 4];
        if (offset + length > payload.size())
            throw ProtocolError("PRELOGIN option data outside the message");
        if (first && token != OptionVersion)
            throw ProtocolError("PRELOGIN does not start with VERSION");
        if (token == OptionEncryption && length >= 1)
            request.encryption = payload[offset];
        first = false;
        pos += 5;
    }
    if (first)
        throw ProtocolError("PRELOGIN without options");
    return request;
}

EncryptionPlan planEncryption(uint8_t clientEncryption, bool haveCertificate, bool forceEncryption)
{
    const uint8_t client = clientEncryption & ~EncryptClientCertificate;
    if (!haveCertificate)
        return {EncryptNotSupported, EncryptionMode::None};
    // A client's ENCRYPT_REQ (not a client value in MS-TDS) is taken as ENCRYPT_ON.
    const bool clientCanEncrypt = client != EncryptNotSupported;
    const bool clientWantsAll = client == EncryptOn || client == EncryptRequired;
    if (clientWantsAll)
        return {EncryptOn, EncryptionMode::Full};
    if (forceEncryption)
        return {EncryptRequired, clientCanEncrypt ? EncryptionMode::Full : EncryptionMode::Refuse};
    if (!clientCanEncrypt)
        return {EncryptNotSupported, EncryptionMode::None};
    return {EncryptOff, EncryptionMode::LoginOnly};
}

Bytes preloginResponse(uint8_t encryption)
{
    // Five table entries of 5 bytes plus the terminator: data starts at 26 (0x1A).
    WireWriter w;
    auto entry = [&w](uint8_t token, uint16_t offset, uint16_t length) {
        w.u8(token);
        w.u16be(offset);
        w.u16be(length);
    };
    entry(OptionVersion, 0x1A, 6);
    entry(OptionEncryption, 0x20, 1);
    entry(OptionInstance, 0x21, 1);
    entry(OptionThreadId, 0x22, 0);
    entry(OptionMars, 0x22, 1);
    w.u8(OptionTerminator);
    w.bytes(server_version::VersionBytes, sizeof server_version::VersionBytes);
    w.u16be(0); // sub-build
    w.u8(encryption);
    w.u8(0x00); // instance name accepted
    w.u8(0x00); // MARS off
    return w.take();
}

} // namespace sandbox::tds
