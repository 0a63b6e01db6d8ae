#include "raw_tds_client.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

void put16le(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32le(Bytes& b, uint32_t v)
{
    put16le(b, static_cast<uint16_t>(v));
    put16le(b, static_cast<uint16_t>(v >> 16));
}

Bytes ucs2(const std::string& ascii)
{
    Bytes out;
    for (char c : ascii)
        put16le(out, static_cast<uint8_t>(c));
    return out;
}

} // namespace

RawSocket::RawSocket(int port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot connect to the sandbox");
}

RawSocket::~RawSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RawSocket::send(const Bytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::optional<Bytes> RawSocket::receive(int timeoutMs)
{
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return Bytes{};
    uint8_t buffer[65536];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return std::nullopt;
    return Bytes(buffer, buffer + n);
}

std::optional<Bytes> RawSocket::receiveMessage(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Bytes payload;
    for (;;) {
        // Whole packets in the buffer are consumed first.
        while (m_buffer.size() >= 8) {
            const size_t length = (size_t{m_buffer[2]} << 8) | m_buffer[3];
            if (length < 8 || m_buffer.size() < length)
                break;
            const bool last = m_buffer[1] & 0x01;
            payload.insert(payload.end(), m_buffer.begin() + 8,
                           m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
            m_buffer.erase(m_buffer.begin(),
                           m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
            if (last)
                return payload;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return std::nullopt;
        auto more = receive(static_cast<int>(left));
        if (!more)
            return std::nullopt;
        m_buffer.insert(m_buffer.end(), more->begin(), more->end());
    }
}

bool RawSocket::closedByPeer(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (!receive(static_cast<int>(std::max<long long>(left, 1))))
            return true;
    }
    return false;
}

Bytes tdsPacket(uint8_t type, uint8_t status, const Bytes& payload, uint16_t spid)
{
    // Sized once and filled in: GCC 12 at -O3 misreads an insert after a short initializer list
    // as writing out of bounds.
    const size_t length = payload.size() + 8;
    Bytes p(length);
    p[0] = type;
    p[1] = status;
    p[2] = static_cast<uint8_t>(length >> 8);
    p[3] = static_cast<uint8_t>(length);
    p[4] = static_cast<uint8_t>(spid >> 8);
    p[5] = static_cast<uint8_t>(spid);
    p[6] = 1; // packet id
    p[7] = 0; // window
    std::copy(payload.begin(), payload.end(), p.begin() + 8);
    return p;
}

Bytes tdsMessage(uint8_t type, const Bytes& payload, size_t packetSize)
{
    Bytes out;
    const size_t body = packetSize - 8;
    size_t at = 0;
    do {
        const size_t n = std::min(body, payload.size() - at);
        const bool last = at + n == payload.size();
        const Bytes chunk(payload.begin() + static_cast<std::ptrdiff_t>(at),
                          payload.begin() + static_cast<std::ptrdiff_t>(at + n));
        const Bytes packet = tdsPacket(type, last ? 0x01 : 0x00, chunk);
        out.insert(out.end(), packet.begin(), packet.end());
        at += n;
    } while (at < payload.size());
    return out;
}

Bytes preloginPayload(uint8_t encryption)
{
    // VERSION, ENCRYPTION, INSTOPT, THREADID, MARS, terminator; as FreeTDS sends it.
    Bytes p = {0x00, 0x00, 0x1A, 0x00, 0x06, 0x01, 0x00, 0x20, 0x00, 0x01, 0x02, 0x00, 0x21,
               0x00, 0x0C, 0x03, 0x00, 0x2D, 0x00, 0x04, 0x04, 0x00, 0x31, 0x00, 0x01, 0xFF};
    const Bytes data = {0x09, 0x00, 0x00, 0x00, 0x00, 0x00, encryption, 'M', 'S', 'S', 'Q', 'L',
                        'S',  'e',  'r',  'v',  'e',  'r',  0x00,       1,   2,   3,   4,   0x00};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

Bytes login7Payload(const std::string& user, const std::string& password,
                    const std::string& database, const std::string& app, uint32_t tdsVersion,
                    uint32_t packetSize, uint8_t optionFlags2, const std::string& language)
{
    const std::string host = "rawhost";
    const std::string library = "raw";
    Bytes scrambled = ucs2(password);
    for (auto& b : scrambled)
        b = static_cast<uint8_t>((((b & 0x0F) << 4) | (b >> 4)) ^ 0xA5);

    Bytes fixed(94, 0);
    Bytes variable;
    auto place = [&](size_t entry, const Bytes& data, size_t units) {
        const size_t offset = 94 + variable.size();
        fixed[entry] = static_cast<uint8_t>(offset);
        fixed[entry + 1] = static_cast<uint8_t>(offset >> 8);
        fixed[entry + 2] = static_cast<uint8_t>(units);
        fixed[entry + 3] = static_cast<uint8_t>(units >> 8);
        variable.insert(variable.end(), data.begin(), data.end());
    };
    place(36, ucs2(host), host.size());
    place(40, ucs2(user), user.size());
    place(44, scrambled, password.size());
    place(48, ucs2(app), app.size());
    place(52, ucs2("127.0.0.1"), 9);
    place(56, {}, 0);
    place(60, ucs2(library), library.size());
    place(64, ucs2(language), language.size());
    place(68, ucs2(database), database.size());
    place(78, {}, 0);
    place(82, {}, 0);
    place(86, {}, 0);

    Bytes header;
    put32le(header, static_cast<uint32_t>(94 + variable.size()));
    put32le(header, tdsVersion);
    put32le(header, packetSize);
    std::copy(header.begin(), header.end(), fixed.begin());
    fixed[24] = 0xE0;
    fixed[25] = optionFlags2;
    Bytes out(fixed.size() + variable.size());
    std::copy(variable.begin(), variable.end(), std::copy(fixed.begin(), fixed.end(), out.begin()));
    return out;
}

Bytes sqlBatchPayload(const std::string& asciiSql, bool allHeaders)
{
    Bytes p = {0x16, 0, 0, 0, 0x12, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    if (!allHeaders)
        p.clear();
    const Bytes text = ucs2(asciiSql);
    p.insert(p.end(), text.begin(), text.end());
    return p;
}

namespace {

// Walks the token stream, calling visit(token, start, end) for each known token.
template <typename Visit> void walkTokens(const Bytes& m, Visit visit)
{
    size_t i = 0;
    while (i < m.size()) {
        const uint8_t token = m[i];
        size_t end;
        if (token == 0xFD || token == 0xFE || token == 0xFF) {
            end = i + 13;
        } else if (token == 0x79) {
            end = i + 5; // RETURNSTATUS
        } else if (token == 0xAA || token == 0xAB || token == 0xAD || token == 0xE3) {
            if (i + 3 > m.size())
                return;
            end = i + 3 + (size_t{m[i + 1]} | (size_t{m[i + 2]} << 8));
        } else {
            return; // COLMETADATA/ROW need type parsing; not needed by these tests
        }
        if (end > m.size())
            return;
        visit(token, i, end);
        i = end;
    }
}

} // namespace

bool containsDoneWithStatus(const Bytes& message, uint16_t statusBits)
{
    bool found = false;
    walkTokens(message, [&](uint8_t token, size_t start, size_t) {
        const uint16_t status =
            static_cast<uint16_t>(message[start + 1] | (message[start + 2] << 8));
        if (token == 0xFD && (status & statusBits) == statusBits)
            found = true;
    });
    return found;
}

bool containsDoneProcWithStatus(const Bytes& message, uint16_t statusBits)
{
    bool found = false;
    walkTokens(message, [&](uint8_t token, size_t start, size_t) {
        const uint16_t status =
            static_cast<uint16_t>(message[start + 1] | (message[start + 2] << 8));
        if (token == 0xFE && (status & statusBits) == statusBits)
            found = true;
    });
    return found;
}

bool containsToken(const Bytes& message, uint8_t token)
{
    bool found = false;
    walkTokens(message, [&](uint8_t t, size_t, size_t) { found = found || t == token; });
    return found;
}

RawRpcParameter rpcText(std::string value, std::string name)
{
    RawRpcParameter p;
    p.kind = RawRpcParameter::Kind::NVarChar;
    p.text = std::move(value);
    p.name = std::move(name);
    return p;
}

RawRpcParameter rpcInteger(std::optional<int32_t> value, bool output, std::string name)
{
    RawRpcParameter p;
    p.integer = value;
    p.output = output;
    p.name = std::move(name);
    return p;
}

Bytes rpcCall(const std::string& name, uint16_t id, const std::vector<RawRpcParameter>& params)
{
    static const Bytes collation = {0x09, 0x04, 0xD0, 0x00, 0x34};
    Bytes b;
    if (name.empty()) {
        put16le(b, 0xFFFF);
        put16le(b, id);
    } else {
        put16le(b, static_cast<uint16_t>(name.size()));
        const Bytes n = ucs2(name);
        b.insert(b.end(), n.begin(), n.end());
    }
    put16le(b, 0); // option flags
    for (const RawRpcParameter& p : params) {
        b.push_back(static_cast<uint8_t>(p.name.size()));
        const Bytes n = ucs2(p.name);
        b.insert(b.end(), n.begin(), n.end());
        b.push_back(p.output ? 0x01 : 0x00);
        switch (p.kind) {
        case RawRpcParameter::Kind::Int:
            b.push_back(0x26);
            b.push_back(4);
            if (p.integer) {
                b.push_back(4);
                put32le(b, static_cast<uint32_t>(*p.integer));
            } else {
                b.push_back(0);
            }
            break;
        case RawRpcParameter::Kind::NVarChar: {
            b.push_back(0xE7);
            put16le(b, 8000);
            b.insert(b.end(), collation.begin(), collation.end());
            if (p.text) {
                const Bytes t = ucs2(*p.text);
                put16le(b, static_cast<uint16_t>(t.size()));
                b.insert(b.end(), t.begin(), t.end());
            } else {
                put16le(b, 0xFFFF);
            }
            break;
        }
        case RawRpcParameter::Kind::NText: {
            b.push_back(0x63);
            put32le(b, p.text ? static_cast<uint32_t>(p.text->size() * 2) : 0);
            b.insert(b.end(), collation.begin(), collation.end());
            if (p.text) {
                const Bytes t = ucs2(*p.text);
                put32le(b, static_cast<uint32_t>(t.size()));
                b.insert(b.end(), t.begin(), t.end());
            } else {
                put32le(b, 0xFFFFFFFF);
            }
            break;
        }
        case RawRpcParameter::Kind::Decimal: {
            b.push_back(0x6A);
            b.push_back(17);
            b.push_back(static_cast<uint8_t>(p.precision));
            b.push_back(static_cast<uint8_t>(p.scale));
            if (!p.text) {
                b.push_back(0);
                break;
            }
            // The digits as one integer of `scale` decimals, little-endian after the sign.
            __extension__ unsigned __int128 magnitude = 0;
            int decimals = -1;
            for (const char c : *p.text) {
                if (c == '.') {
                    decimals = 0;
                } else if (c >= '0' && c <= '9') {
                    magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
                    if (decimals >= 0)
                        ++decimals;
                }
            }
            for (int k = decimals < 0 ? 0 : decimals; k < p.scale; ++k)
                magnitude *= 10;
            b.push_back(17);
            b.push_back(p.text->front() == '-' ? 0 : 1);
            for (int k = 0; k < 16; ++k)
                b.push_back(static_cast<uint8_t>(magnitude >> (8 * k)));
            break;
        }
        }
    }
    return b;
}

Bytes rpcPayload(const std::vector<Bytes>& calls, bool allHeaders)
{
    Bytes p;
    if (allHeaders)
        p = {0x16, 0, 0, 0, 0x12, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (size_t i = 0; i < calls.size(); ++i) {
        if (i > 0)
            p.push_back(0x80);
        p.insert(p.end(), calls[i].begin(), calls[i].end());
    }
    return p;
}

namespace {

class TokenReader
{
public:
    TokenReader(const Bytes& m, size_t at) : m_m(m), m_at(at) {}
    bool ok() const { return m_ok; }
    size_t position() const { return m_at; }
    uint64_t le(size_t n)
    {
        if (m_at + n > m_m.size()) {
            m_ok = false;
            m_at = m_m.size();
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= uint64_t{m_m[m_at + i]} << (8 * i);
        m_at += n;
        return v;
    }
    std::string ucs2Text(size_t characters)
    {
        std::string out;
        for (size_t i = 0; i < characters && m_ok; ++i) {
            const auto u = static_cast<uint32_t>(le(2));
            out += u < 0x80 ? static_cast<char>(u) : '?';
        }
        return out;
    }
    Bytes raw(size_t n)
    {
        if (m_at + n > m_m.size()) {
            m_ok = false;
            m_at = m_m.size();
            return {};
        }
        Bytes out(m_m.begin() + static_cast<std::ptrdiff_t>(m_at),
                  m_m.begin() + static_cast<std::ptrdiff_t>(m_at + n));
        m_at += n;
        return out;
    }

private:
    const Bytes& m_m;
    size_t m_at;
    bool m_ok = true;
};

using RawColumn = RawColumnInfo;
__extension__ typedef unsigned __int128 U128;
__extension__ typedef __int128 I128;

bool isFixed(uint8_t t, size_t& size)
{
    switch (t) {
    case 0x30: // INT1
    case 0x32: // BIT
        size = 1;
        return true;
    case 0x34: // INT2
        size = 2;
        return true;
    case 0x38: // INT4
    case 0x3A: // DATETIM4
    case 0x3B: // FLT4
    case 0x7A: // MONEY4
        size = 4;
        return true;
    case 0x3C: // MONEY
    case 0x3D: // DATETIME
    case 0x3E: // FLT8
    case 0x7F: // INT8
        size = 8;
        return true;
    default:
        return false;
    }
}

bool readTypeInfo(TokenReader& r, RawColumn& c)
{
    c.type = static_cast<uint8_t>(r.le(1));
    size_t fixedSize = 0;
    if (isFixed(c.type, fixedSize))
        return r.ok();
    switch (c.type) {
    case 0x26: // INTN
    case 0x68: // BITN
    case 0x6D: // FLTN
    case 0x6E: // MONEYN
    case 0x6F: // DATETIMN
    case 0x24: // GUID
        c.length = r.le(1);
        return r.ok();
    case 0x28: // DATEN
        return r.ok();
    case 0x29: // TIMEN
    case 0x2A: // DATETIME2N
    case 0x2B: // DATETIMEOFFSETN
        c.scale = static_cast<int>(r.le(1));
        return r.ok();
    case 0x6A: // DECIMALN
    case 0x6C:
        c.length = r.le(1);
        c.precision = static_cast<int>(r.le(1));
        c.scale = static_cast<int>(r.le(1));
        return r.ok();
    case 0xE7: // NVARCHAR
    case 0xEF: // NCHAR
    case 0xAF: // BIGCHAR
        c.length = r.le(2);
        r.raw(5);
        return r.ok();
    case 0xA5: // BIGVARBINARY
    case 0xAD: // BIGBINARY
        c.length = r.le(2);
        return r.ok();
    case 0x62: // SSVARIANT
        c.length = r.le(4);
        return r.ok();
    case 0x63: // NTEXT (7.1 for nvarchar(max)): LONGLEN, collation, table name
        c.length = r.le(4);
        r.raw(5);
        r.raw(r.le(2) * 2);
        return r.ok();
    case 0x22: // IMAGE (7.1 for varbinary(max)): LONGLEN, table name
        c.length = r.le(4);
        r.raw(r.le(2) * 2);
        return r.ok();
    default:
        return false;
    }
}

std::string hexOf(const Bytes& b)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (uint8_t x : b) {
        out += digits[x >> 4];
        out += digits[x & 15];
    }
    return out;
}

std::string decimalText(U128 magnitude, bool negative, int scale)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (scale > 0) {
        while (static_cast<int>(digits.size()) <= scale)
            digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - scale, '.');
    }
    return (negative ? "-" : "") + digits;
}

std::string moneyText(int64_t v)
{
    const bool negative = v < 0;
    const auto m = static_cast<U128>(negative ? -static_cast<I128>(v) : static_cast<I128>(v));
    return decimalText(m, negative, 4);
}

// The value of a fixed-size type (or an N type's value of n bytes).
std::string fixedText(TokenReader& r, uint8_t type, size_t n)
{
    switch (type) {
    case 0x30:
    case 0x34:
    case 0x38:
    case 0x7F:
    case 0x26:
    case 0x32:
    case 0x68: {
        const uint64_t v = r.le(n);
        const uint64_t sign = uint64_t{1} << (8 * n - 1);
        return std::to_string(n == 1 ? int64_t(v) : int64_t((v ^ sign) - sign));
    }
    case 0x3C:
    case 0x7A:
    case 0x6E:
        if (n == 4) {
            const uint64_t v = r.le(4);
            return moneyText(int64_t(int32_t(uint32_t(v))));
        } else {
            const uint64_t high = r.le(4), low = r.le(4);
            return moneyText(int64_t((high << 32) | low));
        }
    default:
        return hexOf(r.raw(n));
    }
}

std::optional<std::string> readValue(TokenReader& r, const RawColumn& c)
{
    size_t fixedSize = 0;
    if (isFixed(c.type, fixedSize))
        return fixedText(r, c.type, fixedSize);
    if (c.type == 0xE7 || c.type == 0xA5 || c.type == 0xEF || c.type == 0xAF || c.type == 0xAD) {
        const bool unicode = c.type == 0xE7 || c.type == 0xEF;
        if (c.length == 0xFFFF) { // PLP
            const uint64_t total = r.le(8);
            if (total == ~uint64_t{0})
                return std::nullopt;
            std::string out;
            size_t bytes = 0;
            for (;;) {
                const uint64_t chunk = r.le(4);
                if (chunk == 0 || !r.ok())
                    break;
                if (unicode)
                    out += r.ucs2Text(chunk / 2);
                else
                    bytes += r.raw(chunk).size();
            }
            return unicode ? out : std::to_string(bytes) + " bytes";
        }
        const uint64_t n = r.le(2);
        if (n == 0xFFFF)
            return std::nullopt;
        if (unicode)
            return r.ucs2Text(n / 2);
        const Bytes b = r.raw(n);
        if (c.type == 0xAF)
            return std::string(b.begin(), b.end());
        if (c.type == 0xAD)
            return hexOf(b);
        return std::to_string(b.size()) + " bytes";
    }
    if (c.type == 0x63 || c.type == 0x22) {
        const uint64_t pointer = r.le(1);
        if (pointer == 0)
            return std::nullopt;
        r.raw(pointer + 8); // text pointer and timestamp
        const uint64_t n = r.le(4);
        if (c.type == 0x63)
            return r.ucs2Text(n / 2);
        return std::to_string(r.raw(n).size()) + " bytes";
    }
    if (c.type == 0x62) {
        const uint64_t total = r.le(4);
        if (total == 0)
            return std::nullopt;
        const auto base = static_cast<uint8_t>(r.le(1));
        const size_t props = r.le(1);
        const size_t n = total - 2 - props;
        char prefix[24];
        if (base == 0xE7 && props == 7) { // collation, then the maximum length
            r.raw(5);
            std::snprintf(prefix, sizeof prefix, "E7(%u):", static_cast<unsigned>(r.le(2)));
            return prefix + r.ucs2Text(n / 2);
        }
        r.raw(props);
        std::snprintf(prefix, sizeof prefix, "%02X:", base);
        return prefix + fixedText(r, base, n);
    }
    const uint64_t n = r.le(1);
    if (n == 0)
        return std::nullopt;
    if (c.type == 0x6A || c.type == 0x6C) {
        const bool positive = r.le(1) != 0;
        U128 magnitude = 0;
        const Bytes b = r.raw(n - 1);
        for (size_t i = b.size(); i > 0; --i)
            magnitude = (magnitude << 8) | b[i - 1];
        return decimalText(magnitude, !positive, c.scale);
    }
    return fixedText(r, c.type, n);
}

} // namespace

std::vector<RawToken> decodeTokens(const Bytes& m, uint32_t tdsVersion, bool& complete)
{
    const bool v72 = tdsVersion >= 0x72000000;
    std::vector<RawToken> out;
    std::vector<RawColumn> columns;
    TokenReader r(m, 0);
    complete = true;
    while (r.position() < m.size()) {
        RawToken t;
        t.type = static_cast<uint8_t>(r.le(1));
        switch (t.type) {
        case 0xFD:
        case 0xFE:
        case 0xFF:
            t.status = static_cast<uint16_t>(r.le(2));
            r.le(2);
            t.rowCount = r.le(v72 ? 8 : 4);
            break;
        case 0x79:
            t.rowCount = r.le(4);
            break;
        case 0xAA:
        case 0xAB: {
            const size_t length = r.le(2);
            const size_t start = r.position();
            t.number = static_cast<int32_t>(r.le(4));
            r.le(2);
            t.text = r.ucs2Text(r.le(2));
            r.ucs2Text(r.le(1));
            r.ucs2Text(r.le(1));
            r.le(v72 ? 4 : 2);
            if (r.position() - start != length)
                complete = false;
            break;
        }
        case 0xAD: {
            // Interface, then the TDS version, which clients read big-endian.
            const Bytes body = r.raw(r.le(2));
            if (body.size() >= 5)
                t.rowCount = (uint64_t{body[1]} << 24) | (uint64_t{body[2]} << 16) |
                             (uint64_t{body[3]} << 8) | body[4];
            break;
        }
        case 0xE3: {
            const Bytes body = r.raw(r.le(2));
            if (!body.empty())
                t.status = body[0]; // the ENVCHANGE type
            break;
        }
        case 0x81: {
            const size_t count = r.le(2);
            columns.assign(count == 0xFFFF ? 0 : count, {});
            for (RawColumn& c : columns) {
                r.le(v72 ? 4 : 2);
                c.flags = static_cast<uint16_t>(r.le(2));
                if (!readTypeInfo(r, c)) {
                    complete = false;
                    return out;
                }
                t.values.push_back(r.ucs2Text(r.le(1)));
            }
            t.columns = columns;
            break;
        }
        case 0xD1:
            for (const RawColumn& c : columns)
                t.values.push_back(readValue(r, c));
            break;
        case 0xAC: {
            t.ordinal = static_cast<uint16_t>(r.le(2));
            t.text = r.ucs2Text(r.le(1));
            r.le(1);
            r.le(v72 ? 4 : 2);
            r.le(2);
            RawColumn c;
            if (!readTypeInfo(r, c)) {
                complete = false;
                return out;
            }
            t.values.push_back(readValue(r, c));
            t.columns = {c};
            break;
        }
        default:
            complete = false;
            return out;
        }
        if (!r.ok()) {
            complete = false;
            return out;
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<const RawToken*> tokensOfType(const std::vector<RawToken>& tokens, uint8_t type)
{
    std::vector<const RawToken*> out;
    for (const RawToken& t : tokens) {
        if (t.type == type)
            out.push_back(&t);
    }
    return out;
}

} // namespace corvane::testing
