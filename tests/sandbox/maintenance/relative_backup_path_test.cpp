// A backup device given as a relative path lies in the instance's default backup folder, the one
// SERVERPROPERTY('InstanceDefaultBackupPath') reports, for BACKUP and every kind of RESTORE.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sandbox::testing;
namespace fs = std::filesystem;

namespace {

class RelativeBackupPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createSampleDatabase(h, "Shop");
        folder = fs::absolute(h.dataDir() / "Backup").lexically_normal();
    }
    EngineBed h;
    fs::path folder;
};

TEST_F(RelativeBackupPathTest, TheDefaultBackupFolderIsReportedAndExists)
{
    const auto r = h.runOk("SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS "
                           "nvarchar(260)) AS b, CAST(SERVERPROPERTY('InstanceDefaultDataPath') "
                           "AS nvarchar(260)) AS d");
    const std::string reported = r.results.at(0).text(0, "b");
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), '/');
    EXPECT_EQ(fs::path(reported).lexically_normal(), (folder / "").lexically_normal());
    EXPECT_NE(reported, r.results.at(0).text(0, "d")); // apart from the data files
    EXPECT_TRUE(fs::is_directory(reported));
}

TEST_F(RelativeBackupPathTest, BackupAndRestoreResolveRelativeDevicesInThatFolder)
{
    fs::create_directories(folder / "nightly");
    struct Case
    {
        std::string written;
        fs::path lands;
    };
    const std::vector<Case> cases = {
        {"shop.bak", folder / "shop.bak"},
        {"nightly/shop-2.bak", folder / "nightly" / "shop-2.bak"},
        {"./nightly/../shop-3.bak", folder / "shop-3.bak"},
        {(h.root() / "elsewhere.bak").string(), h.root() / "elsewhere.bak"}, // absolute: as is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(c.written));
        EXPECT_TRUE(fs::is_regular_file(c.lands));
        if (fs::path(c.written).is_relative()) { // not where the server process happens to run
            EXPECT_FALSE(fs::exists(fs::current_path() / c.written));
        }

        const auto header = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(c.written));
        EXPECT_EQ(header.results.at(0).text(0, "DatabaseName"), "Shop");
        const auto files = h.runOk("RESTORE FILELISTONLY FROM DISK = " + literal(c.written));
        ASSERT_EQ(files.results.at(0).rows.size(), 2u);
        h.runOk("RESTORE VERIFYONLY FROM DISK = " + literal(c.written));
        h.runOk("RESTORE DATABASE [ShopCopy] FROM DISK = " + literal(c.written) + " WITH MOVE " +
                literal(files.results.at(0).text(0, "LogicalName")) + " TO " +
                literal((h.root() / "copy.mdf").string()) + ", MOVE " +
                literal(files.results.at(0).text(1, "LogicalName")) + " TO " +
                literal((h.root() / "copy_log.ldf").string()) + ", REPLACE");
    }
}

TEST_F(RelativeBackupPathTest, ErrorsNameTheDeviceAsTheServerOpenedIt)
{
    const std::string missing = (folder / "nosuch.bak").string();
    const std::string noFolder = (folder / "no-folder" / "x.bak").string();
    struct Case
    {
        std::string sql;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"RESTORE HEADERONLY FROM DISK = N'nosuch.bak'",
         "Cannot open backup device '" + missing +
             "'. Operating system error 2(The system cannot find the file specified.)."},
        {"RESTORE DATABASE [Other] FROM DISK = N'nosuch.bak'",
         "Cannot open backup device '" + missing +
             "'. Operating system error 2(The system cannot find the file specified.)."},
        {"BACKUP DATABASE [Shop] TO DISK = N'no-folder/x.bak'",
         "Cannot open backup device '" + noFolder +
             "'. Operating system error 3(The system cannot find the path specified.)."},
    };
    for (const auto& c : cases) {
        const auto r = h.run(c.sql);
        ASSERT_EQ(r.numbers(), (std::vector<int>{3201, 3013})) << c.sql << r.describe();
        EXPECT_EQ(r.messages[0].text, c.text) << c.sql;
    }
}

} // namespace
