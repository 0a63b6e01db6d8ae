#pragma once
// TDS packet framing: the 8-byte header and the message types this server knows.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sandbox::tds {

enum PacketType : uint8_t
{
    SqlBatch = 0x01,
    PreTds7Login = 0x02,
    Rpc = 0x03,
    TabularResult = 0x04,
    Attention = 0x06,
    BulkLoad = 0x07,
    FederatedAuthToken = 0x08,
    TransactionManager = 0x0E,
    Login7 = 0x10,
    Sspi = 0x11,
    PreLogin = 0x12,
};

enum PacketStatus : uint8_t
{
    StatusNormal = 0x00,
    StatusEndOfMessage = 0x01,
    StatusIgnore = 0x02,
};

constexpr size_t HeaderSize = 8;
constexpr size_t DefaultPacketSize = 4096;
constexpr size_t MinPacketSize = 512;
constexpr size_t MaxPacketSize = 32767;
// A client message larger than this closes the connection.
constexpr size_t MaxMessageSize = 4 * 1024 * 1024;

// One reassembled client message: the type and status of its last packet, payloads joined.
struct ClientMessage
{
    uint8_t type = 0;
    uint8_t status = 0;
    std::vector<uint8_t> payload;
};

} // namespace sandbox::tds
