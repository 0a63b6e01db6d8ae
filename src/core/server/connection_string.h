#pragma once

#include <QString>

namespace corvane {

// The driver families the tool builds connection strings for. Each takes its own keywords and
// its own server form; the keyword lists followed are the drivers' own documentation (for
// Microsoft's drivers, the pages of Microsoft's documentation named below):
// - FreeTds: the ODBC connection attributes of FreeTDS's user guide (SERVER, PORT, TDS_Version,
//   Encryption, ClientCharset); FreeTDS 1.3 does not read "host,port" in SERVER, so the port
//   goes apart.
// - Driver18: "DSN and connection string keywords and attributes" of the Microsoft ODBC Driver
//   for SQL Server, version 18 (Encrypt yes/no/strict, default yes with a certificate check;
//   TrustServerCertificate).
// - Driver17: the same page for versions 17, 13.1, 13 and 11 (Encrypt yes/no, default no;
//   TrustServerCertificate).
// - NativeClient: "Using connection string keywords with SQL Server Native Client", ODBC driver
//   keywords, SNAC 11.0 and 10.0 (Encrypt, TrustServerCertificate).
// - LegacySqlServer: the "SQL Server" driver every Windows has (sqlsrv32, a down-level client:
//   date and time types newer than datetime arrive as nvarchar); "SQLDriverConnect" of the SQL
//   Server ODBC driver (SQL Server 2000 Books Online): Server ("host,port"), Network (DBMSSOCN:
//   TCP/IP), Encrypt; no TrustServerCertificate.
// Brace-quoting differs too: FreeTDS 1.3.17 ends a braced value at the first "}" followed by
// ";" and keeps "}}" as it is; Microsoft's drivers write "}" as "}}".
enum class DriverFamily
{
    FreeTds,
    Driver18,
    Driver17,
    NativeClient,
    LegacySqlServer,
};

// By the driver's name or library path; a name the tool does not know is taken as Driver17's
// kind (Microsoft's forms, no encryption unless required).
DriverFamily driverFamilyOf(const QString& driver);
bool takesTrustServerCertificate(DriverFamily family);

// Everything needed to open one connection. Holds the password: never log or show it.
struct ConnectionTarget
{
    QString driver;
    QString host;
    quint16 port = 0; // 0: the driver's default (or the instance)
    QString instance; // only when no port is known (Microsoft drivers resolve it themselves)
    QString login;
    QString password;
    QString database; // empty: the login's default database
    // [Server] Encryption: "request", "require" or "off" (any case); empty: the driver's default
    // for FreeTDS, "request" for the others.
    QString encryption;
    bool trustServerCertificate = false; // with "require": accept a certificate not verified
};

// The value as it must stand after "KEY=": plain when it needs no quoting, else braced by the
// rules of the driver family. Throws ServerError when the driver cannot express it.
QString quoteConnectionValue(const QString& key, const QString& value, DriverFamily family);

// The DSN-less connection string, always ending in ";". Throws ServerError (with a Chinese text
// naming the key, never the value) for a value the driver cannot express, and for an Encryption
// value other than the three.
QString buildConnectionString(const ConnectionTarget& target);

} // namespace corvane
