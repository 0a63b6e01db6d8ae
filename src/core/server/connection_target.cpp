#include "core/server/connection_target.h"

#include "core/server/driver_choice.h"
#include "core/server/odbc_drivers.h"
#include "core/server/server_address.h"
#include "core/server/server_error.h"
#include "core/server/ssrp_client.h"

namespace corvane {

namespace {

// The port of a discovery target on the same host serves as that host's browser port, so tests
// and the demo resolve instances through their loopback responder.
quint16 browserPortFor(const QString& host, const AppSettings& settings)
{
    for (const DiscoveryTarget& t : settings.discoveryTargets) {
        if (t.host.compare(host, Qt::CaseInsensitive) == 0)
            return t.port;
    }
    return 1434;
}

} // namespace

ConnectionTarget resolveConnectionTarget(const QString& server, const QString& login,
                                         const QString& password, const AppSettings& settings)
{
    const ServerAddress address = parseServerName(server, settings.localServer);
    if (address.host.isEmpty())
        throw ServerError(QStringLiteral("服务器名为空"), 0);
    ConnectionTarget target;
    target.driver = driverToUse(settings.odbcDriver, installedOdbcDrivers);
    target.host = address.host;
    target.port = address.port;
    target.login = login;
    target.password = password;
    target.encryption = settings.encryption;
    target.trustServerCertificate = settings.trustServerCertificate;
    const bool freeTds = driverFamilyOf(target.driver) == DriverFamily::FreeTds;
    if (!address.instance.isEmpty() && address.port == 0) {
        if (freeTds) {
            // FreeTDS's own lookup may block for 16 s whatever the login time-out: ask ourselves.
            const std::optional<quint16> port =
                resolveInstancePort(address.host, browserPortFor(address.host, settings),
                                    address.instance, settings.instanceLookupMs);
            if (!port)
                throw ServerError(QStringLiteral("找不到服务器 %1 上的实例 %2（实例查询没有回答）")
                                      .arg(address.host, address.instance),
                                  0);
            target.port = *port;
        } else {
            target.instance = address.instance;
        }
    }
    if (freeTds && target.port == 0)
        target.port = 1433;
    return target;
}

} // namespace corvane
