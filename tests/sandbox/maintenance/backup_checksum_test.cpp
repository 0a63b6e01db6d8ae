// BACKUP WITH CHECKSUM, RESTORE / RESTORE VERIFYONLY with and without checksums, DBCC CHECKDB, and
// the instance's default folders, as SQL Server answers them.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sandbox::testing;

namespace {

class BackupChecksumTest : public ::testing::Test
{
protected:
    void SetUp() override { createSampleDatabase(h, "Shop"); }

    std::string file(const std::string& name) const { return (h.root() / name).string(); }
    void backUp(const std::string& path, const std::string& options)
    {
        h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(path) + " WITH " + options);
    }
    // Flips one byte inside the stored database, well away from the file's structure.
    void damageFile(const std::string& path)
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        // A byte of the set's image, which follows the file's 25-byte header.
        f.seekg(64);
        char c = 0;
        f.read(&c, 1);
        c = static_cast<char>(c ^ 0x5A);
        f.seekp(64);
        f.write(&c, 1);
    }
    EngineBed h;
};

TEST_F(BackupChecksumTest, HeaderOnlySaysWhetherTheSetHasChecksums)
{
    const std::string path = file("shop.bak");
    backUp(path, "NOINIT, CHECKSUM");
    backUp(path, "NOINIT");
    const auto r = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(path));
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.results[0].integer(0, "HasBackupChecksums"), 1);
    EXPECT_EQ(r.results[0].integer(1, "HasBackupChecksums"), 0);
}

TEST_F(BackupChecksumTest, VerifyOnlyWithAndWithoutChecksums)
{
    const std::string path = file("shop.bak");
    backUp(path, "NOINIT, CHECKSUM");
    backUp(path, "NOINIT");
    struct Case
    {
        std::string options;
        std::vector<int> numbers;
    };
    const std::vector<Case> cases = {
        {"FILE = 1, CHECKSUM", {3262}},
        {"FILE = 1", {3262}},
        {"FILE = 2", {3262}},
        {"FILE = 2, NO_CHECKSUM", {3262}},
        {"FILE = 2, CHECKSUM", {3187, 3013}},
    };
    for (const auto& c : cases) {
        const auto r =
            h.run("RESTORE VERIFYONLY FROM DISK = " + literal(path) + " WITH " + c.options);
        EXPECT_EQ(r.numbers(), c.numbers) << c.options << r.describe();
    }
    const auto r =
        h.run("RESTORE VERIFYONLY FROM DISK = " + literal(path) + " WITH FILE = 2, CHECKSUM");
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].text, "RESTORE WITH CHECKSUM cannot be specified because the backup "
                                  "set does not contain checksum information.");
    EXPECT_EQ(r.messages[0].severity, 16);
    EXPECT_EQ(r.messages[1].text, "VERIFY DATABASE is terminating abnormally.");
}

TEST_F(BackupChecksumTest, ADamagedFileFailsItsChecksumOnVerifyAndRestore)
{
    const std::string path = file("shop.bak");
    backUp(path, "INIT, CHECKSUM");
    damageFile(path);
    auto r = h.run("RESTORE VERIFYONLY FROM DISK = " + literal(path) + " WITH FILE = 1, CHECKSUM");
    ASSERT_EQ(r.numbers(), (std::vector<int>{3189, 3013})) << r.describe();
    EXPECT_EQ(r.messages[0].text, "Damage to the backup set was detected.");
    r = h.run("RESTORE DATABASE [ShopCopy] FROM DISK = " + literal(path) +
              " WITH FILE = 1, MOVE "
              "N'Shop' TO " +
              literal(file("c.mdf")) + ", MOVE N'Shop_log' TO " + literal(file("c.ldf")));
    EXPECT_EQ(r.numbers(), (std::vector<int>{3189, 3013})) << r.describe();
    EXPECT_EQ(r.messages.back().text, "RESTORE DATABASE is terminating abnormally.");
}

TEST_F(BackupChecksumTest, ADamagedDatabaseStopsABackupWithChecksum)
{
    h.runOk(h.control(), "SANDBOX DAMAGE DATABASE N'Shop'");
    const std::string path = file("shop.bak");
    const auto r = h.run("BACKUP DATABASE [Shop] TO DISK = " + literal(path) +
                         " WITH NOINIT, CHECKSUM, STATS = 10");
    ASSERT_EQ(r.numbers(), (std::vector<int>{3043, 3013})) << r.describe();
    EXPECT_EQ(r.messages[0].severity, 16);
    EXPECT_EQ(r.messages[0].text.rfind("BACKUP 'Shop' detected an error on page (1:", 0), 0u)
        << r.messages[0].text;
    EXPECT_NE(r.messages[0].text.find(") in file '"), std::string::npos);
    EXPECT_EQ(r.messages[1].text, "BACKUP DATABASE is terminating abnormally.");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(BackupChecksumTest, CheckDbCleanSaysNothingUnderNoInfoMsgs)
{
    EXPECT_TRUE(h.runOk("DBCC CHECKDB ([Shop]) WITH NO_INFOMSGS").messages.empty());
    const auto r = h.runOk("DBCC CHECKDB (N'Shop')");
    EXPECT_EQ(r.numbers(), (std::vector<int>{8989, 2528}));
    EXPECT_EQ(r.messages[0].text,
              "CHECKDB found 0 allocation errors and 0 consistency errors in database 'Shop'.");
}

TEST_F(BackupChecksumTest, DamageTravelsThroughABackupWithoutChecksumIntoCheckDb)
{
    h.runOk(h.control(), "SANDBOX DAMAGE DATABASE N'Shop'");
    const std::string path = file("shop.bak");
    backUp(path, "INIT");
    h.runOk("RESTORE DATABASE [ShopCopy] FROM DISK = " + literal(path) +
            " WITH FILE = 1, MOVE "
            "N'Shop' TO " +
            literal(file("c.mdf")) + ", MOVE N'Shop_log' TO " + literal(file("c.ldf")));
    const auto r = h.run("DBCC CHECKDB ([ShopCopy]) WITH NO_INFOMSGS");
    ASSERT_EQ(r.numbers(), (std::vector<int>{8928, 8939, 8990, 8989, 8958})) << r.describe();
    EXPECT_EQ(r.messages[0].severity, 16);
    EXPECT_NE(r.messages[0].text.find(": Page (1:"), std::string::npos);
    EXPECT_NE(r.messages[0].text.find(") could not be processed. See other errors for details."),
              std::string::npos);
    EXPECT_EQ(r.messages[1].text.rfind("Table error: Object ID ", 0), 0u);
    EXPECT_EQ(r.messages[3].text,
              "CHECKDB found 0 allocation errors and 2 consistency errors in database 'ShopCopy'.");
    EXPECT_EQ(r.messages[4].text, "repair_allow_data_loss is the minimum repair level for the "
                                  "errors found by DBCC CHECKDB (ShopCopy).");
}

TEST_F(BackupChecksumTest, DefaultFoldersAreTheInstanceDirectory)
{
    const auto r = h.runOk("SELECT CAST(SERVERPROPERTY('InstanceDefaultDataPath') AS "
                           "nvarchar(260)) AS d, CAST(SERVERPROPERTY('InstanceDefaultLogPath') AS "
                           "nvarchar(260)) AS l");
    ASSERT_EQ(r.results.size(), 1u);
    const std::string expected = std::filesystem::absolute(h.dataDir()).lexically_normal().string();
    const std::string data = r.results[0].text(0, "d");
    EXPECT_EQ(std::filesystem::path(data).lexically_normal(),
              std::filesystem::path(expected + "/").lexically_normal());
    EXPECT_TRUE(data.back() == '/' || data.back() == '\\');
    EXPECT_EQ(r.results[0].text(0, "l"), data);
}

} // namespace
