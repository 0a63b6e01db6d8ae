#include "tcp_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <stdexcept>

namespace corvane::testing {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

std::string utf16le(const std::string& ascii)
{
    std::string out;
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

std::string obfuscatedPassword(const std::string& ascii)
{
    std::string out = utf16le(ascii);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        c = static_cast<char>((((b << 4) & 0xF0) | (b >> 4)) ^ 0xA5);
    }
    return out;
}

TcpProxy::TcpProxy(int targetPort, std::chrono::milliseconds serverByteInterval)
    : m_targetPort(targetPort), m_interval(serverByteInterval)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0)
        throw std::runtime_error("the proxy cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

TcpProxy::~TcpProxy()
{
    m_stop = true;
    m_acceptor.join();
    for (std::thread& relay : m_relays)
        relay.join();
    ::close(m_listener);
}

void TcpProxy::record(std::string& into, const char* data, size_t size)
{
    std::lock_guard lock(m_mutex);
    into.append(data, size);
}

std::string TcpProxy::fromClients() const
{
    std::lock_guard lock(m_mutex);
    return m_fromClients;
}

std::string TcpProxy::fromServer() const
{
    std::lock_guard lock(m_mutex);
    return m_fromServer;
}

void TcpProxy::acceptLoop()
{
    while (!m_stop) {
        pollfd wait{m_listener, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client >= 0)
            m_relays.emplace_back([this, client] { relay(client); });
    }
}

void TcpProxy::relay(int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in target = loopback(m_targetPort);
    if (server < 0 ||
        ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(client);
        if (server >= 0)
            ::close(server);
        return;
    }
    std::deque<char> toClient;
    auto nextByte = std::chrono::steady_clock::now();
    bool open = true;
    bool serverOpen = true;
    while (open && !m_stop) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, serverOpen ? short(POLLIN) : short(0), 0}};
        ::poll(fds, 2, toClient.empty() ? 10 : 1);
        char buffer[4096];
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n > 0)
                record(m_fromClients, buffer, static_cast<size_t>(n));
            open = n > 0 && ::write(server, buffer, static_cast<size_t>(n)) == n;
        }
        if (open && serverOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(server, buffer, sizeof buffer);
            if (n > 0) {
                record(m_fromServer, buffer, static_cast<size_t>(n));
                toClient.insert(toClient.end(), buffer, buffer + n);
            } else {
                serverOpen = false;
            }
        }
        if (!toClient.empty() && m_interval.count() == 0) {
            const std::string all(toClient.begin(), toClient.end());
            toClient.clear();
            open =
                open && ::write(client, all.data(), all.size()) == static_cast<ssize_t>(all.size());
        } else if (!toClient.empty() && std::chrono::steady_clock::now() >= nextByte) {
            const char byte = toClient.front();
            toClient.pop_front();
            open = open && ::write(client, &byte, 1) == 1;
            nextByte = std::chrono::steady_clock::now() + m_interval;
        }
        if (!serverOpen && toClient.empty())
            open = false;
    }
    ::close(client);
    ::close(server);
}

} // namespace corvane::testing
