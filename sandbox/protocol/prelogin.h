#pragma once
// PRELOGIN: validation of the client's option table, the encryption the two sides agree on, and
// this server's answer.

#include "protocol/wire_writer.h"

#include <cstdint>
#include <vector>

namespace sandbox::tds {

enum EncryptionOption : uint8_t
{
    EncryptOff = 0x00,
    EncryptOn = 0x01,
    EncryptNotSupported = 0x02,
    EncryptRequired = 0x03,
};

// Set on the client's ENCRYPTION byte when it has a certificate of its own to offer.
constexpr uint8_t EncryptClientCertificate = 0x80;

struct PreloginRequest
{
    uint8_t encryption = EncryptOff;
};

// What TLS a connection gets after PRELOGIN.
enum class EncryptionMode
{
    None,      // nothing encrypted
    LoginOnly, // the LOGIN7 packet only, everything after it in clear
    Full,      // every packet after PRELOGIN
    Refuse,    // the server answers, then closes the connection
};

struct EncryptionPlan
{
    uint8_t answer = EncryptNotSupported; // the server's ENCRYPTION byte
    EncryptionMode mode = EncryptionMode::None;
};

// SQL Server's answer to the client's ENCRYPTION byte (MS-TDS 2.2.6.5). A server with a
// certificate encrypts the login of every client that can encrypt, and with forced encryption
// the whole session; a forcing server answers ENCRYPT_REQ to a client that cannot encrypt and
// closes the connection itself (some clients would start a handshake anyway). Without a
// certificate the server offers nothing and leaves it to the client to give up.
EncryptionPlan planEncryption(uint8_t clientEncryption, bool haveCertificate, bool forceEncryption);

// Throws ProtocolError when the option table is malformed or VERSION is not first.
PreloginRequest parsePrelogin(const std::vector<uint8_t>& payload);

// The response payload: VERSION (engine/api/server_version.h), ENCRYPTION as given, INSTOPT
// accepted, empty THREADID, MARS off.
Bytes preloginResponse(uint8_t encryption = EncryptNotSupported);

} // namespace sandbox::tds
