// Parameterised statements through ODBC: FreeTDS sends bound parameters as RPC (sp_executesql
// for SQLExecDirect; sp_prepexec, sp_execute and sp_unprepare for SQLPrepare + SQLExecute).
#include "sandbox_process.h"
#include "test_connection.h"

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

using namespace corvane::testing;

namespace {

class SandboxRpcOdbc : public ::testing::Test
{
protected:
    SandboxProcess sandbox;
    TestConnection c{sandbox.connectionString("sa", sandbox.options().saPassword)};
};

TestParameter bound(int sqlType, std::optional<std::string> value, unsigned long size = 0,
                    short digits = 0)
{
    TestParameter p;
    p.sqlType = sqlType;
    p.value = std::move(value);
    p.columnSize = size;
    p.decimalDigits = digits;
    return p;
}

} // namespace

TEST_F(SandboxRpcOdbc, EachTypeOfBoundValueComesBackAsItWent)
{
    ASSERT_TRUE(c.connected());
    const std::string longText(6000, 'x');
    struct Case
    {
        const char* name;
        TestParameter parameter;
        std::optional<std::string> expected;
    } cases[] = {
        {"int", bound(SQL_INTEGER, "42"), "42"},
        {"negative bigint", bound(SQL_BIGINT, "-9000000000"), "-9000000000"},
        {"smallint", bound(SQL_SMALLINT, "-7"), "-7"},
        {"tinyint", bound(SQL_TINYINT, "200"), "200"},
        {"bit", bound(SQL_BIT, "1"), "1"},
        {"float", bound(SQL_DOUBLE, "2.5"), "2.5"},
        {"decimal", bound(SQL_DECIMAL, "-12.34", 10, 2), "-12.34"},
        {"decimal of 38 digits",
         bound(SQL_DECIMAL, "-1234567890123456789012345678.1234567890", 38, 10),
         "-1234567890123456789012345678.1234567890"},
        {"nvarchar", bound(SQL_WVARCHAR, "账套 ünï 😀"), "账套 ünï 😀"},
        {"varchar", bound(SQL_VARCHAR, "plain text"), "plain text"},
        {"long nvarchar", bound(SQL_WLONGVARCHAR, longText), longText},
        // FreeTDS declares a timestamp as DATETIME2 at TDS 7.3 and later: 7 fractional digits.
        {"datetime", bound(SQL_TYPE_TIMESTAMP, "2024-02-29 13:45:30", 23, 3),
         "2024-02-29 13:45:30.0000000"},
        {"uniqueidentifier", bound(SQL_GUID, "6F9619FF-8B86-D011-B42D-00C04FC964FF", 36),
         "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        {"NULL int", bound(SQL_INTEGER, std::nullopt), std::nullopt},
        {"NULL nvarchar", bound(SQL_WVARCHAR, std::nullopt, 20), std::nullopt},
    };
    for (Case& k : cases) {
        std::vector<TestParameter> params{k.parameter};
        const TestResult r = c.executeWithParameters("SELECT ? AS v", params);
        ASSERT_TRUE(r.ok) << k.name << "\n" << r.describe();
        ASSERT_EQ(r.rows.size(), 1u) << k.name;
        EXPECT_EQ(r.rows[0].at(0), k.expected) << k.name;
    }
}

TEST_F(SandboxRpcOdbc, ValuesAreNeverReadAsSqlText)
{
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.execute("USE tempdb\nCREATE TABLE dbo.Account (Code nvarchar(50) NOT NULL, "
                          "Amount int NULL)")
                    .ok);
    const std::string hostile = "x'); DROP TABLE dbo.Account; --";
    std::vector<TestParameter> insert{bound(SQL_WVARCHAR, hostile, 50), bound(SQL_INTEGER, "5")};
    const TestResult r =
        c.executeWithParameters("INSERT INTO dbo.Account (Code, Amount) VALUES (?, ?)", insert);
    ASSERT_TRUE(r.ok) << r.describe();

    std::vector<TestParameter> select{bound(SQL_WVARCHAR, hostile, 50)};
    const TestResult found =
        c.executeWithParameters("SELECT Code, Amount FROM dbo.Account WHERE Code = ?", select);
    ASSERT_TRUE(found.ok) << found.describe();
    ASSERT_EQ(found.rows.size(), 1u) << "the table is still there, with the text as a value";
    EXPECT_EQ(found.rows[0][0], hostile);
    EXPECT_EQ(found.rows[0][1], "5");

    // The log holds the statement with its parameter markers, not the values.
    bool logged = false;
    for (const auto& e : sandbox.statementLog()) {
        if (e.text.find("INSERT INTO dbo.Account") != std::string::npos) {
            logged = true;
            EXPECT_EQ(e.text.find("DROP"), std::string::npos) << e.text;
            EXPECT_EQ(e.outcome, "ok");
        }
    }
    EXPECT_TRUE(logged);
}

TEST_F(SandboxRpcOdbc, PreparedStatementRunsAgainWithItsHandle)
{
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.execute("USE tempdb\nCREATE TABLE dbo.Hits (n int NOT NULL)").ok);
    std::vector<TestParameter> params{bound(SQL_INTEGER, "3")};
    // The first execution prepares (sp_prepexec), the others reuse the handle (sp_execute).
    const TestResult inserted =
        c.executeWithParameters("INSERT INTO dbo.Hits (n) VALUES (?)", params, 4);
    ASSERT_TRUE(inserted.ok) << inserted.describe();
    const TestResult count = c.execute("SELECT COUNT(*), SUM(n) FROM dbo.Hits");
    ASSERT_TRUE(count.ok) << count.describe();
    EXPECT_EQ(count.rows.at(0).at(0), "4");
    EXPECT_EQ(count.rows.at(0).at(1), "12");

    std::vector<TestParameter> filter{bound(SQL_INTEGER, "3")};
    const TestResult selected =
        c.executeWithParameters("SELECT n FROM dbo.Hits WHERE n = ?", filter, 2);
    ASSERT_TRUE(selected.ok) << selected.describe();
    ASSERT_EQ(selected.resultSets.size(), 2u) << "one result set per execution";
    EXPECT_EQ(selected.resultSets[1].rows.size(), 4u);
}

TEST_F(SandboxRpcOdbc, AnOutputParameterComesBack)
{
    ASSERT_TRUE(c.connected());
    std::vector<TestParameter> params{bound(SQL_INTEGER, "17")};
    params[0].output = true;
    const TestResult r = c.executeWithParameters("SELECT ? + 1 AS v", params);
    ASSERT_TRUE(r.ok) << r.describe();
    EXPECT_EQ(r.rows.at(0).at(0), "18");
    EXPECT_EQ(params[0].returned, "17");
}

TEST_F(SandboxRpcOdbc, ErrorsComeAsForBatches)
{
    ASSERT_TRUE(c.connected());
    struct Case
    {
        const char* name;
        std::string sql;
        int native;
        std::string text;
    } cases[] = {
        {"missing table", "SELECT * FROM dbo.NoSuchTable WHERE a = ?", 208,
         "[FreeTDS][SQL Server]Invalid object name 'dbo.NoSuchTable'."},
        {"syntax", "SELECT ? +", 102, "[FreeTDS][SQL Server]Incorrect syntax near '+'."},
        {"conversion", "SELECT CAST(? AS int)", 245,
         "[FreeTDS][SQL Server]Conversion failed when converting the nvarchar value 'abc' to "
         "data type int."},
    };
    for (const Case& k : cases) {
        for (int executions : {0, 1}) {
            std::vector<TestParameter> params{bound(SQL_WVARCHAR, "abc", 10)};
            const TestResult r = c.executeWithParameters(k.sql, params, executions);
            EXPECT_FALSE(r.ok) << k.name;
            EXPECT_TRUE(r.hasMessage(k.native, k.text)) << k.name << " (" << executions << ")\n"
                                                        << r.describe();
        }
    }
    const TestResult after = c.execute("SELECT 1");
    EXPECT_TRUE(after.ok) << "the connection stays usable\n" << after.describe();
}
