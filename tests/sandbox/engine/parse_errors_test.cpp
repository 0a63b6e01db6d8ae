// A batch that does not parse runs nothing and gets SQL Server's syntax errors.
#include "engine_bed.h"

namespace sandbox::testing {
namespace {

class ParseErrors : public EngineFixture
{
};

struct SyntaxCase
{
    std::string batch;
    std::vector<int32_t> errors;
    const char* firstText;
};

TEST_F(ParseErrors, ReportsTheServersErrorsAndRunsNothing)
{
    const std::string name129(129, 'x');
    const std::string name128(128, 'y');
    const SyntaxCase cases[] = {
        {"CREATE DATABASE [A1]; SELECT 'abc",
         {105, 102},
         "Unclosed quotation mark after the character string 'abc'."},
        {"CREATE DATABASE [A1]; SELECT * FROM [abc",
         {105, 102},
         "Unclosed quotation mark after the character string 'abc'."},
        {"CREATE DATABASE [A1]; SELEC 1", {102}, "Incorrect syntax near 'SELEC'."},
        {"CREATE DATABASE [A1]; SELECT * FROM", {156}, "Incorrect syntax near the keyword 'FROM'."},
        {"CREATE DATABASE [A1]\nGO\nSELECT 1", {102}, "Incorrect syntax near 'GO'."},
        {"CREATE DATABASE [A1]; CREATE TABLE t (a int", {102}, "Incorrect syntax near 'int'."},
        {"CREATE DATABASE [A1]; /* unterminated", {113}, "Missing end comment mark '*/'."},
        {"CREATE DATABASE [A1]; CREATE DATABASE []", {1038}, nullptr},
        {"CREATE DATABASE [A1]; CREATE TABLE [" + name129 + "] (a int)", {103}, nullptr},
        // LOCK_TIMEOUT takes milliseconds only.
        {"CREATE DATABASE [A1]; SET LOCK_TIMEOUT ON",
         {156},
         "Incorrect syntax near the keyword 'ON'."},
        {"CREATE DATABASE [A1]; SET LOCK_TIMEOUT N'5'", {102}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        const Recorded r = run(c.batch);
        EXPECT_EQ(r.errors(), c.errors);
        EXPECT_EQ(r.outcome.kind, BatchOutcome::Error);
        ASSERT_TRUE(r.outcome.firstError.has_value());
        EXPECT_EQ(*r.outcome.firstError, c.errors.front());
        if (c.firstText) {
            EXPECT_EQ(r.firstError()->text, c.firstText);
        }
        EXPECT_EQ(r.firstError()->severity, 15);
        ASSERT_EQ(r.dones.size(), 1u);
        EXPECT_EQ(r.dones[0].status, DoneError);
        // Nothing ran: the database of the first statement was not created.
        const Recorded check = runOk("SELECT COUNT(*) FROM sys.databases WHERE name = N'A1'");
        EXPECT_EQ(intOf(check.scalar()), 0);
    }
    // The 103 text quotes the first 128 characters.
    const Recorded tooLong = run("SELECT 1 AS [" + name129 + "]");
    EXPECT_EQ(tooLong.firstError()->text, "The identifier that starts with '" +
                                              std::string(128, 'x') +
                                              "' is too long. Maximum length is 128.");
    // 128 characters are fine.
    runOk("CREATE TABLE [" + name128 + "] (a int)");
}

TEST_F(ParseErrors, ErrorsCarryTheLineOfTheOffendingToken)
{
    const Recorded r = run("SELECT 1\nSELECT 2\nSELECT FROM x");
    ASSERT_NE(r.firstError(), nullptr);
    EXPECT_EQ(r.firstError()->number, 156);
    EXPECT_EQ(r.firstError()->line, 3);
    const Recorded quote = run("SELECT 1\n\nSELECT 'open");
    EXPECT_EQ(quote.messages.at(0).line, 3);
}

TEST_F(ParseErrors, GoAloneIsAnUnknownProcedure)
{
    const Recorded r = run("GO");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{2812});
    EXPECT_EQ(r.firstError()->text, "Could not find stored procedure 'GO'.");
}

TEST_F(ParseErrors, CommentsSemicolonsAndQuotingAreNotErrors)
{
    const Recorded r =
        runOk("-- leading comment\n/* block /* nested */ */ SELECT 'a;b--c' AS [x]]y], "
              "\"q\"\"r\" = 2;;\nSELECT N'it''s'");
    ASSERT_EQ(r.results.size(), 2u);
    EXPECT_EQ(r.result(0).columns[0].name, "x]y");
    EXPECT_EQ(r.result(0).columns[1].name, "q\"r");
    EXPECT_EQ(textOf(r.result(0).rows[0][0]), "a;b--c");
    EXPECT_EQ(textOf(r.result(1).rows[0][0]), "it's");
    ASSERT_EQ(r.dones.size(), 2u);
    EXPECT_EQ(r.dones[0].status, DoneMore | DoneCount);
    EXPECT_EQ(r.dones[1].status, DoneCount);
}

TEST_F(ParseErrors, RuntimeErrorsLetTheBatchContinueUnlessTheyAbortIt)
{
    // 2714 is a statement error: the batch goes on.
    runOk("CREATE TABLE t (a int)");
    Recorded r = run("CREATE TABLE t (a int); SELECT 1");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{2714});
    EXPECT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.outcome.kind, BatchOutcome::Error);
    EXPECT_EQ(r.outcome.firstError, 2714);
    ASSERT_EQ(r.dones.size(), 2u);
    EXPECT_EQ(r.dones[0].status, DoneMore | DoneError);
    // 208 ends the batch, as SQL Server's name resolution errors do.
    r = run("SELECT * FROM nosuch; SELECT 1");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{208});
    EXPECT_EQ(r.firstError()->text, "Invalid object name 'nosuch'.");
    EXPECT_TRUE(r.results.empty());
    ASSERT_EQ(r.dones.size(), 1u);
    EXPECT_EQ(r.dones[0].status, DoneError);
}

} // namespace
} // namespace sandbox::testing
