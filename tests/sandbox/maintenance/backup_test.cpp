// BACKUP DATABASE through the engine: message sequences, appending sets, errors, progress,
// cancellation and a dropped connection.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace sandbox::testing;

namespace {

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override { createSampleDatabase(h, "Shop"); }
    std::string backupPath(const std::string& name = "shop.bak") const
    {
        return (h.root() / name).string();
    }
    Recorded backup(const std::string& path, const std::string& options = "")
    {
        return h.run("BACKUP DATABASE [Shop] TO DISK = " + literal(path) +
                     (options.empty() ? "" : " WITH " + options));
    }
    size_t setCount(const std::string& path)
    {
        const auto r = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(path));
        return r.results.empty() ? 0 : r.results[0].rows.size();
    }

    EngineBed h;
};

TEST_F(BackupTest, WithStatsReportsProgressThenPagesThenSummaryInServerOrder)
{
    const auto r = backup(backupPath(), "NOINIT, STATS = 10");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.numbers(), (std::vector<int>{3211, 3211, 3211, 3211, 3211, 3211, 3211, 3211, 3211,
                                             4035, 3211, 4035, 3014}));
    EXPECT_EQ(r.messages[0].text, "10 percent processed.");
    EXPECT_EQ(r.messages[8].text, "90 percent processed.");
    EXPECT_EQ(r.messages[9].text,
              "Processed 289 pages for database 'Shop', file 'Shop' on file 1.");
    EXPECT_EQ(r.messages[10].text, "100 percent processed.");
    EXPECT_EQ(r.messages[11].text,
              "Processed 2 pages for database 'Shop', file 'Shop_log' on file 1.");
    EXPECT_TRUE(std::regex_match(
        r.messages[12].text,
        std::regex(
            R"(BACKUP DATABASE successfully processed 291 pages in \d+\.\d{3} seconds \(\d+\.\d{3} MB/sec\)\.)")))
        << r.messages[12].text;
    for (const auto& m : r.messages)
        EXPECT_EQ(m.severity, 0) << m.number; // severity 10 goes out as class 0
}

TEST_F(BackupTest, EachProgressMessageIsFollowedByDoneMoreAndFlush)
{
    const auto r = backup(backupPath(), "STATS = 25");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.count(3211), 4);
    size_t progressSeen = 0;
    for (size_t i = 0; i + 2 < r.events.size(); ++i) {
        if (r.events[i] != Recorded::Event::Message)
            continue;
        ++progressSeen;
        if (progressSeen > 4)
            break;
        EXPECT_EQ(r.events[i + 1], Recorded::Event::Done);
        EXPECT_EQ(r.events[i + 2], Recorded::Event::Flush);
    }
    ASSERT_FALSE(r.dones.empty());
    EXPECT_TRUE(r.dones.front().status & sandbox::DoneMore);
}

TEST_F(BackupTest, StatsIntervalsThatDoNotDivideAHundredStillEndAtAHundred)
{
    const auto r = backup(backupPath(), "STATS = 30");
    ASSERT_TRUE(r.ok()) << r.describe();
    std::vector<std::string> progress;
    for (const auto& m : r.messages)
        if (m.number == 3211)
            progress.push_back(m.text);
    EXPECT_EQ(progress,
              (std::vector<std::string>{"30 percent processed.", "60 percent processed.",
                                        "90 percent processed.", "100 percent processed."}));
}

TEST_F(BackupTest, WithoutStatsSendsOnlyPagesAndSummary)
{
    const auto r = backup(backupPath());
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.numbers(), (std::vector<int>{4035, 4035, 3014}));
}

TEST_F(BackupTest, NoInitAppendsSetsAndInitStartsOver)
{
    const std::string path = backupPath();
    ASSERT_TRUE(backup(path).ok());
    const auto second = backup(path, "NOINIT");
    ASSERT_TRUE(second.ok()) << second.describe();
    EXPECT_EQ(second.messages[0].text,
              "Processed 289 pages for database 'Shop', file 'Shop' on file 2.");
    EXPECT_EQ(setCount(path), 2u);
    ASSERT_TRUE(backup(path, "INIT").ok());
    EXPECT_EQ(setCount(path), 1u);
}

TEST_F(BackupTest, BackupFileStartsWithItsOwnMagic)
{
    ASSERT_TRUE(backup(backupPath()).ok());
    std::ifstream in(backupPath(), std::ios::binary);
    std::string head(23, '\0');
    in.read(head.data(), 23);
    EXPECT_EQ(head, "CORVANE-SANDBOX-BACKUP\n");
}

TEST_F(BackupTest, FailuresSendTheCauseThen3013)
{
    fs::create_directories(h.root() / "a-folder");
    {
        std::ofstream(h.root() / "notes.txt") << "not a backup";
    }
    auto& clerk = h.newSession("clerk", false);
    struct Case
    {
        const char* name;
        std::function<Recorded()> run;
        int cause;
        std::string causeText;
        int causeSeverity;
    };
    const std::string missingFolder = (h.root() / "no-such-folder" / "x.bak").string();
    const std::string folder = (h.root() / "a-folder").string();
    const std::string notes = (h.root() / "notes.txt").string();
    const std::vector<Case> cases = {
        {"missing folder", [&] { return backup(missingFolder); }, 3201,
         "Cannot open backup device '" + missingFolder +
             "'. Operating system error 3(The system cannot find the path specified.).",
         16},
        {"path is a directory", [&] { return backup(folder); }, 3201,
         "Cannot open backup device '" + folder + "'. Operating system error 5(Access is denied.).",
         16},
        {"not a backup file", [&] { return backup(notes); }, 3241,
         "The media family on device '" + notes +
             "' is incorrectly formed. SQL Server cannot process this media family.",
         16},
        {"unknown database",
         [&] { return h.run("BACKUP DATABASE [Nope] TO DISK = " + literal(backupPath("n.bak"))); },
         911, "Database 'Nope' does not exist. Make sure that the name is entered correctly.", 16},
        {"tempdb",
         [&] { return h.run("BACKUP DATABASE tempdb TO DISK = " + literal(backupPath("t.bak"))); },
         3147, "Backup and restore operations are not allowed on database tempdb.", 16},
        {"not sysadmin",
         [&] {
             return h.run(clerk,
                          "BACKUP DATABASE [Shop] TO DISK = " + literal(backupPath("c.bak")));
         },
         262, "BACKUP DATABASE permission denied in database 'Shop'.", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = c.run();
        ASSERT_EQ(r.numbers(), (std::vector<int>{c.cause, 3013})) << r.describe();
        EXPECT_EQ(r.messages[0].text, c.causeText);
        EXPECT_EQ(r.messages[0].severity, c.causeSeverity);
        EXPECT_EQ(r.messages[1].text, "BACKUP DATABASE is terminating abnormally.");
        EXPECT_EQ(r.messages[1].severity, 16);
        EXPECT_EQ(r.outcome.kind, sandbox::BatchOutcome::Error);
    }
    EXPECT_FALSE(fs::exists(backupPath("c.bak")));
    std::ifstream in(notes);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "not a backup"); // a foreign file is never overwritten without FORMAT
}

TEST_F(BackupTest, PercentCompleteIsVisibleFromAnotherSessionWhileItRuns)
{
    const std::string path = backupPath();
    auto& monitor = h.newSession("sa", true);
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        const auto r = backup(path, "STATS = 10");
        EXPECT_TRUE(r.ok()) << r.describe();
        finished = true;
    });
    double seen = 0;
    bool sawCommand = false;
    while (!finished) {
        const auto r = h.run(monitor, "SELECT command, percent_complete FROM sys.dm_exec_requests "
                                      "WHERE command LIKE 'BACKUP%'");
        if (r.ok() && !r.results.empty() && !r.results[0].rows.empty()) {
            sawCommand = r.results[0].text(0, "command") == "BACKUP DATABASE";
            if (const auto* p = std::get_if<double>(&r.results[0].rows[0][1]))
                seen = std::max(seen, *p);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    EXPECT_TRUE(sawCommand);
    EXPECT_GT(seen, 0.0);
    EXPECT_LE(seen, 100.0);
}

TEST_F(BackupTest, SandboxDelayStretchesTheRunSoPercentCompleteRisesInSteps)
{
    h.runOk(h.control(), "SANDBOX DELAY N'BACKUP%' 1000");
    auto& monitor = h.newSession("sa", true);
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        const auto r = backup(backupPath());
        EXPECT_TRUE(r.ok()) << r.describe();
        finished = true;
    });
    std::vector<double> seen;
    while (!finished) {
        const auto r = h.run(
            monitor,
            "SELECT percent_complete FROM sys.dm_exec_requests WHERE command = 'BACKUP DATABASE'");
        if (r.ok() && !r.results.empty() && !r.results[0].rows.empty())
            if (const auto* p = std::get_if<double>(&r.results[0].rows[0][0]))
                if (seen.empty() || seen.back() != *p)
                    seen.push_back(*p);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    worker.join();
    EXPECT_GE(seen.size(), 4u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(BackupTest, CancelLeavesTheFileWithoutThePartialSet)
{
    const std::string path = backupPath();
    ASSERT_TRUE(backup(path).ok());
    const auto r =
        h.run(h.sa(), "BACKUP DATABASE [Shop] TO DISK = " + literal(path) + " WITH STATS = 10",
              [](RecordingSink& sink) {
                  sink.onMessage = [](const sandbox::Message& m, RecordingSink& s) {
                      if (m.number == 3211)
                          s.cancel();
                  };
              });
    EXPECT_EQ(r.outcome.kind, sandbox::BatchOutcome::Cancelled) << r.describe();
    EXPECT_EQ(r.count(3014), 0);
    EXPECT_EQ(setCount(path), 1u);

    const std::string fresh = backupPath("fresh.bak");
    const auto c =
        h.run(h.sa(), "BACKUP DATABASE [Shop] TO DISK = " + literal(fresh) + " WITH STATS = 10",
              [](RecordingSink& sink) { sink.cancel(); });
    EXPECT_EQ(c.outcome.kind, sandbox::BatchOutcome::Cancelled) << c.describe();
    EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(BackupTest, DropNextBreaksTheConnectionAfterTheFirstProgressMessage)
{
    h.runOk(h.control(), "SANDBOX DROP NEXT '%BACKUP DATABASE%'");
    const std::string path = backupPath();
    const auto r = backup(path, "STATS = 10");
    EXPECT_TRUE(r.dropped) << r.describe();
    EXPECT_EQ(r.numbers(), (std::vector<int>{3211}));
    EXPECT_FALSE(fs::exists(path));
    // The rule was used up: the next backup runs normally.
    EXPECT_TRUE(backup(path).ok());
}

} // namespace
