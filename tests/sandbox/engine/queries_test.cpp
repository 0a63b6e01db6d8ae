// Less common statement forms: grouping, CASE, PRINT, NOCOUNT, IDENTITY_INSERT, INFORMATION_SCHEMA.
#include "engine_bed.h"

namespace sandbox::testing {
namespace {

class Queries : public EngineFixture
{
};

TEST_F(Queries, GroupByDistinctCaseAndStringFunctions)
{
    runOk("CREATE TABLE s (k nvarchar(5), v int)");
    runOk("INSERT s VALUES ('a', 1), ('A', 2), ('b', 5), (NULL, 7)");
    Recorded r =
        runOk("SELECT k, COUNT(*) AS n, SUM(v) FROM s WHERE k IS NOT NULL GROUP BY k ORDER BY k");
    ASSERT_EQ(r.result().rows.size(), 2u); // 'a' and 'A' are one group under the CI collation
    EXPECT_EQ(intOf(r.result().rows[0][1]), 2);
    EXPECT_EQ(intOf(r.result().rows[0][2]), 3);
    EXPECT_EQ(r.result().columns[1].name, "n");
    EXPECT_EQ(runOk("SELECT DISTINCT UPPER(k) FROM s WHERE k IS NOT NULL").result().rows.size(),
              2u);
    r = runOk(
        "SELECT CASE WHEN v > 4 THEN N'big' ELSE N'small' END, ISNULL(k, N'-'), LEN(N'中文 '), "
        "SUBSTRING(N'abcdef', 2, 3), QUOTENAME(N'a]b'), N'x' + N'y', REPLACE(N'aXa', N'x', "
        "N'-') FROM s WHERE v = 7");
    const auto& row = r.result().rows.at(0);
    EXPECT_EQ(textOf(row[0]), "big");
    EXPECT_EQ(textOf(row[1]), "-");
    EXPECT_EQ(intOf(row[2]), 2);
    EXPECT_EQ(textOf(row[3]), "bcd");
    EXPECT_EQ(textOf(row[4]), "[a]]b]");
    EXPECT_EQ(textOf(row[5]), "xy");
    EXPECT_EQ(textOf(row[6]), "a-a"); // REPLACE is case-insensitive too
    EXPECT_EQ(run("SELECT 1/0").errors(), std::vector<int32_t>{8134});
}

TEST_F(Queries, PrintNocountAndIdentityInsert)
{
    Recorded r = runOk("PRINT N'hello ' + N'世界'");
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].number, 0);
    EXPECT_EQ(r.messages[0].severity, 0);
    EXPECT_EQ(r.messages[0].text, "hello 世界");

    runOk("CREATE TABLE i (id int IDENTITY(1,1), v int)");
    r = runOk("SET NOCOUNT ON; INSERT i (v) VALUES (1); SELECT v FROM i");
    ASSERT_EQ(r.dones.size(), 3u);
    EXPECT_EQ(r.dones[1].status, DoneMore);
    EXPECT_EQ(r.dones[2].status, DoneFinal);
    EXPECT_EQ(r.result().rows.size(), 1u);
    r = runOk("SET NOCOUNT OFF; INSERT i (v) VALUES (2)");
    EXPECT_EQ(r.dones[1].status, DoneCount);

    runOk("SET IDENTITY_INSERT i ON; INSERT i (id, v) VALUES (100, 3); SET IDENTITY_INSERT i OFF");
    runOk("INSERT i (v) VALUES (4)");
    EXPECT_EQ(intOf(runOk("SELECT MAX(id) FROM i").scalar()), 101);
    EXPECT_EQ(run("SET IDENTITY_INSERT nosuch ON").errors(), std::vector<int32_t>{208});
}

TEST_F(Queries, InformationSchemaAndCompatibilityViews)
{
    runOk("CREATE DATABASE info; CREATE TABLE info.dbo.T1 (a int, b nvarchar(3) NOT NULL)");
    Recorded r =
        runOk("SELECT TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE FROM info.INFORMATION_SCHEMA.TABLES");
    ASSERT_EQ(r.result().rows.size(), 1u);
    EXPECT_EQ(textOf(r.result().rows[0][1]), "T1");
    EXPECT_EQ(textOf(r.result().rows[0][2]), "BASE TABLE");
    r = runOk(
        "SELECT COLUMN_NAME, IS_NULLABLE, DATA_TYPE FROM info.INFORMATION_SCHEMA.COLUMNS ORDER "
        "BY ORDINAL_POSITION");
    ASSERT_EQ(r.result().rows.size(), 2u);
    EXPECT_EQ(textOf(r.result().rows[1][1]), "NO");
    EXPECT_EQ(textOf(r.result().rows[1][2]), "nvarchar");
    r = runOk("SELECT name FROM master..sysdatabases WHERE dbid > 4");
    ASSERT_EQ(r.result().rows.size(), 1u);
    EXPECT_EQ(textOf(r.result().rows[0][0]), "info");
    EXPECT_EQ(run("SELECT * FROM tables").errors(), std::vector<int32_t>{208});
    EXPECT_EQ(run("INSERT INTO sys.tables (name) VALUES ('x')").errors(),
              std::vector<int32_t>{259});
}

TEST_F(Queries, TableHintsInBothSpellingsAreNotFunctionCalls)
{
    runOk("CREATE TABLE h (k int)");
    runOk("CREATE INDEX ix_h ON h (k)");
    runOk("INSERT h VALUES (1), (2)");
    for (const char* sql : {"SELECT k FROM h WITH (NOLOCK)", "SELECT k FROM h (NOLOCK)",
                            "SELECT k FROM h AS x WITH (INDEX(ix_h), NOLOCK)",
                            "SELECT k FROM h x (READUNCOMMITTED)"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(runOk(sql).result().rows.size(), 2u);
    }
    EXPECT_EQ(run("SELECT * FROM h(1)").errors(), std::vector<int32_t>{208});
    // APPLY of a plain table is a cross join.
    EXPECT_EQ(intOf(runOk("SELECT COUNT(*) FROM h CROSS APPLY h AS h2").scalar()), 4);
    EXPECT_EQ(intOf(runOk("SELECT COUNT(*) FROM h OUTER APPLY h AS h2").scalar()), 4);
    EXPECT_EQ(run("SELECT * FROM h CROSS APPLY dbo.nothing(h.k) AS n").errors(),
              std::vector<int32_t>{208});
}

TEST(FaultPatterns, LikeMatchesSqlServerStyle)
{
    const struct
    {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"BACKUP DATABASE [ZT001] TO DISK = N'x'", "backup database%", true},
        {"SELECT 1", "SELECT _", true},
        {"SELECT 12", "SELECT _", false},
        {"RESTORE DATABASE a", "%DATABASE [a-c]", true},
        {"RESTORE DATABASE d", "%DATABASE [a-c]", false},
        {"RESTORE DATABASE d", "%DATABASE [^a-c]", true},
        {"SELECT N'中文'", "%中_'", true},
        {"anything", "%", true},
        {"", "%", true},
        {"abc", "ab", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaultRegistry::like(c.text, c.pattern), c.match)
            << c.text << " LIKE " << c.pattern;
}

} // namespace
} // namespace sandbox::testing
