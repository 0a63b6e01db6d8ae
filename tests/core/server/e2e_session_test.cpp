// The session rules: a new server object on every connection attempt, the stored untrimmed
// values reused by the connection check, LastError after each failure, nothing stored on failure.
#include "sandbox_fixture.h"
#include "tcp_proxy.h"

#include "core/session/server_session.h"
#include "core/session/try_procedures.h"

#include <QElapsedTimer>
#include <QTcpServer>

using namespace corvane;
using namespace corvane::testing;

namespace {

class Session : public SandboxTest
{
protected:
    SandboxOptions sandboxOptions() const override
    {
        SandboxOptions o = SandboxTest::sandboxOptions();
        o.serverName = "127.0.0.1\\ZTINST";
        // A login whose name and password need quoting and keep their spaces.
        o.logins.push_back({"zt user", " p;w}d= ", true});
        return o;
    }
};

int spidOfLastToolStatement(const std::vector<SandboxProcess::LogEntry>& log)
{
    return log.empty() ? -1 : log.back().spid;
}

} // namespace

TEST_F(Session, EveryConnectionAttemptMakesANewServerObject)
{
    ServerSession session(settings(), places());
    ASSERT_TRUE(session.tryConnect(address(), QStringLiteral("sa"), saPassword));
    QStringList names;
    ASSERT_TRUE(tryListDatabases(session, names));
    const int firstSpid = spidOfLastToolStatement(toolStatements());
    ASSERT_TRUE(session.tryConnect(address(), QStringLiteral("sa"), saPassword));
    ASSERT_TRUE(tryListDatabases(session, names));
    EXPECT_NE(spidOfLastToolStatement(toolStatements()), firstSpid);
    EXPECT_TRUE(names.contains(QStringLiteral("master")));
}

TEST_F(Session, StoredUntrimmedValuesAreUsedByTheConnectionCheck)
{
    ServerSession session(settings(), places());
    // The logon dialog connects with trimmed texts but stores them as typed.
    ASSERT_TRUE(session.tryConnect(QStringLiteral("(local)"), QStringLiteral("zt user"),
                                   QStringLiteral(" p;w}d= ")));
    session.storeLogon(QStringLiteral("  (Local) "), QStringLiteral("zt user"),
                       QStringLiteral(" p;w}d= "));
    EXPECT_EQ(session.serverName(), QStringLiteral("  (Local) "));
    EXPECT_TRUE(session.checkConnection()) << session.lastError().toStdString();
    EXPECT_EQ(session.server()->connectedServerName(), QStringLiteral("  (Local) "));

    // The password is used untrimmed: the trimmed one is wrong.
    session.storeLogon(QStringLiteral("  (Local) "), QStringLiteral("zt user"),
                       QStringLiteral("p;w}d="));
    EXPECT_FALSE(session.checkConnection());
    EXPECT_TRUE(session.lastError().endsWith(QStringLiteral("\r\n18456")))
        << session.lastError().toStdString();
    EXPECT_FALSE(session.lastError().contains(QStringLiteral("p;w}d=")));
}

TEST_F(Session, FailuresLeaveLastErrorAndChangeNothingStored)
{
    ServerSession session(settings(), places());
    ASSERT_TRUE(session.tryConnect(address(), QStringLiteral("sa"), saPassword));
    session.storeLogon(address(), QStringLiteral("sa"), saPassword);

    // Wrong password: the server's login error.
    EXPECT_FALSE(session.tryConnect(address(), QStringLiteral("sa"), QStringLiteral("wrong")));
    EXPECT_TRUE(session.lastError().contains(QStringLiteral("Login failed")));
    EXPECT_TRUE(session.lastError().endsWith(QStringLiteral("\r\n18456")));
    EXPECT_FALSE(session.server()->isConnected());

    // Nothing listening: the driver's own error number.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString deadAddress = QStringLiteral("127.0.0.1,%1").arg(closed.serverPort());
    closed.close();
    EXPECT_FALSE(session.tryConnect(deadAddress, QStringLiteral("sa"), saPassword));
    EXPECT_TRUE(session.lastError().endsWith(QStringLiteral("\r\n20009")))
        << session.lastError().toStdString();

    // A password the driver cannot carry is refused before connecting.
    EXPECT_FALSE(session.tryConnect(address(), QStringLiteral("sa"), QStringLiteral("a};b")));
    EXPECT_TRUE(session.lastError().contains(QStringLiteral("};")));

    EXPECT_EQ(session.serverName(), address());
    EXPECT_EQ(session.loginName(), QStringLiteral("sa"));
    EXPECT_EQ(session.password(), saPassword);
    EXPECT_TRUE(session.checkConnection());

    // Listing on a server object that lost its connection fails into LastError.
    session.resetServer();
    QStringList names{QStringLiteral("stale")};
    EXPECT_FALSE(tryListDatabases(session, names));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(session.lastError().isEmpty());
}

TEST_F(Session, NamedInstanceIsResolvedOverSsrpAndListed)
{
    ServerSession session(settings(), places());
    QStringList names;
    ASSERT_TRUE(session.tryListNetworkServers(names));
    EXPECT_TRUE(names.contains(QStringLiteral("127.0.0.1\\ZTINST")))
        << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(
        session.tryConnect(QStringLiteral("127.0.0.1\\ztinst"), QStringLiteral("sa"), saPassword))
        << session.lastError().toStdString();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(
        session.tryConnect(QStringLiteral("127.0.0.1\\NOSUCH"), QStringLiteral("sa"), saPassword));
    EXPECT_LT(timer.elapsed(), 5000); // our own bounded lookup, not the driver's 16 s
    EXPECT_TRUE(session.lastError().contains(QStringLiteral("NOSUCH")));
}

TEST_F(Session, StartAndConnectRunsTheConfiguredCommand)
{
    ServerSession session(settings(),
                          places()); // StartServiceCommand=true in the fixture's corvane.ini
    EXPECT_TRUE(
        session.tryStartAndConnect(QStringLiteral("(local)"), QStringLiteral("sa"), saPassword))
        << session.lastError().toStdString();
    AppSettings none = settings();
    none.startServiceCommand.clear();
    ServerSession without(none, places());
    EXPECT_FALSE(
        without.tryStartAndConnect(QStringLiteral("(local)"), QStringLiteral("sa"), saPassword));
    EXPECT_TRUE(without.lastError().contains(QStringLiteral("没有设置")));
    AppSettings missing = settings();
    missing.startServiceCommand = QStringLiteral("/nonexistent/start-service --now");
    ServerSession bad(missing, places());
    EXPECT_FALSE(
        bad.tryStartAndConnect(QStringLiteral("(local)"), QStringLiteral("sa"), saPassword));
}

TEST_F(Session, LoginTimeOutEndsTheAttemptWithAnError)
{
    sandbox().runControl("SANDBOX LOGIN DELAY 15000");
    ServerSession session(settings(), places());
    EXPECT_FALSE(session.tryConnect(address(), QStringLiteral("sa"), saPassword));
    EXPECT_FALSE(session.lastError().isEmpty());
}

// The driver would cut a longer password and log on with its first 128 characters: refused
// before anything is sent.
TEST_F(Session, PasswordsLongerThanTheServersLimitAreRefusedBeforeConnecting)
{
    ServerSession session(settings(), places());
    const QString tooLong = saPassword + QString(129 - saPassword.size(), QLatin1Char('x'));
    EXPECT_FALSE(session.tryConnect(address(), QStringLiteral("sa"), tooLong));
    EXPECT_TRUE(session.lastError().contains(QStringLiteral("128")))
        << session.lastError().toStdString();
    EXPECT_FALSE(session.lastError().contains(tooLong));
    EXPECT_TRUE(session.tryConnect(address(), QStringLiteral("sa"), saPassword));
}

// A server that answers a byte every half second never trips the driver's login time-out; the
// logon still ends at its deadline, with an error that says so.
TEST_F(Session, ATricklingServerEndsTheLogonAtItsDeadline)
{
    TcpProxy trickle(sandbox().port(), std::chrono::milliseconds(500));
    ServerSession session(settings(), places());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.tryConnect(QStringLiteral("127.0.0.1,%1").arg(trickle.port()),
                                    QStringLiteral("sa"), saPassword));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_LT(waited, std::chrono::seconds(ManagementServer::logonDeadlineSeconds + 3));
    EXPECT_TRUE(session.lastError().contains(QStringLiteral("超时")))
        << session.lastError().toStdString();
}
