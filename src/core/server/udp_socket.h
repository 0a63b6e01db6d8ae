#pragma once
// A small UDP socket over the platform's own sockets, for server discovery. Qt Network would do
// the same, but it drags a dozen libraries into the start-up of the command-line tool.

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane {

class UdpSocket
{
public:
    // An IPv4 socket bound to an ephemeral port, allowed to send to a broadcast address.
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool isOpen() const;
    // Resolves host (a dotted address or a name) and sends one datagram; false when either fails.
    bool sendTo(const QString& host, quint16 port, const QByteArray& datagram);
    // Waits at most timeoutMs for one datagram; std::nullopt on time-out or error.
    std::optional<QByteArray> receive(int timeoutMs);

private:
#if defined(_WIN32)
    using Handle = unsigned long long;
#else
    using Handle = int;
#endif
    Handle m_handle;
};

} // namespace corvane
