#pragma once
// UTF-8 <-> UTF-16LE ("UCS-2" on the wire, surrogate pairs included). Invalid input becomes
// U+FFFD instead of failing: text from a client must never stop the server.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sandbox::tds {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
// Decodes byteCount bytes of UTF-16LE; an odd trailing byte is dropped.
std::string ucs2leToUtf8(const uint8_t* data, size_t byteCount);
// Appends the UTF-16LE bytes of units to out.
void appendUtf16le(std::string& out, std::u16string_view units);

} // namespace sandbox::tds
