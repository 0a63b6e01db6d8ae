// Through unixODBC + FreeTDS against a corvane-sandbox process: a dropped connection on a
// maintenance statement without progress steps, and a lost answer whose effect is there when
// the client looks again.
#include "sandbox_process.h"
#include "sql_text.h"
#include "test_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

using corvane::testing::literal;
using corvane::testing::SandboxProcess;
using corvane::testing::TestConnection;

namespace {

class OdbcFaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConnection sa(saConnection());
        ASSERT_TRUE(sa.connected());
        ASSERT_TRUE(sa.execute("CREATE DATABASE [Shop]").ok);
        ASSERT_TRUE(sa.execute("BACKUP DATABASE [Shop] TO DISK = " + literal(bak)).ok);
    }
    std::string saConnection() const
    {
        return sandbox.connectionString("sa", sandbox.options().saPassword);
    }

    SandboxProcess sandbox;
    std::string bak = (sandbox.dataDir() / "shop.bak").string();
};

// The link fails mid-statement: FreeTDS's "unexpected EOF" or a communication-link state.
bool linkFailed(const corvane::testing::TestResult& r)
{
    for (const auto& d : r.messages)
        if (d.native == 20017 || d.sqlState.rfind("08", 0) == 0)
            return true;
    return false;
}

TEST_F(OdbcFaultsTest, DropNextHitsAStatementWithoutProgressSteps)
{
    for (const std::string& statement :
         {"RESTORE HEADERONLY FROM DISK = " + literal(bak), std::string("CHECKPOINT"),
          std::string("DBCC CHECKCATALOG (N'Shop')")}) {
        sandbox.runControl("SANDBOX DROP NEXT N'" + statement.substr(0, 10) + "%'");
        TestConnection client(saConnection());
        ASSERT_TRUE(client.connected());
        const auto r = client.execute(statement);
        EXPECT_FALSE(r.ok) << statement;
        EXPECT_TRUE(r.rows.empty()) << statement;
        EXPECT_TRUE(linkFailed(r)) << statement << "\n" << r.describe();
        TestConnection again(saConnection());
        EXPECT_TRUE(again.execute(statement).ok) << "the rule is used up: " << statement;
    }
}

TEST_F(OdbcFaultsTest, ALostAnswerLeavesTheEffectForTheNextLook)
{
    sandbox.runControl("SANDBOX LOSE ANSWER NEXT N'CREATE DATABASE%'");
    {
        TestConnection client(saConnection());
        ASSERT_TRUE(client.connected());
        const auto r = client.execute("CREATE DATABASE [Lost]");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(linkFailed(r)) << r.describe();
    }
    TestConnection again(saConnection());
    const auto r = again.execute("SELECT name FROM sys.databases WHERE name = N'Lost'");
    ASSERT_TRUE(r.ok) << r.describe();
    EXPECT_EQ(r.rows.size(), 1u);
}

} // namespace

namespace {

std::string stateOf(TestConnection& conn, const std::string& database)
{
    const auto r = conn.execute("SELECT state, state_desc FROM sys.databases WHERE name = N'" +
                                database + "'");
    if (!r.ok || r.rows.empty())
        return "none";
    return r.rows[0][0].value_or("NULL") + " " + r.rows[0][1].value_or("NULL");
}

// A restore that does not finish leaves its target RESTORING, as SQL Server does: its
// connection dropped during the data copy, or the server killed meanwhile. A RESTORE WITH
// REPLACE then brings it back online.
TEST_F(OdbcFaultsTest, InterruptedRestoreLeavesTheDatabaseRestoring)
{
    const std::string restore =
        "RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) + " WITH REPLACE, STATS = 10";
    sandbox.runControl("SANDBOX DROP NEXT N'RESTORE DATABASE%'");
    {
        TestConnection client(saConnection());
        const auto r = client.execute(restore);
        EXPECT_TRUE(linkFailed(r)) << r.describe();
    }
    TestConnection sa(saConnection());
    EXPECT_EQ(stateOf(sa, "Shop"), "1 RESTORING");
    EXPECT_TRUE(sa.execute(restore).ok);
    EXPECT_EQ(stateOf(sa, "Shop"), "0 ONLINE");

    // The server killed while the restore copies: RESTORING after the restart too.
    sandbox.runControl("SANDBOX DELAY N'RESTORE DATABASE%' 4000");
    std::thread running([&] {
        TestConnection client(saConnection());
        (void)client.execute(restore);
    });
    for (int i = 0; i < 100 && stateOf(sa, "Shop") != "1 RESTORING"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(sandbox.pid(), SIGKILL);
    running.join();
    sandbox.stop();
    sandbox.start();
    TestConnection after(saConnection());
    EXPECT_EQ(stateOf(after, "Shop"), "1 RESTORING");
    EXPECT_TRUE(after.execute(restore).ok);
    EXPECT_EQ(stateOf(after, "Shop"), "0 ONLINE");
}

} // namespace
