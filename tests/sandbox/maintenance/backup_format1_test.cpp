// Backups written in format 1 (FNV-1a checksums, the images inside the set descriptions) stay
// readable: fixtures/backup_format1.bak was written by that format's writer. Its set 1 (no
// checksum) holds dbo.Items with three rows, set 2 (WITH CHECKSUM) four; the media is named
// LegacyMedia.
#include "engine_bed.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sandbox::testing;

namespace {

class BackupFormat1Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bak = (h.root() / "format1.bak").string();
        std::filesystem::copy_file(CORVANE_FORMAT1_BACKUP, bak);
    }
    EngineBed h;
    std::string bak;
};

TEST_F(BackupFormat1Test, HeaderStatementsReadIt)
{
    auto r = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(bak));
    ASSERT_EQ(r.result().rows.size(), 2u);
    EXPECT_EQ(r.result().text(0, "BackupName"), "Legacy-full");
    EXPECT_EQ(r.result().text(1, "BackupName"), "Legacy-checked 校验");
    EXPECT_EQ(r.result().text(1, "HasBackupChecksums"), "1");
    EXPECT_EQ(r.result().text(0, "RecoveryModel"), "FULL");
    r = h.runOk("RESTORE FILELISTONLY FROM DISK = " + literal(bak) + " WITH FILE = 2");
    ASSERT_EQ(r.result().rows.size(), 2u);
    EXPECT_EQ(r.result().text(1, "LogicalName"), "Legacy_log");
    r = h.runOk("RESTORE LABELONLY FROM DISK = " + literal(bak));
    EXPECT_EQ(r.result().text(0, "MediaName"), "LegacyMedia");
    for (const char* file : {"1", "2"})
        EXPECT_EQ(h.runOk("RESTORE VERIFYONLY FROM DISK = " + literal(bak) + " WITH FILE = " + file)
                      .numbers(),
                  (std::vector<int>{3262}))
            << file;
    EXPECT_EQ(h.run("RESTORE VERIFYONLY FROM DISK = " + literal(bak) + " WITH FILE = 1, CHECKSUM")
                  .errors(),
              (std::vector<int32_t>{3187, 3013}));
}

TEST_F(BackupFormat1Test, RestoresItsRowsAndTakesNewSets)
{
    const std::string move =
        " WITH MOVE N'Legacy' TO " + literal((h.dataDir() / "Old.mdf").string()) +
        ", MOVE N'Legacy_log' TO " + literal((h.dataDir() / "Old_log.ldf").string());
    h.runOk("RESTORE DATABASE [Old] FROM DISK = " + literal(bak) + move + ", FILE = 2, CHECKSUM");
    auto r = h.runOk("SELECT [name] FROM [Old].[dbo].[Items] ORDER BY [id]");
    ASSERT_EQ(r.result().rows.size(), 4u);
    EXPECT_EQ(r.result().text(0, "name"), "现金");
    EXPECT_EQ(r.result().text(2, "name"), "NULL");

    // A set appended to the old media: the file is then of today's format, its old sets and
    // their checksums intact.
    h.runOk("BACKUP DATABASE [Old] TO DISK = " + literal(bak) + " WITH NOINIT, CHECKSUM");
    r = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(bak));
    ASSERT_EQ(r.result().rows.size(), 3u);
    EXPECT_EQ(r.result().text(0, "BackupName"), "Legacy-full");
    for (const char* file : {"1", "2", "3"})
        EXPECT_TRUE(
            h.runOk("RESTORE VERIFYONLY FROM DISK = " + literal(bak) + " WITH FILE = " + file)
                .find(3262))
            << file;
    EXPECT_EQ(
        h.runOk("RESTORE LABELONLY FROM DISK = " + literal(bak)).result().text(0, "MediaName"),
        "LegacyMedia");
    h.runOk("RESTORE DATABASE [Old] FROM DISK = " + literal(bak) + move + ", FILE = 1, REPLACE");
    EXPECT_EQ(h.runOk("SELECT [id] FROM [Old].[dbo].[Items]").result().rows.size(), 3u);
}

} // namespace
