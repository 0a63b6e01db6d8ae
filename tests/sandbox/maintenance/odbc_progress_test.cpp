// End to end through unixODBC + FreeTDS against a corvane-sandbox process: BACKUP's progress
// messages reach the client one by one while it runs, and a dropped connection mid-backup
// surfaces as an error, not a hang.
#include "sandbox_process.h"
#include "sql_text.h"
#include "test_connection.h"

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using corvane::testing::literal;
using corvane::testing::SandboxProcess;
using corvane::testing::TestConnection;

namespace {

// Raw ODBC handles for the one statement whose results are read step by step.
struct OdbcStatement
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool connected = false;

    explicit OdbcStatement(const std::string& connectionString)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::string cs = connectionString;
        const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                                              SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        connected = SQL_SUCCEEDED(rc);
        if (connected)
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    }
    ~OdbcStatement()
    {
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (connected)
            SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    std::vector<int> natives()
    {
        std::vector<int> out;
        for (SQLSMALLINT i = 1;; ++i) {
            SQLCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLCHAR text[1024] = {};
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, i, state, &native, text,
                                             sizeof text, &length)))
                break;
            out.push_back(static_cast<int>(native));
        }
        return out;
    }
};

class OdbcBackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConnection sa(sandbox.connectionString("sa", sandbox.options().saPassword));
        ASSERT_TRUE(sa.connected());
        ASSERT_TRUE(sa.execute("CREATE DATABASE [Shop]").ok);
        ASSERT_TRUE(sa.execute("CREATE TABLE [Shop].dbo.T (Id int NOT NULL PRIMARY KEY)").ok);
        ASSERT_TRUE(sa.execute("INSERT INTO [Shop].dbo.T (Id) VALUES (1), (2)").ok);
        bak = (sandbox.dataDir() / "shop.bak").string();
    }
    SandboxProcess sandbox;
    std::string bak;
};

TEST_F(OdbcBackupTest, ProgressMessagesArriveOneByOneWhileTheBackupRuns)
{
    OdbcStatement backup(sandbox.connectionString("sa", sandbox.options().saPassword));
    ASSERT_TRUE(backup.connected);
    TestConnection monitor(sandbox.connectionString("sa", sandbox.options().saPassword));
    std::string sql =
        "BACKUP DATABASE [Shop] TO DISK = " + literal(bak) + " WITH NOINIT, STATS = 10";
    SQLRETURN rc = SQLExecDirect(backup.stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    std::vector<std::vector<int>> steps; // the diags of each step, in order
    bool runningAtFirstProgress = false;
    for (;;) {
        ASSERT_NE(rc, SQL_ERROR);
        const auto natives = backup.natives();
        steps.push_back(natives);
        if (steps.size() == 1 && !natives.empty() && natives.front() == 3211) {
            // The client holds "10 percent processed." while the server is still backing up.
            const auto r = monitor.execute("SELECT percent_complete FROM sys.dm_exec_requests "
                                           "WHERE command = 'BACKUP DATABASE'");
            runningAtFirstProgress = r.ok && r.rows.size() == 1;
        }
        rc = SQLMoreResults(backup.stmt);
        if (rc == SQL_NO_DATA)
            break;
    }
    std::vector<int> progressSteps;
    for (const auto& step : steps)
        if (step == std::vector<int>{3211})
            progressSteps.push_back(3211);
    EXPECT_EQ(progressSteps.size(), 10u);
    EXPECT_TRUE(runningAtFirstProgress);
    std::vector<int> all;
    for (const auto& step : steps)
        all.insert(all.end(), step.begin(), step.end());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), 3014);
    EXPECT_EQ(std::count(all.begin(), all.end(), 4035), 2);
}

TEST_F(OdbcBackupTest, DroppedConnectionMidBackupIsAnErrorAndTheServerCarriesOn)
{
    sandbox.runControl("SANDBOX DROP NEXT '%BACKUP DATABASE%'");
    {
        TestConnection client(sandbox.connectionString("sa", sandbox.options().saPassword));
        const auto r =
            client.execute("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) + " WITH STATS = 10");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.hasMessage(3211));
        EXPECT_FALSE(r.hasMessage(3014));
    }
    TestConnection again(sandbox.connectionString("sa", sandbox.options().saPassword));
    const auto r = again.execute("BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
    EXPECT_TRUE(r.ok);
    const auto headers = again.execute("RESTORE HEADERONLY FROM DISK = " + literal(bak));
    ASSERT_TRUE(headers.ok);
    EXPECT_EQ(headers.rows.size(), 1u); // the dropped backup left no set behind
}

TEST_F(OdbcBackupTest, HeaderOnlyAndFileListOnlyReadBackOverOdbc)
{
    TestConnection sa(sandbox.connectionString("sa", sandbox.options().saPassword));
    ASSERT_TRUE(
        sa.execute("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) + " WITH NAME = N'夜间备份'")
            .ok);
    ASSERT_TRUE(sa.execute("BACKUP DATABASE [Shop] TO DISK = " + literal(bak)).ok);
    const auto headers = sa.execute("RESTORE HEADERONLY FROM DISK = " + literal(bak));
    ASSERT_TRUE(headers.ok);
    ASSERT_EQ(headers.rows.size(), 2u);
    const auto column = [&](const std::vector<std::string>& columns, const std::string& name) {
        return static_cast<size_t>(std::find(columns.begin(), columns.end(), name) -
                                   columns.begin());
    };
    const size_t position = column(headers.columns, "Position");
    const size_t name = column(headers.columns, "BackupName");
    const size_t database = column(headers.columns, "DatabaseName");
    const size_t firstLsn = column(headers.columns, "FirstLSN");
    ASSERT_LT(firstLsn, headers.columns.size());
    EXPECT_EQ(headers.rows[0][position], "1");
    EXPECT_EQ(headers.rows[1][position], "2");
    EXPECT_EQ(headers.rows[0][name], "夜间备份");
    EXPECT_EQ(headers.rows[1][name], std::nullopt);
    EXPECT_EQ(headers.rows[0][database], "Shop");
    ASSERT_TRUE(headers.rows[0][firstLsn].has_value());
    EXPECT_GE(headers.rows[0][firstLsn]->size(), 17u); // numeric(25,0) arrives whole

    const auto files =
        sa.execute("RESTORE FILELISTONLY FROM DISK = " + literal(bak) + " WITH FILE = 2");
    ASSERT_TRUE(files.ok);
    ASSERT_EQ(files.rows.size(), 2u);
    EXPECT_EQ(files.rows[0][column(files.columns, "LogicalName")], "Shop");
    EXPECT_EQ(files.rows[0][column(files.columns, "Type")], "D");
    EXPECT_EQ(files.rows[1][column(files.columns, "Type")], "L");
}

TEST_F(OdbcBackupTest, ShrinkDatabaseRowsAndItsCompletionMessageBothArrive)
{
    TestConnection sa(sandbox.connectionString("sa", sandbox.options().saPassword));
    const auto r = sa.execute("DBCC SHRINKDATABASE (N'Shop', 10)");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.columns.size(), 6u);
    EXPECT_EQ(r.columns[0], "DbId");
    EXPECT_EQ(r.rows.size(), 2u);
    EXPECT_TRUE(r.hasMessage(2528));
}

} // namespace

namespace {

// --simulated-delays off: the statements take only their work, and still send every progress
// message; a SANDBOX DELAY still waits.
TEST(OdbcSimulatedDelaysOff, ProgressStillArrivesAndDelayFaultsStillWait)
{
    corvane::testing::SandboxOptions options;
    options.simulatedDelays = false;
    SandboxProcess sandbox(options);
    TestConnection sa(sandbox.connectionString("sa", sandbox.options().saPassword));
    ASSERT_TRUE(sa.execute("CREATE DATABASE [Quick]").ok);
    const std::string bak = (sandbox.dataDir() / "quick.bak").string();
    for (const std::string& statement :
         {"BACKUP DATABASE [Quick] TO DISK = " + literal(bak) + " WITH INIT, STATS = 10",
          "RESTORE DATABASE [Quick] FROM DISK = " + literal(bak) + " WITH REPLACE, STATS = 10"}) {
        const auto r = sa.execute(statement);
        ASSERT_TRUE(r.ok) << r.describe();
        const auto percents = std::count_if(r.messages.begin(), r.messages.end(),
                                            [](const auto& m) { return m.native == 3211; });
        EXPECT_EQ(percents, 10) << statement << "\n" << r.describe();
        EXPECT_TRUE(r.hasMessage(3014)) << statement;
    }
    sandbox.runControl("SANDBOX DELAY N'BACKUP DATABASE%' 700");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(sa.execute("BACKUP DATABASE [Quick] TO DISK = " + literal(bak) + " WITH INIT").ok);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(700));
}

} // namespace
