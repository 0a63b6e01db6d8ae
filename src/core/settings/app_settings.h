#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// The limited broadcast address: the default discovery target on an operator's network.
inline const QString kBroadcastAddress = QStringLiteral("255.255.255.255");

// A UDP destination for server discovery.
struct DiscoveryTarget
{
    QString host;
    quint16 port = 1434;
    bool operator==(const DiscoveryTarget&) const = default;
};

// Settings of the server layer, read from corvane.ini in the program directory
// (sections [Server], [Discovery], [Backup] and [Restore]); every key has a default, so the file
// is optional. Switches are off for false, 0, no or off (any case), on for anything else.
// Environment overrides for tests and the demo: CORVANE_LOCAL_SERVER ("host,port"),
// CORVANE_DISCOVERY ("host:port,host:port").
struct AppSettings
{
    // [Server] OdbcDriver, default CORVANE_DEFAULT_ODBC_DRIVER (FreeTDS's library on Linux; none
    // on Windows). Empty: the first installed of Microsoft's drivers (driver_choice.h).
    QString odbcDriver;
    QString localServer; // [Server] LocalServer, default "127.0.0.1,1433"
    QString encryption;  // [Server] Encryption: request (default), require, off
    // [Server] TrustServerCertificate: with Encryption=require, a certificate that cannot be
    // verified (self-signed) is accepted, by the drivers that take the keyword.
    bool trustServerCertificate = false;
    QString startServiceCommand;       // [Server] StartServiceCommand; empty = none configured
    int startServiceTimeoutMs = 60000; // [Server] StartServiceTimeoutMs
    // [Server] QueryTimeout, seconds: catalog and registry queries give up after it (a stalled
    // answer must not hang a scheduled job). The maintenance statements have none: they run
    // as long as they need and report their progress. 0: no time-out.
    int queryTimeoutSeconds = 30;
    QList<DiscoveryTarget> discoveryTargets; // [Discovery] Targets, default kBroadcastAddress:1434
    int discoveryWaitMs = 1500;              // [Discovery] WaitMs: the longest wait for answers
    int instanceLookupMs = 2000; // [Discovery] InstanceLookupMs: resolving host\instance
    // [Backup] Checksum: every backup is taken WITH CHECKSUM (pages verified as they are read, a
    // checksum stored with the set); false for servers where the cost matters.
    bool backupChecksum = true;
    // [Restore] SafetyBackup: a restore over an account set first takes a COPY_ONLY backup of it.
    bool restoreSafetyBackup = true;

    static AppSettings defaults();
    // The defaults, then `iniPath` (ProgramPlaces::serverSettings(): corvane.ini in the program
    // directory) when it exists, then the environment overrides.
    static AppSettings load(const QString& iniPath);
};

} // namespace corvane
