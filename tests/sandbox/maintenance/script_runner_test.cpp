// The script runner: GO splitting and error reports.
#include "engine_bed.h"
#include "generator_script.h"
#include "sample_data.h"
#include "server/script_runner.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sandbox::testing;
using sandbox::tools::splitScript;

namespace {

TEST(SplitScript, SplitsAtLinesHoldingOnlyGo)
{
    struct Case
    {
        const char* name;
        std::string script;
        std::vector<std::string> batches;
        std::vector<int> firstLines;
    };
    const std::vector<Case> cases = {
        {"no GO", "SELECT 1\nSELECT 2\n", {"SELECT 1\nSELECT 2\n"}, {1}},
        {"two batches", "SELECT 1\nGO\nSELECT 2", {"SELECT 1\n", "SELECT 2\n"}, {1, 3}},
        {"case and blanks", "A\n  go \t\r\nB\nGo\n", {"A\n", "B\n"}, {1, 3}},
        {"GO inside text is kept",
         "SELECT 'GO'\nPRINT N'go on'\nGOTO x\n",
         {"SELECT 'GO'\nPRINT N'go on'\nGOTO x\n"},
         {1}},
        {"empty batches dropped", "GO\n\nGO\nX\nGO\nGO\n", {"X\n"}, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto batches = splitScript(c.script);
        ASSERT_EQ(batches.size(), c.batches.size());
        for (size_t i = 0; i < batches.size(); ++i) {
            EXPECT_EQ(batches[i].text, c.batches[i]);
            EXPECT_EQ(batches[i].firstLine, c.firstLines[i]);
        }
    }
}

TEST(ScriptRunner, RunsEveryBatchAndReportsTheFirstFailureWithItsLine)
{
    EngineBed h;
    const auto file = h.root() / "seed.sql";
    {
        std::ofstream(file) << "\xEF\xBB\xBF"
                            << "CREATE DATABASE [Seed]\nGO\nCREATE TABLE [Seed].dbo.T (Id int)\n"
                            << "INSERT INTO [Seed].dbo.T (Id) VALUES (1)\nGO\nSELECT * FROM "
                               "[Seed].dbo.Missing\nGO\n"
                            << "CREATE DATABASE [NeverRuns]\n";
    }
    std::string error;
    EXPECT_FALSE(sandbox::runScriptFile(h.engine(), h.sa(), file, error));
    EXPECT_EQ(error.rfind("line 6: Msg 208, Level 16", 0), 0u) << error;
    EXPECT_NE(error.find("Invalid object name 'Seed.dbo.Missing'."), std::string::npos) << error;
    EXPECT_EQ(countRows(h, "Seed", "dbo", "T"), 1);
    EXPECT_EQ(
        h.runOk("SELECT name FROM sys.databases WHERE name = N'NeverRuns'").results[0].rows.size(),
        0u);

    EXPECT_FALSE(sandbox::runScriptFile(h.engine(), h.sa(), h.root() / "missing.sql", error));
    EXPECT_NE(error.find("missing.sql"), std::string::npos);
}

TEST(ScriptRunner, RunsAScriptInTheFormOfSqlServersGenerator)
{
    EngineBed h;
    using corvane::testing::GeneratorForm;
    for (const GeneratorForm form :
         {GeneratorForm::EnterpriseManager, GeneratorForm::ManagementStudio}) {
        std::string script;
        for (const std::string& line : corvane::testing::generatorScriptLines(form))
            script += line + "\r\n";
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            std::string error;
            ASSERT_TRUE(sandbox::tools::runScript(h.engine(), h.sa(), script, error)) << error;
            h.runOk("INSERT INTO dbo.ZTDB (dbname, ztname) VALUES (N'ZT001', N'一')");
            EXPECT_EQ(countRows(h, "master", "dbo", "ZTDB"), 1) << "the old table was dropped";
        }
    }
    // A failing IF branch is reported with its line in the script.
    std::string error;
    EXPECT_FALSE(sandbox::tools::runScript(
        h.engine(), h.sa(),
        "SELECT 1\nGO\nIF 1 = 1\nBEGIN\n  RAISERROR(N'stop %d', 16, 1, 7)\nEND\n", error));
    EXPECT_EQ(error.rfind("line 5: Msg 50000, Level 16, State 1: stop 7", 0), 0u) << error;
}

} // namespace
