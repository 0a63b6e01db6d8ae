#pragma once

#include "core/settings/app_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

// One instance record of an SQL Server Resolution Protocol answer (SVR_RESP).
struct SsrpInstance
{
    QString serverName;
    QString instanceName;
    QString version;
    quint16 tcpPort = 0; // 0: no tcp entry

    // "host" for the default instance MSSQLSERVER, else "host\instance".
    QString displayName() const;
};

// Parses one datagram: 0x05, size (little-endian), "name;value;...;;" records. Empty when the
// datagram is not an answer.
std::vector<SsrpInstance> parseSsrpResponse(const QByteArray& datagram);

// Sends the enumeration request (0x02) to every target and collects answers for at most
// `waitMs` (less once every unicast target answered and answers stopped). Names without
// duplicates (ignoring case), in order of arrival.
QStringList discoverServers(const QList<DiscoveryTarget>& targets, int waitMs);

// Asks the browser at host:browserPort for the TCP port of one instance (0x04 + name + 0x00),
// retrying within `timeoutMs`. std::nullopt when no answer names it.
std::optional<quint16> resolveInstancePort(const QString& host, quint16 browserPort,
                                           const QString& instance, int timeoutMs);

} // namespace corvane
