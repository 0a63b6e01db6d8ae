// Through unixODBC + FreeTDS: every successful RESTORE DATABASE leaves one msdb.dbo.backupset row
// for the set it restored and one msdb.dbo.restorehistory row pointing at it; a login that holds
// no SELECT there gets 229.
#include "sandbox_process.h"
#include "sql_text.h"
#include "test_connection.h"

#include <gtest/gtest.h>

using corvane::testing::literal;
using corvane::testing::SandboxOptions;
using corvane::testing::SandboxProcess;
using corvane::testing::TestConnection;

namespace {

// The rows for Shop restored at or after `before`, the server's clock read earlier.
std::string historyOfShop(const std::string& before)
{
    const std::string since = "CAST(" + literal(before) + " AS datetime)";
    return "SELECT h.restore_history_id, h.destination_database_name, h.restore_type, b.position, "
           "b.database_name, CASE WHEN h.restore_date >= " +
           since +
           " THEN 1 ELSE 0 END AS after_clock, "
           "CASE WHEN b.backup_start_date <= h.restore_date THEN 1 ELSE 0 END AS started_before "
           "FROM msdb.dbo.restorehistory AS h "
           "JOIN msdb.dbo.backupset AS b ON b.backup_set_id = h.backup_set_id "
           "WHERE h.destination_database_name = N'Shop' AND h.restore_date >= " +
           since + " ORDER BY h.restore_history_id";
}

class OdbcRestoreHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        options.logins = {{"clerk", "Clerk#1", false}};
        sandbox.emplace(options);
        admin.emplace(sandbox->connectionString("sa", options.saPassword));
        ASSERT_TRUE(admin->connected());
        bak = (sandbox->dataDir() / "shop.bak").string();
        const auto made = admin->execute(
            "CREATE DATABASE [Shop]; BACKUP DATABASE [Shop] TO DISK = " + literal(bak) +
            "; BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
        ASSERT_TRUE(made.ok) << made.describe();
    }

    SandboxOptions options;
    std::optional<SandboxProcess> sandbox;
    std::optional<TestConnection> admin;
    std::string bak;

    std::string serverClock()
    {
        const auto r = admin->execute("SELECT SYSDATETIME()");
        EXPECT_TRUE(r.ok) << r.describe();
        return r.rows.empty() ? std::string() : r.rows[0][0].value_or("");
    }
};

TEST_F(OdbcRestoreHistory, ARestoreWritesItsSetAndAHistoryRowPointingAtIt)
{
    const std::string before = serverClock();
    const auto restored = admin->execute("RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) +
                                         " WITH FILE = 2, REPLACE");
    ASSERT_TRUE(restored.ok) << restored.describe();
    const auto r = admin->execute(historyOfShop(before));
    ASSERT_TRUE(r.ok) << r.describe();
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][1].value_or(""), "Shop");
    EXPECT_EQ(r.rows[0][2].value_or(""), "D");
    EXPECT_EQ(r.rows[0][3].value_or(""), "2");
    EXPECT_EQ(r.rows[0][4].value_or(""), "Shop");
    EXPECT_EQ(r.rows[0][5].value_or(""), "1");
    EXPECT_EQ(r.rows[0][6].value_or(""), "1");
}

TEST_F(OdbcRestoreHistory, EachRestoreAddsItsOwnRowsAndAFailedOneNone)
{
    const std::string before = serverClock();
    const auto r = admin->execute(
        "RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) +
        " WITH FILE = 1, REPLACE; RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) +
        " WITH FILE = 2, REPLACE; RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) +
        " WITH FILE = 3, REPLACE; " + historyOfShop(before));
    EXPECT_TRUE(r.hasMessage(3013)) << "the third set does not exist: " << r.describe();
    ASSERT_EQ(r.resultSets.size(), 1u) << r.describe();
    const auto& rows = r.resultSets[0].rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][3].value_or(""), "1");
    EXPECT_EQ(rows[1][3].value_or(""), "2");
    EXPECT_LT(std::stoi(rows[0][0].value_or("0")), std::stoi(rows[1][0].value_or("0")));
}

TEST_F(OdbcRestoreHistory, TheHistoryKeepsSqlServersColumnTypes)
{
    // int 56, datetime 61, nvarchar 231 (bytes), char 175.
    const auto r = admin->execute(
        "SELECT t.name, c.name, c.system_type_id, c.max_length, c.is_identity "
        "FROM msdb.sys.columns AS c JOIN msdb.sys.tables AS t ON t.object_id = c.object_id "
        "WHERE c.name IN (N'restore_history_id', N'restore_date', N'destination_database_name', "
        "N'restore_type', N'backup_set_id', N'position', N'backup_start_date', N'database_name') "
        "ORDER BY t.name, c.column_id");
    ASSERT_TRUE(r.ok) << r.describe();
    std::vector<std::string> seen;
    for (const auto& row : r.rows)
        seen.push_back(row[0].value_or("") + "." + row[1].value_or("") + " " + row[2].value_or("") +
                       " " + row[3].value_or("") + " " + row[4].value_or(""));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "backupset.backup_set_id 56 4 1",
                        "backupset.position 56 4 0",
                        "backupset.backup_start_date 61 8 0",
                        "backupset.database_name 231 256 0",
                        "restorehistory.restore_history_id 56 4 1",
                        "restorehistory.restore_date 61 8 0",
                        "restorehistory.destination_database_name 231 256 0",
                        "restorehistory.backup_set_id 56 4 0",
                        "restorehistory.restore_type 175 1 0",
                    }));
}

TEST_F(OdbcRestoreHistory, ALoginWithoutSelectInMsdbGets229AndStillReadsTheClock)
{
    ASSERT_TRUE(
        admin->execute("RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) + " WITH REPLACE").ok);
    TestConnection clerk(sandbox->connectionString("clerk", "Clerk#1"));
    ASSERT_TRUE(clerk.connected());
    const auto clock = clerk.execute("SELECT SYSDATETIME()");
    ASSERT_TRUE(clock.ok) << clock.describe();
    ASSERT_EQ(clock.rows.size(), 1u);
    EXPECT_TRUE(clock.rows[0][0].has_value());
    for (const std::string table : {"restorehistory", "backupset"}) {
        const auto denied = clerk.execute("SELECT COUNT(*) FROM msdb.dbo." + table);
        EXPECT_FALSE(denied.ok) << table;
        EXPECT_TRUE(denied.hasMessage(229)) << denied.describe();
        bool named = false;
        for (const auto& m : denied.messages)
            named =
                named || m.text.find("The SELECT permission was denied on the object '" + table +
                                     "', database 'msdb', schema 'dbo'.") != std::string::npos;
        EXPECT_TRUE(named) << denied.describe();
    }
    const auto sa = admin->execute("SELECT COUNT(*) FROM msdb.dbo.restorehistory");
    ASSERT_TRUE(sa.ok) << sa.describe();
    EXPECT_EQ(sa.rows[0][0].value_or(""), "1");
}

} // namespace
