#include "app/session_gui.h"

#include "app/ui/close_blocker.h"
#include "app/ui/prompter.h"
#include "core/session/server_session.h"

namespace corvane::ui {

bool checkConnectionOrTell(ServerSession& session, Prompter& prompter, QWidget* parent)
{
    if (runBlockingGui([&session] { return session.checkConnection(); }))
        return true;
    prompter.information(parent, connectionCheckFailedText(session.serverName()));
    return false;
}

void createUnconnectedServer(ServerSession& session)
{
    session.resetServer();
}

void releaseServer(ServerSession& session)
{
    session.releaseServer();
}

QStringList probeAndListServers(ServerSession& session)
{
    // Probe results stay silent: a failure only leaves LastError.
    QStringList network;
    const bool listed = runBlockingGui([&session, &network] {
        if (!session.tryConnect(kLocalServer, kDefaultLogin, QString()))
            session.tryStartAndConnect(kLocalServer, kDefaultLogin, QString());
        const ManagementServer* server = session.server();
        if (!server || server->connectedServerName().isEmpty() || server->serverStatus() != 1)
            return false;
        return session.tryListNetworkServers(network);
    });
    QStringList names{kLocalServer};
    if (!listed)
        return names;
    const QString localUpper = kLocalServer.toUpper();
    for (const QString& name : std::as_const(network))
        if (name.toUpper() != localUpper)
            names << name;
    return names;
}

bool tryLogon(ServerSession& session, const QString& server, const QString& login,
              const QString& password)
{
    const bool connected = runBlockingGui([&] {
        return session.tryConnect(trimSpaces(server), trimSpaces(login), trimSpaces(password));
    });
    if (connected)
        session.storeLogon(server, login, password);
    return connected;
}

QString lastError(const ServerSession& session)
{
    return session.lastError();
}

QString storedServerName(const ServerSession& session)
{
    return session.serverName();
}

QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace corvane::ui
