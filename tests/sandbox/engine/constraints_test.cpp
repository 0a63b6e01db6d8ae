// Keys, NULL rules, identity and defaults.
#include "engine_bed.h"

namespace sandbox::testing {
namespace {

class Constraints : public EngineFixture
{
};

TEST_F(Constraints, PrimaryKeyAndUniqueRejectDuplicatesAndKeepTheTable)
{
    runOk("CREATE DATABASE k; USE k");
    runOk(
        "CREATE TABLE p (id int NOT NULL, code nvarchar(10), CONSTRAINT PK_p PRIMARY KEY CLUSTERED "
        "(id), "
        "CONSTRAINT UQ_code UNIQUE (code))");
    runOk("INSERT p VALUES (1, N'a')");
    Recorded r = run("INSERT p VALUES (1, N'b')");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{2627});
    EXPECT_EQ(r.firstError()->severity, 14);
    EXPECT_EQ(r.firstError()->text, "Violation of PRIMARY KEY constraint 'PK_p'. Cannot "
                                    "insert duplicate key in object 'dbo.p'. The "
                                    "duplicate key value is (1).");
    // Case-insensitive collation: 'A' equals 'a'.
    r = run("INSERT p VALUES (2, N'A')");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{2627});
    EXPECT_NE(r.firstError()->text.find("UNIQUE KEY constraint 'UQ_code'"), std::string::npos);
    // A duplicate inside one statement fails the whole statement.
    r = run("INSERT p VALUES (3, N'c'), (3, N'd')");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{2627});
    EXPECT_EQ(intOf(runOk("SELECT COUNT(*) FROM p").scalar()), 1);
    runOk("CREATE UNIQUE INDEX IX_code2 ON p (code)");
    runOk("CREATE NONCLUSTERED INDEX IX_any ON p (code, id)");
    EXPECT_EQ(run("CREATE INDEX IX_any ON p (id)").errors(), std::vector<int32_t>{1913});
    EXPECT_EQ(run("CREATE INDEX IX_x ON nosuch (id)").errors(), std::vector<int32_t>{1088});
    const Recorded ix = runOk(
        "SELECT i.name, i.index_id, i.is_primary_key, i.is_unique FROM sys.indexes i "
        "JOIN sys.tables t ON t.object_id = i.object_id WHERE t.name = 'p' ORDER BY i.index_id");
    ASSERT_EQ(ix.result().rows.size(), 4u);
    EXPECT_EQ(textOf(ix.result().rows[0][0]), "PK_p");
    EXPECT_EQ(intOf(ix.result().rows[0][1]), 1);
    EXPECT_EQ(intOf(ix.result().rows[0][2]), 1);
}

TEST_F(Constraints, NullsIdentityAndDefaults)
{
    runOk("CREATE TABLE ZTDB (ztid int IDENTITY(10, 5) PRIMARY KEY, dbname nvarchar(128) NOT NULL, "
          "ztname nvarchar(128) NOT NULL, note nvarchar(20) DEFAULT N'none', created int NULL)");
    Recorded r = run("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(NULL,'x')");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{515});
    EXPECT_EQ(r.firstError()->text, "Cannot insert the value NULL into column 'dbname', "
                                    "table 'master.dbo.ZTDB'; column does not allow "
                                    "nulls. INSERT fails.");
    EXPECT_EQ(run("INSERT INTO ZTDB (ztname) VALUES ('x')").errors(), std::vector<int32_t>{515});
    EXPECT_EQ(run("INSERT INTO ZTDB (ztid, dbname, ztname) VALUES (1, 'a', 'b')").errors(),
              std::vector<int32_t>{544});
    runOk("INSERT INTO ZTDB ([dbname],[ztname]) VALUES('ZT001','O''Neil')");
    runOk("INSERT INTO ZTDB ([dbname],[ztname]) VALUES('ZT002','账套')");
    r = runOk("SELECT * FROM ZTDB ORDER BY [ztid]");
    ASSERT_EQ(r.result().rows.size(), 2u);
    EXPECT_EQ(intOf(r.result().rows[0][0]), 10);
    EXPECT_EQ(intOf(r.result().rows[1][0]), 15);
    EXPECT_EQ(textOf(r.result().rows[0][2]), "O'Neil");
    EXPECT_EQ(textOf(r.result().rows[0][3]), "none");
    EXPECT_TRUE(isNull(r.result().rows[0][4]));
    EXPECT_EQ(r.result().columns[0].name, "ztid");
    EXPECT_FALSE(r.result().columns[1].nullable);
    // Identity continues after a restart.
    reopen();
    runOk("INSERT INTO ZTDB ([dbname],[ztname]) VALUES('ZT003','c')");
    EXPECT_EQ(intOf(runOk("SELECT MAX(ztid) FROM ZTDB").scalar()), 20);
    EXPECT_EQ(textOf(runOk("SELECT CAST(@@IDENTITY AS nvarchar(10))").scalar()), "20");
}

TEST_F(Constraints, CreateTableErrors)
{
    runOk("CREATE TABLE dup (a int)");
    struct Case
    {
        const char* sql;
        int32_t error;
    } cases[] = {
        {"CREATE TABLE dup (a int)", 2714},
        {"CREATE TABLE x1 (a int, A int)", 2705},
        {"CREATE TABLE x2 (a nosuchtype)", 2715},
        {"CREATE TABLE x3 (a int PRIMARY KEY, b int PRIMARY KEY)", 8110},
        {"CREATE TABLE x4 (a nvarchar(5) IDENTITY)", 2749},
        {"CREATE TABLE nosuchschema.x5 (a int)", 2760},
        {"CREATE TABLE [nosuchdb].dbo.x6 (a int)", 911},
        {"CREATE TABLE x7 (a decimal(40, 2))", 2750},
        {"DROP TABLE nosuch", 3701},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(run(c.sql).errors(), std::vector<int32_t>{c.error});
    }
    runOk("DROP TABLE dup");
    runOk("DROP TABLE IF EXISTS dup");
    EXPECT_EQ(run("SELECT * FROM dup").errors(), std::vector<int32_t>{208});
}

TEST_F(Constraints, DatabaseSchemaAndIndexErrors)
{
    runOk("CREATE DATABASE d1; CREATE SCHEMA s1; CREATE TABLE dupes (a int); INSERT dupes VALUES "
          "(1), "
          "(1)");
    const struct
    {
        const char* sql;
        int32_t error;
        uint8_t severity;
    } cases[] = {
        {"DROP DATABASE master", 3708, 16},
        {"DROP DATABASE nosuch", 3701, 11},
        {"ALTER DATABASE nosuch SET SINGLE_USER WITH ROLLBACK IMMEDIATE", 5011, 14},
        {"CREATE SCHEMA s1", 2714, 16},
        {"CREATE UNIQUE INDEX ux ON dupes (a)", 1505, 16},
        {"CREATE INDEX ix ON dupes (nosuch)", 1911, 16},
        {"CREATE DATABASE d1", 1801, 16},
        {"USE nosuch", 911, 16},
        {"EXEC sp_nosuch 1, N'x'", 2812, 16},
        {"DBCC NOSUCHTHING", 2526, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const Recorded r = run(c.sql);
        EXPECT_EQ(r.errors(), std::vector<int32_t>{c.error});
        if (const auto* e = r.firstError()) {
            EXPECT_EQ(e->severity, c.severity);
        }
    }
    runOk("ALTER DATABASE d1 SET SINGLE_USER WITH ROLLBACK IMMEDIATE; ALTER DATABASE d1 SET "
          "MULTI_USER");
    runOk("ALTER DATABASE d1 SET OFFLINE");
    EXPECT_EQ(textOf(runOk("SELECT state_desc FROM sys.databases WHERE name = 'd1'").scalar()),
              "OFFLINE");
    EXPECT_EQ(run("USE d1").errors(), std::vector<int32_t>{942});
    runOk("ALTER DATABASE d1 SET ONLINE; USE d1");
}

TEST_F(Constraints, UpdateAndDelete)
{
    runOk("CREATE TABLE u (id int PRIMARY KEY, v nvarchar(10) NOT NULL)");
    runOk("INSERT u VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    Recorded r = runOk("UPDATE u SET v = v + N'!' WHERE id >= 2");
    EXPECT_EQ(r.dones.at(0).rowCount, 2u);
    EXPECT_EQ(run("UPDATE u SET id = 1 WHERE id = 2").errors(), std::vector<int32_t>{2627});
    EXPECT_EQ(run("UPDATE u SET v = NULL").errors(), std::vector<int32_t>{515});
    r = runOk("DELETE FROM u WHERE v = 'a'");
    EXPECT_EQ(r.dones.at(0).rowCount, 1u);
    r = runOk("SELECT v FROM u ORDER BY id");
    ASSERT_EQ(r.result().rows.size(), 2u);
    EXPECT_EQ(textOf(r.result().rows[0][0]), "b!");
}

} // namespace
} // namespace sandbox::testing
