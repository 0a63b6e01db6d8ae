// What a connection settles before its login: where it comes from, for
// sys.dm_exec_connections, and the encryption PRELOGIN agrees on.
#include "server/connection.h"

#include "protocol/prelogin.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>

namespace sandbox {

void Connection::recordEndpoints()
{
    ConnectionFacts facts;
    facts.connectTime = std::chrono::system_clock::now();
    const auto describe = [](const sockaddr_storage& address, std::string& host, int& port) {
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            const auto& in = reinterpret_cast<const sockaddr_in&>(address);
            ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
            port = ntohs(in.sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
            ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
            port = ntohs(in6.sin6_port);
        }
        host = text;
    };
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        describe(address, facts.clientAddress, facts.clientPort);
    length = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        describe(address, facts.localAddress, facts.localPort);
    m_session.connection = facts;
}

bool Connection::negotiateEncryption(const tds::ClientMessage& prelogin, bool& loginOnly)
{
    const tds::PreloginRequest request = tds::parsePrelogin(prelogin.payload);
    const tds::EncryptionPlan plan =
        tds::planEncryption(request.encryption, m_context.encryption.certificate != nullptr,
                            m_context.encryption.force);
    m_out.append(tds::preloginResponse(plan.answer));
    m_out.endMessage();
    switch (plan.mode) {
    case tds::EncryptionMode::None:
        return m_out.healthy();
    case tds::EncryptionMode::Refuse:
        closeAfterAnswer();
        return false;
    case tds::EncryptionMode::LoginOnly:
    case tds::EncryptionMode::Full:
        break;
    }
    if (!m_out.healthy() || !m_stream.handshake(*m_context.encryption.certificate))
        return false;
    m_stream.setEncrypted(true);
    loginOnly = plan.mode == tds::EncryptionMode::LoginOnly;
    return true;
}

} // namespace sandbox
