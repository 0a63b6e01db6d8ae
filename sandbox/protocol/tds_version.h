#pragma once
// TDS versions as LOGIN7 and LOGINACK carry them (read big-endian: 7.4 = 0x74000004) and what
// changes between them in the parts this server speaks.

#include <cstdint>

namespace sandbox::tds {

// What the server answers in LOGINACK. 7.1 has two forms: the original 0x07010000 and the
// revision 1 form 0x71000001.
inline constexpr uint32_t Tds71 = 0x07010000;
inline constexpr uint32_t Tds71Rev1 = 0x71000001;
inline constexpr uint32_t Tds72 = 0x72090002;
inline constexpr uint32_t Tds73A = 0x730A0003;
inline constexpr uint32_t Tds73B = 0x730B0003;
inline constexpr uint32_t Tds74 = 0x74000004;

// 7.2 brought ALL_HEADERS on batches and RPC, 8-byte DONE row counts, 4-byte user types, 4-byte
// message line numbers and the max types (PLP).
inline bool atLeast72(uint32_t version)
{
    return version >= Tds72;
}

// 7.3 brought date, time, datetime2 and datetimeoffset; older clients get them as nvarchar.
inline bool atLeast73(uint32_t version)
{
    return version >= Tds73A;
}

} // namespace sandbox::tds
