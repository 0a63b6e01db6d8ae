#include "core/server/ssrp_client.h"

#include "core/server/udp_socket.h"
#include "core/text/gb18030_codec.h"

#include <QDeadlineTimer>

namespace corvane {

namespace {

constexpr char svrResp = 0x05;
constexpr char clntBcastEx = 0x02;
constexpr char clntUcastInst = 0x04;

} // namespace

QString SsrpInstance::displayName() const
{
    if (instanceName.isEmpty() ||
        instanceName.compare(QStringLiteral("MSSQLSERVER"), Qt::CaseInsensitive) == 0)
        return serverName;
    return serverName + QLatin1Char('\\') + instanceName;
}

std::vector<SsrpInstance> parseSsrpResponse(const QByteArray& datagram)
{
    std::vector<SsrpInstance> instances;
    if (datagram.size() < 3 || datagram.at(0) != svrResp)
        return instances;
    const auto size = static_cast<qsizetype>(static_cast<uchar>(datagram.at(1)) |
                                             (static_cast<uchar>(datagram.at(2)) << 8));
    const QString data = decodeGb18030(datagram.mid(3, qMin(size, datagram.size() - 3)));
    const QStringList fields = data.split(QLatin1Char(';'));
    SsrpInstance current;
    bool inRecord = false;
    for (qsizetype i = 0; i < fields.size();) {
        const QString& name = fields.at(i);
        if (name.isEmpty()) { // ";;" ends a record
            if (inRecord && !current.serverName.isEmpty())
                instances.push_back(current);
            current = {};
            inRecord = false;
            ++i;
            continue;
        }
        if (i + 1 >= fields.size())
            break; // a name without a value: truncated
        const QString& value = fields.at(i + 1);
        inRecord = true;
        if (name.compare(QStringLiteral("ServerName"), Qt::CaseInsensitive) == 0) {
            current.serverName = value;
        } else if (name.compare(QStringLiteral("InstanceName"), Qt::CaseInsensitive) == 0) {
            current.instanceName = value;
        } else if (name.compare(QStringLiteral("Version"), Qt::CaseInsensitive) == 0) {
            current.version = value;
        } else if (name.compare(QStringLiteral("tcp"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const uint port = value.toUInt(&ok);
            if (ok && port > 0 && port <= 65535)
                current.tcpPort = static_cast<quint16>(port);
        }
        i += 2;
    }
    if (inRecord && !current.serverName.isEmpty())
        instances.push_back(current);
    return instances;
}

QStringList discoverServers(const QList<DiscoveryTarget>& targets, int waitMs)
{
    QStringList names;
    UdpSocket socket;
    if (!socket.isOpen())
        return names;
    int unicastTargets = 0;
    bool anyBroadcast = false;
    for (const DiscoveryTarget& t : targets) {
        if (!socket.sendTo(t.host, t.port, QByteArray(1, clntBcastEx)))
            continue;
        if (t.host == kBroadcastAddress)
            anyBroadcast = true;
        else
            ++unicastTargets;
    }
    QDeadlineTimer deadline(waitMs);
    int answers = 0;
    while (!deadline.hasExpired()) {
        // Once every unicast target has answered, wait only briefly for stragglers.
        const bool allAnswered = !anyBroadcast && unicastTargets > 0 && answers >= unicastTargets;
        const int wait = static_cast<int>(allAnswered ? qMin<qint64>(50, deadline.remainingTime())
                                                      : deadline.remainingTime());
        const std::optional<QByteArray> datagram = socket.receive(wait);
        if (!datagram) {
            if (allAnswered)
                break;
            continue;
        }
        const std::vector<SsrpInstance> instances = parseSsrpResponse(*datagram);
        if (!instances.empty())
            ++answers;
        for (const SsrpInstance& i : instances) {
            const QString name = i.displayName();
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
        }
    }
    return names;
}

std::optional<quint16> resolveInstancePort(const QString& host, quint16 browserPort,
                                           const QString& instance, int timeoutMs)
{
    UdpSocket socket;
    QByteArray request(1, clntUcastInst);
    request += encodeGb18030(instance).value_or(instance.toLocal8Bit());
    request += '\0';
    QDeadlineTimer deadline(timeoutMs);
    constexpr int retryMs = 500;
    while (!deadline.hasExpired()) {
        if (!socket.sendTo(host, browserPort, request))
            return std::nullopt;
        QDeadlineTimer retry(qMin<qint64>(retryMs, deadline.remainingTime()));
        while (!retry.hasExpired()) {
            const std::optional<QByteArray> datagram =
                socket.receive(static_cast<int>(retry.remainingTime()));
            if (!datagram)
                break;
            for (const SsrpInstance& i : parseSsrpResponse(*datagram)) {
                if (i.instanceName.compare(instance, Qt::CaseInsensitive) == 0 && i.tcpPort != 0)
                    return i.tcpPort;
            }
        }
    }
    return std::nullopt;
}

} // namespace corvane
