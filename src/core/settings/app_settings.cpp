#include "core/settings/app_settings.h"

#include "core/settings/ini_switch.h"

#include <QFileInfo>
#include <QSettings>

namespace corvane {

namespace {

QString defaultStartServiceCommand()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("net start MSSQLSERVER");
#elif defined(Q_OS_LINUX)
    // --no-ask-password: never wait for an interactive authentication agent.
    return QStringLiteral("systemctl --no-ask-password start mssql-server");
#else
    return {};
#endif
}

// A value as written: QSettings reads an unquoted value with commas (LocalServer=host,port, a
// command with arguments) as a list, whose toString() is empty.
QString iniText(const QSettings& ini, const QString& key, const QString& fallback)
{
    const QVariant v = ini.value(key, fallback);
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(','))
                                                : v.toString();
}

// "host:port,host:port"; entries that do not parse are skipped.
QList<DiscoveryTarget> parseDiscoveryTargets(const QString& text)
{
    QList<DiscoveryTarget> targets;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed();
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        DiscoveryTarget t;
        if (colon < 0) {
            t.host = entry;
        } else {
            bool ok = false;
            const uint port = entry.mid(colon + 1).toUInt(&ok);
            if (!ok || port == 0 || port > 65535)
                continue;
            t.host = entry.left(colon);
            t.port = static_cast<quint16>(port);
        }
        if (!t.host.isEmpty())
            targets.append(t);
    }
    return targets;
}

} // namespace

AppSettings AppSettings::defaults()
{
    AppSettings s;
    s.odbcDriver = QStringLiteral(CORVANE_DEFAULT_ODBC_DRIVER);
    s.localServer = QStringLiteral("127.0.0.1,1433");
    // "request": the login packet (with the password) is encrypted wherever the server offers
    // TLS; a server that offers none, such as the sandbox, is still reached.
    s.encryption = QStringLiteral("request");
    s.startServiceCommand = defaultStartServiceCommand();
    s.discoveryTargets = {DiscoveryTarget{kBroadcastAddress, 1434}};
    return s;
}

AppSettings AppSettings::load(const QString& iniPath)
{
    AppSettings s = defaults();
    if (QFileInfo::exists(iniPath)) {
        QSettings ini(iniPath, QSettings::IniFormat);
        s.odbcDriver = iniText(ini, QStringLiteral("Server/OdbcDriver"), s.odbcDriver);
        s.localServer = iniText(ini, QStringLiteral("Server/LocalServer"), s.localServer);
        // Compared as written by everyone after this: "Require " is require.
        s.encryption =
            iniText(ini, QStringLiteral("Server/Encryption"), s.encryption).trimmed().toLower();
        s.trustServerCertificate = iniSwitch(ini, QStringLiteral("Server/TrustServerCertificate"),
                                             s.trustServerCertificate);
        s.startServiceCommand =
            iniText(ini, QStringLiteral("Server/StartServiceCommand"), s.startServiceCommand);
        s.startServiceTimeoutMs =
            ini.value(QStringLiteral("Server/StartServiceTimeoutMs"), s.startServiceTimeoutMs)
                .toInt();
        s.queryTimeoutSeconds = qMax(
            0, ini.value(QStringLiteral("Server/QueryTimeout"), s.queryTimeoutSeconds).toInt());
        if (ini.contains(QStringLiteral("Discovery/Targets"))) {
            // QSettings splits an unquoted comma list itself.
            const QVariant v = ini.value(QStringLiteral("Discovery/Targets"));
            const QString text = v.typeId() == QMetaType::QStringList
                                     ? v.toStringList().join(QLatin1Char(','))
                                     : v.toString();
            s.discoveryTargets = parseDiscoveryTargets(text);
        }
        s.discoveryWaitMs =
            ini.value(QStringLiteral("Discovery/WaitMs"), s.discoveryWaitMs).toInt();
        s.instanceLookupMs =
            ini.value(QStringLiteral("Discovery/InstanceLookupMs"), s.instanceLookupMs).toInt();
        s.backupChecksum = iniSwitch(ini, QStringLiteral("Backup/Checksum"), s.backupChecksum);
        s.restoreSafetyBackup =
            iniSwitch(ini, QStringLiteral("Restore/SafetyBackup"), s.restoreSafetyBackup);
    }
    const QString local = qEnvironmentVariable("CORVANE_LOCAL_SERVER");
    if (!local.isEmpty())
        s.localServer = local;
    const QString discovery = qEnvironmentVariable("CORVANE_DISCOVERY");
    if (!discovery.isEmpty())
        s.discoveryTargets = parseDiscoveryTargets(discovery);
    s.discoveryWaitMs = qBound(100, s.discoveryWaitMs, 10000);
    s.instanceLookupMs = qBound(100, s.instanceLookupMs, 10000);
    return s;
}

} // namespace corvane
