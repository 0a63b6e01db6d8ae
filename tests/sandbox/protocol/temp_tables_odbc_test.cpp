// Temporary tables through ODBC: #t private to its session and stored in tempdb under SQL
// Server's suffixed name, ##t shared, both dropped with the session that made them; a #t made
// inside sp_executesql (from a batch or as RPC) ends with that call.
#include "sandbox_process.h"
#include "test_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <sql.h>
#include <sqlext.h>
#include <thread>

using namespace corvane::testing;

namespace {

class SandboxTempTables : public ::testing::Test
{
protected:
    std::unique_ptr<TestConnection> connect()
    {
        auto c = std::make_unique<TestConnection>(
            sandbox.connectionString("sa", sandbox.options().saPassword));
        EXPECT_TRUE(c->connected());
        return c;
    }

    static std::optional<std::string> value(TestConnection& c, const std::string& sql)
    {
        const TestResult r = c.execute(sql);
        EXPECT_TRUE(r.ok) << sql << "\n" << r.describe();
        if (r.resultSets.empty() || r.resultSets.back().rows.empty())
            return "(no row)";
        return r.resultSets.back().rows.at(0).at(0);
    }

    static bool fails(TestConnection& c, const std::string& sql, int native)
    {
        const TestResult r = c.execute(sql);
        return !r.ok && r.hasMessage(native);
    }

    // The server learns of a closed connection a moment later: poll tempdb for a while.
    bool tempdbCountBecomes(TestConnection& c, const std::string& like, const std::string& count)
    {
        const std::string sql =
            "SELECT COUNT(*) FROM tempdb.sys.tables WHERE name LIKE N'" + like + "'";
        for (int i = 0; i < 100; ++i) {
            if (value(c, sql) == count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    SandboxProcess sandbox;
};

} // namespace

TEST_F(SandboxTempTables, EachSessionHasItsOwnLocalTable)
{
    auto a = connect();
    auto b = connect();
    ASSERT_TRUE(a->execute("CREATE TABLE #t (v nvarchar(10) NOT NULL)\n"
                           "INSERT INTO #t VALUES (N'of a')")
                    .ok);
    EXPECT_TRUE(fails(*b, "SELECT v FROM #t", 208)) << "another session does not see it";
    ASSERT_TRUE(b->execute("CREATE TABLE #t (v nvarchar(10) NOT NULL)\n"
                           "INSERT INTO #t VALUES (N'of b')")
                    .ok)
        << "and may make its own";
    EXPECT_EQ(value(*a, "SELECT v FROM #t"), "of a");
    EXPECT_EQ(value(*b, "SELECT #t.v FROM #t"), "of b");
    EXPECT_EQ(value(*a, "SELECT COUNT(*) FROM sys.tables WHERE name LIKE N'#%'"), "0")
        << "not in the current database (master)";
    EXPECT_EQ(value(*a, "USE tempdb SELECT COUNT(*) FROM #t"), "1") << "from tempdb the same";
}

TEST_F(SandboxTempTables, StoredInTempdbUnderSqlServersSuffixedName)
{
    auto a = connect();
    auto b = connect();
    ASSERT_TRUE(a->execute("CREATE TABLE #t (v int NULL)").ok);
    ASSERT_TRUE(b->execute("CREATE TABLE #t (v int NULL)").ok);
    const TestResult r = a->execute("SELECT name FROM tempdb.sys.tables WHERE name LIKE N'#t[_]%' "
                                    "ORDER BY name");
    ASSERT_TRUE(r.ok) << r.describe();
    ASSERT_EQ(r.rows.size(), 2u) << "one per session";
    const std::regex suffixed("#t_{114}[0-9A-F]{12}");
    for (const auto& row : r.rows) {
        ASSERT_TRUE(row.at(0));
        EXPECT_EQ(row.at(0)->size(), 128u) << *row.at(0);
        EXPECT_TRUE(std::regex_match(*row.at(0), suffixed)) << *row.at(0);
    }
    EXPECT_NE(r.rows[0].at(0), r.rows[1].at(0));
}

TEST_F(SandboxTempTables, ObjectIdFindsTheSessionsOwnTable)
{
    auto a = connect();
    auto b = connect();
    ASSERT_TRUE(a->execute("CREATE TABLE #t (v int NULL)").ok);
    struct Case
    {
        const char* name;
        TestConnection* connection;
        std::string sql;
        bool found;
    } cases[] = {
        {"tempdb..#t", a.get(), "SELECT OBJECT_ID(N'tempdb..#t')", true},
        {"tempdb.dbo.#t", a.get(), "SELECT OBJECT_ID(N'tempdb.dbo.#t')", true},
        {"matches sys.tables", a.get(),
         "SELECT COUNT(*) FROM tempdb.sys.tables WHERE object_id = OBJECT_ID(N'tempdb..#t')", true},
        {"another session", b.get(), "SELECT OBJECT_ID(N'tempdb..#t')", false},
        {"a #table nobody has", a.get(), "SELECT OBJECT_ID(N'tempdb..#none')", false},
    };
    for (const Case& k : cases) {
        const auto v = value(*k.connection, k.sql);
        if (std::string(k.name) == "matches sys.tables")
            EXPECT_EQ(v, "1") << k.name;
        else
            EXPECT_EQ(v.has_value(), k.found) << k.name;
    }
    ASSERT_TRUE(a->execute("DROP TABLE #t").ok);
    EXPECT_EQ(value(*a, "SELECT OBJECT_ID(N'tempdb..#t')"), std::nullopt) << "after DROP TABLE";
}

TEST_F(SandboxTempTables, RefusedAsSqlServerRefusesThem)
{
    auto a = connect();
    ASSERT_TRUE(a->execute("CREATE TABLE #t (v int NULL)").ok);
    struct Case
    {
        const char* name;
        std::string sql;
        int native;
        std::string text;
    } cases[] = {
        {"made twice", "CREATE TABLE #t (v int NULL)", 2714,
         "There is already an object named '#t' in the database."},
        {"dropping one that is not there", "DROP TABLE #none", 3701,
         "Cannot drop the table '#none', because it does not exist or you do not have "
         "permission."},
        {"reading one that is not there", "SELECT * FROM #none", 208,
         "Invalid object name '#none'."},
    };
    for (const Case& k : cases) {
        const TestResult r = a->execute(k.sql);
        EXPECT_TRUE(r.hasMessage(k.native, "[FreeTDS][SQL Server]" + k.text)) << k.name << "\n"
                                                                              << r.describe();
    }
    EXPECT_TRUE(a->execute("DROP TABLE IF EXISTS #none").ok);
}

TEST_F(SandboxTempTables, DroppedWhenTheirSessionEnds)
{
    auto a = connect();
    auto watcher = connect();
    ASSERT_TRUE(a->execute("CREATE TABLE #mine (v int NULL)\nCREATE TABLE ##shared (v int NULL)\n"
                           "INSERT INTO ##shared VALUES (7)")
                    .ok);
    EXPECT_EQ(value(*watcher, "SELECT v FROM ##shared"), "7") << "## is seen by every session";
    EXPECT_TRUE(fails(*watcher, "CREATE TABLE ##shared (v int NULL)", 2714)) << "and is one table";
    EXPECT_TRUE(watcher->execute("INSERT INTO ##shared VALUES (8)").ok);
    EXPECT_EQ(value(*a, "SELECT COUNT(*) FROM ##shared"), "2");
    ASSERT_TRUE(tempdbCountBecomes(*watcher, "#mine[_]%", "1"));
    a.reset();
    EXPECT_TRUE(tempdbCountBecomes(*watcher, "#mine[_]%", "0")) << "#mine went with its session";
    EXPECT_TRUE(tempdbCountBecomes(*watcher, "##shared", "0")) << "##shared too";
    EXPECT_TRUE(fails(*watcher, "SELECT v FROM ##shared", 208));
}

TEST_F(SandboxTempTables, MadeInsideSpExecuteSqlEndsWithIt)
{
    auto a = connect();
    EXPECT_EQ(value(*a, "EXEC sp_executesql N'CREATE TABLE #inner (v int NULL) "
                        "INSERT INTO #inner VALUES (1) SELECT COUNT(*) FROM #inner'"),
              "1");
    EXPECT_TRUE(fails(*a, "SELECT * FROM #inner", 208)) << "gone after the call";
    EXPECT_EQ(value(*a, "EXEC (N'CREATE TABLE #byExec (v int NULL) SELECT COUNT(*) FROM #byExec')"),
              "0");
    EXPECT_TRUE(fails(*a, "SELECT * FROM #byExec", 208)) << "EXEC (text) is a scope as well";
    ASSERT_TRUE(a->execute("EXEC sp_executesql N'CREATE TABLE ##fromCall (v int NULL)'").ok);
    EXPECT_EQ(value(*a, "SELECT COUNT(*) FROM ##fromCall"), "0") << "a ##table outlives the call";

    ASSERT_TRUE(a->execute("CREATE TABLE #outer (v int NULL)").ok);
    EXPECT_EQ(value(*a, "EXEC sp_executesql N'INSERT INTO #outer VALUES (5)' "
                        "SELECT v FROM #outer"),
              "5")
        << "the call sees the caller's tables";

    // Bound parameters make FreeTDS send sp_executesql as RPC: the same scope.
    std::vector<TestParameter> p(1);
    p[0].sqlType = SQL_INTEGER;
    p[0].value = "3";
    const TestResult rpc = a->executeWithParameters(
        "CREATE TABLE #rpc (v int NULL) INSERT INTO #rpc VALUES (?) SELECT v FROM #rpc", p);
    ASSERT_TRUE(rpc.ok) << rpc.describe();
    ASSERT_FALSE(rpc.resultSets.empty());
    EXPECT_EQ(rpc.resultSets.back().rows.at(0).at(0), "3");
    EXPECT_TRUE(fails(*a, "SELECT * FROM #rpc", 208));
    EXPECT_TRUE(tempdbCountBecomes(*a, "#inner[_]%", "0"));
    EXPECT_TRUE(tempdbCountBecomes(*a, "#rpc[_]%", "0"));
}

TEST_F(SandboxTempTables, SelectIntoMakesATableOfTheResult)
{
    auto a = connect();
    ASSERT_TRUE(a->execute("CREATE TABLE #src (n int NOT NULL, label nvarchar(10) NULL)\n"
                           "INSERT INTO #src VALUES (1, N'a'), (2, N'b'), (3, NULL)")
                    .ok);
    const TestResult made =
        a->execute("SELECT n, n * 10 AS tens, label INTO #copy FROM #src WHERE n >= 2");
    ASSERT_TRUE(made.ok) << made.describe();
    EXPECT_TRUE(made.resultSets.empty()) << "no result set, only a count";
    EXPECT_EQ(value(*a, "SELECT SUM(tens) FROM #copy"), "50");
    EXPECT_EQ(value(*a, "SELECT COUNT(*) FROM #copy WHERE label IS NULL"), "1");
    // The columns keep their types and nullability.
    EXPECT_EQ(value(*a, "SELECT COUNT(*) FROM tempdb.INFORMATION_SCHEMA.COLUMNS "
                        "WHERE TABLE_NAME LIKE N'#copy[_]%' AND COLUMN_NAME = N'n' "
                        "AND IS_NULLABLE = 'NO' AND DATA_TYPE = N'int'"),
              "1");
    auto b = connect();
    EXPECT_TRUE(fails(*b, "SELECT * FROM #copy", 208)) << "a #table like any other";

    struct Case
    {
        const char* name;
        std::string sql;
        int native;
    } cases[] = {
        {"a column without a name", "SELECT 1 INTO #unnamed", 1038},
        {"a table that exists", "SELECT 1 AS x INTO #copy", 2714},
        {"two columns of one name", "SELECT n, n INTO #twice FROM #src", 2705},
    };
    for (const Case& k : cases)
        EXPECT_TRUE(fails(*a, k.sql, k.native)) << k.name;
}
