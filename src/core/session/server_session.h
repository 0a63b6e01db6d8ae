#pragma once

#include "core/outcome/error.h"
#include "core/outcome/program_places.h"
#include "core/server/management_server.h"
#include "core/settings/app_settings.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace corvane {

// The one server session of a run: the credentials of the last successful logon (in memory
// only), the one management server object, the last failure, and the program's places and
// settings. The Try... procedures show nothing: they return false and leave LastError.
class ServerSession
{
public:
    ServerSession(AppSettings settings, ProgramPlaces places);

    const QString& serverName() const { return m_serverName; }
    const QString& loginName() const { return m_loginName; }
    const QString& password() const { return m_password; }
    // LastError: description, CR LF, number of the last failure.
    QString lastError() const { return errorText(m_lastFailure); }
    const Error& lastFailure() const { return m_lastFailure; }
    void setLastFailure(Error error) { m_lastFailure = std::move(error); }

    // The current server object (never null after construction; may be unconnected).
    ManagementServer* server() const { return m_server.get(); }
    // Replaces the server object by a new unconnected one (start-up).
    void resetServer();
    // Releases the server object (exit).
    void releaseServer() { m_server.reset(); }

    // Releases the object in the slot, puts a new one there and connects it (login time-out
    // 10 s). On failure LastError is set and false.
    bool tryConnect(const QString& server, const QString& login, const QString& password);
    // Keeps the object, starts the local server's service, then connects.
    bool tryStartAndConnect(const QString& server, const QString& login, const QString& password);
    // Names of the servers on the network, in the order found (0-based list).
    bool tryListNetworkServers(QStringList& names);
    // tryConnect with the stored values. The caller shows connectionCheckFailedText(serverName())
    // when it fails.
    bool checkConnection();
    void storeLogon(const QString& server, const QString& login, const QString& password);

    const AppSettings& settings() const { return m_settings; }
    const ProgramPlaces& places() const { return m_places; }

private:
    AppSettings m_settings;
    ProgramPlaces m_places;
    QString m_serverName;
    QString m_loginName;
    QString m_password;
    Error m_lastFailure;
    std::unique_ptr<ManagementServer> m_server;
};

// "与服务器 <server> 连接失败，请重新进行服务器连接.": what a failed connection check says.
QString connectionCheckFailedText(const QString& serverName);

} // namespace corvane
