#pragma once
// PRELOGIN: validation of the client's option table and this server's fixed answer
// (encryption not supported, so every client either logs in in the clear or gives up).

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

struct PreloginRequest
{
    uint8_t encryption = EncryptOff;
};

// Throws ProtocolError when the option table is malformed or VERSION is not first.
PreloginRequest parsePrelogin(const std::vector<uint8_t>& payload);

// The response payload: VERSION (engine/api/server_version.h), ENCRYPTION NOT_SUP, INSTOPT
// accepted, empty THREADID, MARS off.
Bytes preloginResponse();

} // namespace sandbox::tds
