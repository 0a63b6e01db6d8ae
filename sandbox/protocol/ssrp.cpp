#include "protocol/ssrp.h"
#include "engine/api/server_version.h"

#include <algorithm>
#include <cctype>

namespace sandbox::ssrp {
namespace {

constexpr uint8_t ClientBroadcastEx = 0x02;
constexpr uint8_t ClientUnicastEx = 0x03;
constexpr uint8_t ClientUnicastInstance = 0x04;
constexpr uint8_t ServerResponse = 0x05;
constexpr size_t MaxInstanceNameBytes = 32;
constexpr size_t MaxInstanceReply = 1024;
constexpr size_t MaxEnumerationReply = 65535;

std::string record(const Instance& i)
{
    std::string r = "ServerName;";
    r += i.host;
    r += ";InstanceName;";
    r += i.name;
    r += ";IsClustered;No;Version;";
    r += server_version::productVersion();
    r += ";tcp;";
    r += std::to_string(i.tcpPort);
    r += ";;";
    return r;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// SVR_RESP: the type byte, the data's length (16 bits, little-endian), the data.
std::vector<uint8_t> response(const std::string& data)
{
    std::vector<uint8_t> out(3 + data.size());
    out[0] = ServerResponse;
    out[1] = static_cast<uint8_t>(data.size() & 0xFF);
    out[2] = static_cast<uint8_t>(data.size() >> 8);
    std::copy(data.begin(), data.end(), out.begin() + 3);
    return out;
}

} // namespace

Instance instanceFromServerName(const std::string& serverName, int tcpPort)
{
    const auto slash = serverName.find('\\');
    if (slash == std::string::npos)
        return {serverName, "MSSQLSERVER", tcpPort};
    return {serverName.substr(0, slash), serverName.substr(slash + 1), tcpPort};
}

std::optional<std::vector<uint8_t>> answer(const std::vector<uint8_t>& request,
                                           const std::vector<Instance>& instances)
{
    if (request.empty())
        return std::nullopt;
    if (request[0] == ClientBroadcastEx || request[0] == ClientUnicastEx) {
        std::string data;
        for (const Instance& i : instances) {
            const std::string r = record(i);
            if (data.size() + r.size() + 3 > MaxEnumerationReply)
                break;
            data += r;
        }
        if (data.empty())
            return std::nullopt;
        return response(data);
    }
    if (request[0] == ClientUnicastInstance) {
        const auto nul = std::find(request.begin() + 1, request.end(), uint8_t{0});
        if (nul == request.end())
            return std::nullopt;
        const std::string name(request.begin() + 1, nul);
        if (name.size() > MaxInstanceNameBytes)
            return std::nullopt;
        for (const Instance& i : instances) {
            if (equalsIgnoreCase(i.name, name)) {
                const std::string r = record(i);
                if (r.size() + 3 > MaxInstanceReply)
                    return std::nullopt;
                return response(r);
            }
        }
    }
    return std::nullopt;
}

} // namespace sandbox::ssrp
