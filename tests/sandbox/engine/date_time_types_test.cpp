// date, time(n), datetime2(n), datetimeoffset(n) and smalldatetime: conversions, rounding, range
// errors, comparisons, and values (with decimals, money and char) kept across a reopen.
#include "engine_bed.h"

namespace sandbox::testing {
namespace {

class DateTimeTypes : public EngineFixture
{
};

TEST_F(DateTimeTypes, ConversionsAndRounding)
{
    struct Case
    {
        const char* expression;
        const char* text; // nullptr: `error`
        int32_t error = 0;
    } cases[] = {
        {"CAST('2024-01-02 13:45:30.1234567' AS datetime2)", "2024-01-02 13:45:30.1234567"},
        {"CAST('2024-01-02 13:45:30.12345678' AS datetime2)", "2024-01-02 13:45:30.1234568"},
        {"CAST('2024-01-02 13:45:30.125' AS datetime2(2))", "2024-01-02 13:45:30.13"},
        {"CAST('20240102 13:45' AS datetime2(0))", "2024-01-02 13:45:00"},
        {"CAST('13:45:30.5' AS time(1))", "13:45:30.5"},
        {"CAST('1:45PM' AS time(0))", "13:45:00"},
        {"CAST('2024-01-02T13:45:30+08:00' AS datetimeoffset(0))", "2024-01-02 13:45:30 +08:00"},
        {"CAST('2024-01-02 13:45:30' AS datetimeoffset(0))", "2024-01-02 13:45:30 +00:00"},
        {"CAST(CAST('2024-01-02 13:45:30 -05:30' AS datetimeoffset) AS datetime2(0))",
         "2024-01-02 13:45:30"},
        {"CAST(CAST('2024-01-02 13:45:30.997' AS datetime) AS datetime2(3))",
         "2024-01-02 13:45:30.997"},
        {"CAST(CAST('2024-01-02 13:45:30.1234567' AS datetime2) AS datetime)",
         "2024-01-02 13:45:30.123"},
        {"CAST(CAST('2024-01-02 13:45:30' AS datetime2) AS date)", "2024-01-02"},
        {"CAST(CAST('2024-01-02 13:45:30.25' AS datetime2) AS time(2))", "13:45:30.25"},
        {"CAST(CAST('2024-01-02' AS date) AS datetime)", "2024-01-02 00:00:00.000"},
        {"CAST('0001-01-01' AS date)", "0001-01-01"},
        {"CAST('9999-12-31 23:59:59.9999999' AS datetime2)", "9999-12-31 23:59:59.9999999"},
        {"CAST('2024-01-02 23:59:29.998' AS smalldatetime)", "2024-01-02 23:59:00"},
        {"CAST('2024-01-02 23:59:30' AS smalldatetime)", "2024-01-03 00:00:00"},
        {"CAST('2024-02-30' AS date)", nullptr, 241},
        {"CAST('2024-01-02 25:00' AS datetime2)", nullptr, 241},
        {"CAST('2079-06-07' AS smalldatetime)", nullptr, 242},
        {"CAST('1752-12-31' AS datetime)", nullptr, 242},
        {"CAST(5 AS date)", nullptr, 529},
        {"CAST('2024-01-02' AS date) + 1", nullptr, 206},
    };
    for (const Case& k : cases) {
        const Recorded r = run("SELECT CAST(" + std::string(k.expression) + " AS nvarchar(40))");
        if (!k.text) {
            EXPECT_EQ(r.errors(), std::vector<int32_t>{k.error}) << k.expression;
            continue;
        }
        ASSERT_TRUE(r.errors().empty()) << k.expression << ": " << r.firstError()->text;
        EXPECT_EQ(textOf(r.scalar()), k.text) << k.expression;
    }
    EXPECT_EQ(run("SELECT CAST('1752-12-31' AS datetime)").firstError()->text,
              "The conversion of a varchar data type to a datetime data type resulted in an "
              "out-of-range value.");
}

TEST_F(DateTimeTypes, ComparisonsAcrossTypesAndOffsets)
{
    struct Case
    {
        const char* condition;
        bool holds;
    } cases[] = {
        {"CAST('2024-01-02 10:00 +02:00' AS datetimeoffset) = "
         "CAST('2024-01-02 08:00 +00:00' AS datetimeoffset)",
         true},
        {"CAST('2024-01-02 13:45:30.1234567' AS datetime2) > "
         "CAST('2024-01-02 13:45:30.1234566' AS datetime2)",
         true},
        {"CAST('2024-01-02' AS date) = CAST('2024-01-02 00:00' AS datetime)", true},
        {"CAST('2024-01-02' AS date) < '2024-01-03'", true},
        {"CAST('13:00' AS time) > CAST('12:59:59.9999999' AS time)", true},
        {"CAST('2024-01-02 13:45' AS smalldatetime) = CAST('2024-01-02 13:45' AS datetime)", true},
    };
    for (const Case& k : cases) {
        const Recorded r =
            runOk("SELECT CASE WHEN " + std::string(k.condition) + " THEN 1 ELSE 0 END");
        EXPECT_EQ(intOf(r.scalar()), k.holds ? 1 : 0) << k.condition;
    }
}

TEST_F(DateTimeTypes, NewTypesDecimalsMoneyAndCharSurviveAReopen)
{
    runOk(
        "CREATE TABLE kept (d2 datetime2 NOT NULL, dto datetimeoffset(3) NOT NULL, "
        "dd date NOT NULL, t time(4) NOT NULL, sdt smalldatetime NOT NULL, "
        "big decimal(38,4) NOT NULL, m money NOT NULL, sm smallmoney NOT NULL, c char(3) NOT NULL, "
        "nc nchar(2) NOT NULL, bn binary(3) NOT NULL, "
        "dflt decimal(38,0) NOT NULL DEFAULT 12345678901234567890123456789)");
    runOk("INSERT kept (d2, dto, dd, t, sdt, big, m, sm, c, nc, bn) VALUES "
          "('2024-01-02 13:45:30.1234567', '2024-01-02 13:45:30.123 +08:00', '2024-01-02', "
          "'13:45:30.1234', '2024-01-02 13:45', 1234567890123456789012345678.1234, "
          "-922337203685477.5808, 214748.3647, 'a', N'中', 0x01)");
    reopen();
    const Recorded r = runOk(
        "SELECT CAST(d2 AS nvarchar(40)), CAST(dto AS nvarchar(40)), CAST(dd AS nvarchar(40)), "
        "CAST(t AS nvarchar(40)), CAST(sdt AS nvarchar(40)), CAST(big AS nvarchar(40)), "
        "CAST(CAST(m AS decimal(19,4)) AS nvarchar(40)), CAST(CAST(sm AS decimal(10,4)) AS "
        "nvarchar(40)), c + '|', nc + N'|', CAST(bn AS varbinary(8)), CAST(dflt AS nvarchar(40)) "
        "FROM kept");
    const auto& row = r.result().rows.at(0);
    const std::vector<std::string> expected = {"2024-01-02 13:45:30.1234567",
                                               "2024-01-02 13:45:30.123 +08:00",
                                               "2024-01-02",
                                               "13:45:30.1234",
                                               "2024-01-02 13:45:00",
                                               "1234567890123456789012345678.1234",
                                               "-922337203685477.5808",
                                               "214748.3647",
                                               "a  |",
                                               "中 |",
                                               std::string("\x01\x00\x00", 3),
                                               "12345678901234567890123456789"};
    ASSERT_EQ(row.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(textOf(row[i]), expected[i]) << "column " << i;
    const Recorded all = runOk("SELECT * FROM kept");
    const auto& cols = all.result().columns;
    EXPECT_EQ(cols[0].type, SqlType::DateTime2);
    EXPECT_EQ(cols[0].scale, 7);
    EXPECT_EQ(cols[1].type, SqlType::DateTimeOffset);
    EXPECT_EQ(cols[1].scale, 3);
    EXPECT_EQ(cols[4].type, SqlType::SmallDateTime);
    EXPECT_EQ(cols[6].type, SqlType::Money);
    EXPECT_EQ(cols[7].type, SqlType::SmallMoney);
    EXPECT_TRUE(cols[8].fixedLength && cols[8].ansi);
    EXPECT_TRUE(cols[9].fixedLength && !cols[9].ansi);
    EXPECT_TRUE(cols[10].fixedLength);
}

} // namespace
} // namespace sandbox::testing
