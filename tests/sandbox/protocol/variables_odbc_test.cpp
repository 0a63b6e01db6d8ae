// Local variables through ODBC batches: DECLARE, SET @v, SELECT @v = ..., their scope (the
// batch), and EXEC sp_executesql inside a batch with its own scope and OUTPUT arguments.
#include "sandbox_process.h"
#include "test_connection.h"

#include <gtest/gtest.h>

using namespace corvane::testing;

namespace {

class SandboxVariables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c.connected());
        ASSERT_TRUE(c.execute("USE tempdb\nCREATE TABLE dbo.Nums (n int NOT NULL, "
                              "label nvarchar(10) NULL)\n"
                              "INSERT INTO dbo.Nums VALUES (1, N'a'), (2, N'b'), (3, N'c')")
                        .ok);
    }

    // The one value of a batch's last result set.
    std::optional<std::string> value(const std::string& sql)
    {
        const TestResult r = c.execute(sql);
        EXPECT_TRUE(r.ok) << sql << "\n" << r.describe();
        if (r.resultSets.empty() || r.resultSets.back().rows.empty())
            return "(no row)";
        return r.resultSets.back().rows.at(0).at(0);
    }

    SandboxProcess sandbox;
    TestConnection c{sandbox.connectionString("sa", sandbox.options().saPassword)};
};

} // namespace

TEST_F(SandboxVariables, DeclareSetAndSelectAssignValues)
{
    struct Case
    {
        const char* name;
        std::string sql;
        std::optional<std::string> expected;
    } cases[] = {
        {"initial value", "DECLARE @a int = 5 SELECT @a", "5"},
        {"several in one DECLARE", "DECLARE @a int = 2, @b int = 3 SELECT @a * @b", "6"},
        {"not initialised is NULL", "DECLARE @u int SELECT @u", std::nullopt},
        {"SET", "DECLARE @s nvarchar(10) SET @s = N'set' SELECT @s", "set"},
        {"compound SET", "DECLARE @n int = 1 SET @n += 4 SET @n *= 3 SET @n -= 1 SELECT @n", "14"},
        {"converted to the declared type", "DECLARE @i int SET @i = '42' SELECT @i + 1", "43"},
        {"text cut to the declared length", "DECLARE @c nvarchar(3) = N'abcdef' SELECT @c", "abc"},
        {"SELECT assigns several",
         "DECLARE @x int, @y nvarchar(5) SELECT @x = 7, @y = N'q' "
         "SELECT @y + CAST(@x AS nvarchar(5))",
         "q7"},
        {"SELECT from a table takes the last row",
         "DECLARE @l nvarchar(10) SELECT @l = label FROM dbo.Nums WHERE n <= 2 SELECT @l", "b"},
        {"SELECT row by row accumulates",
         "DECLARE @sum int = 0 SELECT @sum = @sum + n FROM dbo.Nums SELECT @sum", "6"},
        {"SELECT without rows leaves the value",
         "DECLARE @k int = 9 SELECT @k = n FROM dbo.Nums WHERE n > 100 SELECT @k", "9"},
        {"in WHERE", "DECLARE @w int = 3 SELECT label FROM dbo.Nums WHERE n = @w", "c"},
        {"in INSERT and UPDATE",
         "DECLARE @v int = 10 INSERT INTO dbo.Nums (n) VALUES (@v) "
         "UPDATE dbo.Nums SET label = N'ten' WHERE n = @v SELECT label FROM dbo.Nums WHERE n = 10",
         "ten"},
        {"names are case-insensitive", "DECLARE @Mixed int = 4 SELECT @MIXED", "4"},
        {"SET @v counts as one row", "DECLARE @r int SET @r = 1 SELECT @@ROWCOUNT", "1"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(value(k.sql), k.expected) << k.name;
}

TEST_F(SandboxVariables, SelectAssignmentSendsNoResultButCountsItsRows)
{
    const TestResult r = c.execute("DECLARE @x int SELECT @x = n FROM dbo.Nums");
    ASSERT_TRUE(r.ok) << r.describe();
    EXPECT_TRUE(r.resultSets.empty()) << "an assignment is not a result set";
    EXPECT_EQ(value("DECLARE @x int SELECT @x = n FROM dbo.Nums SELECT @@ROWCOUNT"), "3");
}

TEST_F(SandboxVariables, RefusedAsSqlServerRefusesThem)
{
    struct Case
    {
        const char* name;
        std::string sql;
        int native;
        std::string text;
    } cases[] = {
        {"undeclared", "SELECT @nope", 137, "Must declare the scalar variable \"@nope\"."},
        {"SET of an undeclared one", "SET @nope = 1", 137,
         "Must declare the scalar variable \"@nope\"."},
        {"used before its DECLARE", "SELECT @late DECLARE @late int", 137,
         "Must declare the scalar variable \"@late\"."},
        {"declared twice", "DECLARE @a int DECLARE @a nvarchar(5)", 134,
         "The variable name '@a' has already been declared. Variable names must be unique "
         "within a query batch or stored procedure."},
        {"declared twice in one DECLARE", "DECLARE @a int, @A int", 134,
         "The variable name '@A' has already been declared. Variable names must be unique "
         "within a query batch or stored procedure."},
        {"assignment mixed with retrieval", "DECLARE @x int SELECT @x = 1, 2", 141,
         "A SELECT statement that assigns a value to a variable must not be combined with "
         "data-retrieval operations."},
        {"assignment as the rows of an INSERT",
         "DECLARE @x int INSERT INTO dbo.Nums (n) SELECT @x = 1", 141,
         "A SELECT statement that assigns a value to a variable must not be combined with "
         "data-retrieval operations."},
        {"value that does not convert", "DECLARE @i int SET @i = 'abc'", 245,
         "Conversion failed when converting the varchar value 'abc' to data type int."},
        {"unknown type", "DECLARE @t nosuchtype", 2715,
         "Column, parameter, or variable #1: Cannot find data type nosuchtype."},
    };
    for (const Case& k : cases) {
        const TestResult r = c.execute(k.sql);
        EXPECT_FALSE(r.ok) << k.name;
        EXPECT_TRUE(r.hasMessage(k.native, "[FreeTDS][SQL Server]" + k.text)) << k.name << "\n"
                                                                              << r.describe();
    }
}

TEST_F(SandboxVariables, NothingRunsWhenABatchUsesAnUndeclaredVariable)
{
    const TestResult r = c.execute("INSERT INTO dbo.Nums (n) VALUES (50)\nSELECT @nope");
    EXPECT_TRUE(r.hasMessage(137)) << r.describe();
    EXPECT_EQ(value("SELECT COUNT(*) FROM dbo.Nums WHERE n = 50"), "0")
        << "the batch is compiled before anything in it runs";
}

TEST_F(SandboxVariables, AVariableLivesForItsBatchOnly)
{
    EXPECT_EQ(value("DECLARE @once int = 1 SELECT @once"), "1");
    const TestResult next = c.execute("SELECT @once");
    EXPECT_TRUE(next.hasMessage(137)) << "the next batch does not know it\n" << next.describe();
    EXPECT_EQ(value("DECLARE @once int = 2 SELECT @once"), "2") << "and may declare it again";
}

TEST_F(SandboxVariables, ExecuteSqlInsideABatch)
{
    struct Case
    {
        const char* name;
        std::string sql;
        std::optional<std::string> expected;
    } cases[] = {
        {"statement only", "EXEC sp_executesql N'SELECT 40 + 2'", "42"},
        {"NULL declarations", "EXEC sp_executesql N'SELECT 42', NULL", "42"},
        {"named value", "EXEC sp_executesql N'SELECT @a + 1', N'@a int', @a = 41", "42"},
        {"values by position", "EXECUTE sp_executesql N'SELECT @a * @b', N'@a int, @b int', 6, 7",
         "42"},
        {"named system parameters",
         "EXEC sys.sp_executesql @statement = N'SELECT @a', @params = N'@a int', @a = 42", "42"},
        {"statement from a variable",
         "DECLARE @sql nvarchar(100) = N'SELECT label FROM dbo.Nums WHERE n = @n' "
         "EXEC sp_executesql @sql, N'@n int', @n = 2",
         "b"},
        {"OUTPUT into a variable",
         "DECLARE @r int EXEC sp_executesql N'SET @o = @i * 2', N'@i int, @o int OUTPUT', "
         "@i = 21, @o = @r OUTPUT SELECT @r",
         "42"},
        {"OUTPUT assigned by SELECT",
         "DECLARE @r nvarchar(10) EXEC sp_executesql N'SELECT @o = label FROM dbo.Nums WHERE n = "
         "3', N'@o nvarchar(10) OUTPUT', @o = @r OUTPUT SELECT @r",
         "c"},
        {"without OUTPUT the variable keeps its value",
         "DECLARE @r int = 5 EXEC sp_executesql N'SET @o = 1', N'@o int OUTPUT', @o = @r "
         "SELECT @r",
         "5"},
        {"its own variables", "EXEC sp_executesql N'DECLARE @in int = 8 SELECT @in'", "8"},
        {"EXEC (text)", "EXEC (N'SELECT 40 + 2')", "42"},
        {"EXEC (concatenated text)",
         "DECLARE @t nvarchar(20) = N'dbo.Nums' EXEC ('SELECT COUNT(*) FROM ' + @t)", "3"},
        {"return status into a variable",
         "DECLARE @rc int = 9 EXEC @rc = sp_executesql N'SELECT 1' SELECT @rc", "0"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(value(k.sql), k.expected) << k.name;
}

TEST_F(SandboxVariables, VariablesAndOutputParametersCarryTheirDeclaredTypes)
{
    const std::string big = "123456789012345678901234567890123456.78";
    struct Case
    {
        const char* name;
        std::string sql;
        std::optional<std::string> expected;
    } cases[] = {
        {"decimal(38,2) holds 38 digits", "DECLARE @d decimal(38,2) = " + big + " SELECT @d", big},
        {"decimal rounds to its scale", "DECLARE @d decimal(38,2) SET @d = 1.005 SELECT @d",
         "1.01"},
        {"datetime2(7) keeps 100 ns",
         "DECLARE @t datetime2(7) = '2024-01-02 13:45:30.1234567' "
         "SELECT CAST(@t AS nvarchar(30))",
         "2024-01-02 13:45:30.1234567"},
        {"decimal(38,2) OUTPUT of EXEC sp_executesql",
         "DECLARE @r decimal(38,2) EXEC sp_executesql N'SET @o = @i * 2', "
         "N'@i decimal(38,2), @o decimal(38,2) OUTPUT', "
         "@i = 61728394506172839450617283945061728.39, @o = @r OUTPUT SELECT @r",
         big},
        {"an IF on a decimal variable",
         "DECLARE @d decimal(38,2) = " + big + " IF @d > 1e30 SELECT N'big' ELSE SELECT N'small'",
         "big"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(value(k.sql), k.expected) << k.name;
}

TEST_F(SandboxVariables, DateStringsOfTheNewTypesFollowDateFormat)
{
    // a/b/yyyy follows SET DATEFORMAT for date and datetime2 as for datetime; yyyy-mm-dd stays
    // ISO for the new types.
    EXPECT_EQ(value("SET DATEFORMAT dmy SELECT CAST(CAST('02/01/2024' AS date) AS nvarchar(30))"),
              "2024-01-02");
    EXPECT_EQ(value("SET DATEFORMAT dmy SELECT CAST(CAST('02/01/2024 10:00' AS "
                    "datetime2(0)) AS nvarchar(30))"),
              "2024-01-02 10:00:00");
    EXPECT_EQ(value("SET DATEFORMAT dmy SELECT CAST(CAST('2024-01-02' AS date) AS nvarchar(30))"),
              "2024-01-02");
    EXPECT_EQ(value("SET DATEFORMAT mdy SELECT CAST(CAST('02/01/2024' AS date) AS nvarchar(30))"),
              "2024-02-01");
}

TEST_F(SandboxVariables, ExecuteSqlInsideABatchRefusesAsSqlServer)
{
    struct Case
    {
        const char* name;
        std::string sql;
        int native;
        std::string text;
    } cases[] = {
        {"statement not Unicode", "EXEC sp_executesql 'SELECT 1'", 214,
         "Procedure expects parameter '@statement' of type 'ntext/nchar/nvarchar'."},
        {"params not text", "EXEC sp_executesql N'SELECT 1', 5", 214,
         "Procedure expects parameter '@params' of type 'ntext/nchar/nvarchar'."},
        {"the caller's variables are not its own",
         "DECLARE @x int = 1 EXEC sp_executesql "
         "N'SELECT @x'",
         137, "Must declare the scalar variable \"@x\"."},
        {"nor those of EXEC (text)", "DECLARE @x int = 1 EXEC (N'SELECT @x')", 137,
         "Must declare the scalar variable \"@x\"."},
        {"a value without a declaration", "EXEC sp_executesql N'SELECT 1', N'', @zz = 5", 8145,
         "@zz is not a parameter for procedure sp_executesql."},
        {"OUTPUT of a constant",
         "EXEC sp_executesql N'SET @o = 1', N'@o int OUTPUT', @o = 5 OUTPUT", 179,
         "Cannot use the OUTPUT option when passing a constant to a stored procedure."},
    };
    for (const Case& k : cases) {
        const TestResult r = c.execute(k.sql);
        EXPECT_TRUE(r.hasMessage(k.native, "[FreeTDS][SQL Server]" + k.text)) << k.name << "\n"
                                                                              << r.describe();
    }
    const TestResult after = c.execute("EXEC sp_executesql N'SELECT 1' SELECT 2");
    ASSERT_TRUE(after.ok) << after.describe();
    EXPECT_EQ(after.resultSets.size(), 2u) << "the batch goes on after the call";
}
