// RESTORE DATABASE through the engine: round trips with data, sets, MOVE, REPLACE and the
// server's planning errors in its order.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using namespace sandbox::testing;

namespace {

class RestoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createSampleDatabase(h, "Shop");
        bak = (h.root() / "shop.bak").string();
        h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
        original = physicalPaths(h, "Shop");
        ASSERT_EQ(original.size(), 2u);
    }
    std::string moves(const std::string& dataPath, const std::string& logPath) const
    {
        return "MOVE N'Shop' TO " + literal(dataPath) + ", MOVE N'Shop_log' TO " + literal(logPath);
    }
    std::string under(const std::string& name) const { return (h.root() / name).string(); }

    EngineBed h;
    std::string bak;
    std::vector<std::string> original;
};

TEST_F(RestoreTest, RestoreUnderANewNameWithMoveBringsTablesAndRows)
{
    const std::string data = under("copy.mdf"), log = under("copy_log.ldf");
    const auto r = h.run("RESTORE DATABASE [ShopCopy] FROM DISK = " + literal(bak) +
                         " WITH FILE = 1, " + moves(data, log) + ", STATS = 50");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.numbers(), (std::vector<int>{3211, 3211, 4035, 4035, 3014}));
    EXPECT_EQ(r.messages[1].text, "100 percent processed.");
    // The new database's name with the backup's logical file names.
    EXPECT_EQ(r.messages[2].text,
              "Processed 289 pages for database 'ShopCopy', file 'Shop' on file 1.");
    EXPECT_EQ(r.messages[3].text,
              "Processed 2 pages for database 'ShopCopy', file 'Shop_log' on file 1.");
    EXPECT_TRUE(std::regex_match(
        r.messages[4].text,
        std::regex(
            R"(RESTORE DATABASE successfully processed 291 pages in \d+\.\d{3} seconds \(\d+\.\d{3} MB/sec\)\.)")));

    EXPECT_EQ(countRows(h, "ShopCopy", "dbo", "Customer"), 3);
    EXPECT_EQ(countRows(h, "ShopCopy", "sales", "Order"), 2);
    EXPECT_EQ(countRows(h, "Shop", "dbo", "Customer"), 3); // the source is untouched
    EXPECT_NE(h.runOk("SELECT DB_ID(N'ShopCopy') AS id").results[0].integer(0, "id"),
              h.runOk("SELECT DB_ID(N'Shop') AS id").results[0].integer(0, "id"));
    EXPECT_EQ(physicalPaths(h, "ShopCopy"), (std::vector<std::string>{data, log}));
    EXPECT_TRUE(fs::exists(data));
    EXPECT_TRUE(fs::exists(log));
    // The restored database survives a restart of the instance (registered in its catalog).
    h.reopen();
    EXPECT_EQ(countRows(h, "ShopCopy", "dbo", "Customer"), 3);
}

TEST_F(RestoreTest, FileTwoRestoresTheNewerSetAndHeaderOnlyListsBoth)
{
    addCustomer(h, "Shop", 4, "第四位");
    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) + " WITH NOINIT");
    const auto headers = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(bak));
    ASSERT_EQ(headers.results.size(), 1u);
    ASSERT_EQ(headers.results[0].rows.size(), 2u);
    EXPECT_EQ(headers.results[0].integer(0, "Position"), 1);
    EXPECT_EQ(headers.results[0].integer(1, "Position"), 2);
    EXPECT_EQ(headers.results[0].text(1, "DatabaseName"), "Shop");

    h.runOk("RESTORE DATABASE [Second] FROM DISK = " + literal(bak) + " WITH FILE = 2, " +
            moves(under("s.mdf"), under("s.ldf")));
    h.runOk("RESTORE DATABASE [First] FROM DISK = " + literal(bak) + " WITH FILE = 1, " +
            moves(under("f.mdf"), under("f.ldf")));
    EXPECT_EQ(countRows(h, "Second", "dbo", "Customer"), 4);
    EXPECT_EQ(countRows(h, "First", "dbo", "Customer"), 3);

    const auto missing =
        h.run("RESTORE DATABASE [Third] FROM DISK = " + literal(bak) + " WITH FILE = 3");
    EXPECT_EQ(missing.numbers(), (std::vector<int>{4038, 3013})) << missing.describe();
    EXPECT_EQ(missing.messages[0].text, "Cannot find file ID 3 on device '" + bak + "'.");
}

TEST_F(RestoreTest, WithoutMoveWhileTheSourceExistsFailsPerFileThen3119And3013)
{
    const auto r = h.run("RESTORE DATABASE [ShopCopy] FROM DISK = " + literal(bak));
    ASSERT_EQ(r.numbers(), (std::vector<int>{1834, 3156, 1834, 3156, 3119, 3013})) << r.describe();
    EXPECT_EQ(r.messages[0].text,
              "The file '" + original[0] +
                  "' cannot be overwritten.  It is being used by database 'Shop'.");
    EXPECT_EQ(r.messages[1].text,
              "File 'Shop' cannot be restored to '" + original[0] +
                  "'. Use WITH MOVE to identify a valid location for the file.");
    EXPECT_EQ(r.messages[1].state, 4);
    EXPECT_EQ(r.messages[3].text,
              "File 'Shop_log' cannot be restored to '" + original[1] +
                  "'. Use WITH MOVE to identify a valid location for the file.");
    EXPECT_EQ(r.messages[4].text,
              "Problems were identified while planning for the RESTORE statement. Previous "
              "messages provide details.");
    EXPECT_EQ(r.messages[5].text, "RESTORE DATABASE is terminating abnormally.");
    EXPECT_EQ(
        h.run("SELECT name FROM sys.databases WHERE name = N'ShopCopy'").results[0].rows.size(),
        0u);
    // REPLACE does not let a restore take another database's files either.
    EXPECT_EQ(h.run("RESTORE DATABASE [ShopCopy] FROM DISK = " + literal(bak) + " WITH REPLACE")
                  .count(1834),
              2);
}

TEST_F(RestoreTest, WithoutMoveGoesToTheOriginalPathsOnceTheSourceIsGone)
{
    h.runOk("DROP DATABASE [Shop]");
    h.runOk("RESTORE DATABASE [Elsewhere] FROM DISK = " + literal(bak));
    EXPECT_EQ(physicalPaths(h, "Elsewhere"), original);
    EXPECT_EQ(countRows(h, "Elsewhere", "dbo", "Customer"), 3);
}

TEST_F(RestoreTest, ReplaceOverwritesAnotherDatabaseWhichWithout3154Refuses)
{
    createSampleDatabase(h, "Other", 7);
    const auto refused = h.run("RESTORE DATABASE [Other] FROM DISK = " + literal(bak));
    ASSERT_EQ(refused.numbers(), (std::vector<int>{3154, 3013})) << refused.describe();
    EXPECT_EQ(
        refused.messages[0].text,
        "The backup set holds a backup of a database other than the existing 'Other' database.");
    EXPECT_EQ(countRows(h, "Other", "dbo", "Customer"), 7);

    const auto otherPaths = physicalPaths(h, "Other");
    const auto replaced = h.run("RESTORE DATABASE [Other] FROM DISK = " + literal(bak) +
                                " WITH REPLACE, " + moves(otherPaths[0], otherPaths[1]));
    ASSERT_TRUE(replaced.ok()) << replaced.describe();
    EXPECT_EQ(countRows(h, "Other", "dbo", "Customer"), 3);
    EXPECT_EQ(physicalPaths(h, "Other"), otherPaths);
}

TEST_F(RestoreTest, RestoreOverTheSameDatabaseNeedsNoReplace)
{
    // Under SIMPLE there is no tail of the log to lose (FULL: recovery_model_test.cpp).
    h.runOk("ALTER DATABASE [Shop] SET RECOVERY SIMPLE");
    addCustomer(h, "Shop", 4, "later");
    const auto r = h.run("RESTORE DATABASE [Shop] FROM DISK = " + literal(bak));
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(countRows(h, "Shop", "dbo", "Customer"), 3);
    EXPECT_EQ(physicalPaths(h, "Shop"), original);
}

TEST_F(RestoreTest, FailuresSendTheCauseThen3013)
{
    {
        std::ofstream(under("notes.txt")) << "hello";
    }
    auto& clerk = h.newSession("clerk", false);
    auto& user = h.newSession("sa", true);
    h.runOk(user, "USE [Shop]");
    const std::string missing = under("missing.bak");
    const std::string notes = under("notes.txt");
    const std::string noFolder = (h.root() / "no" / "where.mdf").string();
    struct Case
    {
        const char* name;
        std::string sql;
        sandbox::SessionContext* session;
        std::vector<int> numbers;
        std::string causeText;
    };
    const std::vector<Case> cases = {
        {"missing backup file",
         "RESTORE DATABASE [X] FROM DISK = " + literal(missing),
         &h.sa(),
         {3201, 3013},
         "Cannot open backup device '" + missing +
             "'. Operating system error 2(The system cannot find the file specified.)."},
        {"not a backup",
         "RESTORE DATABASE [X] FROM DISK = " + literal(notes),
         &h.sa(),
         {3241, 3013},
         "The media family on device '" + notes +
             "' is incorrectly formed. SQL Server cannot process this media family."},
        {"unknown logical name",
         "RESTORE DATABASE [X] FROM DISK = " + literal(bak) + " WITH MOVE N'Nope' TO " +
             literal(under("x.mdf")),
         &h.sa(),
         {3234, 3013},
         "Logical file 'Nope' is not part of database 'X'. Use RESTORE FILELISTONLY to list the "
         "logical file names."},
        {"folder missing",
         "RESTORE DATABASE [X] FROM DISK = " + literal(bak) + " WITH " +
             moves(noFolder, under("x.ldf")),
         &h.sa(),
         {5133, 3156, 3119, 3013},
         "Directory lookup for the file \"" + noFolder +
             "\" failed with the operating system error 3(The system cannot find the path "
             "specified.)."},
        {"existing file of no database",
         "RESTORE DATABASE [X] FROM DISK = " + literal(bak) + " WITH " +
             moves(notes, under("x.ldf")),
         &h.sa(),
         {3142, 3119, 3013},
         "File \"Shop\" cannot be restored over the existing \"" + notes +
             "\". Reissue the RESTORE statement using WITH REPLACE to overwrite pre-existing "
             "files, or WITH MOVE to "
             "identify an alternate location."},
        {"two files to one path",
         "RESTORE DATABASE [X] FROM DISK = " + literal(bak) + " WITH " +
             moves(under("x.mdf"), under("x.mdf")),
         &h.sa(),
         {3176, 3119, 3013},
         "File '" + under("x.mdf") +
             "' is claimed by 'Shop'(1) and 'Shop_log'(2). The WITH MOVE clause can be used to "
             "relocate one or more "
             "files."},
        {"database in use by another session",
         "RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) + " WITH REPLACE",
         &h.sa(),
         {3101, 3013},
         "Exclusive access could not be obtained because the database is in use."},
        {"database in use by this session",
         "RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) + " WITH REPLACE",
         &user,
         {3102, 3013},
         "RESTORE cannot process database 'Shop' because it is in use by this session. It is "
         "recommended that the "
         "master database be used when performing this operation."},
        {"not sysadmin, existing database",
         "RESTORE DATABASE [Shop] FROM DISK = " + literal(bak),
         &clerk,
         {3110, 3013},
         "User does not have permission to RESTORE database 'Shop'."},
        {"not sysadmin, new database",
         "RESTORE DATABASE [New] FROM DISK = " + literal(bak),
         &clerk,
         {262, 3013},
         "CREATE DATABASE permission denied in database 'master'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = h.run(*c.session, c.sql);
        ASSERT_EQ(r.numbers(), c.numbers) << r.describe();
        EXPECT_EQ(r.messages[0].text, c.causeText);
        EXPECT_EQ(r.messages.back().text, "RESTORE DATABASE is terminating abnormally.");
        EXPECT_EQ(r.outcome.kind, sandbox::BatchOutcome::Error);
    }
    EXPECT_EQ(countRows(h, "Shop", "dbo", "Customer"), 3);
    EXPECT_FALSE(fs::exists(under("x.ldf")));
    EXPECT_FALSE(fs::exists(under("x.mdf")));
}

TEST_F(RestoreTest, RestoredFilesAttachOnAnotherInstance)
{
    const std::string data = under("moved.mdf"), log = under("moved_log.ldf");
    h.runOk("RESTORE DATABASE [Moved] FROM DISK = " + literal(bak) + " WITH " + moves(data, log));
    EngineBed other;
    const auto r = other.run("CREATE DATABASE [Attached] ON (FILENAME = " + literal(data) +
                             "), (FILENAME = " + literal(log) + ") FOR ATTACH");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_TRUE(r.messages.empty()) << r.describe();
    EXPECT_EQ(countRows(other, "Attached", "dbo", "Customer"), 3);
    EXPECT_EQ(countRows(other, "Attached", "sales", "Order"), 2);
}

// As on SQL Server, a restore that does not finish (the client cancels or its connection goes)
// leaves its target RESTORING, a new database as well as one restored over; a restore WITH
// REPLACE that finishes brings it back.
TEST_F(RestoreTest, InterruptedRestoreLeavesTheDatabaseRestoring)
{
    const auto stateOf = [&](const std::string& name) {
        const auto r =
            h.runOk("SELECT state, state_desc FROM sys.databases WHERE name = N'" + name + "'");
        return r.results[0].rows.empty()
                   ? std::string("none")
                   : r.results[0].text(0, "state") + " " + r.results[0].text(0, "state_desc");
    };
    const std::string sql = "RESTORE DATABASE [Half] FROM DISK = " + literal(bak) +
                            " WITH REPLACE, STATS = 10, " + moves(under("h.mdf"), under("h.ldf"));
    const auto cancelAtFirstStep = [](RecordingSink& sink) {
        sink.onMessage = [](const sandbox::Message& m, RecordingSink& s) {
            if (m.number == 3211)
                s.cancel();
        };
    };
    const auto cancelled = h.run(h.sa(), sql, cancelAtFirstStep);
    EXPECT_EQ(cancelled.outcome.kind, sandbox::BatchOutcome::Cancelled) << cancelled.describe();
    EXPECT_EQ(stateOf("Half"), "1 RESTORING");
    EXPECT_TRUE(h.run("USE [Half]").find(927)) << "a restoring database cannot be entered";
    // Nothing to recover: SQL Server's 4333.
    const auto recovered = h.run("RESTORE DATABASE [Half] WITH RECOVERY");
    EXPECT_EQ(recovered.errors(), (std::vector<int32_t>{4333, 3013})) << recovered.describe();
    EXPECT_EQ(stateOf("Half"), "1 RESTORING");

    h.runOk(h.control(), "SANDBOX DROP NEXT N'RESTORE DATABASE%'");
    const auto dropped = h.run(sql);
    EXPECT_TRUE(dropped.dropped) << dropped.describe();
    EXPECT_EQ(dropped.numbers(), (std::vector<int>{3211}));
    EXPECT_EQ(stateOf("Half"), "1 RESTORING");
    h.reopen();
    EXPECT_EQ(stateOf("Half"), "1 RESTORING") << "kept on disk";
    EXPECT_EQ(h.run("RESTORE DATABASE [Half] WITH RECOVERY").errors(),
              (std::vector<int32_t>{4333, 3013}));

    h.runOk(sql);
    EXPECT_EQ(stateOf("Half"), "0 ONLINE");
    EXPECT_EQ(countRows(h, "Half", "dbo", "Customer"), 3);

    // Over a database that was online.
    const auto overOnline = h.run(h.sa(), sql, cancelAtFirstStep);
    EXPECT_EQ(overOnline.outcome.kind, sandbox::BatchOutcome::Cancelled);
    EXPECT_EQ(stateOf("Half"), "1 RESTORING");
    h.runOk(sql);
    EXPECT_EQ(stateOf("Half"), "0 ONLINE");
}

TEST_F(RestoreTest, NoRecoveryLeavesTheDatabaseRestoringUntilRecovered)
{
    h.runOk("RESTORE DATABASE [Later] FROM DISK = " + literal(bak) + " WITH NORECOVERY, " +
            moves(under("l.mdf"), under("l.ldf")));
    auto state = h.runOk("SELECT state_desc FROM sys.databases WHERE name = N'Later'");
    EXPECT_EQ(state.results[0].text(0, "state_desc"), "RESTORING");
    h.runOk("RESTORE DATABASE [Later] FROM DISK = " + literal(bak) + " WITH REPLACE, RECOVERY, " +
            moves(under("l.mdf"), under("l.ldf")));
    state = h.runOk("SELECT state_desc FROM sys.databases WHERE name = N'Later'");
    EXPECT_EQ(state.results[0].text(0, "state_desc"), "ONLINE");
    EXPECT_EQ(countRows(h, "Later", "dbo", "Customer"), 3);
    // WITH RECOVERY alone brings a database restored WITH NORECOVERY online.
    h.runOk("RESTORE DATABASE [Later] FROM DISK = " + literal(bak) + " WITH REPLACE, NORECOVERY, " +
            moves(under("l.mdf"), under("l.ldf")));
    h.runOk("RESTORE DATABASE [Later] WITH RECOVERY");
    state = h.runOk("SELECT state_desc FROM sys.databases WHERE name = N'Later'");
    EXPECT_EQ(state.results[0].text(0, "state_desc"), "ONLINE");
    EXPECT_EQ(countRows(h, "Later", "dbo", "Customer"), 3);
}

} // namespace
