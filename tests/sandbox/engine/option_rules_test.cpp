// Options are carried out or refused: ALTER DATABASE ... SET takes only what the sandbox does
// (the rest is refused as outside the grammar, 102), and a BACKUP that names an option and its
// opposite gets 3031; in both cases nothing in the batch runs.
#include "engine_bed.h"

namespace sandbox::testing {
namespace {

class OptionRules : public EngineFixture
{
};

struct RefusedCase
{
    std::string statement;
    int32_t error;
    const char* text;
};

TEST_F(OptionRules, RefusedBeforeTheBatchRuns)
{
    runOk("CREATE DATABASE [O]");
    const RefusedCase cases[] = {
        {"ALTER DATABASE [O] SET AUTO_CLOSE OFF", 102, "Incorrect syntax near 'AUTO_CLOSE'."},
        {"ALTER DATABASE [O] SET RECOVERY FAST", 102, "Incorrect syntax near 'FAST'."},
        {"ALTER DATABASE [O] SET OFFLINE ONLINE", 102, "Incorrect syntax near 'ONLINE'."},
        {"BACKUP DATABASE [O] TO DISK = N'/tmp/o.bak' WITH INIT, NOINIT", 3031,
         "Option 'noinit' conflicts with option(s) 'init'. Remove the conflicting option and "
         "reissue the statement."},
        {"BACKUP DATABASE [O] TO DISK = N'/tmp/o.bak' WITH NOFORMAT, STATS = 10, FORMAT", 3031,
         "Option 'format' conflicts with option(s) 'noformat'. Remove the conflicting option and "
         "reissue the statement."},
    };
    for (const auto& k : cases) {
        // The CREATE before it in the batch does not run either.
        const Recorded r = run("CREATE DATABASE [NotRun]; " + k.statement);
        ASSERT_EQ(r.errors(), std::vector<int32_t>{k.error}) << k.statement;
        EXPECT_EQ(r.firstError()->text, k.text) << k.statement;
        EXPECT_TRUE(
            runOk("SELECT name FROM sys.databases WHERE name = N'NotRun'").result().rows.empty())
            << k.statement;
    }
    // What the sandbox does is still taken.
    runOk("ALTER DATABASE [O] SET RECOVERY SIMPLE");
    EXPECT_EQ(
        textOf(runOk("SELECT recovery_model_desc FROM sys.databases WHERE name = N'O'").scalar()),
        "SIMPLE");
    runOk("ALTER DATABASE [O] SET SINGLE_USER WITH ROLLBACK IMMEDIATE");
    runOk("ALTER DATABASE [O] SET MULTI_USER");
}

} // namespace
} // namespace sandbox::testing
