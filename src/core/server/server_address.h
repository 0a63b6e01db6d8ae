#pragma once

#include <QString>

namespace corvane {

// A server name as users type it in SQL Server tools, taken apart.
struct ServerAddress
{
    QString host;
    quint16 port = 0; // 0: none given
    QString instance; // empty: the default instance

    bool operator==(const ServerAddress&) const = default;
};

// "(Local)" and "." (any case, also as the host of "host\instance") stand for `localServer`
// (itself "host" or "host,port"); then "host", "host,port", "host\instance"; a "tcp:" prefix is
// dropped and surrounding spaces ignored. The instance MSSQLSERVER is the default instance.
ServerAddress parseServerName(const QString& typed, const QString& localServer);

} // namespace corvane
