// SET options with their effect, over the wire: @@OPTIONS from the login and the session's SETs,
// @@TEXTSIZE, @@LANGUAGE, @@DATEFIRST, DATEFORMAT, ANSI_NULL_DFLT_* and sys.dm_exec_sessions.
#include "raw_tds_client.h"
#include "sandbox_process.h"
#include "test_connection.h"

#include <gtest/gtest.h>

using namespace corvane::testing;

namespace {

constexpr int isoOptions = 8 | 16 | 32 | 256 | 1024 | 4096; // 5432, what ODBC sessions start with

class SandboxSetOptions : public ::testing::Test
{
protected:
    std::string scalar(const std::string& sql)
    {
        const TestResult r = c.execute(sql);
        EXPECT_TRUE(r.ok) << sql << "\n" << r.describe();
        if (r.rows.empty() || r.rows[0].empty() || !r.rows[0][0])
            return "NULL";
        return *r.rows[0][0];
    }
    SandboxProcess sandbox;
    TestConnection c{sandbox.connectionString("sa", sandbox.options().saPassword)};
};

// The reply's ROW values of a batch sent over a raw connection that logged in with these flags.
std::vector<std::optional<std::string>> rawRow(SandboxProcess& sandbox, uint8_t optionFlags2,
                                               const std::string& language, const std::string& sql)
{
    RawSocket s(sandbox.port());
    EXPECT_TRUE(s.send(tdsMessage(0x12, preloginPayload())));
    EXPECT_TRUE(s.receiveMessage(5000));
    EXPECT_TRUE(
        s.send(tdsMessage(0x10, login7Payload("sa", sandbox.options().saPassword, "", "raw-test",
                                              0x74000004, 4096, optionFlags2, language))));
    EXPECT_TRUE(s.receiveMessage(5000));
    EXPECT_TRUE(s.send(tdsMessage(0x01, sqlBatchPayload(sql))));
    const auto reply = s.receiveMessage(5000);
    if (!reply)
        return {};
    bool complete = false;
    for (const RawToken& t : decodeTokens(*reply, 0x74000004, complete))
        if (t.type == 0xD1)
            return t.values;
    return {};
}

} // namespace

TEST_F(SandboxSetOptions, AtAtOptionsStartsFromTheLoginAndFollowsEachSet)
{
    ASSERT_TRUE(c.connected());
    // FreeTDS's ODBC driver sets fODBC: the ISO options are on from the login.
    EXPECT_EQ(scalar("SELECT @@OPTIONS"), std::to_string(isoOptions));
    struct Case
    {
        const char* set;
        int expected;
    };
    const Case cases[] = {
        {"SET NOCOUNT ON", isoOptions | 512},
        {"SET ARITHABORT ON", isoOptions | 512 | 64},
        {"SET QUOTED_IDENTIFIER OFF", (isoOptions | 512 | 64) & ~256},
        {"SET ANSI_NULL_DFLT_OFF ON", ((isoOptions | 512 | 64) & ~256 & ~1024) | 2048},
        {"SET ANSI_DEFAULTS ON", isoOptions | 512 | 64 | 2 | 4},
        {"SET ANSI_DEFAULTS OFF", (4096 | 512 | 64)},
        {"SET XACT_ABORT, NUMERIC_ROUNDABORT ON", 4096 | 512 | 64 | 16384 | 8192},
        {"SET CONCAT_NULL_YIELDS_NULL OFF", 512 | 64 | 16384 | 8192},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.set);
        EXPECT_EQ(scalar(std::string(k.set) + "\nSELECT @@OPTIONS"), std::to_string(k.expected));
    }
    // The options outlive the batch.
    EXPECT_EQ(scalar("SELECT @@OPTIONS"), std::to_string(512 | 64 | 16384 | 8192));
}

TEST_F(SandboxSetOptions, ADbLibraryLoginStartsWithTheIsoOptionsOffAndItsLanguage)
{
    // fODBC off, as DB-Library clients log in: nothing on, the 4 KB TEXTSIZE default.
    EXPECT_EQ(rawRow(sandbox, 0x01, "us_english", "SELECT @@OPTIONS, @@TEXTSIZE"),
              (std::vector<std::optional<std::string>>{"0", "4096"}));
    // fODBC on: the ISO options and an unlimited TEXTSIZE.
    EXPECT_EQ(rawRow(sandbox, 0x03, "us_english", "SELECT @@OPTIONS, @@TEXTSIZE"),
              (std::vector<std::optional<std::string>>{std::to_string(isoOptions), "2147483647"}));
    // The LOGIN7 language (an alias here) sets the date order and first weekday.
    EXPECT_EQ(rawRow(sandbox, 0x03, "British English", "SELECT @@DATEFIRST, @@LANGID"),
              (std::vector<std::optional<std::string>>{"1", "23"}));
}

TEST_F(SandboxSetOptions, ValuedOptionsShowInTheirGlobalsAndInDmExecSessions)
{
    ASSERT_TRUE(c.connected());
    const std::string mine = "FROM sys.dm_exec_sessions WHERE session_id = @@SPID";
    struct Case
    {
        const char* set;
        std::string query;
        std::string expected;
    };
    const Case cases[] = {
        {"SET TEXTSIZE 1000", "SELECT @@TEXTSIZE", "1000"},
        {"SET TEXTSIZE 0", "SELECT text_size " + mine, "4096"},
        {"SET TEXTSIZE 2147483647", "SELECT @@TEXTSIZE", "2147483647"},
        {"SET LANGUAGE 简体中文", "SELECT @@LANGUAGE + N'|' + date_format " + mine, "简体中文|ymd"},
        {"SET LANGUAGE us_english", "SELECT @@LANGUAGE + N'|' + date_format " + mine,
         "us_english|mdy"},
        {"SET LANGUAGE N'Simplified Chinese'", "SELECT language " + mine, "简体中文"},
        {"SET DATEFORMAT dmy", "SELECT date_format " + mine, "dmy"},
        {"SET DATEFIRST 1", "SELECT CAST(@@DATEFIRST AS int) * 10 + date_first " + mine, "11"},
        {"SET QUOTED_IDENTIFIER OFF", "SELECT quoted_identifier " + mine, "0"},
        {"SET ARITHABORT ON", "SELECT arithabort " + mine, "1"},
        {"SET ANSI_DEFAULTS ON", "SELECT ansi_defaults " + mine, "1"},
        {"SET ANSI_WARNINGS OFF", "SELECT ansi_warnings " + mine, "0"},
        {"SET ANSI_PADDING OFF", "SELECT ansi_padding " + mine, "0"},
        {"SET ANSI_NULLS OFF", "SELECT ansi_nulls " + mine, "0"},
        {"SET CONCAT_NULL_YIELDS_NULL OFF", "SELECT concat_null_yields_null " + mine, "0"},
        {"SET ANSI_NULL_DFLT_OFF ON", "SELECT ansi_null_dflt_on " + mine, "0"},
        {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE",
         "SELECT transaction_isolation_level " + mine, "4"},
        {"SET LOCK_TIMEOUT 500",
         "SELECT CAST(@@LOCK_TIMEOUT AS nvarchar(10)) + N'|' + "
         "CAST(lock_timeout AS nvarchar(10)) " +
             mine,
         "500|500"},
        {"SET DEADLOCK_PRIORITY LOW", "SELECT deadlock_priority " + mine, "-5"},
        {"SET DEADLOCK_PRIORITY 7", "SELECT deadlock_priority " + mine, "7"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.set);
        EXPECT_EQ(scalar(std::string(k.set) + "\n" + k.query), k.expected);
    }
}

TEST_F(SandboxSetOptions, SetLanguageAnnouncesTheChangeAndAnotherSessionSeesIt)
{
    ASSERT_TRUE(c.connected());
    const TestResult r = c.execute("SET LANGUAGE 简体中文");
    ASSERT_TRUE(r.ok) << r.describe();
    ASSERT_TRUE(r.hasMessage(5703)) << r.describe();
    const std::string spid = scalar("SELECT @@SPID");
    TestConnection other(sandbox.connectionString("sa", sandbox.options().saPassword));
    const TestResult seen = other.execute(
        "SELECT language, date_format, text_size FROM sys.dm_exec_sessions WHERE session_id = " +
        spid);
    ASSERT_EQ(seen.rows.size(), 1u) << seen.describe();
    EXPECT_EQ(seen.rows[0][0], "简体中文");
    EXPECT_EQ(seen.rows[0][1], "ymd");
    EXPECT_EQ(seen.rows[0][2], "2147483647");
    // What the tool reads from the view still comes back.
    const TestResult tool =
        other.execute("SELECT session_id, login_name, host_name, program_name, login_time, status "
                      "FROM sys.dm_exec_sessions WHERE is_user_process = 1");
    EXPECT_TRUE(tool.ok) << tool.describe();
    EXPECT_GE(tool.rows.size(), 2u);
}

TEST_F(SandboxSetOptions, WrongOptionsAndValuesAreRefusedWithTheirNumbers)
{
    ASSERT_TRUE(c.connected());
    struct Case
    {
        const char* sql;
        int number;
        const char* text;
    };
    const Case cases[] = {
        {"SET NO_SUCH_OPTION ON", 195, "'NO_SUCH_OPTION' is not a recognized SET option."},
        {"SET ANSI_NULLS, FOO ON", 195, "'FOO' is not a recognized SET option."},
        {"SET LANGUAGE Klingon", 2740,
         "SET LANGUAGE failed because 'Klingon' is not an official language name or a language "
         "alias on this SQL Server."},
        {"SET DATEFORMAT xyz", 2741, "SET DATEFORMAT date order 'xyz' is invalid."},
        {"SET DATEFIRST 8", 2742, "SET DATEFIRST 8 is out of range."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        const TestResult r = c.execute(k.sql);
        EXPECT_FALSE(r.ok);
        ASSERT_TRUE(r.hasMessage(k.number)) << r.describe();
        for (const TestDiag& d : r.messages) {
            if (d.native == k.number) {
                EXPECT_EQ(d.text, std::string("[FreeTDS][SQL Server]") + k.text);
            }
        }
    }
    // An unknown option stops the batch before anything in it runs.
    EXPECT_FALSE(c.execute("SET NOCOUNT ON\nSET NO_SUCH_OPTION ON").ok);
    EXPECT_EQ(scalar("SELECT @@OPTIONS & 512"), "0");
}

TEST_F(SandboxSetOptions, AnsiNullDefaultDecidesUnstatedNullability)
{
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.execute("CREATE DATABASE Nulls").ok);
    ASSERT_TRUE(c.execute("USE Nulls").ok);
    struct Case
    {
        const char* set;
        const char* table;
        bool nullAccepted;
    };
    const Case cases[] = {
        {"SET ANSI_NULL_DFLT_ON ON", "A", true},
        {"SET ANSI_NULL_DFLT_OFF ON", "B", false},
        {"SET ANSI_NULL_DFLT_OFF OFF", "C", false}, // neither: the database default, NOT NULL
        {"SET ANSI_NULL_DFLT_ON ON", "D", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.set);
        ASSERT_TRUE(c.execute(std::string(k.set) + "\nCREATE TABLE dbo." + k.table +
                              " (id int NOT NULL, v int, w int NULL)")
                        .ok);
        const TestResult insert =
            c.execute(std::string("INSERT INTO dbo.") + k.table + " VALUES (1, NULL, NULL)");
        EXPECT_EQ(insert.ok, k.nullAccepted) << insert.describe();
        EXPECT_EQ(insert.hasMessage(515), !k.nullAccepted) << insert.describe();
        EXPECT_EQ(scalar(std::string("SELECT CAST(is_nullable AS int) FROM sys.columns WHERE "
                                     "object_id = OBJECT_ID(N'dbo.") +
                         k.table + "') AND name = N'v'"),
                  k.nullAccepted ? "1" : "0");
    }
}

TEST_F(SandboxSetOptions, TextSizeCutsLargeValuesOnly)
{
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.execute("CREATE TABLE dbo.Notes (big nvarchar(max) NULL, small nvarchar(50) "
                          "NULL, legacy ntext NULL)")
                    .ok);
    ASSERT_TRUE(c.execute("INSERT INTO dbo.Notes VALUES (N'0123456789abcdef', "
                          "N'0123456789abcdef', N'账套账套账套账套')")
                    .ok);
    struct Case
    {
        const char* set;
        std::vector<std::optional<std::string>> row;
    };
    const Case cases[] = {
        {"SET TEXTSIZE 10", {"01234", "0123456789abcdef", "账套账套账"}},
        {"SET TEXTSIZE 2147483647", {"0123456789abcdef", "0123456789abcdef", "账套账套账套账套"}},
        {"SET TEXTSIZE 0", {"0123456789abcdef", "0123456789abcdef", "账套账套账套账套"}},
        {"SET TEXTSIZE 4", {"01", "0123456789abcdef", "账套"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.set);
        const TestResult r =
            c.execute(std::string(k.set) + "\nSELECT big, small, legacy FROM dbo.Notes");
        ASSERT_TRUE(r.ok) << r.describe();
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0], k.row);
    }
    // A computed max value is cut on the way out only: the 8000-byte limit of non-max strings
    // and the length inside the statement are untouched.
    const TestResult computed =
        c.execute("SET TEXTSIZE 10 SELECT REPLICATE(CAST(N'x' AS nvarchar(max)), 100000), "
                  "LEN(REPLICATE(CAST(N'x' AS nvarchar(max)), 100000)), REPLICATE(N'y', 5000)");
    ASSERT_TRUE(computed.ok) << computed.describe();
    ASSERT_EQ(computed.rows.size(), 1u);
    EXPECT_EQ(computed.rows[0],
              (std::vector<std::optional<std::string>>{"xxxxx", "100000", std::string(4000, 'y')}));
}

TEST_F(SandboxSetOptions, OptionsSetInsideSpExecutesqlAreRestoredWhenItReturns)
{
    ASSERT_TRUE(c.connected());
    std::vector<TestParameter> parameters{{4 /* SQL_INTEGER */, "1"}};
    const TestResult inside = c.executeWithParameters(
        "SET NOCOUNT ON; SET LANGUAGE British; SELECT @@OPTIONS & 512, @@DATEFIRST, ?", parameters);
    ASSERT_TRUE(inside.ok) << inside.describe();
    ASSERT_EQ(inside.rows.size(), 1u);
    EXPECT_EQ(inside.rows[0][0], "512");
    EXPECT_EQ(inside.rows[0][1], "1");
    EXPECT_EQ(scalar("SELECT CAST(@@OPTIONS & 512 AS nvarchar(5)) + N'|' + @@LANGUAGE"),
              "0|us_english");
    // A plain batch's SET stays.
    ASSERT_TRUE(c.execute("SET NOCOUNT ON").ok);
    EXPECT_EQ(scalar("SELECT @@OPTIONS & 512"), "512");
}

TEST_F(SandboxSetOptions, NullHandlingAndRowCountFollowTheirOptions)
{
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.execute("CREATE TABLE dbo.N (v int NULL); "
                          "INSERT INTO dbo.N VALUES (1), (NULL), (3)")
                    .ok);
    struct Case
    {
        const char* set;
        const char* query;
        std::string expected;
    };
    const Case cases[] = {
        {"SET ANSI_NULLS ON", "SELECT COUNT(*) FROM dbo.N WHERE v = NULL", "0"},
        {"SET ANSI_NULLS OFF", "SELECT COUNT(*) FROM dbo.N WHERE v = NULL", "1"},
        {"SET ANSI_NULLS OFF", "SELECT COUNT(*) FROM dbo.N WHERE v <> NULL", "2"},
        {"SET ANSI_NULLS OFF", "SELECT COUNT(*) FROM dbo.N WHERE v = v", "2"}, // columns only
        {"SET ANSI_NULLS ON", "SELECT COUNT(*) FROM dbo.N WHERE v <> NULL", "0"},
        {"SET CONCAT_NULL_YIELDS_NULL OFF", "SELECT N'a' + CAST(NULL AS nvarchar(5)) + N'b'", "ab"},
        {"SET CONCAT_NULL_YIELDS_NULL ON",
         "SELECT ISNULL(N'a' + CAST(NULL AS nvarchar(5)), N'null')", "null"},
        {"SET ROWCOUNT 2", "SELECT CAST(COUNT(*) AS nvarchar(5)) FROM dbo.N", "3"},
        {"SET ROWCOUNT 0", "SELECT COUNT(*) FROM dbo.N", "3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.set) + " / " + k.query);
        EXPECT_EQ(scalar(std::string(k.set) + "\n" + k.query), k.expected);
    }
    const TestResult limited = c.execute("SET ROWCOUNT 2\nSELECT v FROM dbo.N\nSET ROWCOUNT 0");
    EXPECT_EQ(limited.rows.size(), 2u) << limited.describe();
    EXPECT_EQ(c.execute("SELECT v FROM dbo.N").rows.size(), 3u);
}

TEST_F(SandboxSetOptions, DateFormatDecidesHowDateStringsRead)
{
    ASSERT_TRUE(c.connected());
    struct Case
    {
        const char* set;
        const char* text;
        std::string expected; // empty: 241, the string is no date in that order
    };
    const Case cases[] = {
        {"SET DATEFORMAT mdy", "02/01/2024", "2024-02-01 00:00:00.000"},
        {"SET DATEFORMAT dmy", "02/01/2024", "2024-01-02 00:00:00.000"},
        {"SET DATEFORMAT mdy", "13/01/2024", ""},
        {"SET DATEFORMAT dmy", "13/01/2024", "2024-01-13 00:00:00.000"},
        {"SET DATEFORMAT ymd", "2024-02-01", "2024-02-01 00:00:00.000"},
        // datetime reads yyyy-mm-dd by the date order too, but not its ISO form with T, nor
        // yyyymmdd.
        {"SET DATEFORMAT dmy", "2024-02-01", "2024-01-02 00:00:00.000"},
        {"SET DATEFORMAT dmy", "2024-02-01T10:30:00", "2024-02-01 10:30:00.000"},
        {"SET DATEFORMAT dmy", "20240201", "2024-02-01 00:00:00.000"},
        {"SET LANGUAGE British", "02/01/2024", "2024-01-02 00:00:00.000"},
        {"SET LANGUAGE 简体中文", "02/01/2024", "2024-02-01 00:00:00.000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.set) + " / " + k.text);
        const TestResult r =
            c.execute(std::string(k.set) + "\nSELECT CAST('" + k.text + "' AS datetime)");
        if (k.expected.empty()) {
            EXPECT_TRUE(r.hasMessage(241)) << r.describe();
            continue;
        }
        ASSERT_TRUE(r.ok) << r.describe();
        EXPECT_EQ(r.rows.at(0).at(0), k.expected);
    }
}

TEST_F(SandboxSetOptions, QuotedIdentifierDecidesWhatDoubleQuotesMean)
{
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.execute("CREATE TABLE dbo.Q (\"name\" nvarchar(10) NULL); "
                          "INSERT INTO dbo.Q VALUES (N'column')")
                    .ok);
    EXPECT_EQ(scalar("SELECT \"name\" FROM dbo.Q"), "column");
    ASSERT_TRUE(c.execute("SET QUOTED_IDENTIFIER OFF").ok);
    EXPECT_EQ(scalar("SELECT \"name\" FROM dbo.Q"), "name");
    EXPECT_EQ(scalar("SELECT \"it's\" + \"\""), "it's");
    ASSERT_TRUE(c.execute("SET QUOTED_IDENTIFIER ON").ok);
    const TestResult empty = c.execute("SELECT \"\"");
    EXPECT_TRUE(empty.hasMessage(1038)) << empty.describe();
}

TEST_F(SandboxSetOptions, DbccUserOptionsListsWhatIsSet)
{
    ASSERT_TRUE(c.connected());
    using Row = std::vector<std::optional<std::string>>;
    const TestResult before = c.execute("DBCC USEROPTIONS");
    ASSERT_TRUE(before.ok) << before.describe();
    EXPECT_EQ(before.columns, (std::vector<std::string>{"Set Option", "Value"}));
    EXPECT_EQ(before.rows, (std::vector<Row>{{"textsize", "2147483647"},
                                             {"language", "us_english"},
                                             {"dateformat", "mdy"},
                                             {"datefirst", "7"},
                                             {"lock_timeout", "-1"},
                                             {"quoted_identifier", "SET"},
                                             {"ansi_null_dflt_on", "SET"},
                                             {"ansi_warnings", "SET"},
                                             {"ansi_padding", "SET"},
                                             {"ansi_nulls", "SET"},
                                             {"concat_null_yields_null", "SET"},
                                             {"isolation level", "read committed"}}));
    const TestResult after =
        c.execute("SET QUOTED_IDENTIFIER OFF; SET ARITHABORT ON; SET LANGUAGE Deutsch;\n"
                  "SET TRANSACTION ISOLATION LEVEL SNAPSHOT;\nDBCC USEROPTIONS WITH NO_INFOMSGS");
    ASSERT_TRUE(after.ok) << after.describe();
    ASSERT_FALSE(after.resultSets.empty());
    const auto& rows = after.resultSets.back().rows;
    EXPECT_EQ(rows.at(1), (Row{"language", "Deutsch"}));
    EXPECT_EQ(rows.at(2), (Row{"dateformat", "dmy"}));
    EXPECT_EQ(rows.at(3), (Row{"datefirst", "1"}));
    EXPECT_EQ(rows.at(5), (Row{"arithabort", "SET"}));
    EXPECT_EQ(rows.back(), (Row{"isolation level", "snapshot"}));
    EXPECT_EQ(c.execute("DBCC NOSUCHCOMMAND").hasMessage(2526), true);
}
