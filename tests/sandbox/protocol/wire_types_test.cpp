// Each type as the sandbox puts it on the wire at TDS 7.1, 7.2, 7.3 and 7.4, read byte by byte
// by the raw client: the type byte SQL Server uses (fixed-length for NOT NULL columns and
// constants, the N types for nullable ones), its length, precision and scale, and the value.
#include "raw_tds_client.h"
#include "sandbox_process.h"
#include "test_connection.h"

#include <gtest/gtest.h>

using namespace corvane::testing;

namespace {

constexpr uint32_t Versions[] = {0x71000001, 0x72090002, 0x730B0003, 0x74000004};

std::string versionName(uint32_t v)
{
    return v == 0x71000001 ? "7.1" : v == 0x72090002 ? "7.2" : v == 0x730B0003 ? "7.3" : "7.4";
}

// The tokens of one batch, sent by a client that logged on with `version`.
std::vector<RawToken> rawQuery(SandboxProcess& sandbox, uint32_t version, const std::string& sql)
{
    RawSocket s(sandbox.port());
    EXPECT_TRUE(s.send(tdsMessage(0x12, preloginPayload())));
    EXPECT_TRUE(s.receiveMessage(5000));
    EXPECT_TRUE(s.send(tdsMessage(
        0x10, login7Payload("sa", sandbox.options().saPassword, "tempdb", "raw", version))));
    EXPECT_TRUE(s.receiveMessage(5000));
    EXPECT_TRUE(s.send(tdsMessage(0x01, sqlBatchPayload(sql, version >= 0x72000000))));
    const auto reply = s.receiveMessage(5000);
    if (!reply) {
        ADD_FAILURE() << "no answer to " << sql;
        return {};
    }
    bool complete = false;
    auto tokens = decodeTokens(*reply, version, complete);
    EXPECT_TRUE(complete) << versionName(version) << ": " << sql;
    return tokens;
}

// The first result set: its columns and first row.
struct FirstResult
{
    std::vector<RawColumnInfo> columns;
    std::vector<std::optional<std::string>> row;
    int error = 0;
    std::string errorText;
};

FirstResult firstResult(const std::vector<RawToken>& tokens)
{
    FirstResult r;
    for (const RawToken& t : tokens) {
        if (t.type == 0x81 && r.columns.empty())
            r.columns = t.columns;
        if (t.type == 0xD1 && r.row.empty())
            r.row = t.values;
        if (t.type == 0xAA && r.error == 0) {
            r.error = t.number;
            r.errorText = t.text;
        }
    }
    return r;
}

struct Expected
{
    uint8_t type;
    size_t length;
    int precision;
    int scale;
    bool nullable;
    std::optional<std::string> value;
};

void expectColumn(const FirstResult& r, size_t i, const Expected& e, const std::string& what)
{
    ASSERT_LT(i, r.columns.size()) << what;
    ASSERT_LT(i, r.row.size()) << what;
    const RawColumnInfo& c = r.columns[i];
    EXPECT_EQ(c.type, e.type) << what;
    EXPECT_EQ(c.length, e.length) << what;
    EXPECT_EQ(c.precision, e.precision) << what;
    EXPECT_EQ(c.scale, e.scale) << what;
    EXPECT_EQ((c.flags & 1) != 0, e.nullable) << what;
    EXPECT_EQ(r.row[i], e.value) << what;
}

const char* const TableScript =
    "CREATE TABLE dbo.W (i int NOT NULL, ni int NULL, ti tinyint NOT NULL, si smallint NOT NULL, "
    "bi bigint NOT NULL, b bit NOT NULL, nb bit NULL, r real NOT NULL, f float NOT NULL, "
    "nf float NULL, m money NOT NULL, nm money NULL, sm smallmoney NOT NULL, nsm smallmoney NULL, "
    "dt datetime NOT NULL, ndt datetime NULL, sdt smalldatetime NOT NULL, "
    "nsdt smalldatetime NULL, c char(5) NOT NULL, nc nchar(4) NULL, vc varchar(10) NOT NULL, "
    "bn binary(4) NOT NULL, dec decimal(38,10) NOT NULL, g uniqueidentifier NOT NULL, "
    "d date NOT NULL, t time(3) NOT NULL, dt2 datetime2 NOT NULL, dto datetimeoffset(2) NULL)\n"
    "INSERT INTO dbo.W VALUES (7, NULL, 255, -2, 9000000000, 1, NULL, 1.5, 2.25, NULL, "
    "922337203685477.5807, 12.3456, -214748.3648, 1.5, '2023-03-17 01:00:00', NULL, "
    "'2023-03-17 01:00:29.998', '2023-03-17 01:00:30', 'ab', N'x', 'v', 0x0102, "
    "1234567890123456789012345678.1234567890, '6F9619FF-8B86-D011-B42D-00C04FC964FF', "
    "'2024-01-02', '13:45:30.1234567', '2024-01-02 13:45:30.1234567', "
    "'2024-01-02 08:00:00.125 +08:00')";

} // namespace

TEST(SandboxWireTypes, TableColumnsAtEachVersion)
{
    SandboxProcess sandbox;
    TestConnection setup(sandbox.connectionString("sa", sandbox.options().saPassword, "tempdb"));
    ASSERT_TRUE(setup.connected());
    const TestResult created = setup.execute(TableScript);
    ASSERT_TRUE(created.ok) << created.describe();

    // Columns 0-23: the same at every version.
    const Expected common[] = {
        {0x38, 0, -1, -1, false, "7"},                    // int NOT NULL: INT4
        {0x26, 4, -1, -1, true, std::nullopt},            // int NULL: INTN(4)
        {0x30, 0, -1, -1, false, "255"},                  // INT1
        {0x34, 0, -1, -1, false, "-2"},                   // INT2
        {0x7F, 0, -1, -1, false, "9000000000"},           // INT8
        {0x32, 0, -1, -1, false, "1"},                    // BIT
        {0x68, 1, -1, -1, true, std::nullopt},            // BITN
        {0x3B, 0, -1, -1, false, "0x0000C03F"},           // FLT4 1.5
        {0x3E, 0, -1, -1, false, "0x0000000000000240"},   // FLT8 2.25
        {0x6D, 8, -1, -1, true, std::nullopt},            // FLTN(8)
        {0x3C, 0, -1, -1, false, "922337203685477.5807"}, // MONEY, its maximum
        {0x6E, 8, -1, -1, true, "12.3456"},               // MONEYN(8)
        {0x7A, 0, -1, -1, false, "-214748.3648"},         // MONEY4, its minimum
        {0x6E, 4, -1, -1, true, "1.5000"},                // MONEYN(4)
        {0x3D, 0, -1, -1, false, "0xC8AF0000C07A1000"},   // DATETIME: days, ticks
        {0x6F, 8, -1, -1, true, std::nullopt},            // DATETIMN(8)
        {0x3A, 0, -1, -1, false, "0xC8AF3C00"},           // DATETIM4: 01:00
        {0x6F, 4, -1, -1, true, "0xC8AF3D00"},            // DATETIMN(4): 01:01
        {0xAF, 5, -1, -1, false, "ab   "},                // BIGCHAR, padded
        {0xEF, 8, -1, -1, true, "x   "},                  // NCHAR, padded
        {0xE7, 20, -1, -1, false, "v"},                   // varchar as nvarchar
        {0xAD, 4, -1, -1, false, "0x01020000"},           // BIGBINARY, padded
        {0x6A, 17, 38, 10, false, "1234567890123456789012345678.1234567890"}, // 38 digits
        {0x24, 16, -1, -1, false, "0xFF19966F868B11D0B42D00C04FC964FF"},      // GUID
    };
    // Columns 24-27: their own types from 7.3, nvarchar of their text form before.
    const Expected since73[] = {
        {0x28, 0, -1, -1, false, "0x46460B"},          // DATEN: days since 0001-01-01
        {0x29, 0, -1, 3, false, "0x0BC5F302"},         // TIMEN(3): 13:45:30.123
        {0x2A, 0, -1, 7, false, "0x870F41527346460B"}, // DATETIME2N(7): 100 ns kept
        {0x2B, 0, -1, 2, true, "0x0D000046460BE001"},  // UTC 00:00:00.13, +480 min
    };
    const Expected before73[] = {
        {0xE7, 20, -1, -1, false, "2024-01-02"},
        {0xE7, 24, -1, -1, false, "13:45:30.123"},
        {0xE7, 54, -1, -1, false, "2024-01-02 13:45:30.1234567"},
        {0xE7, 58, -1, -1, true, "2024-01-02 08:00:00.13 +08:00"},
    };
    for (uint32_t version : Versions) {
        const FirstResult r = firstResult(rawQuery(sandbox, version, "SELECT * FROM dbo.W"));
        ASSERT_EQ(r.columns.size(), 28u) << versionName(version);
        for (size_t i = 0; i < std::size(common); ++i)
            expectColumn(r, i, common[i], versionName(version) + " column " + std::to_string(i));
        for (size_t i = 0; i < 4; ++i)
            expectColumn(r, 24 + i, version >= 0x73000000 ? since73[i] : before73[i],
                         versionName(version) + " column " + std::to_string(24 + i));
    }
}

TEST(SandboxWireTypes, ConstantsAndExpressions)
{
    SandboxProcess sandbox;
    struct Case
    {
        const char* select;
        Expected expected;
    } cases[] = {
        // A constant is not nullable; an expression is.
        {"SELECT 1", {0x38, 0, -1, -1, false, "1"}},
        {"SELECT 1 + 1", {0x26, 4, -1, -1, true, "2"}},
        {"SELECT CAST(NULL AS int)", {0x26, 4, -1, -1, true, std::nullopt}},
        {"SELECT ISNULL(CAST(NULL AS int), 0)", {0x38, 0, -1, -1, false, "0"}},
        {"SELECT GETDATE()", {0x3D, 0, -1, -1, false, std::nullopt}},
        // Integer constants beyond int are numeric of their digits; so is any constant with a
        // decimal point, whatever its length.
        {"SELECT 2147483648", {0x6A, 9, 10, 0, false, "2147483648"}},
        {"SELECT 2147483649/2", {0x6A, 9, 16, 6, true, "1073741824.500000"}},
        {"SELECT 0.1 + 0.2", {0x6A, 5, 2, 1, true, "0.3"}},
        {"SELECT 12345678901234567890.123456789",
         {0x6A, 17, 29, 9, false, "12345678901234567890.123456789"}},
        {"SELECT CAST(1 AS money) / 3", {0x6E, 8, -1, -1, true, "0.3333"}},
        {"SELECT CAST(10 AS decimal(5,2)) * CAST(3.333 AS decimal(6,3))",
         {0x6A, 9, 12, 5, true, "33.33000"}},
        {"SELECT CAST(2 AS decimal(38,0)) / CAST(3 AS decimal(38,0))",
         {0x6A, 17, 38, 6, true, "0.666667"}},
        // sql_variant: the base type (INT4, NVARCHAR) inside.
        {"SELECT SERVERPROPERTY('EngineEdition')", {0x62, 8009, -1, -1, true, "38:3"}},
        {"SELECT SERVERPROPERTY('Collation')",
         {0x62, 8009, -1, -1, true, "E7(256):Chinese_PRC_CI_AS"}},
        {"SELECT SERVERPROPERTY('InstanceName')", {0x62, 8009, -1, -1, true, std::nullopt}},
        {"SELECT CAST(CAST(9000000000 AS bigint) AS sql_variant)",
         {0x62, 8009, -1, -1, true, "7F:9000000000"}},
        {"SELECT CAST(1.5 AS sql_variant)", {0x62, 8009, -1, -1, true, "E7(256):1.5"}},
    };
    for (uint32_t version : Versions) {
        for (const Case& k : cases) {
            FirstResult r = firstResult(rawQuery(sandbox, version, k.select));
            if (std::string(k.select) == "SELECT GETDATE()" && !r.row.empty())
                r.row[0] = std::nullopt; // the clock's value is not this test's
            expectColumn(r, 0, k.expected, versionName(version) + ": " + k.select);
        }
    }
}

TEST(SandboxWireTypes, DecimalOverflowIs8115)
{
    SandboxProcess sandbox;
    const char* overflowing[] = {
        "SELECT 99999999999999999999999999999999999999 + 1",
        "SELECT CAST(12345.6 AS numeric(5,1))",
        "SELECT CAST(922337203685477.5807 AS money) + 1",
        "SELECT CAST(1E20 AS money)",
    };
    for (const char* sql : overflowing) {
        const FirstResult r = firstResult(rawQuery(sandbox, 0x74000004, sql));
        EXPECT_EQ(r.error, 8115) << sql;
        EXPECT_NE(r.errorText.find("Arithmetic overflow error converting "), std::string::npos)
            << sql << ": " << r.errorText;
    }
    const FirstResult digits = firstResult(
        rawQuery(sandbox, 0x74000004, "SELECT 123456789012345678901234567890123456789"));
    EXPECT_EQ(digits.error, 1007);
}

namespace {

std::string withVersion(std::string connection, const std::string& version)
{
    const std::string key = "TDS_Version=7.4";
    const size_t at = connection.find(key);
    EXPECT_NE(at, std::string::npos);
    return connection.replace(at, key.size(), "TDS_Version=" + version);
}

} // namespace

TEST(SandboxWireTypes, ValuesThroughFreeTdsAtEachVersion)
{
    SandboxProcess sandbox;
    struct Case
    {
        const char* select;
        std::string expected;
    } cases[] = {
        {"SELECT 2147483649/2", "1073741824.500000"},
        {"SELECT CAST(12345678901234567890.12345 AS numeric(25,5))", "12345678901234567890.12345"},
        {"SELECT CAST(123456789012345678901234567890 AS numeric(38,0)) * 10",
         "1234567890123456789012345678900"},
        {"SELECT CAST('-98765432109876543210.5' AS decimal(30,2))", "-98765432109876543210.50"},
        {"SELECT CAST(922337203685477.5807 AS money)", "922337203685477.5807"},
        {"SELECT CAST(-1234.5 AS smallmoney)", "-1234.5000"},
        {"SELECT CAST(CAST(123456789.125 AS money) AS decimal(20,2))", "123456789.13"},
        {"SELECT CAST('2024-01-02 13:45:30.1234567' AS datetime2(7))",
         "2024-01-02 13:45:30.1234567"},
        {"SELECT CAST('2024-01-02 13:45:59.999' AS smalldatetime)", "2024-01-02 13:46:00"},
        {"SELECT CAST('2024-01-02' AS date)", "2024-01-02"},
        {"SELECT CAST('2024-01-02 08:00:00.125 +08:00' AS datetimeoffset(2))",
         "2024-01-02 08:00:00.13 +08:00"},
        {"SELECT CAST('13:45:30.1234567' AS time(7))", "13:45:30.1234567"},
        {"SELECT CAST('ab' AS char(4)) + '|'", "ab  |"},
        {"SELECT LEN(REPLICATE(N'x', 5000))", "4000"},
        {"SELECT LEN(REPLICATE('x', 9000))", "8000"},
        {"SELECT LEN(REPLICATE(CAST(N'x' AS nvarchar(max)), 100000))", "100000"},
        {"SELECT LEN(REPLICATE(N'ab', 3000) + CAST(REPLICATE(N'c', 3000) AS nvarchar(max)))",
         "7000"},
        {"SELECT DATALENGTH(CAST(REPLICATE(CAST(0x01 AS varbinary(max)), 1) AS varbinary(max)))",
         "1"},
        {"SELECT LEN(SUBSTRING(REPLICATE(CAST(N'x' AS nvarchar(max)), 10000), 1, 9000))", "9000"},
        {"SELECT LEFT(CAST('abc' AS char(5)), 4) + '|'", "abc |"},
        // char goes out in code page 936: six bytes hold the two characters and two blanks.
        {"SELECT CAST(N'账套' AS char(6))", "账套  "},
        {"SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128))", "15.0.2000.5"},
    };
    for (const std::string version : {"7.1", "7.2", "7.3", "7.4"}) {
        TestConnection c(
            withVersion(sandbox.connectionString("sa", sandbox.options().saPassword), version));
        ASSERT_TRUE(c.connected()) << version;
        for (const Case& k : cases) {
            const TestResult r = c.execute(k.select);
            ASSERT_TRUE(r.ok) << version << ": " << k.select << "\n" << r.describe();
            ASSERT_EQ(r.rows.size(), 1u) << version << ": " << k.select;
            EXPECT_EQ(r.rows[0].at(0), k.expected) << version << ": " << k.select;
        }
        // sql_variant read by the driver as its base type's text.
        const TestResult edition = c.execute("SELECT SERVERPROPERTY('EngineEdition'), "
                                             "SERVERPROPERTY('ProductLevel')");
        ASSERT_TRUE(edition.ok) << version << "\n" << edition.describe();
        EXPECT_EQ(edition.rows.at(0), (std::vector<std::optional<std::string>>{"3", "RTM"}))
            << version;
    }
}
