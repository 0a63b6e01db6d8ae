// Names and values that must survive CREATE / INSERT / SELECT and a restart unchanged.
#include "engine_bed.h"

#include "engine/util/text.h"

namespace sandbox::testing {
namespace {

class RoundTrip : public EngineFixture
{
};

std::string quoteName(const std::string& name)
{
    return text::bracketed(name);
}

std::string literal(const std::string& value)
{
    return text::unicodeLiteral(value);
}

std::string repeatUtf8(const std::string& unit, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

TEST_F(RoundTrip, HostileDatabaseTableAndColumnNames)
{
    const std::vector<std::string> names = {
        "O'Neil",
        "a]b",
        "semi;colon",
        "dash--dash",
        "账套 2024",
        "../../etc",
        "slash/back\\",
        "x\"y",
        "  spaced  ",
        repeatUtf8("账", 123),
        std::string(123, 'm'),
        repeatUtf8("账", 128),
        std::string(128, 'n'),
    };
    int i = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        if (text::utf16Length(name) <= 123) {
            runOk("CREATE DATABASE " + quoteName(name));
        } else {
            // Past 123 characters the log's logical name must be given (it is no longer generated).
            const auto data = std::filesystem::weakly_canonical(dataDir());
            std::string files = " ON (NAME = N'd', FILENAME = ";
            files += literal((data / ("long" + std::to_string(i) + ".mdf")).string());
            files += ") LOG ON (NAME = N'l', FILENAME = ";
            files += literal((data / ("long" + std::to_string(i) + "_log.ldf")).string());
            files += ")";
            runOk("CREATE DATABASE " + quoteName(name) + files);
        }
        runOk("CREATE TABLE " + quoteName(name) + ".dbo." + quoteName(name) + " (" +
              quoteName(name) + " nvarchar(200) NOT NULL, k int)");
        runOk("INSERT INTO " + quoteName(name) + ".dbo." + quoteName(name) + " VALUES (" +
              literal(name) + ", " + std::to_string(i) + ")");
        const Recorded r = runOk("SELECT " + quoteName(name) + ", k FROM " + quoteName(name) +
                                 ".dbo." + quoteName(name));
        ASSERT_EQ(r.result().rows.size(), 1u);
        EXPECT_EQ(r.result().columns[0].name, name);
        EXPECT_EQ(textOf(r.result().rows[0][0]), name);
        const Recorded listed =
            runOk("SELECT name FROM sys.databases WHERE name = " + literal(name));
        ASSERT_EQ(listed.result().rows.size(), 1u);
        // Files stay inside the data directory whatever the name says.
        const Recorded files =
            runOk("SELECT physical_name FROM sys.master_files WHERE database_id = DB_ID(" +
                  literal(name) + ")");
        for (const auto& row : files.result().rows) {
            const auto path = std::filesystem::path(textOf(row[0]));
            EXPECT_EQ(path.parent_path(), std::filesystem::weakly_canonical(dataDir()));
            EXPECT_TRUE(std::filesystem::exists(path));
        }
        ++i;
    }
    reopen();
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const Recorded r = runOk("SELECT k FROM " + quoteName(name) + ".dbo." + quoteName(name));
        ASSERT_EQ(r.result().rows.size(), 1u);
    }
    const Recorded tooLong = run("CREATE DATABASE " + quoteName(repeatUtf8("账", 129)));
    EXPECT_EQ(tooLong.errors(), std::vector<int32_t>{103});
}

// Without NAME for the log, CREATE DATABASE names it "<database>_log", so the database name is
// 123 characters at most (counted in UTF-16 units, as sysname counts).
TEST_F(RoundTrip, GeneratedLogNameLimitsTheDatabaseNameTo123Characters)
{
    const auto data = std::filesystem::weakly_canonical(dataDir());
    const std::string namedLog =
        " ON (FILENAME = " + literal((data / "n.mdf").string()) +
        ") LOG ON (NAME = N'n_log', FILENAME = " + literal((data / "n_log.ldf").string()) + ")";
    const std::string unnamedLog =
        " ON (FILENAME = " + literal((data / "u.mdf").string()) +
        ") LOG ON (FILENAME = " + literal((data / "u_log.ldf").string()) + ")";
    struct Case
    {
        std::string name;
        std::string files;
        bool created;
    };
    const Case cases[] = {
        {std::string(123, 'a'), "", true},       {std::string(124, 'b'), "", false},
        {repeatUtf8("账", 123), "", true},       {repeatUtf8("账", 124), "", false},
        {repeatUtf8("😀", 62), "", false}, // 124 UTF-16 units
        {std::string(128, 'c'), namedLog, true}, {std::string(124, 'd'), unnamedLog, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Recorded r = run("CREATE DATABASE " + quoteName(c.name) + c.files);
        const Recorded listed =
            runOk("SELECT COUNT(*) FROM sys.databases WHERE name = " + literal(c.name));
        EXPECT_EQ(intOf(listed.scalar()), c.created ? 1 : 0);
        if (c.created) {
            EXPECT_TRUE(r.errors().empty());
            continue;
        }
        ASSERT_EQ(r.errors(), std::vector<int32_t>{103});
        EXPECT_EQ(r.firstError()->text, "The identifier that starts with '" +
                                            text::firstUtf16Units(c.name + "_log", 128) +
                                            "' is too long. Maximum length is 128.");
    }
    // The one that was created got the generated name.
    const Recorded log = runOk("SELECT name FROM sys.master_files WHERE database_id = DB_ID(N'" +
                               std::string(123, 'a') + "') AND type = 1");
    EXPECT_EQ(textOf(log.scalar()), std::string(123, 'a') + "_log");
}

TEST_F(RoundTrip, HostileLiterals)
{
    runOk("CREATE TABLE t (id int IDENTITY, s nvarchar(max), v varchar(20))");
    const std::vector<std::string> values = {
        "'", "''", "]", ";", "--", "/*", "a'); DROP TABLE t; --", "中文'字符", ""};
    for (const auto& v : values)
        runOk("INSERT INTO t (s) VALUES (" + literal(v) + ")");
    const Recorded r = runOk("SELECT s FROM t ORDER BY id");
    ASSERT_EQ(r.result().rows.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(textOf(r.result().rows[i][0]), values[i]);
    EXPECT_EQ(r.result().columns[0].maxLength, -1);
}

TEST_F(RoundTrip, LengthsCountUtf16Units)
{
    // A character outside the BMP is two UTF-16 units, as nvarchar counts them.
    const Recorded r = runOk("SELECT N'😀' AS e, LEN(N'a😀')");
    EXPECT_EQ(r.result().columns[0].maxLength, 2);
    EXPECT_EQ(textOf(r.result().rows[0][0]), "😀");
    EXPECT_EQ(intOf(r.result().rows[0][1]), 3);
    runOk("CREATE TABLE w (one nvarchar(1), two nvarchar(2))");
    EXPECT_EQ(run("INSERT w (one) VALUES (N'😀')").errors(), std::vector<int32_t>{8152});
    runOk("INSERT w (two) VALUES (N'😀')");
    EXPECT_EQ(textOf(runOk("SELECT CAST(two AS nvarchar(1)) + N'|' FROM w").scalar()), "|");
}

TEST_F(RoundTrip, EveryColumnType)
{
    runOk("CREATE TABLE typed ("
          "ti tinyint, si smallint, i int, bi bigint, b bit, r real, f float, d decimal(12,3), n "
          "numeric(5), m money, "
          "c char(4), vc varchar(10), nc nchar(3), nv nvarchar(10), dt datetime, dd date, g "
          "uniqueidentifier, vb varbinary(8))");
    runOk("INSERT INTO typed VALUES (255, -32768, -2147483648, 9223372036854775807, 1, 1.5, 2.25, "
          "-123456789.125, 99999, "
          "12.3456, 'ab', 'xyz', N'中', N'文字', '2024-02-29 13:14:15.997', '20240301', "
          "'6F9619FF-8B86-D011-B42D-00C04FC964FF', 0x0A0B)");
    runOk("INSERT INTO typed (i) VALUES (NULL)");
    reopen();
    const Recorded r = runOk("SELECT * FROM typed");
    const auto& cols = r.result().columns;
    const auto& row = r.result().rows.at(0);
    ASSERT_EQ(cols.size(), 18u);
    EXPECT_EQ(cols[0].type, SqlType::TinyInt);
    EXPECT_EQ(intOf(row[0]), 255);
    EXPECT_EQ(cols[1].type, SqlType::SmallInt);
    EXPECT_EQ(intOf(row[1]), -32768);
    EXPECT_EQ(intOf(row[2]), -2147483648LL);
    EXPECT_EQ(intOf(row[3]), 9223372036854775807LL);
    EXPECT_EQ(cols[4].type, SqlType::Bit);
    EXPECT_EQ(intOf(row[4]), 1);
    EXPECT_EQ(cols[5].type, SqlType::Real);
    EXPECT_DOUBLE_EQ(std::get<double>(row[5]), 1.5);
    EXPECT_EQ(cols[6].type, SqlType::Float);
    EXPECT_DOUBLE_EQ(std::get<double>(row[6]), 2.25);
    EXPECT_EQ(cols[7].type, SqlType::Decimal);
    EXPECT_EQ(cols[7].precision, 12);
    EXPECT_EQ(cols[7].scale, 3);
    EXPECT_EQ(intOf(row[7]), -123456789125LL);
    EXPECT_EQ(intOf(row[8]), 99999);
    EXPECT_EQ(cols[9].type, SqlType::Money);
    EXPECT_EQ(cols[9].scale, 4);
    EXPECT_EQ(intOf(row[9]), 123456);
    EXPECT_EQ(cols[10].type, SqlType::NVarChar);
    EXPECT_EQ(cols[10].maxLength, 4);
    EXPECT_TRUE(cols[10].fixedLength && cols[10].ansi); // char: BIGCHAR on the wire
    EXPECT_EQ(textOf(row[10]), "ab  ");
    EXPECT_EQ(textOf(row[11]), "xyz");
    EXPECT_EQ(textOf(row[12]), "中  ");
    EXPECT_EQ(textOf(row[13]), "文字");
    EXPECT_EQ(cols[14].type, SqlType::DateTime);
    const auto dt = std::get<DateTimeValue>(row[14]);
    EXPECT_EQ(dt.days, 45349); // 2024-02-29
    EXPECT_EQ(dt.ticks, (13u * 3600 + 14 * 60 + 15) * 300 + 299);
    EXPECT_EQ(cols[15].type, SqlType::Date);
    EXPECT_EQ(std::get<DateTime2Value>(row[15]).days, 45350);
    EXPECT_EQ(cols[16].type, SqlType::UniqueIdentifier);
    const std::string guid = textOf(row[16]);
    ASSERT_EQ(guid.size(), 16u);
    EXPECT_EQ(static_cast<unsigned char>(guid[0]), 0xFF); // first group little-endian on the wire
    EXPECT_EQ(static_cast<unsigned char>(guid[3]), 0x6F);
    EXPECT_EQ(textOf(row[17]), std::string("\x0A\x0B", 2));
    const auto& nulls = r.result().rows.at(1);
    for (const auto& v : nulls)
        EXPECT_TRUE(isNull(v));
    const Recorded text =
        runOk("SELECT CAST(g AS nvarchar(36)), CONVERT(varchar(23), dt, 121) FROM "
              "typed WHERE i IS NOT NULL");
    EXPECT_EQ(textOf(text.result().rows[0][0]), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(textOf(text.result().rows[0][1]), "2024-02-29 13:14:15.997");
}

TEST_F(RoundTrip, ConversionAndRangeErrors)
{
    runOk("CREATE TABLE c (ti tinyint, i int, d decimal(5,2), s varchar(3), g uniqueidentifier, dt "
          "datetime, vb varbinary(2))");
    struct Case
    {
        const char* insert;
        int32_t error;
    } cases[] = {
        {"INSERT c (ti) VALUES (256)", 220},
        {"INSERT c (i) VALUES ('abc')", 245},
        {"INSERT c (i) VALUES (3000000000)", 8115},
        {"INSERT c (d) VALUES (1234.5)", 8115},
        {"INSERT c (d) VALUES ('x')", 8114},
        {"INSERT c (s) VALUES ('abcd')", 8152},
        {"INSERT c (g) VALUES ('not-a-guid')", 8169},
        {"INSERT c (dt) VALUES ('2023-02-30')", 241},
        {"INSERT c (vb) VALUES ('ab')", 257},
        {"INSERT c (vb) VALUES (0x010203)", 8152},
        {"INSERT c (nosuch) VALUES (1)", 207},
        {"INSERT c VALUES (1, 2)", 213},
        {"INSERT nosuch VALUES (1)", 208},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.insert);
        EXPECT_EQ(run(c.insert).errors(), std::vector<int32_t>{c.error});
    }
    EXPECT_EQ(intOf(runOk("SELECT COUNT(*) FROM c").scalar()), 0);
    EXPECT_EQ(run("INSERT c (i) VALUES ('abc')").firstError()->text,
              "Conversion failed when converting the varchar value 'abc' to data type int.");
    EXPECT_EQ(run("INSERT c (s) VALUES ('abcd')").firstError()->text,
              "String or binary data would be truncated.");
    // Trailing blanks do not count as truncation; numbers in strings convert.
    runOk("INSERT c (s, i, d) VALUES ('ab  ', '42', '1.255')");
    const Recorded r = runOk("SELECT s, i, d FROM c");
    EXPECT_EQ(textOf(r.result().rows[0][0]), "ab "); // cut to the column, as with ANSI_PADDING ON
    EXPECT_EQ(intOf(r.result().rows[0][1]), 42);
    EXPECT_EQ(intOf(r.result().rows[0][2]), 126);
}

} // namespace
} // namespace sandbox::testing
