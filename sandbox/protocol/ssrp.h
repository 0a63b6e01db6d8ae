#pragma once
// SQL Server Resolution Protocol (MC-SQLR) answers: which instances listen on which TCP port.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sandbox::ssrp {

struct Instance
{
    std::string host;
    std::string name; // MSSQLSERVER for a default instance
    int tcpPort = 0;
};

// "HOST\INST" -> host HOST, instance INST; "NAME" -> host NAME, instance MSSQLSERVER.
Instance instanceFromServerName(const std::string& serverName, int tcpPort);

// The datagram to send back for request, or nullopt when no answer is due
// (unknown request, unknown instance, malformed datagram).
std::optional<std::vector<uint8_t>> answer(const std::vector<uint8_t>& request,
                                           const std::vector<Instance>& instances);

} // namespace sandbox::ssrp
