#pragma once

#include "core/server/management_server.h"
#include "core/settings/app_settings.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace corvane {

// The one server session of a run: the credentials of the last successful logon (exactly as
// typed, untrimmed, in memory only), the one management server object and the text of the last
// failure. The Try... procedures show nothing: they return false and leave LastError.
class ServerSession
{
public:
    explicit ServerSession(AppSettings settings = AppSettings::load());

    const QString& serverName() const { return m_serverName; }
    const QString& loginName() const { return m_loginName; }
    const QString& password() const { return m_password; }
    const QString& lastError() const { return m_lastError; }
    void setLastError(const QString& text) { m_lastError = text; }

    // The current server object (never null after construction; may be unconnected).
    ManagementServer* server() const { return m_server.get(); }
    // Replaces the server object by a new unconnected one (start-up).
    void resetServer();
    // Releases the server object (exit).
    void releaseServer() { m_server.reset(); }

    // Releases the object in the slot, puts a new one there and connects it (login time-out
    // 10 s). On failure LastError = the error's lastErrorText() and false.
    bool tryConnect(const QString& server, const QString& login, const QString& password);
    // Keeps the object, starts the local server's service, then connects.
    bool tryStartAndConnect(const QString& server, const QString& login, const QString& password);
    // Names of the servers on the network, in the order found (0-based list).
    bool tryListNetworkServers(QStringList& names);
    // tryConnect with the stored, untrimmed values. The caller shows
    // "与服务器 " + serverName() + " 连接失败，请重新进行服务器连接." when it fails.
    bool checkConnection();
    // The logon dialog stores the texts exactly as typed after a successful tryConnect.
    void storeLogon(const QString& server, const QString& login, const QString& password);

    const AppSettings& settings() const { return m_settings; }

private:
    AppSettings m_settings;
    QString m_serverName;
    QString m_loginName;
    QString m_password;
    QString m_lastError;
    std::unique_ptr<ManagementServer> m_server;
};

// The message the GUI shows when checkConnection() fails.
QString connectionCheckFailedText(const QString& serverName);

} // namespace corvane
