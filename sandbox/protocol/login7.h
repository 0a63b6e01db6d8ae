#pragma once
// LOGIN7: every offset and length is checked against the message before it is used.

#include <cstdint>
#include <string>
#include <vector>

namespace sandbox::tds {

struct Login7Request
{
    uint32_t tdsVersion = 0; // as the client wrote it, e.g. 0x74000004 for 7.4
    uint32_t packetSize = 0;
    std::string hostName; // UTF-8
    std::string userName;
    std::string password; // un-scrambled
    std::string appName;
    std::string serverName; // cut at the first NUL (FreeTDS puts the port after one)
    std::string language;
    std::string database;
    bool integratedSecurity = false;
    // OptionFlags2 fODBC (0x02) or TypeFlags fOLEDB (0x10): the client wants the ISO options on.
    bool odbcOrOleDb = false;
};

// Throws ProtocolError for a short message or any field outside it.
Login7Request parseLogin7(const std::vector<uint8_t>& payload);

// The TDS version to answer in LOGINACK (written so that clients read it big-endian): the
// lower of the client's and 7.4; 7.1 (0x07010000, or 0x71000001 for revision 1) for older ones.
uint32_t negotiatedTdsVersion(uint32_t clientVersion);

} // namespace sandbox::tds
