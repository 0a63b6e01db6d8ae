// Catalog views, three-part names and the built-in functions the tool reads.
#include "engine_bed.h"

#include <fstream>

namespace sandbox::testing {
namespace {

class Catalog : public EngineFixture
{
};

TEST_F(Catalog, TablesOfAnotherDatabaseThroughThreePartNames)
{
    runOk("CREATE DATABASE [ZT001]");
    runOk("CREATE TABLE [ZT001].dbo.Voucher (id int PRIMARY KEY); CREATE TABLE [ZT001].dbo.Account "
          "(code nvarchar(20))");
    runOk("USE ZT001; CREATE SCHEMA acc; CREATE TABLE acc.Ledger (n int); USE master");
    const Recorded r = runOk(
        "SELECT s.name AS schema_name, t.name AS table_name, t.is_ms_shipped "
        "FROM [ZT001].sys.tables AS t JOIN [ZT001].sys.schemas AS s ON s.schema_id = t.schema_id "
        "ORDER BY s.name, t.name");
    const auto& rs = r.result();
    ASSERT_EQ(rs.columns.size(), 3u);
    EXPECT_EQ(rs.columns[0].name, "schema_name");
    EXPECT_EQ(rs.columns[2].type, SqlType::Bit);
    ASSERT_EQ(rs.rows.size(), 3u);
    EXPECT_EQ(textOf(rs.rows[0][0]), "acc");
    EXPECT_EQ(textOf(rs.rows[0][1]), "Ledger");
    EXPECT_EQ(textOf(rs.rows[1][1]), "Account");
    EXPECT_EQ(textOf(rs.rows[2][1]), "Voucher");
    EXPECT_EQ(intOf(rs.rows[2][2]), 0);
    // master has no user tables of its own.
    EXPECT_TRUE(runOk("SELECT name FROM sys.tables").result().rows.empty());
    // An unknown database in a three-part name is an unknown object.
    const Recorded missing = run("SELECT name FROM [nosuch].sys.tables");
    EXPECT_EQ(missing.errors(), std::vector<int32_t>{208});
    EXPECT_EQ(missing.firstError()->text, "Invalid object name 'nosuch.sys.tables'.");
}

TEST_F(Catalog, MasterFilesNameTheDataAndLogFiles)
{
    runOk("CREATE DATABASE Books");
    const Recorded r = runOk(
        "SELECT f.file_id, f.type, f.type_desc, f.name, f.physical_name FROM sys.master_files f "
        "JOIN sys.databases d ON d.database_id = f.database_id WHERE d.name = 'books' ORDER BY "
        "f.file_id");
    const auto& rows = r.result().rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(intOf(rows[0][1]), 0);
    EXPECT_EQ(textOf(rows[0][2]), "ROWS");
    EXPECT_EQ(textOf(rows[0][3]), "Books");
    EXPECT_EQ(textOf(rows[1][2]), "LOG");
    EXPECT_EQ(textOf(rows[1][3]), "Books_log");
    const auto data = std::filesystem::path(textOf(rows[0][4]));
    const auto log = std::filesystem::path(textOf(rows[1][4]));
    EXPECT_EQ(data.filename(), "Books.mdf");
    EXPECT_EQ(log.filename(), "Books_log.ldf");
    ASSERT_TRUE(std::filesystem::exists(data));
    ASSERT_TRUE(std::filesystem::exists(log));
    std::ifstream in(data, std::ios::binary);
    std::string head(19, '\0');
    in.read(head.data(), 19);
    EXPECT_EQ(head, "CORVANE-SANDBOX-DB\n");
}

TEST_F(Catalog, CreateDatabaseWithExplicitFiles)
{
    const auto dir = root() / "elsewhere";
    std::filesystem::create_directories(dir);
    runOk("CREATE DATABASE [Moved] ON (NAME = N'Moved_Data', FILENAME = N'" +
          (dir / "m.mdf").string() +
          "', SIZE = 10MB, FILEGROWTH = 10%) LOG ON (NAME = Moved_Log, FILENAME = N'" +
          (dir / "m_log.ldf").string() + "', SIZE = 1024KB)");
    const Recorded r = runOk("SELECT name, physical_name, size FROM sys.master_files WHERE "
                             "database_id = DB_ID(N'Moved') ORDER BY file_id");
    ASSERT_EQ(r.result().rows.size(), 2u);
    EXPECT_EQ(textOf(r.result().rows[0][0]), "Moved_Data");
    EXPECT_EQ(textOf(r.result().rows[0][1]), (dir / "m.mdf").string());
    EXPECT_EQ(intOf(r.result().rows[0][2]), 1280); // 10 MB in 8 KB pages
    EXPECT_EQ(textOf(r.result().rows[1][0]), "Moved_Log");
    EXPECT_EQ(intOf(r.result().rows[1][2]), 128);
    // model's copy needs 8 MB; no file is under 512 KB.
    EXPECT_EQ(run("CREATE DATABASE [Small] ON (NAME = s, FILENAME = N'" + (dir / "s.mdf").string() +
                  "', SIZE = 5MB)")
                  .errors(),
              std::vector<int32_t>{1803});
    EXPECT_EQ(run("CREATE DATABASE [Small] LOG ON (NAME = s_log, FILENAME = N'" +
                  (dir / "s_log.ldf").string() + "', SIZE = 256KB)")
                  .errors(),
              (std::vector<int32_t>{5174, 1802}));
    // The same files again, and a missing directory.
    Recorded again = run("CREATE DATABASE [Moved2] ON (NAME = a, FILENAME = N'" +
                         (dir / "m.mdf").string() + "')");
    EXPECT_EQ(again.errors(), (std::vector<int32_t>{5170, 1802}));
    again = run("CREATE DATABASE [Moved3] ON (NAME = a, FILENAME = N'" +
                (dir / "no" / "x.mdf").string() + "')");
    EXPECT_EQ(again.errors(), (std::vector<int32_t>{5133, 1802}));
    EXPECT_EQ(intOf(runOk("SELECT COUNT(*) FROM sys.databases").scalar()), 5);
}

TEST_F(Catalog, ServerFunctions)
{
    const Recorded r = runOk("SELECT @@SERVERNAME, @@SPID, DB_NAME(), DB_ID(), "
                             "CAST(SERVERPROPERTY('ServerName') AS nvarchar(128)), "
                             "SERVERPROPERTY('ProductVersion'), SUSER_SNAME(), "
                             "IS_SRVROLEMEMBER('sysadmin'), DB_NAME(1), "
                             "DB_ID(N'tempdb'), SERVERPROPERTY('InstanceName')");
    const auto& row = r.result().rows.at(0);
    EXPECT_EQ(textOf(row[0]), "SANDBOX");
    EXPECT_EQ(intOf(row[1]), 51);
    EXPECT_EQ(textOf(row[2]), "master");
    EXPECT_EQ(intOf(row[3]), 1);
    EXPECT_EQ(textOf(row[4]), "SANDBOX");
    EXPECT_EQ(textOf(row[5]), "15.0.2000.5");
    EXPECT_EQ(textOf(row[6]), "sa");
    EXPECT_EQ(intOf(row[7]), 1);
    EXPECT_EQ(textOf(row[8]), "master");
    EXPECT_EQ(intOf(row[9]), 2);
    EXPECT_TRUE(isNull(row[10]));
    EXPECT_NE(textOf(runOk("SELECT @@VERSION").scalar()).find("Microsoft SQL Server"),
              std::string::npos);
    SessionContext clerk = userSession();
    EXPECT_EQ(intOf(runOk(clerk, "SELECT IS_SRVROLEMEMBER('sysadmin')").scalar()), 0);
}

TEST_F(Catalog, DmExecRequestsShowsRunningStatements)
{
    const Recorded r = runOk("SELECT session_id, command, percent_complete, status FROM "
                             "sys.dm_exec_requests WHERE session_id = @@SPID");
    ASSERT_EQ(r.result().rows.size(), 1u);
    EXPECT_EQ(intOf(r.result().rows[0][0]), 51);
    EXPECT_EQ(textOf(r.result().rows[0][1]), "SELECT");
    EXPECT_EQ(r.result().columns[2].type, SqlType::Real);
    EXPECT_EQ(textOf(r.result().rows[0][3]), "running");
}

TEST_F(Catalog, UseReportsUnknownDatabases)
{
    const Recorded r = run("USE [nosuch]");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{911});
    EXPECT_EQ(r.firstError()->text,
              "Database 'nosuch' does not exist. Make sure that the name is entered correctly.");
    EXPECT_TRUE(r.databaseChanges.empty());
    EXPECT_EQ(sa().database, "master");
}

TEST_F(Catalog, WhereOrderTopAndAggregates)
{
    runOk("CREATE TABLE n (v int, s nvarchar(10))");
    runOk("INSERT n VALUES (3, 'c'), (1, 'a'), (2, NULL), (5, 'E'), (4, 'd')");
    struct Case
    {
        const char* query;
        std::vector<int64_t> expected;
    } cases[] = {
        {"SELECT v FROM n WHERE v > 2 AND v <> 4 ORDER BY v DESC", {5, 3}},
        {"SELECT v FROM n WHERE s IS NULL OR v = 1 ORDER BY v", {1, 2}},
        {"SELECT TOP 2 v FROM n ORDER BY v", {1, 2}},
        {"SELECT TOP (1) v FROM n ORDER BY s DESC", {5}},
        {"SELECT v FROM n WHERE s LIKE '[c-e]%' ORDER BY 1", {3, 4, 5}},
        {"SELECT v FROM n WHERE v IN (1, 4, 9) ORDER BY v", {1, 4}},
        {"SELECT v FROM n WHERE NOT v BETWEEN 2 AND 4 ORDER BY v", {1, 5}},
        {"SELECT v FROM n WHERE s = 'e'", {5}},
        {"SELECT COUNT(*) FROM n", {5}},
        {"SELECT COUNT(s) FROM n", {4}},
        {"SELECT MAX(v) - MIN(v) FROM n", {4}},
        {"SELECT SUM(v) FROM n WHERE v < 3", {3}},
        {"SELECT v * 10 + 1 AS x FROM n WHERE v = 2", {21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const Recorded r = runOk(c.query);
        std::vector<int64_t> got;
        for (const auto& row : r.result().rows)
            got.push_back(intOf(row[0]));
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(run("SELECT nosuch FROM n").errors(), std::vector<int32_t>{207});
    EXPECT_EQ(run("SELECT x.v FROM n").errors(), std::vector<int32_t>{4104});
    EXPECT_EQ(run("SELECT *").errors(), std::vector<int32_t>{263});
    EXPECT_EQ(run("SELECT NOSUCHFUNC(1)").errors(), std::vector<int32_t>{195});
}

} // namespace
} // namespace sandbox::testing
