// Who may be in a database: sys.dm_exec_sessions, ALTER DATABASE ... SET SINGLE_USER /
// RESTRICTED_USER / MULTI_USER with and without a termination clause, 924 for a second session,
// and RESTORE refused while another session uses the database.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace sandbox::testing;
using Clock = std::chrono::steady_clock;

namespace {

class UserAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createSampleDatabase(h, "Shop");
        // The clients enter Shop through users of their own: the database has no guest.
        h.runOk("USE [Shop]; CREATE USER [clerk] FOR LOGIN [clerk]; "
                "CREATE USER [second] FOR LOGIN [second]; USE master");
    }

    // A client session whose connection the server may close (recorded in `closed`).
    sandbox::SessionContext& client(const std::string& login, bool sysadmin,
                                    std::atomic<bool>& closed)
    {
        auto& s = h.newSession(login, sysadmin);
        s.host = "POS-" + login;
        s.app = "收银台";
        s.endConnection = [&closed] { closed = true; };
        return s;
    }
    std::string userAccess()
    {
        const auto r = h.runOk("SELECT user_access, user_access_desc FROM sys.databases WHERE "
                               "name = N'Shop'");
        return r.results.at(0).text(0, "user_access") + " " +
               r.results.at(0).text(0, "user_access_desc");
    }

    EngineBed h;
};

TEST_F(UserAccessTest, SessionsViewShowsWhoIsWhereAndHidesOthersFromNonAdministrators)
{
    std::atomic<bool> closed{false};
    auto& clerk = client("clerk", false, closed);
    h.runOk(clerk, "USE [Shop]");
    h.runOk("SELECT 1"); // sa is known too, in master

    const auto all = h.runOk("SELECT session_id, host_name, program_name, login_name, database_id, "
                             "is_user_process FROM sys.dm_exec_sessions WHERE is_user_process = 1 "
                             "ORDER BY session_id");
    const auto& rows = all.results.at(0);
    ASSERT_EQ(rows.rows.size(), 2u) << all.describe();
    EXPECT_EQ(rows.integer(0, "session_id"), h.sa().spid);
    EXPECT_EQ(rows.text(0, "login_name"), "sa");
    EXPECT_EQ(rows.integer(0, "database_id"), 1);
    EXPECT_EQ(rows.integer(1, "session_id"), clerk.spid);
    EXPECT_EQ(rows.text(1, "host_name"), "POS-clerk");
    EXPECT_EQ(rows.text(1, "program_name"), "收银台");
    EXPECT_EQ(rows.text(1, "login_name"), "clerk");
    const auto shopId = h.runOk("SELECT DB_ID(N'Shop')").results.at(0).rows.at(0).at(0);
    EXPECT_EQ(rows.integer(1, "database_id"), std::get<int64_t>(shopId));

    const auto system =
        h.runOk("SELECT COUNT(*) FROM sys.dm_exec_sessions WHERE is_user_process = 0");
    EXPECT_GT(std::get<int64_t>(system.results.at(0).rows.at(0).at(0)), 0);

    const auto own = h.runOk(clerk, "SELECT session_id FROM sys.dm_exec_sessions");
    ASSERT_EQ(own.results.at(0).rows.size(), 1u);
    EXPECT_EQ(own.results.at(0).integer(0, "session_id"), clerk.spid);
}

TEST_F(UserAccessTest, SingleUserWithRollbackImmediateEndsTheOthersAndAdmitsOneSession)
{
    std::atomic<bool> firstClosed{false}, secondClosed{false}, laterClosed{false};
    auto& first = client("first", true, firstClosed);
    auto& second = client("second", false, secondClosed);
    h.runOk(first, "USE [Shop]");
    h.runOk(second, "USE [Shop]");

    h.runOk("ALTER DATABASE [Shop] SET SINGLE_USER WITH ROLLBACK IMMEDIATE");
    EXPECT_TRUE(firstClosed);
    EXPECT_TRUE(secondClosed);
    EXPECT_TRUE(h.run(first, "SELECT 1").dropped) << "an ended session runs nothing more";
    EXPECT_EQ(userAccess(), "1 SINGLE_USER");
    const auto inShop = h.runOk("SELECT COUNT(*) FROM sys.dm_exec_sessions WHERE database_id = "
                                "DB_ID(N'Shop')");
    EXPECT_EQ(std::get<int64_t>(inShop.results.at(0).rows.at(0).at(0)), 0);

    // The ALTER's own session stayed in master: the first to enter takes the one place.
    auto& later = client("later", true, laterClosed);
    h.runOk(later, "USE [Shop]");
    const auto refused = h.run("USE [Shop]");
    ASSERT_EQ(refused.numbers(), (std::vector<int>{924})) << refused.describe();
    EXPECT_EQ(refused.messages[0].severity, 14);
    EXPECT_EQ(refused.messages[0].text,
              "Database 'Shop' is already open and can only have one user at a time.");
    EXPECT_EQ(countRows(h, "Shop", "dbo", "Customer"), 3) << "three-part names still read";

    h.runOk(later, "USE master");
    h.runOk("USE [Shop]");
    h.runOk("USE master");
    h.runOk("ALTER DATABASE [Shop] SET MULTI_USER");
    EXPECT_EQ(userAccess(), "0 MULTI_USER");
    h.runOk(later, "USE [Shop]");
    h.runOk("USE [Shop]");
}

TEST_F(UserAccessTest, WithoutTerminationTheStatementWaitsUpToTheLockTimeout)
{
    std::atomic<bool> closed{false};
    auto& clerk = client("clerk", false, closed);
    h.runOk(clerk, "USE [Shop]");

    const auto started = Clock::now();
    const auto timedOut = h.run("SET LOCK_TIMEOUT 300; ALTER DATABASE [Shop] SET SINGLE_USER");
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(timedOut.numbers(), (std::vector<int>{5061, 5069})) << timedOut.describe();
    EXPECT_EQ(timedOut.messages.at(0).text, "ALTER DATABASE failed because a lock could not be "
                                            "placed on database 'Shop'. Try again later.");
    EXPECT_FALSE(closed) << "nobody was ended";
    EXPECT_EQ(userAccess(), "0 MULTI_USER");

    const auto noWait = h.run("ALTER DATABASE [Shop] SET SINGLE_USER WITH NO_WAIT");
    EXPECT_EQ(noWait.numbers(), (std::vector<int>{5070, 5069})) << noWait.describe();

    // The other session leaves while the statement waits: it then goes through.
    std::thread leaver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        h.runOk(clerk, "USE master");
    });
    const auto waited = h.run("SET LOCK_TIMEOUT -1; ALTER DATABASE [Shop] SET SINGLE_USER");
    leaver.join();
    EXPECT_TRUE(waited.ok()) << waited.describe();
    EXPECT_FALSE(closed);
    EXPECT_EQ(userAccess(), "1 SINGLE_USER");
}

TEST_F(UserAccessTest, AnOccupiedSingleUserDatabaseCannotBeChangedWithoutEndingItsSession)
{
    h.runOk("ALTER DATABASE [Shop] SET SINGLE_USER");
    std::atomic<bool> closed{false};
    auto& holder = client("holder", true, closed);
    h.runOk(holder, "USE [Shop]");
    const auto r = h.run("ALTER DATABASE [Shop] SET MULTI_USER");
    EXPECT_EQ(r.numbers(), (std::vector<int>{5064, 5069})) << r.describe();
    h.runOk("ALTER DATABASE [Shop] SET MULTI_USER WITH ROLLBACK IMMEDIATE");
    EXPECT_TRUE(closed);
    EXPECT_EQ(userAccess(), "0 MULTI_USER");
}

TEST_F(UserAccessTest, RestrictedUserEndsOnlyTheSessionsThatMayNotStay)
{
    std::atomic<bool> clerkClosed{false}, adminClosed{false};
    auto& clerk = client("clerk", false, clerkClosed);
    auto& admin = client("admin", true, adminClosed);
    h.runOk(clerk, "USE [Shop]");
    h.runOk(admin, "USE [Shop]");
    h.runOk("ALTER DATABASE [Shop] SET RESTRICTED_USER WITH ROLLBACK IMMEDIATE");
    EXPECT_TRUE(clerkClosed);
    EXPECT_FALSE(adminClosed);
    EXPECT_EQ(userAccess(), "2 RESTRICTED_USER");
    EXPECT_TRUE(h.run(admin, "SELECT COUNT(*) FROM dbo.Customer").ok());
}

TEST_F(UserAccessTest, RestoreWaitsForNobodyButRefusesWhileAnotherSessionUsesTheDatabase)
{
    const std::string bak = (h.root() / "shop.bak").string();
    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
    std::atomic<bool> closed{false};
    auto& clerk = client("clerk", false, closed);
    h.runOk(clerk, "USE [Shop]");

    const auto refused =
        h.run("RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) + " WITH REPLACE");
    EXPECT_EQ(refused.numbers(), (std::vector<int>{3101, 3013})) << refused.describe();
    EXPECT_EQ(refused.messages.at(1).text, "RESTORE DATABASE is terminating abnormally.");

    // What the restore wizard does: take the database for itself, restore, open it again.
    h.runOk("ALTER DATABASE [Shop] SET SINGLE_USER WITH ROLLBACK IMMEDIATE");
    EXPECT_TRUE(closed);
    h.runOk("RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) + " WITH REPLACE");
    h.runOk("ALTER DATABASE [Shop] SET MULTI_USER");
    EXPECT_EQ(countRows(h, "Shop", "dbo", "Customer"), 3);
}

TEST_F(UserAccessTest, TheAccessModeSurvivesARestart)
{
    h.runOk("ALTER DATABASE [Shop] SET SINGLE_USER");
    h.reopen();
    EXPECT_EQ(userAccess(), "1 SINGLE_USER");
}

} // namespace
