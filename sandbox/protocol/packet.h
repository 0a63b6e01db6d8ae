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
    StatusResetConnection = 0x08,
    StatusResetConnectionSkipTran = 0x10, // TDS 7.3 and later
};

constexpr size_t HeaderSize = 8;
constexpr size_t DefaultPacketSize = 4096;
constexpr size_t MinPacketSize = 512;
constexpr size_t MaxPacketSize = 32767;
// PRELOGIN and LOGIN7 larger than this close the connection.
constexpr size_t MaxLoginMessageSize = 4 * 1024 * 1024;

// SQL Server takes batches of up to 65,536 network packets (256 MiB at the default 4 KiB). The
// sandbox takes that, never less than 64 MiB and, to bound its memory, never more than 256 MiB.
constexpr size_t requestSizeLimit(size_t packetSize)
{
    constexpr size_t floor = 64 * 1024 * 1024;
    constexpr size_t ceiling = 256 * 1024 * 1024;
    const size_t documented = 65536 * packetSize;
    return documented < floor ? floor : documented > ceiling ? ceiling : documented;
}

// One reassembled client message: the type and status of its last packet, payloads joined.
struct ClientMessage
{
    uint8_t type = 0;
    uint8_t status = 0;
    uint8_t firstStatus = 0; // the first packet's: RESETCONNECTION is only there
    std::vector<uint8_t> payload;
    // Non-zero: the message was larger than the reader's limit; payload is empty and this is
    // how many bytes were read and dropped.
    size_t droppedBytes = 0;
};

} // namespace sandbox::tds
