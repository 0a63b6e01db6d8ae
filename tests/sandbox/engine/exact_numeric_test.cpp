// decimal and money arithmetic: SQL Server's result precision and scale for + - * / %, values
// exact to 38 digits (rounded half away from zero), and 8115 where they do not fit.
#include "engine_bed.h"

namespace sandbox::testing {
namespace {

class ExactNumeric : public EngineFixture
{
};

TEST_F(ExactNumeric, ResultPrecisionScaleAndValue)
{
    struct Case
    {
        const char* expression;
        SqlType type;
        int precision;
        int scale;
        const char* text;
    } cases[] = {
        {"1.5 + 2.25", SqlType::Decimal, 4, 2, "3.75"},
        {"1.5 - 2.25", SqlType::Decimal, 4, 2, "-0.75"},
        {"-1.5 * 2.25", SqlType::Decimal, 6, 3, "-3.375"},
        {"10.0 / 4", SqlType::Decimal, 8, 6, "2.500000"},
        {"1 / 3.0", SqlType::Decimal, 8, 6, "0.333333"},
        {"2.0 / 3", SqlType::Decimal, 7, 6, "0.666667"},
        {"-2.0 / 3", SqlType::Decimal, 7, 6, "-0.666667"},
        {"7.5 % 2", SqlType::Decimal, 2, 1, "1.5"},
        {"-7.5 % 2", SqlType::Decimal, 2, 1, "-1.5"},
        {"2147483649 / 2", SqlType::Decimal, 16, 6, "1073741824.500000"},
        {"2147483647 + 1", SqlType::Int, 0, 0, nullptr}, // int arithmetic: 8115
        {"2147483648 + 1", SqlType::Decimal, 11, 0, "2147483649"},
        // Beyond 38 digits of precision, * and / keep the integral part and give up scale (at
        // least 6 digits of it)...
        {"CAST(1 AS decimal(38,10)) * CAST(1 AS decimal(38,10))", SqlType::Decimal, 38, 6,
         "1.000000"},
        {"CAST(2 AS decimal(38,0)) / CAST(3 AS decimal(38,0))", SqlType::Decimal, 38, 6,
         "0.666667"},
        {"CAST(1 AS decimal(20,10)) / CAST(3 AS decimal(20,2))", SqlType::Decimal, 38, 26,
         "0.33333333333333333333333333"},
        // ... + and - keep max(p1 - s1, p2 - s2) integral digits.
        {"CAST(1.23 AS decimal(38,20)) + CAST(1 AS decimal(38,0))", SqlType::Decimal, 38, 0, "2"},
        {"CAST(1.25 AS decimal(30,20)) + CAST(1 AS decimal(10,0))", SqlType::Decimal, 31, 20,
         "2.25000000000000000000"},
        {"CAST(12.345 AS decimal(5,3)) * 1000000000000000000000000000000", SqlType::Decimal, 37, 3,
         "12345000000000000000000000000000.000"},
        {"99999999999999999999999999999999999999 - 1", SqlType::Decimal, 38, 0,
         "99999999999999999999999999999999999998"},
        // money: money with money or an integer is money, with decimal it is decimal.
        {"CAST(10 AS money) / 3", SqlType::Money, 19, 4, "3.33"},
        {"CAST(1.5 AS money) * CAST(2.5 AS money)", SqlType::Money, 19, 4, "3.75"},
        {"CAST(1.5 AS smallmoney) + 1", SqlType::SmallMoney, 10, 4, "2.50"},
        {"CAST(1.5 AS money) + 0.25", SqlType::Decimal, 20, 4, "1.7500"},
        {"ROUND(CAST(2.345 AS decimal(5,3)), 2)", SqlType::Decimal, 5, 3, "2.350"},
        {"ROUND(-2.345, 2)", SqlType::Decimal, 4, 3, "-2.350"},
        {"FLOOR(CAST(-2.5 AS decimal(3,1)))", SqlType::Decimal, 3, 0, "-3"},
        {"CEILING(2.1)", SqlType::Decimal, 2, 0, "3"},
        {"ABS(-12345678901234567890.5)", SqlType::Decimal, 21, 1, "12345678901234567890.5"},
    };
    for (const Case& k : cases) {
        const std::string sql = std::string("SELECT ") + k.expression;
        const Recorded r = run(sql);
        if (!k.text) {
            EXPECT_EQ(r.errors(), std::vector<int32_t>{8115}) << k.expression;
            continue;
        }
        ASSERT_TRUE(r.errors().empty()) << k.expression << ": " << r.firstError()->text;
        const Column& c = r.result().columns.at(0);
        EXPECT_EQ(c.type, k.type) << k.expression;
        if (k.type == SqlType::Decimal) {
            EXPECT_EQ(c.precision, k.precision) << k.expression;
            EXPECT_EQ(c.scale, k.scale) << k.expression;
        }
        const Recorded text =
            runOk("SELECT CAST(" + std::string(k.expression) + " AS nvarchar(60))");
        EXPECT_EQ(textOf(text.scalar()), k.text) << k.expression;
    }
}

TEST_F(ExactNumeric, SumsOfLargeValuesStayExact)
{
    runOk("CREATE TABLE ledger (amount decimal(38,2) NOT NULL, fee money NOT NULL)");
    runOk("INSERT ledger VALUES (12345678901234567890123456789012.34, 0.0001), "
          "(0.01, 922337203685.4775), (-0.02, 1)");
    const Recorded r = runOk("SELECT SUM(amount), AVG(amount), SUM(fee), AVG(fee) FROM ledger");
    const auto& cols = r.result().columns;
    EXPECT_EQ(cols[0].precision, 38);
    EXPECT_EQ(cols[0].scale, 2);
    EXPECT_EQ(cols[1].scale, 6);
    EXPECT_EQ(cols[2].type, SqlType::Money);
    const Recorded text =
        runOk("SELECT CAST(SUM(amount) AS nvarchar(50)), CAST(AVG(amount) AS nvarchar(50)), "
              "CAST(CAST(SUM(fee) AS decimal(19,4)) AS nvarchar(30)) FROM ledger");
    EXPECT_EQ(textOf(text.result().rows[0][0]), "12345678901234567890123456789012.33");
    EXPECT_EQ(textOf(text.result().rows[0][1]), "4115226300411522630041152263004.110000");
    EXPECT_EQ(textOf(text.result().rows[0][2]), "922337203686.4776");
    EXPECT_EQ(run("SELECT SUM(amount) * 10000000 FROM ledger").errors(),
              std::vector<int32_t>{8115});
}

TEST_F(ExactNumeric, ConversionsOfLargeValues)
{
    struct Case
    {
        const char* expression;
        const char* text; // nullptr: 8115
    } cases[] = {
        {"CAST('12345678901234567890.123456' AS numeric(25,5))", "12345678901234567890.12346"},
        {"CAST(12345678901234567890.123456 AS numeric(25,5))", "12345678901234567890.12346"},
        {"CAST(123456789012345678901 AS numeric(25,5))", nullptr},
        {"CAST(CAST(922337203685477.5807 AS money) AS numeric(19,4))", "922337203685477.5807"},
        {"CAST(CAST(-922337203685477.5808 AS money) AS nvarchar(30))", "-922337203685477.58"},
        {"CAST(922337203685477.5808 AS money)", nullptr},
        {"CAST(214748.3648 AS smallmoney)", nullptr},
        {"CAST(CAST(123.45678 AS money) AS nvarchar(20))", "123.46"},
        {"CAST(CAST(2.5 AS money) AS int)", "3"},
        {"CAST(CAST(-2.5 AS decimal(3,1)) AS int)", "-2"},
        {"CAST(1e30 AS decimal(38,0))", "1000000000000000019884624838656"},
        {"CAST(12345678901234567890123456789.5 AS float)", "1.23456789012346e+28"},
    };
    for (const Case& k : cases) {
        const Recorded r = run("SELECT CAST(" + std::string(k.expression) + " AS nvarchar(60))");
        if (!k.text) {
            EXPECT_EQ(r.errors(), std::vector<int32_t>{8115}) << k.expression;
            continue;
        }
        ASSERT_TRUE(r.errors().empty()) << k.expression << ": " << r.firstError()->text;
        EXPECT_EQ(textOf(r.scalar()), k.text) << k.expression;
    }
}

} // namespace
} // namespace sandbox::testing
