#pragma once
// The TDS packet types, status bits and token types the wire tests of RPC and batches look
// for, spelt once (MS-TDS 2.2.3 and 2.2.7).

#include <cstdint>

namespace corvane::testing::tds {

// Packet types and packet status bits.
inline constexpr uint8_t SqlBatch = 0x01;
inline constexpr uint8_t Rpc = 0x03;
inline constexpr uint8_t EndOfMessage = 0x01;
inline constexpr uint8_t ResetConnection = 0x08;
inline constexpr uint8_t ResetConnectionSkipTran = 0x10;

// Token types.
inline constexpr uint8_t TokenReturnStatus = 0x79;
inline constexpr uint8_t TokenError = 0xAA;
inline constexpr uint8_t TokenReturnValue = 0xAC;
inline constexpr uint8_t TokenRow = 0xD1;
inline constexpr uint8_t TokenEnvChange = 0xE3;
inline constexpr uint8_t TokenDoneProc = 0xFE;
inline constexpr uint8_t TokenDoneInProc = 0xFF;

// DONE status bits.
inline constexpr uint16_t DoneError = 0x0002;
inline constexpr uint16_t DoneCount = 0x0010;

inline constexpr uint32_t Tds74 = 0x74000004;

} // namespace corvane::testing::tds
