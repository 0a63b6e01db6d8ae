#pragma once
// The shell's calls on the server session. Each long call runs off the UI thread while the
// windows keep painting (input held back, hourglass shown by the caller).

#include <QString>
#include <QStringList>

class QWidget;

namespace corvane {
class ServerSession;
}

namespace corvane::ui {

class Prompter;

inline const QString kLocalServer = QStringLiteral("(Local)");
inline const QString kDefaultLogin = QStringLiteral("sa");

// CheckConnection with its message: reconnects with the stored (untrimmed) credentials; on
// failure shows "与服务器 <ServerName> 连接失败，请重新进行服务器连接." and returns false.
bool checkConnectionOrTell(ServerSession& session, Prompter& prompter, QWidget* parent);

// The main window's start: a new, unconnected server object in the session.
void createUnconnectedServer(ServerSession& session);
// Exit: releases the session's server object.
void releaseServer(ServerSession& session);

// The logon dialog's opening probe: the local server with "sa" and an empty password,
// started first when it does not answer. Returns the names for the server list: "(Local)"
// first, then the network names when the probed server runs (no second "(Local)").
QStringList probeAndListServers(ServerSession& session);

// One logon attempt with the texts as typed: tries them trimmed and on success stores them
// untrimmed. On failure the session keeps its names and lastError holds the reason.
bool tryLogon(ServerSession& session, const QString& server, const QString& login,
              const QString& password);
QString lastError(const ServerSession& session);
QString storedServerName(const ServerSession& session);

// Leading and trailing spaces removed (spaces only, as the input checks define it).
QString trimSpaces(const QString& text);

} // namespace corvane::ui
