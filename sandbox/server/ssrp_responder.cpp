#include "server/ssrp_responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace sandbox {

SsrpResponder::SsrpResponder(std::vector<ssrp::Instance> instances)
    : m_instances(std::move(instances))
{
}

SsrpResponder::~SsrpResponder()
{
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

void SsrpResponder::bind(int port)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        throw std::runtime_error("cannot create a UDP socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot bind UDP 127.0.0.1:" + std::to_string(port));
    socklen_t len = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
}

void SsrpResponder::start()
{
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create a pipe");
    m_thread = std::thread([this] { serve(); });
}

void SsrpResponder::stop()
{
    if (!m_thread.joinable())
        return;
    const char byte = 0;
    (void)!::write(m_wakePipe[1], &byte, 1);
    m_thread.join();
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
}

void SsrpResponder::serve()
{
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0)
            continue;
        const std::vector<uint8_t> request(buffer.begin(), buffer.begin() + n);
        if (const auto reply = ssrp::answer(request, m_instances)) {
            ::sendto(m_fd, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&from),
                     fromLen);
        }
    }
}

} // namespace sandbox
