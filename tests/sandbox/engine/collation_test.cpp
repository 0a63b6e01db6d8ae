// Names and text compare under Chinese_PRC_CI_AS: case-, kana- and width-insensitive,
// accent-sensitive.
#include "engine_bed.h"

#include "engine/util/text.h"

namespace sandbox::testing {
namespace {

class Collation : public EngineFixture
{
};

struct NameCase
{
    const char* first;
    const char* second;
    bool same;
};

const NameCase nameCases[] = {
    {"Äbc", "äbc", true},          // case, with the accent kept
    {"ＴＢ", "tb", true},          // fullwidth letters
    {"ＺＴ００１", "ZT001", true}, // fullwidth digits
    {"abc", "äbc", false},         // accent-sensitive
    {"e", "é", false},
    {"あいう", "アイウ", true}, // hiragana and katakana
    {"ｱｲｳ", "アイウ", true},    // halfwidth katakana
    {"账套", "账套", true},
    {"账套", "帐套", false},
};

TEST_F(Collation, TableNamesInATable)
{
    runOk("CREATE DATABASE [C]");
    runOk("USE [C]");
    int n = 0;
    for (const auto& k : nameCases) {
        std::string schema = "s"; // appended: GCC 12 -O3 warns (-Wrestrict) on "s" + std::to_string
        schema += std::to_string(++n);
        runOk("CREATE SCHEMA " + schema);
        runOk("CREATE TABLE " + schema + "." + text::bracketed(k.first) + " (id int NULL)");
        const Recorded second =
            run("CREATE TABLE " + schema + "." + text::bracketed(k.second) + " (id int NULL)");
        EXPECT_EQ(second.errors(), k.same ? std::vector<int32_t>{2714} : std::vector<int32_t>{})
            << k.first << " / " << k.second;
        // A lookup by the other spelling finds the first table exactly when they are the same.
        const Recorded select = run("SELECT COUNT(*) FROM " + schema + "." +
                                    text::bracketed(k.second) + " WHERE 1 = 0");
        EXPECT_TRUE(select.errors().empty()) << k.second;
    }
}

TEST_F(Collation, DatabaseNamesAndTheCatalogCompareTheSameWay)
{
    for (const auto& k : nameCases) {
        const std::string first = std::string("D_") + k.first;
        const std::string second = std::string("D_") + k.second;
        runOk("CREATE DATABASE " + text::bracketed(first));
        const Recorded created = run("CREATE DATABASE " + text::bracketed(second));
        EXPECT_EQ(created.errors(), k.same ? std::vector<int32_t>{1801} : std::vector<int32_t>{})
            << first << " / " << second;
        const Recorded found =
            runOk("SELECT name FROM sys.databases WHERE name = " + text::unicodeLiteral(second) +
                  " ORDER BY name");
        ASSERT_EQ(found.result().rows.size(), 1u) << second;
        EXPECT_EQ(textOf(found.result().rows[0][0]), k.same ? first : second);
        runOk("DROP DATABASE " + text::bracketed(first));
        if (!k.same)
            runOk("DROP DATABASE " + text::bracketed(second));
    }
}

TEST_F(Collation, ValuesKeysAndLike)
{
    runOk("CREATE DATABASE [C]");
    runOk("USE [C]");
    runOk("CREATE TABLE dbo.K (code nvarchar(20) NOT NULL PRIMARY KEY)");
    runOk("INSERT INTO dbo.K VALUES (N'ＡＢ１')");
    EXPECT_EQ(run("INSERT INTO dbo.K VALUES (N'ab1')").errors(), std::vector<int32_t>{2627});
    runOk("INSERT INTO dbo.K VALUES (N'áb1')");
    EXPECT_EQ(intOf(runOk("SELECT COUNT(*) FROM dbo.K WHERE code LIKE N'ab%'").scalar()), 1);
    EXPECT_EQ(intOf(runOk("SELECT COUNT(*) FROM dbo.K WHERE code = N'Ab1'").scalar()), 1);
    EXPECT_EQ(intOf(runOk("SELECT CHARINDEX(N'ｂ', N'ＡＢ')").scalar()), 2);
}

} // namespace
} // namespace sandbox::testing
