// CREATE DATABASE ... FOR ATTACH and sp_attach_db through the engine.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace sandbox::testing;

namespace {

class AttachTest : public ::testing::Test
{
protected:
    // Files of a database that is no longer on this instance: restored under the scratch folder
    // and then taken away by reopening a fresh instance would lose them, so they come from a
    // second instance whose database is restored there.
    void SetUp() override
    {
        EngineBed source;
        createSampleDatabase(source, "Shop");
        const std::string bak = (h.root() / "shop.bak").string();
        source.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
        data = (h.root() / "shop.mdf").string();
        log = (h.root() / "shop_log.ldf").string();
        h.runOk("RESTORE DATABASE [Restored] FROM DISK = " + literal(bak) +
                " WITH MOVE N'Shop' TO " + literal(data) + ", MOVE N'Shop_log' TO " + literal(log));
        // Copies that belong to no database of this instance.
        freeData = (h.root() / "free.mdf").string();
        freeLog = (h.root() / "free_log.ldf").string();
        fs::copy_file(data, freeData);
        fs::copy_file(log, freeLog);
    }
    std::string attachSql(const std::string& name, const std::string& d, const std::string& l) const
    {
        return "CREATE DATABASE " + bracket(name) + " ON (FILENAME = " + literal(d) +
               "), (FILENAME = " + literal(l) + ") FOR ATTACH";
    }

    EngineBed h;
    std::string data, log, freeData, freeLog;
};

TEST_F(AttachTest, AttachedDatabaseHoldsTheFilesTablesAtTheGivenPaths)
{
    const auto r = h.run(attachSql("Attached", freeData, freeLog));
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_TRUE(r.messages.empty()) << r.describe();
    EXPECT_EQ(countRows(h, "Attached", "dbo", "Customer"), 3);
    EXPECT_EQ(physicalPaths(h, "Attached"), (std::vector<std::string>{freeData, freeLog}));
    const auto names = h.runOk("SELECT name FROM sys.master_files WHERE database_id = "
                               "DB_ID(N'Attached') ORDER BY file_id");
    EXPECT_EQ(names.results[0].text(0, "name"), "Shop");
    EXPECT_EQ(names.results[0].text(1, "name"), "Shop_log");
}

TEST_F(AttachTest, SpAttachDbWorksLikeForAttach)
{
    const auto r =
        h.run("EXEC sp_attach_db @dbname = N'ViaProc', @filename1 = " + literal(freeData) +
              ", @filename2 = " + literal(freeLog));
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(countRows(h, "ViaProc", "sales", "Order"), 2);
}

TEST_F(AttachTest, FailuresReportTheServersErrors)
{
    const std::string missing = (h.root() / "missing.mdf").string();
    const std::string notes = (h.root() / "notes.mdf").string();
    {
        std::ofstream(notes) << "not a database";
    }
    auto& clerk = h.newSession("clerk", false);
    struct Case
    {
        const char* name;
        std::string sql;
        sandbox::SessionContext* session;
        std::vector<int> numbers;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"missing file",
         attachSql("A", missing, freeLog),
         &h.sa(),
         {5120},
         "Unable to open the physical file \"" + missing +
             "\". Operating system error 2: \"2(The system cannot find the file specified.)\"."},
        {"not a database file",
         attachSql("A", notes, freeLog),
         &h.sa(),
         {5172},
         "The header for file '" + notes +
             "' is not a valid database file header. The FILE SIZE property is incorrect."},
        {"files of another database",
         attachSql("A", data, log),
         &h.sa(),
         {5120},
         "Unable to open the physical file \"" + data +
             "\". Operating system error 32: \"32(The process cannot access the file because it is "
             "being used by "
             "another process.)\"."},
        {"name taken",
         attachSql("Restored", freeData, freeLog),
         &h.sa(),
         {1801},
         "Database 'Restored' already exists. Choose a different database name."},
        {"log given first",
         attachSql("A", freeLog, freeData),
         &h.sa(),
         {5171},
         freeLog + " is not a primary database file."},
        {"not sysadmin",
         attachSql("A", freeData, freeLog),
         &clerk,
         {262},
         "CREATE DATABASE permission denied in database 'master'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = h.run(*c.session, c.sql);
        ASSERT_EQ(r.numbers(), c.numbers) << r.describe();
        EXPECT_EQ(r.messages[0].text, c.text);
        EXPECT_EQ(r.outcome.kind, sandbox::BatchOutcome::Error);
    }
    EXPECT_EQ(h.run("SELECT name FROM sys.databases WHERE name = N'A'").results[0].rows.size(), 0u);
}

TEST_F(AttachTest, LogOfAnotherDatabaseDoesNotMatch)
{
    EngineBed other;
    createSampleDatabase(other, "Foreign");
    const std::string foreignLog = physicalPaths(other, "Foreign")[1];
    const auto r = h.run(attachSql("A", freeData, foreignLog));
    EXPECT_EQ(r.numbers(), (std::vector<int>{5173, 1813})) << r.describe();
}

// Attaching a data file alone: the log is rebuilt for a file that was shut down cleanly, with
// SQL Server's informational messages, and refused with the cause for one that was not.
class AttachAloneTest : public ::testing::Test
{
protected:
    void SetUp() override { createSampleDatabase(h, "Shop"); }
    // Shop's data file copied while Shop is offline (clean) or running (not clean).
    std::string copyOfShop(const std::string& name, bool clean)
    {
        const std::string to = (h.root() / name).string();
        if (clean)
            h.runOk("ALTER DATABASE [Shop] SET OFFLINE");
        fs::copy_file(physicalPaths(h, "Shop").at(0), to);
        if (clean)
            h.runOk("ALTER DATABASE [Shop] SET ONLINE");
        return to;
    }
    std::string attachAlone(const std::string& name, const std::string& data,
                            const std::string& clause)
    {
        return "CREATE DATABASE " + bracket(name) + " ON (FILENAME = " + literal(data) + ") " +
               clause;
    }
    EngineBed h;
};

TEST_F(AttachAloneTest, ACleanlyShutDownFileGetsANewLogWithTheActivationMessages)
{
    const std::string shopLog = physicalPaths(h, "Shop").at(1);
    for (const std::string clause : {"FOR ATTACH_REBUILD_LOG", "FOR ATTACH"}) {
        SCOPED_TRACE(clause);
        const std::string name = clause == "FOR ATTACH" ? "Plain" : "Rebuilt";
        const std::string data = copyOfShop(name + ".mdf", true);
        const auto r = h.run(attachAlone(name, data, clause));
        ASSERT_TRUE(r.ok()) << r.describe();
        ASSERT_EQ(r.numbers(), (std::vector<int>{5111, 5182})) << r.describe();
        // The recorded log is Shop's, in use: the new one goes beside the data file.
        const std::string newLog = (h.root() / (name + "_log.ldf")).string();
        EXPECT_EQ(r.messages[0].text, "File activation failure. The physical file name \"" +
                                          shopLog + "\" may be incorrect.");
        EXPECT_EQ(r.messages[1].text, "New log file '" + newLog + "' was created.");
        for (const auto& m : r.messages)
            EXPECT_EQ(m.severity, 0) << m.number; // informational
        EXPECT_EQ(physicalPaths(h, name), (std::vector<std::string>{data, newLog}));
        EXPECT_TRUE(fs::exists(newLog));
        EXPECT_EQ(countRows(h, name, "dbo", "Customer"), 3);
    }
}

TEST_F(AttachAloneTest, AFileOfARunningDatabaseCannotHaveItsLogRebuilt)
{
    const std::string data = copyOfShop("running.mdf", false);
    const auto r = h.run(attachAlone("Running", data, "FOR ATTACH_REBUILD_LOG"));
    ASSERT_EQ(r.numbers(), (std::vector<int>{5111, 5113, 1813})) << r.describe();
    EXPECT_EQ(r.messages[1].text.rfind("The log cannot be rebuilt because there were open "
                                       "transactions/users when the database was shutdown",
                                       0),
              0u);
    EXPECT_EQ(r.messages[2].text,
              "Could not open new database 'Running'. CREATE DATABASE is aborted.");
    EXPECT_EQ(r.messages[2].severity, 16);
    EXPECT_EQ(
        h.run("SELECT name FROM sys.databases WHERE name = N'Running'").results[0].rows.size(), 0u);
    EXPECT_FALSE(fs::exists(h.root() / "running_log.ldf"));
}

TEST_F(AttachAloneTest, AReadableFileThatIsNoDatabaseFileIs5172)
{
    struct Case
    {
        const char* name;
        std::string content;
        const char* property;
    };
    for (const Case& c :
         {Case{"empty", "", "FILE SIZE"}, Case{"short text", "账套备份说明", "FILE SIZE"},
          Case{"whole pages", std::string(16384, 'x'), "PageAudit"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = (h.root() / "not-a-database.mdf").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        const auto r = h.run(attachAlone("NotADatabase", path, "FOR ATTACH"));
        ASSERT_EQ(r.numbers(), (std::vector<int>{5172})) << r.describe();
        EXPECT_EQ(r.messages[0].text, "The header for file '" + path +
                                          "' is not a valid database file header. The " +
                                          c.property + " property is incorrect.");
    }
}

} // namespace
