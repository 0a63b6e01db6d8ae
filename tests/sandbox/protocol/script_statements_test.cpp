// Scripts as SQL Server's tools write them, over the wire: IF ... ELSE with BEGIN ... END,
// EXISTS, OBJECT_ID, OBJECTPROPERTY, dbo.sysobjects, DROP TABLE IF EXISTS, RAISERROR and THROW,
// and a whole generator-style script batch by batch.
#include "generator_script.h"
#include "sandbox_process.h"
#include "test_connection.h"

#include <gtest/gtest.h>

using namespace corvane::testing;

namespace {

class SandboxScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c.connected());
        ASSERT_TRUE(c.execute("CREATE TABLE dbo.T (id int NOT NULL CONSTRAINT PK_T PRIMARY KEY, "
                              "name nvarchar(20) NULL CONSTRAINT UQ_T UNIQUE)")
                        .ok);
    }
    const TestDiag* message(const TestResult& r, int native)
    {
        for (const TestDiag& d : r.messages)
            if (d.native == native)
                return &d;
        return nullptr;
    }
    SandboxProcess sandbox;
    TestConnection c{sandbox.connectionString("sa", sandbox.options().saPassword)};
};

} // namespace

TEST_F(SandboxScripts, ConditionsOnObjectsHoldAsOnSqlServer)
{
    const char* conditions[] = {
        "OBJECT_ID(N'[dbo].[T]') IS NOT NULL",
        "OBJECT_ID(N'T') = OBJECT_ID(N'master.dbo.T')",
        "OBJECT_ID(N'dbo.T', N'U') IS NOT NULL",
        "OBJECT_ID(N'dbo.T', N'P') IS NULL",
        "OBJECT_ID(N'dbo.T', N'V') IS NULL",
        "OBJECT_ID(N'dbo.Missing') IS NULL",
        "OBJECT_ID(N'PK_T', N'PK') = OBJECT_ID(N'PK_T')",
        "OBJECT_ID(N'UQ_T', N'PK') IS NULL",
        "OBJECTPROPERTY(OBJECT_ID(N'dbo.T'), N'IsUserTable') = 1",
        "OBJECTPROPERTY(OBJECT_ID(N'dbo.T'), N'IsTable') = 1",
        "OBJECTPROPERTY(OBJECT_ID(N'dbo.T'), N'IsProcedure') = 0",
        "OBJECTPROPERTY(OBJECT_ID(N'dbo.T'), N'IsView') = 0",
        "OBJECTPROPERTY(OBJECT_ID(N'dbo.T'), N'TableHasPrimaryKey') = 1",
        "OBJECTPROPERTY(OBJECT_ID(N'PK_T'), N'IsPrimaryKey') = 1",
        "OBJECTPROPERTY(OBJECT_ID(N'UQ_T'), N'IsUniqueCnst') = 1",
        "OBJECTPROPERTY(OBJECT_ID(N'PK_T'), N'IsUserTable') = 0",
        "OBJECTPROPERTY(OBJECT_ID(N'dbo.T'), N'NoSuchProperty') IS NULL",
        "OBJECTPROPERTY(12345, N'IsUserTable') IS NULL",
        "OBJECT_NAME(OBJECT_ID(N'PK_T')) = N'PK_T'",
        "EXISTS (select * from dbo.sysobjects where id = object_id(N'[dbo].[T]') and "
        "OBJECTPROPERTY(id, N'IsUserTable') = 1)",
        "NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE name = N'Missing')",
        "EXISTS (SELECT * FROM sys.objects WHERE object_id = OBJECT_ID(N'[dbo].[T]') AND "
        "type in (N'U'))",
        "EXISTS (SELECT 1 FROM dbo.T) OR 1 = 1",
        "NOT EXISTS (SELECT 1 FROM dbo.T)",
    };
    for (const char* condition : conditions) {
        SCOPED_TRACE(condition);
        const TestResult r =
            c.execute(std::string("IF ") + condition + " SELECT N'yes' ELSE SELECT N'no'");
        ASSERT_TRUE(r.ok) << r.describe();
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][0], "yes");
    }
}

TEST_F(SandboxScripts, NestedBlocksRunTheChosenBranchesOnly)
{
    const TestResult r = c.execute("IF OBJECT_ID(N'dbo.T') IS NOT NULL\n"
                                   "BEGIN\n"
                                   "    SELECT 1 AS a;\n"
                                   "    IF 1 = 0\n"
                                   "        SELECT 2 AS b\n"
                                   "    ELSE IF 2 = 2\n"
                                   "    BEGIN\n"
                                   "        SELECT 3 AS c\n"
                                   "        BEGIN SELECT 4 AS d END\n"
                                   "    END\n"
                                   "    ELSE\n"
                                   "        SELECT 5 AS e\n"
                                   "END\n"
                                   "ELSE\n"
                                   "    SELECT 6 AS f\n"
                                   "SELECT 7 AS g");
    ASSERT_TRUE(r.ok) << r.describe();
    std::vector<std::string> seen;
    for (const auto& set : r.resultSets)
        seen.push_back(set.columns.at(0) + "=" + set.rows.at(0).at(0).value_or("NULL"));
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "c=3", "d=4", "g=7"}));

    // A condition that fails on the whole batch; one that runs nothing still ends the batch well.
    const TestResult missing = c.execute("IF EXISTS (SELECT * FROM dbo.Nowhere) SELECT 1\n"
                                         "SELECT 2");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.hasMessage(208)) << missing.describe();
    EXPECT_TRUE(missing.resultSets.empty());
    const TestResult nothing = c.execute("IF 1 = 0 SELECT 1");
    EXPECT_TRUE(nothing.ok) << nothing.describe();
    EXPECT_TRUE(nothing.resultSets.empty());
    EXPECT_TRUE(c.execute("IF 1 = 1 SELECT 1; ELSE SELECT 2").ok);
    EXPECT_TRUE(c.execute("IF (1 = 1 AND NOT (2 < 1)) SELECT 1").ok);

    struct Refused
    {
        const char* sql;
        int number;
    };
    const Refused refused[] = {
        {"IF 1 = 1", 102},
        {"IF 1 = 1 BEGIN SELECT 1", 102},
        {"IF 1 = 1 BEGIN END", 102},
        {"ELSE SELECT 1", 156},
        {"IF 1 = 1 SELECT 1 ELSE", 156},
        {"IF 1 SELECT 1", 4145},
        {"IF OBJECT_ID(N'dbo.T') SELECT 1", 4145},
    };
    for (const Refused& k : refused) {
        SCOPED_TRACE(k.sql);
        const TestResult bad = c.execute(k.sql);
        EXPECT_FALSE(bad.ok);
        EXPECT_TRUE(bad.hasMessage(k.number)) << bad.describe();
    }
}

TEST_F(SandboxScripts, SysobjectsListsTablesAndTheirConstraints)
{
    const TestResult r = c.execute("SELECT name, xtype, type, uid, parent_obj - OBJECT_ID(N'T'), "
                                   "id - OBJECT_ID(name) FROM dbo.sysobjects "
                                   "WHERE name IN (N'T', N'PK_T', N'UQ_T') ORDER BY name");
    ASSERT_TRUE(r.ok) << r.describe();
    using Row = std::vector<std::optional<std::string>>;
    ASSERT_EQ(r.rows.size(), 3u);
    const std::string tableId = *c.execute("SELECT OBJECT_ID(N'T')").rows.at(0).at(0);
    EXPECT_EQ(r.rows[0], (Row{"PK_T", "PK", "PK", "1", "0", "0"}));
    EXPECT_EQ(r.rows[1], (Row{"T", "U ", "U ", "1", "-" + tableId, "0"}));
    EXPECT_EQ(r.rows[2], (Row{"UQ_T", "UQ", "UQ", "1", "0", "0"}));
    const TestResult columns = c.execute("SELECT TOP 1 * FROM dbo.sysobjects");
    EXPECT_EQ(columns.columns, (std::vector<std::string>{"name",
                                                         "id",
                                                         "xtype",
                                                         "uid",
                                                         "info",
                                                         "status",
                                                         "base_schema_ver",
                                                         "replinfo",
                                                         "parent_obj",
                                                         "crdate",
                                                         "ftcatid",
                                                         "schema_ver",
                                                         "stats_schema_ver",
                                                         "type",
                                                         "userstat",
                                                         "sysstat",
                                                         "indexdel",
                                                         "refdate",
                                                         "version",
                                                         "deltrig",
                                                         "instrig",
                                                         "updtrig",
                                                         "seltrig",
                                                         "category",
                                                         "cache"}));
}

TEST_F(SandboxScripts, DropTableIfExists)
{
    EXPECT_TRUE(c.execute("DROP TABLE IF EXISTS dbo.Missing").ok);
    EXPECT_TRUE(c.execute("DROP TABLE IF EXISTS dbo.T").ok);
    EXPECT_EQ(c.execute("SELECT OBJECT_ID(N'dbo.T')").rows.at(0).at(0), std::nullopt);
    const TestResult again = c.execute("DROP TABLE dbo.T");
    EXPECT_TRUE(again.hasMessage(3701)) << again.describe();
}

TEST_F(SandboxScripts, RaiserrorFormatsItsMessageAndKeepsTheBatchGoing)
{
    struct Case
    {
        const char* sql;
        int number;
        bool error;
        const char* text;
    };
    const Case cases[] = {
        {"RAISERROR(N'plain', 16, 1)", 50000, true, "plain"},
        {"RAISERROR('info %d', 10, 1, 7)", 50000, false, "info 7"},
        {"RAISERROR(N'low', -3, 1)", 50000, false, "low"},
        {"RAISERROR(N'%s has %d rows|%5d|%-5d|%05d|%x|%X|%#x|%o|%+d|%u|%%|%.2s|%*d', 11, 1, "
         "N'T', 3, 42, 42, 42, 255, 255, 255, 8, 5, -1, N'abc', 4, 9)",
         50000, true, "T has 3 rows|   42|42   |00042|ff|FF|0xff|10|+5|4294967295|%|ab|   9"},
        {"RAISERROR(N'%d and %s', 16, 1, 1)", 50000, true, "1 and (null)"},
        {"RAISERROR(N'%I64d', 16, 1, CAST(9000000000 AS bigint))", 50000, true, "9000000000"},
        {"RAISERROR(N'%d', 16, 1, N'abc')", 2786, true,
         "The data type of substitution parameter 4 does not match the expected type of the "
         "format specification."},
        {"RAISERROR(N'%d', 16, 1, GETDATE())", 2748, true,
         "Cannot specify datetime data type (parameter 4) as a substitution parameter."},
        {"RAISERROR(N'%d', 16, 1, CAST(1 AS money))", 2748, true,
         "Cannot specify money data type (parameter 4) as a substitution parameter."},
        {"RAISERROR(N'%s', 16, 1, SYSDATETIME())", 2748, true,
         "Cannot specify datetime2 data type (parameter 4) as a substitution parameter."},
        {"RAISERROR(N'[%s]', 16, 1, CAST(N'ab' AS nchar(4)))", 50000, true, "[ab  ]"},
        {"RAISERROR(50001, 16, 3)", 18054, true,
         "Error 50001, severity 16, state 3 was raised, but no message with that error number "
         "was found in sys.messages. If error is larger than 50000, make sure the user-defined "
         "message is added using sp_addmessage."},
        {"RAISERROR(12, 16, 1)", 2732, true,
         "Error number 12 is invalid. The number must be from 13000 through 2147483647 and it "
         "cannot be 50000."},
        {"RAISERROR(N'x', 19, 1)", 2754, true,
         "Error severity levels greater than 18 can only be specified by members of the "
         "sysadmin role, using the WITH LOG option."},
        {"RAISERROR(N'logged', 19, 1) WITH LOG", 50000, true, "logged"},
        {"RAISERROR(N'now', 16, 1) WITH NOWAIT", 50000, true, "now"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        const TestResult r = c.execute("SELECT N'before' AS first\n" + std::string(k.sql) +
                                       "\nSELECT N'after' AS next");
        const TestDiag* d = message(r, k.number);
        ASSERT_NE(d, nullptr) << r.describe();
        if (k.text) {
            EXPECT_EQ(d->text, std::string("[FreeTDS][SQL Server]") + k.text);
        }
        EXPECT_EQ(r.ok, !k.error) << r.describe();
        // RAISERROR ends its statement, not the batch.
        ASSERT_EQ(r.resultSets.size(), 2u) << r.describe();
        EXPECT_EQ(r.resultSets[1].rows.at(0).at(0), "after");
    }
    const TestResult many = c.execute("RAISERROR(N'x', 16, 1, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,"
                                      "15,16,17,18,19,20,21)");
    EXPECT_TRUE(many.hasMessage(2747)) << many.describe();
}

TEST_F(SandboxScripts, ThrowEndsTheBatchAndItsReThrowFormNeedsACatchBlock)
{
    const TestResult thrown = c.execute("SELECT 1 AS before;\nTHROW 50001, N'thrown here', 3;\n"
                                        "SELECT 2 AS never");
    EXPECT_FALSE(thrown.ok);
    const TestDiag* d = message(thrown, 50001);
    ASSERT_NE(d, nullptr) << thrown.describe();
    EXPECT_EQ(d->text, "[FreeTDS][SQL Server]thrown here");
    EXPECT_EQ(thrown.resultSets.size(), 1u) << "the batch ends at THROW";

    struct Refused
    {
        const char* sql;
        int number;
        const char* text;
    };
    const Refused refused[] = {
        {"THROW 49999, N'low', 1", 35100,
         "Error number 49999 in the THROW statement is outside the valid range. Specify an "
         "error number in the valid range of 50000 to 2147483647."},
        {"THROW", 10704,
         "To rethrow an error, a THROW statement must be used inside a CATCH block. Insert the "
         "THROW statement inside a CATCH block, or add error parameters to the THROW "
         "statement."},
        {"SELECT 1 AS a;\nTHROW;", 10704, nullptr},
        {"PRINT 'x'\nTHROW 50001, N'y', 1", 102, nullptr}, // the statement before needs its ';'
    };
    for (const Refused& k : refused) {
        SCOPED_TRACE(k.sql);
        const TestResult r = c.execute(k.sql);
        EXPECT_FALSE(r.ok);
        const TestDiag* m = message(r, k.number);
        ASSERT_NE(m, nullptr) << r.describe();
        if (k.text) {
            EXPECT_EQ(m->text, std::string("[FreeTDS][SQL Server]") + k.text);
        }
    }
    EXPECT_TRUE(c.execute("IF 1 = 0 THROW 50002, N'not reached', 1").ok);
}

TEST_F(SandboxScripts, GeneratorStyleScriptsRunBatchByBatchTwice)
{
    for (const GeneratorForm form :
         {GeneratorForm::EnterpriseManager, GeneratorForm::ManagementStudio}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(testing::Message()
                         << "form " << static_cast<int>(form) << " round " << round);
            for (const std::string& batch : generatorScriptBatches(form)) {
                const TestResult r = c.execute(batch);
                ASSERT_TRUE(r.ok) << batch << "\n" << r.describe();
            }
            ASSERT_TRUE(
                c.execute("INSERT INTO ZTDB ([dbname],[ztname]) VALUES (N'ZT001', N'一')").ok);
            const TestResult rows = c.execute("SELECT ztid, dbname, ztname FROM ZTDB");
            ASSERT_EQ(rows.rows.size(), 1u) << "the script dropped the table it found";
            EXPECT_EQ(rows.rows[0][2], "一");
            const TestResult pk = c.execute("SELECT name FROM sys.indexes WHERE object_id = "
                                            "OBJECT_ID(N'ZTDB') AND is_primary_key = 1");
            EXPECT_EQ(pk.rows.at(0).at(0), "PK_ZTDB");
        }
    }
    // The ALTER TABLE form's default filled the column the INSERT left out.
    c.execute("DROP TABLE ZTDB");
    for (const std::string& batch : generatorScriptBatches(GeneratorForm::EnterpriseManager))
        ASSERT_TRUE(c.execute(batch).ok);
    ASSERT_TRUE(c.execute("INSERT INTO ZTDB ([dbname],[ztname]) VALUES (N'ZT001', N'一')").ok);
    EXPECT_EQ(c.execute("SELECT [state] FROM ZTDB").rows.at(0).at(0), "0");

    // TEXTIMAGE_ON needs a large-value column to place.
    const TestResult noLob =
        c.execute("CREATE TABLE dbo.Small (a int) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]");
    EXPECT_TRUE(noLob.hasMessage(1709)) << noLob.describe();
}

TEST_F(SandboxScripts, AlterTableAddsKeysAndDefaultsOrSaysWhyNot)
{
    ASSERT_TRUE(c.execute("CREATE TABLE dbo.A (id int NOT NULL, code nvarchar(10) NULL, "
                          "n int IDENTITY(1,1))")
                    .ok);
    ASSERT_TRUE(c.execute("INSERT INTO dbo.A (id, code) VALUES (1, N'x'), (2, N'x')").ok);
    struct Case
    {
        const char* sql;
        std::vector<int> errors; // empty: it works
    };
    const Case cases[] = {
        {"ALTER TABLE dbo.A ADD CONSTRAINT PK_A PRIMARY KEY CLUSTERED (id)", {}},
        {"ALTER TABLE dbo.A ADD CONSTRAINT PK_A2 PRIMARY KEY (id)", {1779, 1750}},
        {"ALTER TABLE dbo.A ADD CONSTRAINT UQ_A UNIQUE CLUSTERED (code)", {1902, 1750}},
        {"ALTER TABLE dbo.A ADD CONSTRAINT UQ_A UNIQUE (code)", {1505, 1750}},
        {"ALTER TABLE dbo.A ADD CONSTRAINT UQ_A UNIQUE (nope)", {1911, 1750}},
        {"ALTER TABLE dbo.A ADD CONSTRAINT T UNIQUE (id)", {2714, 1750}},
        {"ALTER TABLE dbo.A ADD CONSTRAINT DF_A_code DEFAULT (N'none') FOR code", {}},
        {"ALTER TABLE dbo.A ADD DEFAULT (N'other') FOR code", {1781, 1750}},
        {"ALTER TABLE dbo.A ADD DEFAULT (5) FOR n", {1754, 1750}},
        {"ALTER TABLE dbo.Missing ADD CONSTRAINT PK_M PRIMARY KEY (id)", {208}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        const TestResult r = c.execute(k.sql);
        EXPECT_EQ(r.ok, k.errors.empty()) << r.describe();
        std::vector<int> errors;
        for (const TestDiag& d : r.messages)
            errors.push_back(d.native);
        EXPECT_EQ(errors, k.errors) << r.describe();
    }
    EXPECT_TRUE(c.execute("INSERT INTO dbo.A (id) VALUES (3)").ok);
    EXPECT_EQ(c.execute("SELECT code FROM dbo.A WHERE id = 3").rows.at(0).at(0), "none");
    EXPECT_FALSE(c.execute("INSERT INTO dbo.A (id) VALUES (3)").ok) << "PK_A holds";
    EXPECT_EQ(
        c.execute("SELECT OBJECTPROPERTY(OBJECT_ID(N'PK_A'), N'IsPrimaryKey')").rows.at(0).at(0),
        "1");
}
