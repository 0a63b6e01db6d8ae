// Where a backup's files go when it is restored over an existing database.

#include "core/accountsets/new_account_set_files.h"
#include "core/restore/restore_relocation.h"

#include <gtest/gtest.h>

#include <ostream>

namespace corvane {
namespace {

BackupFileEntry backupFile(const char* logical, const char* physical, char type, qint64 id)
{
    BackupFileEntry entry;
    entry.logicalName = QString::fromUtf8(logical);
    entry.physicalName = ServerPath(QString::fromUtf8(physical));
    entry.type = QLatin1Char(type);
    entry.fileId = id;
    return entry;
}

DatabaseFile targetFile(int id, char type, const char* logical, const char* physical)
{
    return DatabaseFile{id, QLatin1Char(type), QString::fromUtf8(logical),
                        ServerPath(QString::fromUtf8(physical))};
}

std::vector<FileRelocation> moves(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    std::vector<FileRelocation> list;
    for (const auto& [logical, physical] : pairs)
        list.push_back({QString::fromUtf8(logical), ServerPath(QString::fromUtf8(physical))});
    return list;
}

struct RelocationCase
{
    const char* name;
    std::vector<BackupFileEntry> backup;
    std::vector<DatabaseFile> target;
    std::vector<FileRelocation> expected;
};

void PrintTo(const RelocationCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<DatabaseFile> zt001Files = {
    targetFile(1, 'D', "ZT001_Data", "/srv/data/ZT001.mdf"),
    targetFile(2, 'L', "ZT001_Log", "/srv/data/ZT001_log.ldf"),
};

class RelocateOntoTarget : public ::testing::TestWithParam<RelocationCase>
{
};

TEST_P(RelocateOntoTarget, PlacesEveryFileOfTheBackup)
{
    const RelocationCase& c = GetParam();
    EXPECT_EQ(relocateOntoTarget(QStringLiteral("ZT001"), c.backup, c.target), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelocateOntoTarget,
    ::testing::Values(
        // The backup of this very database at its own paths: the plain REPLACE statement.
        RelocationCase{"SameDatabaseSamePaths",
                       {backupFile("ZT001_Data", "/srv/data/ZT001.mdf", 'D', 1),
                        backupFile("ZT001_Log", "/srv/data/ZT001_log.ldf", 'L', 2)},
                       zt001Files,
                       {}},
        // A customer's copy of another database: its files go onto ZT001's own.
        RelocationCase{"OtherDatabase",
                       {backupFile("quvex_Data", "/srv/other/ZT009.mdf", 'D', 1),
                        backupFile("quvex_Log", "/srv/other/ZT009_log.ldf", 'L', 2)},
                       zt001Files,
                       moves({{"quvex_Data", "/srv/data/ZT001.mdf"},
                              {"quvex_Log", "/srv/data/ZT001_log.ldf"}})},
        // The same account set whose files were moved since the backup.
        RelocationCase{"SameDatabaseFilesMoved",
                       {backupFile("ZT001_Data", "/old/ZT001.mdf", 'D', 1),
                        backupFile("ZT001_Log", "/old/ZT001_log.ldf", 'L', 2)},
                       zt001Files,
                       moves({{"ZT001_Data", "/srv/data/ZT001.mdf"},
                              {"ZT001_Log", "/srv/data/ZT001_log.ldf"}})},
        // The log listed first in the backup still goes onto the log file.
        RelocationCase{
            "MatchedByTypeNotOrder",
            {backupFile("L1", "/x/a_log.ldf", 'L', 2), backupFile("D1", "/x/a.mdf", 'D', 1)},
            zt001Files,
            moves({{"L1", "/srv/data/ZT001_log.ldf"}, {"D1", "/srv/data/ZT001.mdf"}})},
        // Files the target has no partner for go beside its data file, named after it.
        RelocationCase{"ExtraFilesBesideTheDataFile",
                       {backupFile("big_Data", "/x/big.mdf", 'D', 1),
                        backupFile("big_Data2", "/x/big2.ndf", 'D', 3),
                        backupFile("big_Log", "/x/big_log.ldf", 'L', 2),
                        backupFile("big Log:2", "/x/big_log2.ldf", 'L', 4)},
                       zt001Files,
                       moves({{"big_Data", "/srv/data/ZT001.mdf"},
                              {"big_Data2", "/srv/data/ZT001_big_Data2.ndf"},
                              {"big_Log", "/srv/data/ZT001_log.ldf"},
                              {"big Log:2", "/srv/data/ZT001_big_Log_2_log.ldf"}})},
        // A Windows server's paths are the same in any letter case.
        RelocationCase{"WindowsPathsIgnoreCase",
                       {backupFile("ZT001_Data", "C:\\DATA\\zt001.MDF", 'D', 1),
                        backupFile("ZT001_Log", "C:\\Data\\ZT001_log.ldf", 'L', 2)},
                       {targetFile(1, 'D', "ZT001_Data", "c:\\data\\ZT001.mdf"),
                        targetFile(2, 'L', "ZT001_Log", "C:\\Data\\ZT001_log.ldf")},
                       {}},
        // An extra file never takes a path the target already uses.
        RelocationCase{"ExtraNameAlreadyTaken",
                       {backupFile("A", "/x/a.mdf", 'D', 1), backupFile("X", "/x/x.ndf", 'D', 3)},
                       {targetFile(1, 'D', "Z", "/srv/data/ZT001.mdf"),
                        targetFile(2, 'L', "ZL", "/srv/data/ZT001_X.ndf")},
                       moves({{"A", "/srv/data/ZT001.mdf"}, {"X", "/srv/data/ZT001_X_2.ndf"}})}),
    [](const ::testing::TestParamInfo<RelocationCase>& info) { return info.param.name; });

// The target's name, like any database name, never steers an extra file out of the folder.
TEST(RelocateOntoTarget, TargetNameCannotLeaveTheFolder)
{
    const std::vector<FileRelocation> moved = relocateOntoTarget(
        QStringLiteral("..\\a/b"),
        {backupFile("A", "/x/a.mdf", 'D', 1), backupFile("X", "/x/x.ndf", 'D', 3)},
        {targetFile(1, 'D', "Z", "/srv/data/a.mdf")});
    EXPECT_EQ(moved, moves({{"A", "/srv/data/a.mdf"}, {"X", "/srv/data/.._a_b_X.ndf"}}));
}

TEST(FileTypeLetter, MapsMasterFilesTypes)
{
    EXPECT_EQ(fileTypeLetter(0), QLatin1Char('D'));
    EXPECT_EQ(fileTypeLetter(1), QLatin1Char('L'));
    EXPECT_EQ(fileTypeLetter(2), QLatin1Char('S'));
    EXPECT_EQ(fileTypeLetter(4), QLatin1Char('F'));
}

struct NewDatabaseCase
{
    const char* name;
    std::vector<BackupFileEntry> backup;
    std::optional<std::vector<FileRelocation>> expected;
};

void PrintTo(const NewDatabaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewDatabaseRelocations : public ::testing::TestWithParam<NewDatabaseCase>
{
};

TEST_P(NewDatabaseRelocations, NamesEveryFileAfterTheNewDatabase)
{
    const NewDatabaseCase& c = GetParam();
    EXPECT_EQ(newDatabaseRelocations(QStringLiteral("acc2002"),
                                     ServerPath(QStringLiteral("C:\\Tools\\data\\")), c.backup),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewDatabaseRelocations,
    ::testing::Values(
        // The template's two files: exactly the list the create dialog always used.
        NewDatabaseCase{"Template",
                        {backupFile("quvex_Data", "D:\\quvex.mdf", 'D', 1),
                         backupFile("quvex_Log", "D:\\quvex_log.ldf", 'L', 2)},
                        moves({{"quvex_Data", "C:\\Tools\\data\\acc2002.mdf"},
                               {"quvex_Log", "C:\\Tools\\data\\acc2002_log.ldf"}})},
        NewDatabaseCase{"AnyLogicalNames",
                        {backupFile("ZT_A", "/srv/ZT_A.mdf", 'D', 1),
                         backupFile("ZT_A_log", "/srv/ZT_A_log.ldf", 'L', 2)},
                        moves({{"ZT_A", "C:\\Tools\\data\\acc2002.mdf"},
                               {"ZT_A_log", "C:\\Tools\\data\\acc2002_log.ldf"}})},
        NewDatabaseCase{"FurtherDataAndLogFilesAreNumbered",
                        {backupFile("a", "/a.mdf", 'D', 1), backupFile("a_log", "/a.ldf", 'L', 2),
                         backupFile("a2", "/a2.ndf", 'D', 3), backupFile("a3", "/a3.ndf", 'D', 4),
                         backupFile("a_log2", "/a2.ldf", 'L', 5)},
                        moves({{"a", "C:\\Tools\\data\\acc2002.mdf"},
                               {"a_log", "C:\\Tools\\data\\acc2002_log.ldf"},
                               {"a2", "C:\\Tools\\data\\acc2002_2.ndf"},
                               {"a3", "C:\\Tools\\data\\acc2002_3.ndf"},
                               {"a_log2", "C:\\Tools\\data\\acc2002_log_2.ldf"}})},
        NewDatabaseCase{"FileStreamHasNoPlace",
                        {backupFile("a", "/a.mdf", 'D', 1), backupFile("a_log", "/a.ldf", 'L', 2),
                         backupFile("docs", "/docs", 'S', 3)},
                        std::nullopt},
        NewDatabaseCase{"FullTextHasNoPlace",
                        {backupFile("a", "/a.mdf", 'D', 1), backupFile("ft", "/ft", 'F', 2)},
                        std::nullopt}),
    [](const ::testing::TestParamInfo<NewDatabaseCase>& info) { return info.param.name; });

// The database name is the user's: its separators must not lead the files out of the folder.
TEST(NewDatabaseRelocationsOfAHostileName, StayInTheDataFolder)
{
    const std::vector<BackupFileEntry> set = {backupFile("a", "/a.mdf", 'D', 1),
                                              backupFile("a_log", "/a.ldf", 'L', 2),
                                              backupFile("a2", "/a2.ndf", 'D', 3)};
    EXPECT_EQ(newDatabaseRelocations(QStringLiteral("../..\\x"),
                                     ServerPath(QStringLiteral("/srv/data/")), set),
              moves({{"a", "/srv/data/.._.._x.mdf"},
                     {"a_log", "/srv/data/.._.._x_log.ldf"},
                     {"a2", "/srv/data/.._.._x_2.ndf"}}));
}

} // namespace
} // namespace corvane
