// ALTER INDEX ... REBUILD, DBCC DBREINDEX / SHRINKDATABASE / CHECKCATALOG and CHECKPOINT.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace sandbox::testing;

namespace {

constexpr const char* dbccDone =
    "DBCC execution completed. If DBCC printed error messages, contact your system administrator.";

class DbccTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createSampleDatabase(h, "Shop");
        // The clerk enters Shop through a user of its own: the database has no guest.
        h.runOk("USE [Shop]; CREATE USER [clerk] FOR LOGIN [clerk]; USE master");
    }
    EngineBed h;
};

TEST_F(DbccTest, AlterIndexAllRebuildSucceedsSilently)
{
    for (const std::string sql :
         {"ALTER INDEX ALL ON [Shop].[dbo].[Customer] REBUILD",
          "ALTER INDEX ALL ON [Shop].[sales].[Order] REBUILD WITH (FILLFACTOR = 80)",
          "ALTER INDEX IX_Customer_Name ON [Shop].dbo.Customer REBUILD"}) {
        const auto r = h.run(sql);
        EXPECT_TRUE(r.ok()) << sql << r.describe();
        EXPECT_TRUE(r.messages.empty()) << sql;
        EXPECT_TRUE(r.results.empty()) << sql;
    }
    h.runOk("USE [Shop]");
    EXPECT_TRUE(h.run("ALTER INDEX ALL ON [dbo].[Customer] REBUILD").ok());
    EXPECT_EQ(countRows(h, "Shop", "dbo", "Customer"), 3);
}

TEST_F(DbccTest, AlterIndexOnAMissingTableIs1088)
{
    auto& clerk = h.newSession("clerk", false);
    h.runOk(clerk, "USE [Shop]");
    h.runOk("USE [Shop]");
    const std::vector<std::pair<sandbox::SessionContext*, std::string>> cases = {
        {&h.sa(), "dbo.Nope"},
        {&h.sa(), "nope.Customer"},
        {&h.sa(), "Shop.dbo.Nope"},
        {&clerk, "dbo.Customer"}};
    for (const auto& [session, name] : cases) {
        const auto r = h.run(*session, "ALTER INDEX ALL ON " + name + " REBUILD");
        ASSERT_EQ(r.numbers(), (std::vector<int>{1088})) << name << r.describe();
        EXPECT_EQ(r.messages[0].text,
                  "Cannot find the object \"" + name +
                      "\" because it does not exist or you do not have permissions.");
        EXPECT_EQ(r.messages[0].severity, 16);
    }
}

TEST_F(DbccTest, DbReindexCompletesWith2528)
{
    h.runOk("USE [Shop]");
    auto r = h.runOk("DBCC DBREINDEX (N'dbo.Customer', N' ', 70)");
    ASSERT_EQ(r.numbers(), (std::vector<int>{2528}));
    EXPECT_EQ(r.messages[0].text, dbccDone);
    r = h.run("DBCC DBREINDEX (N'dbo.Missing')");
    ASSERT_EQ(r.numbers(), (std::vector<int>{2501})) << r.describe();
    EXPECT_EQ(
        r.messages[0].text,
        "Cannot find a table or object with the name \"dbo.Missing\". Check the system catalog.");
}

TEST_F(DbccTest, UserOptionsListsTheSessionsOptionsThen2528)
{
    auto r = h.runOk("DBCC USEROPTIONS");
    ASSERT_EQ(r.numbers(), (std::vector<int>{2528}));
    EXPECT_EQ(r.messages[0].text, dbccDone);
    EXPECT_EQ(r.result().text(0, "Set Option"), "textsize");
    EXPECT_EQ(r.dones.back().status & 0x10, 0x10) << "DONE_COUNT with its rows";
    EXPECT_EQ(r.dones.back().rowCount, r.result().rows.size());
    r = h.runOk("DBCC USEROPTIONS WITH NO_INFOMSGS");
    EXPECT_TRUE(r.numbers().empty());
}

TEST_F(DbccTest, ShrinkDatabaseReturnsOneRowPerFileThen2528)
{
    const auto r = h.runOk("DBCC SHRINKDATABASE (N'Shop', 10)");
    ASSERT_EQ(r.results.size(), 1u);
    const auto& rs = r.results[0];
    std::vector<std::string> names;
    for (const auto& c : rs.columns)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"DbId", "FileId", "CurrentSize", "MinimumSize",
                                               "UsedPages", "EstimatedPages"}));
    ASSERT_EQ(rs.rows.size(), 2u);
    const auto id = std::get<int64_t>(h.runOk("SELECT DB_ID(N'Shop')").results[0].rows[0][0]);
    EXPECT_EQ(rs.integer(0, "DbId"), id);
    EXPECT_EQ(rs.integer(0, "FileId"), 1);
    EXPECT_EQ(rs.integer(1, "FileId"), 2);
    EXPECT_GE(rs.integer(0, "CurrentSize"), rs.integer(0, "UsedPages"));
    EXPECT_EQ(r.numbers(), (std::vector<int>{2528}));
    // The rows end with their own DONE before 2528, so an ODBC client still receives the message.
    const std::vector<Recorded::Event> tail(r.events.end() - 3, r.events.end() - 1);
    EXPECT_EQ(tail,
              (std::vector<Recorded::Event>{Recorded::Event::Done, Recorded::Event::Message}));
    // The other argument forms name the same database.
    h.runOk("USE [Shop]");
    EXPECT_EQ(h.runOk("DBCC SHRINKDATABASE (0)").results[0].integer(0, "DbId"), id);
    EXPECT_EQ(h.runOk("DBCC SHRINKDATABASE ([Shop], 20) WITH NO_INFOMSGS").messages.size(), 0u);
}

TEST_F(DbccTest, ShrinkDatabaseErrors)
{
    auto& clerk = h.newSession("clerk", false);
    auto r = h.run("DBCC SHRINKDATABASE (N'Nope', 10)");
    ASSERT_EQ(r.numbers(), (std::vector<int>{2520})) << r.describe();
    EXPECT_EQ(r.messages[0].text,
              "Could not find database 'Nope'. The database either does not exist, or was dropped "
              "before a statement tried to use it. Verify if the database exists by querying the "
              "sys.databases catalog view.");
    r = h.run(clerk, "DBCC SHRINKDATABASE (N'Shop', 10)");
    ASSERT_EQ(r.numbers(), (std::vector<int>{2571})) << r.describe();
    EXPECT_EQ(r.messages[0].text,
              "User 'clerk' does not have permission to run DBCC SHRINKDATABASE.");
    EXPECT_EQ(r.messages[0].severity, 14);
    r = h.run("DBCC SHRINKDATABASE (N'Shop', 101)");
    ASSERT_EQ(r.numbers(), (std::vector<int>{2560})) << r.describe();
    EXPECT_EQ(r.messages[0].text, "Parameter 2 is incorrect for this DBCC statement.");
}

TEST_F(DbccTest, ShrinkReportsPercentCompleteWhileItRuns)
{
    auto& monitor = h.newSession("sa", true);
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        EXPECT_TRUE(h.run("DBCC SHRINKDATABASE (N'Shop', 10)").ok());
        finished = true;
    });
    double seen = 0;
    while (!finished) {
        const auto r =
            h.run(monitor,
                  "SELECT percent_complete FROM sys.dm_exec_requests WHERE command LIKE 'Dbcc%'");
        if (r.ok() && !r.results.empty() && !r.results[0].rows.empty())
            if (const auto* p = std::get_if<double>(&r.results[0].rows[0][0]))
                seen = std::max(seen, *p);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    EXPECT_GT(seen, 0.0);
}

TEST_F(DbccTest, CheckCatalogIsSilentWhenSoundAndReportsDamage)
{
    auto r = h.runOk("DBCC CHECKCATALOG (N'Shop')");
    ASSERT_EQ(r.numbers(), (std::vector<int>{2528}));
    EXPECT_EQ(r.messages[0].text, dbccDone);
    EXPECT_EQ(r.messages[0].severity, 0);

    h.runOk(h.control(), "SANDBOX DAMAGE DATABASE N'Shop'");
    r = h.run("DBCC CHECKCATALOG (N'Shop')");
    ASSERT_GE(r.messages.size(), 2u) << r.describe();
    EXPECT_EQ(r.messages.back().number, 2528);
    for (size_t i = 0; i + 1 < r.messages.size(); ++i) {
        EXPECT_EQ(r.messages[i].number, 3853);
        EXPECT_EQ(r.messages[i].severity, 16);
        EXPECT_NE(r.messages[i].text.find("does not have a matching row"), std::string::npos);
    }
    EXPECT_EQ(r.outcome.firstError, 3853);
    // Other databases stay sound.
    EXPECT_EQ(h.runOk("DBCC CHECKCATALOG (master)").numbers(), (std::vector<int>{2528}));
}

TEST_F(DbccTest, CheckCatalogErrors)
{
    auto& clerk = h.newSession("clerk", false);
    auto r = h.run("DBCC CHECKCATALOG (N'Nope')");
    EXPECT_EQ(r.numbers(), (std::vector<int>{2520})) << r.describe();
    r = h.run(clerk, "DBCC CHECKCATALOG (N'Shop')");
    ASSERT_EQ(r.numbers(), (std::vector<int>{2571})) << r.describe();
    EXPECT_EQ(r.messages[0].text,
              "User 'clerk' does not have permission to run DBCC CHECKCATALOG.");
}

TEST_F(DbccTest, CheckpointRunsInTheCurrentDatabaseWithoutMessages)
{
    h.runOk("USE [Shop]");
    const auto r = h.runOk("CHECKPOINT");
    EXPECT_TRUE(r.messages.empty()) << r.describe();
    auto& clerk = h.newSession("clerk", false);
    h.runOk(clerk, "USE [Shop]");
    const auto denied = h.run(clerk, "CHECKPOINT");
    ASSERT_EQ(denied.numbers(), (std::vector<int>{262})) << denied.describe();
    EXPECT_EQ(denied.messages[0].text, "CHECKPOINT permission denied in database 'Shop'.");
}

} // namespace
