// Faults: a connection dropped in the middle of a backup gives an error, not a hang; the next
// connection check works again.
#include "sandbox_fixture.h"

#include "core/server/progress_sink.h"
#include "core/session/server_session.h"
#include "core/session/try_procedures.h"

using namespace corvane;
using namespace corvane::testing;

namespace {
class Faults : public SandboxTest
{
};
} // namespace

TEST_F(Faults, DroppedConnectionDuringBackupIsAnErrorAndTheNextCheckWorks)
{
    setup("CREATE DATABASE [ZT001]");
    ServerSession session(settings(), places());
    ASSERT_TRUE(session.tryConnect(address(), QStringLiteral("sa"), saPassword));
    session.storeLogon(address(), QStringLiteral("sa"), saPassword);
    sandbox().runControl("SANDBOX DROP NEXT N'BACKUP%'");
    ProgressSink sink;
    try {
        session.server()->backups().backupDatabase(QStringLiteral("ZT001"),
                                                   serverPath(QStringLiteral("ZT001.bak")), &sink);
        FAIL() << "expected the dropped connection to fail the backup";
    } catch (const ServerError& e) {
        EXPECT_FALSE(errorText(e.error()).isEmpty());
        std::string all;
        for (const ServerMessage& m : e.messages())
            all += m.sqlState.toStdString() + " " + std::to_string(m.number) + " " +
                   m.text.toStdString() + "\n";
        EXPECT_TRUE(e.sqlState().startsWith(QStringLiteral("08")) || e.number() != 0) << all;
    }
    EXPECT_TRUE(session.checkConnection()) << session.lastError().toStdString();
    QStringList names;
    EXPECT_TRUE(tryListDatabases(session, names));
}

TEST_F(Faults, ServerErrorsReachLastErrorThroughTheTryProcedures)
{
    ServerSession session(settings(), places());
    ASSERT_TRUE(session.tryConnect(address(), QStringLiteral("sa"), saPassword));
    sandbox().runControl("SANDBOX FAIL NEXT N'%sys.databases%' ERROR 50123 MESSAGE N'磁盘已满'");
    QStringList names;
    EXPECT_FALSE(tryListDatabases(session, names));
    EXPECT_TRUE(session.lastError().contains(QStringLiteral("磁盘已满")));
    EXPECT_TRUE(session.lastError().endsWith(QStringLiteral("\r\n50123")));
    EXPECT_FALSE(tryRebuildIndexes(session, QStringLiteral("master"), QStringLiteral("dbo"),
                                   QStringLiteral("NoSuchTable")));
    EXPECT_TRUE(session.lastError().endsWith(QStringLiteral("\r\n1088")));
    EXPECT_TRUE(tryListDatabases(session, names));
}

// [Server] QueryTimeout: a catalog query the server sits on fails instead of hanging, and the
// next connection check gets a working connection again.
TEST_F(Faults, ACatalogQueryPastTheQueryTimeoutFails)
{
    setup("CREATE DATABASE [ZT001]");
    AppSettings quick = settings();
    quick.queryTimeoutSeconds = 1;
    ServerSession session(quick, places());
    ASSERT_TRUE(session.tryConnect(address(), QStringLiteral("sa"), saPassword));
    session.storeLogon(address(), QStringLiteral("sa"), saPassword);
    const auto timesOut = [&](const char* pattern, const std::function<void()>& call) {
        SCOPED_TRACE(pattern);
        sandbox().runControl(std::string("SANDBOX DELAY N'") + pattern + "' 4000");
        EXPECT_THROW(call(), ServerError);
        sandbox().runControl("SANDBOX CLEAR");
        EXPECT_TRUE(session.checkConnection()) << session.lastError().toStdString();
    };
    timesOut("SELECT user_access_desc%",
             [&] { session.server()->databases().userAccess(QStringLiteral("ZT001")); });
    timesOut("SELECT database_id FROM sys.databases%",
             [&] { session.server()->catalog().databaseId(QStringLiteral("ZT001")); });
    timesOut("SELECT session_id, host_name%",
             [&] { session.server()->databases().databaseSessions(QStringLiteral("ZT001")); });
    EXPECT_EQ(session.server()->databases().userAccess(QStringLiteral("ZT001")),
              QStringLiteral("MULTI_USER"));
}

// RESTORE HEADERONLY and FILELISTONLY read a file's headers: a server that sits on them fails
// them at the query time-out. VERIFYONLY reads the whole set and has no time-out.
TEST_F(Faults, TheFileReadsKeepTheQueryTimeoutAndTheVerificationHasNone)
{
    const ServerPath file = serverPath(QStringLiteral("ZT001.bak"));
    setup("CREATE DATABASE [ZT001]");
    setup("BACKUP DATABASE [ZT001] TO DISK = N'" + file.text().toStdString() + "'");
    AppSettings quick = settings();
    quick.queryTimeoutSeconds = 1;
    ServerSession session(quick, places());
    ASSERT_TRUE(session.tryConnect(address(), QStringLiteral("sa"), saPassword));
    session.storeLogon(address(), QStringLiteral("sa"), saPassword);
    const auto timesOut = [&](const char* pattern, const std::function<void()>& call) {
        SCOPED_TRACE(pattern);
        sandbox().runControl(std::string("SANDBOX DELAY N'") + pattern + "' 4000");
        EXPECT_THROW(call(), ServerError);
        sandbox().runControl("SANDBOX CLEAR");
        EXPECT_TRUE(session.checkConnection()) << session.lastError().toStdString();
    };
    timesOut("RESTORE HEADERONLY%", [&] { session.server()->backups().restoreHeaderOnly(file); });
    timesOut("RESTORE FILELISTONLY%",
             [&] { session.server()->backups().restoreFileListOnly(file, 1); });

    sandbox().runControl("SANDBOX DELAY N'RESTORE VERIFYONLY%' 2500");
    EXPECT_NO_THROW(session.server()->backups().restoreVerifyOnly(file, 1));
    EXPECT_EQ(session.server()->backups().restoreHeaderOnly(file).size(), 1u);
}
