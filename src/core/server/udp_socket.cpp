#include "core/server/udp_socket.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstring>

namespace corvane {

namespace {

#if defined(_WIN32)
constexpr SOCKET invalidHandle = INVALID_SOCKET;

void ensureWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

void closeHandle(SOCKET s)
{
    closesocket(s);
}
int pollOne(SOCKET s, int timeoutMs)
{
    WSAPOLLFD p{s, POLLRDNORM, 0};
    return WSAPoll(&p, 1, timeoutMs);
}
#else
constexpr int invalidHandle = -1;
void ensureWinsock() {}
void closeHandle(int s)
{
    ::close(s);
}
int pollOne(int s, int timeoutMs)
{
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs);
}
#endif

std::optional<sockaddr_in> resolveIpv4(const QString& host, quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const QByteArray name = host.toUtf8();
    if (inet_pton(AF_INET, name.constData(), &address.sin_addr) == 1)
        return address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    std::memcpy(&address.sin_addr, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr,
                sizeof address.sin_addr);
    freeaddrinfo(found);
    return address;
}

} // namespace

UdpSocket::UdpSocket() : m_handle(invalidHandle)
{
    ensureWinsock();
    const auto s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == invalidHandle)
        return;
    m_handle = static_cast<Handle>(s);
    const int on = 1;
    setsockopt(m_handle, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_handle, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        closeHandle(m_handle);
        m_handle = invalidHandle;
    }
}

UdpSocket::~UdpSocket()
{
    if (m_handle != invalidHandle)
        closeHandle(m_handle);
}

bool UdpSocket::isOpen() const
{
    return m_handle != invalidHandle;
}

bool UdpSocket::sendTo(const QString& host, quint16 port, const QByteArray& datagram)
{
    if (!isOpen())
        return false;
    const std::optional<sockaddr_in> address = resolveIpv4(host, port);
    if (!address)
        return false;
    const auto sent = ::sendto(m_handle, datagram.constData(), static_cast<int>(datagram.size()), 0,
                               reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    return sent == datagram.size();
}

std::optional<QByteArray> UdpSocket::receive(int timeoutMs)
{
    if (!isOpen() || pollOne(m_handle, timeoutMs < 0 ? 0 : timeoutMs) <= 0)
        return std::nullopt;
    QByteArray buffer(65536, Qt::Uninitialized);
    const auto got =
        ::recvfrom(m_handle, buffer.data(), static_cast<int>(buffer.size()), 0, nullptr, nullptr);
    if (got < 0)
        return std::nullopt;
    buffer.truncate(got);
    return buffer;
}

} // namespace corvane
