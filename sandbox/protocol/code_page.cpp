#include "protocol/code_page.h"

#include <cerrno>
#include <iconv.h>
#include <string>

namespace sandbox::tds {
namespace {

class Converter
{
public:
    explicit Converter(const char* from, const char* to = "UTF-8") : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

const char* iconvName(int codePage)
{
    switch (codePage) {
    case 936:
        return "CP936";
    case 950:
        return "CP950";
    case 932:
        return "CP932";
    case 949:
        return "CP949";
    default:
        return "CP1252";
    }
}

} // namespace

int codePageOfCollation(const uint8_t collation[5])
{
    const uint32_t lcid =
        (uint32_t{collation[0]} | (uint32_t{collation[1]} << 8) | (uint32_t{collation[2]} << 16)) &
        0xFFFFF;
    switch (lcid & 0xFFFF) {
    case 0x0804: // Chinese (PRC)
    case 0x1004: // Chinese (Singapore)
        return 936;
    case 0x0404: // Chinese (Taiwan)
    case 0x0C04: // Chinese (Hong Kong)
        return 950;
    case 0x0411:
        return 932;
    case 0x0412:
        return 949;
    default:
        return 1252;
    }
}

std::string decodeCodePage(const uint8_t* bytes, size_t size, int codePage)
{
    std::string out;
    Converter converter(iconvName(codePage));
    if (!converter.valid()) {
        for (size_t i = 0; i < size; ++i)
            out += bytes[i] < 0x80 ? static_cast<char>(bytes[i]) : '?';
        return out;
    }
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    size_t inLeft = size;
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(converter.handle(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD"; // U+FFFD for the byte that does not decode
            ++in;
            --inLeft;
        }
    }
    return out;
}

std::string encodeCodePage(const std::string& utf8, int codePage)
{
    std::string out;
    Converter converter("UTF-8", iconvName(codePage));
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = converter.valid()
                              ? iconv(converter.handle(), &in, &inLeft, &outPtr, &outLeft)
                              : static_cast<size_t>(-1);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc == static_cast<size_t>(-1) && (!converter.valid() || errno != E2BIG)) {
            // A character the code page lacks is '?', as SQL Server stores it; skip its bytes.
            out += '?';
            do {
                ++in;
                --inLeft;
            } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        }
    }
    return out;
}

} // namespace sandbox::tds
