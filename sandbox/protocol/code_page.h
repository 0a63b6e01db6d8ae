#pragma once
// Single- and double-byte text the client sends in varchar/char/text values, decoded by the code
// page its collation names (the LCID in the collation's first 20 bits).

#include <cstddef>
#include <cstdint>
#include <string>

namespace sandbox::tds {

// The Windows code page of a collation's LCID (1252 when it is not one this server knows).
int codePageOfCollation(const uint8_t collation[5]);
// bytes in that code page as UTF-8; undecodable bytes become U+FFFD.
std::string decodeCodePage(const uint8_t* bytes, size_t size, int codePage);
// UTF-8 text in that code page (char columns); characters it lacks become '?'.
std::string encodeCodePage(const std::string& utf8, int codePage);

} // namespace sandbox::tds
