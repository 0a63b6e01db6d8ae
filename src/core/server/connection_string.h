#pragma once

#include <QString>

namespace corvane {

// Brace-quoting rules differ between drivers: FreeTDS 1.3.17 ends a braced value at the first
// "}" followed by ";" and keeps "}}" as it is; Microsoft's drivers write "}" as "}}".
enum class DriverFamily
{
    FreeTds,
    Microsoft,
};

DriverFamily driverFamilyOf(const QString& driver);

// Everything needed to open one connection. Holds the password: never log or show it.
struct ConnectionTarget
{
    QString driver;
    QString host;
    quint16 port = 0; // 0: the driver's default (or the instance)
    QString instance; // only when no port is known (Microsoft drivers resolve it themselves)
    QString login;
    QString password;
    QString database;   // empty: the login's default database
    QString encryption; // FreeTDS "Encryption" value; empty leaves the driver's default
};

// The value as it must stand after "KEY=": plain when it needs no quoting, else braced by the
// rules of the driver family. Throws ServerError when the driver cannot express it.
QString quoteConnectionValue(const QString& key, const QString& value, DriverFamily family);

// The DSN-less connection string, always ending in ";". Throws ServerError (with a Chinese text
// naming the key, never the value) for a value the driver cannot express.
QString buildConnectionString(const ConnectionTarget& target);

} // namespace corvane
