// The backup file format on its own: round trip, and rejection of what is not a backup.
#include "engine/maintenance/backup_file.h"
#include "engine/storage/serialization.h"

#include <gtest/gtest.h>

using namespace sandbox;
using namespace sandbox::maintenance;

namespace {

BackupSet sampleSet(int position)
{
    BackupSet set;
    set.position = position;
    set.name = "nightly 夜间";
    set.databaseName = "账套'1]";
    set.userName = "sa";
    set.serverName = "SANDBOX";
    set.startDate = {46000, 100};
    set.finishDate = {46000, 400};
    set.familyGuid[3] = 7;
    set.firstLsn = 35000000016000001ull;
    set.files = {{1, false, "quvex_Data", "/data/q.mdf", 8388608, 289},
                 {2, true, "quvex_Log", "/data/q.ldf", 8388608, 2}};
    storage::Database db = storage::makeEmptyDatabase(set.databaseName);
    set.databaseBytes = storage::serializeDatabase(db);
    return set;
}

TEST(BackupFileFormat, RoundTripsEverySet)
{
    BackupMedia media;
    media.sets = {sampleSet(1), sampleSet(2)};
    const std::string bytes = serializeBackupMedia(media);
    EXPECT_TRUE(looksLikeBackupFile(bytes));
    const BackupMedia back = parseBackupMedia(bytes);
    ASSERT_EQ(back.sets.size(), 2u);
    const BackupSet& set = *back.find(2);
    EXPECT_EQ(set.name, "nightly 夜间");
    EXPECT_EQ(set.databaseName, "账套'1]");
    EXPECT_EQ(set.firstLsn, 35000000016000001ull);
    EXPECT_EQ(set.familyGuid[3], 7);
    ASSERT_EQ(set.files.size(), 2u);
    EXPECT_EQ(set.files[1].logicalName, "quvex_Log");
    EXPECT_TRUE(set.files[1].isLog);
    EXPECT_EQ(set.totalPages(), 291u);
    EXPECT_EQ(storage::deserializeDatabase(set.databaseBytes).name, "账套'1]");
    EXPECT_EQ(back.find(3), nullptr);
    EXPECT_FALSE(back.mediaName || back.mediaDescription);

    // A named media keeps its names; an empty description is still one.
    media.mediaName = "月度 Monthly";
    media.mediaDescription = "";
    const BackupMedia named = parseBackupMedia(serializeBackupMedia(media));
    EXPECT_EQ(named.mediaName, media.mediaName);
    EXPECT_EQ(named.mediaDescription, std::optional<std::string>(""));
    EXPECT_EQ(named.sets.size(), 2u);
}

TEST(BackupFileFormat, RejectsForeignAndDamagedBytes)
{
    BackupMedia media;
    media.sets = {sampleSet(1)};
    const std::string bytes = serializeBackupMedia(media);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"text", "hello world"},
        {"data file", std::string(storage::dataFileMagic) + "1\n"},
        {"truncated", bytes.substr(0, bytes.size() - 5)},
        {"trailing bytes", bytes + "x"},
        {"wrong version",
         std::string(backupFileMagic) + "9\n" + bytes.substr(backupFileMagic.size() + 2)},
    };
    for (const auto& [name, input] : cases)
        EXPECT_THROW(parseBackupMedia(input), storage::FormatError) << name;
    EXPECT_FALSE(looksLikeBackupFile("hello"));
}

} // namespace
