// The volumes under the database files: sys.dm_os_volume_stats reads them, and RESTORE refuses
// to plan files onto a volume that cannot take them (3257).
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sandbox::testing;

namespace {

class VolumeSpaceTest : public ::testing::Test
{
protected:
    Recorded volumeOfMaster(sandbox::SessionContext& session, int fileId)
    {
        return h.run(session, "SELECT volume_mount_point, total_bytes, available_bytes, file_id "
                              "FROM sys.dm_os_volume_stats(DB_ID(N'master'), " +
                                  std::to_string(fileId) + ") AS v");
    }
    EngineBed h;
};

TEST_F(VolumeSpaceTest, TheVolumeStatsOfAFileAreThoseOfTheFileSystemItLivesOn)
{
    const std::vector<std::string> paths = physicalPaths(h, "master");
    ASSERT_EQ(paths.size(), 2u);
    for (int fileId : {1, 2}) {
        SCOPED_TRACE(fileId);
        const Recorded r = volumeOfMaster(h.sa(), fileId);
        ASSERT_TRUE(r.ok()) << r.describe();
        ASSERT_EQ(r.results.at(0).rows.size(), 1u);
        const std::string mountPoint = r.results[0].text(0, "volume_mount_point");
        EXPECT_EQ(paths[static_cast<size_t>(fileId - 1)].rfind(mountPoint, 0), 0u) << mountPoint;
        EXPECT_EQ(mountPoint.back(), '/');
        const int64_t total = r.results[0].integer(0, "total_bytes");
        const int64_t available = r.results[0].integer(0, "available_bytes");
        EXPECT_GT(available, 0);
        EXPECT_GE(total, available);
        EXPECT_EQ(r.results[0].integer(0, "file_id"), fileId);
    }

    h.runOk(h.control(), "SANDBOX VOLUME FREE 4096");
    EXPECT_EQ(volumeOfMaster(h.sa(), 1).results.at(0).integer(0, "available_bytes"), 4096);
    h.runOk(h.control(), "SANDBOX CLEAR");
    EXPECT_GT(volumeOfMaster(h.sa(), 1).results.at(0).integer(0, "available_bytes"), 4096);
}

TEST_F(VolumeSpaceTest, EveryFilesVolumeThroughApply)
{
    const Recorded all =
        h.runOk("SELECT DISTINCT v.volume_mount_point FROM sys.master_files AS f "
                "CROSS APPLY sys.dm_os_volume_stats(f.database_id, f.file_id) AS v");
    ASSERT_EQ(all.results.at(0).rows.size(), 1u); // the whole instance on one file system
    EXPECT_EQ(all.results[0].text(0, "volume_mount_point"),
              volumeOfMaster(h.sa(), 1).results.at(0).text(0, "volume_mount_point"));

    const Recorded perFile =
        h.runOk("SELECT f.name, v.file_id FROM sys.master_files AS f CROSS APPLY "
                "sys.dm_os_volume_stats(f.database_id, f.file_id) v WHERE f.database_id = 1 "
                "ORDER BY f.file_id");
    ASSERT_EQ(perFile.results.at(0).rows.size(), 2u);
    EXPECT_EQ(perFile.results[0].text(0, "name"), "master");
    EXPECT_EQ(perFile.results[0].integer(1, "file_id"), 2);

    // No file 7 anywhere: CROSS APPLY keeps no row, OUTER APPLY every database with NULLs.
    const std::string none = " APPLY sys.dm_os_volume_stats(d.database_id, 7) AS v";
    EXPECT_TRUE(
        h.runOk("SELECT d.name FROM sys.databases AS d CROSS" + none).results.at(0).rows.empty());
    const Recorded outer =
        h.runOk("SELECT d.name, v.available_bytes FROM sys.databases AS d OUTER" + none);
    ASSERT_EQ(outer.results.at(0).rows.size(), 4u);
    EXPECT_EQ(outer.results[0].text(0, "available_bytes"), "NULL");
}

TEST_F(VolumeSpaceTest, WrongCallsAndLoginsWithoutServerStateGetTheServersErrors)
{
    struct Case
    {
        const char* sql;
        std::vector<int> numbers;
        size_t rows;
    };
    const std::vector<Case> cases = {
        {"SELECT * FROM sys.dm_os_volume_stats(999, 1)", {}, 0},  // no such database
        {"SELECT * FROM sys.dm_os_volume_stats(1, 7)", {}, 0},    // no such file
        {"SELECT * FROM sys.dm_os_volume_stats(NULL, 1)", {}, 0}, // NULL finds nothing
        {"SELECT * FROM sys.dm_os_volume_stats(1)", {313}, 0},
        {"SELECT * FROM sys.dm_os_volume_stats(1, 1, 1)", {8144}, 0},
        {"SELECT * FROM sys.dm_os_volume_stats", {216}, 0},
        {"SELECT * FROM sys.no_such_function(1, 1)", {208}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const Recorded r = h.run(c.sql);
        EXPECT_EQ(r.numbers(), c.numbers) << r.describe();
        if (c.numbers.empty()) {
            EXPECT_EQ(r.results.at(0).rows.size(), c.rows);
        }
    }
    auto& clerk = h.newSession("clerk", false);
    EXPECT_EQ(volumeOfMaster(clerk, 1).numbers(), (std::vector<int>{300, 297}));
}

TEST_F(VolumeSpaceTest, ARestoreThatDoesNotFitIsRefusedWhilePlanning)
{
    createSampleDatabase(h, "Shop");
    const std::string bak = (h.root() / "shop.bak").string();
    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
    const std::string moves = ", MOVE N'Shop' TO " + literal((h.root() / "c.mdf").string()) +
                              ", MOVE N'Shop_log' TO " + literal((h.root() / "c.ldf").string());
    const std::string restore =
        "RESTORE DATABASE [ShopCopy] FROM DISK = " + literal(bak) + " WITH FILE = 1" + moves;

    h.runOk(h.control(), "SANDBOX VOLUME FREE 1000000");
    const Recorded refused = h.run(restore);
    ASSERT_EQ(refused.numbers(), (std::vector<int>{3257, 3119, 3013})) << refused.describe();
    // Both files are on the one volume: the sizes FILELISTONLY gives, together.
    const Recorded files = h.runOk("RESTORE FILELISTONLY FROM DISK = " + literal(bak));
    ASSERT_EQ(files.results.at(0).rows.size(), 2u);
    const std::string needed =
        std::to_string(files.results[0].integer(0, "Size") + files.results[0].integer(1, "Size"));
    EXPECT_NE(refused.messages[0].text.find("requires " + needed +
                                            " additional free bytes, "
                                            "while only 1000000 bytes are available."),
              std::string::npos)
        << refused.messages[0].text;
    EXPECT_EQ(h.runOk("SELECT DB_ID(N'ShopCopy') AS id").results[0].text(0, "id"), "NULL");
    EXPECT_FALSE(fs::exists(h.root() / "c.mdf"));

    h.runOk(h.control(), "SANDBOX CLEAR");
    const Recorded restored = h.run(restore);
    EXPECT_TRUE(restored.ok()) << restored.describe();
}

} // namespace
