// RESTORE HEADERONLY / FILELISTONLY / VERIFYONLY: columns, values and errors.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sandbox::testing;

namespace {

class RestoreInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createSampleDatabase(h, "Shop");
        bak = (h.root() / "shop.bak").string();
        h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) +
                " WITH NAME = N'Shop-完整', DESCRIPTION = N'nightly'");
        h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
    }
    EngineBed h;
    std::string bak;
};

std::vector<std::string> names(const std::vector<sandbox::Column>& columns, size_t count)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < count && i < columns.size(); ++i)
        out.push_back(columns[i].name);
    return out;
}

TEST_F(RestoreInfoTest, HeaderOnlyListsEverySetWithTheServersColumns)
{
    const auto r = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(bak));
    ASSERT_EQ(r.results.size(), 1u);
    const auto& set = r.results[0];
    EXPECT_EQ(names(set.columns, 19),
              (std::vector<std::string>{
                  "BackupName", "BackupDescription", "BackupType", "ExpirationDate", "Compressed",
                  "Position", "DeviceType", "UserName", "ServerName", "DatabaseName",
                  "DatabaseVersion", "DatabaseCreationDate", "BackupSize", "FirstLSN", "LastLSN",
                  "CheckpointLSN", "DatabaseBackupLSN", "BackupStartDate", "BackupFinishDate"}));
    const std::vector<sandbox::SqlType> types = {
        sandbox::SqlType::NVarChar, sandbox::SqlType::NVarChar, sandbox::SqlType::SmallInt,
        sandbox::SqlType::DateTime, sandbox::SqlType::Bit,      sandbox::SqlType::SmallInt,
        sandbox::SqlType::TinyInt,  sandbox::SqlType::NVarChar, sandbox::SqlType::NVarChar,
        sandbox::SqlType::NVarChar, sandbox::SqlType::Int,      sandbox::SqlType::DateTime,
        sandbox::SqlType::Decimal,  sandbox::SqlType::Decimal,  sandbox::SqlType::Decimal,
        sandbox::SqlType::Decimal,  sandbox::SqlType::Decimal,  sandbox::SqlType::DateTime,
        sandbox::SqlType::DateTime};
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(set.columns[i].type, types[i]) << set.columns[i].name;
    EXPECT_EQ(set.columns[13].precision, 25);
    EXPECT_EQ(set.columns.back().name, "EncryptorType");
    ASSERT_EQ(set.rows.size(), 2u);
    EXPECT_EQ(set.text(0, "BackupName"), "Shop-完整");
    EXPECT_EQ(set.text(0, "BackupDescription"), "nightly");
    EXPECT_EQ(set.text(1, "BackupName"), "NULL");
    EXPECT_EQ(set.integer(0, "BackupType"), 1);
    EXPECT_EQ(set.integer(1, "Position"), 2);
    EXPECT_EQ(set.text(0, "DatabaseName"), "Shop");
    EXPECT_EQ(set.text(0, "UserName"), "sa");
    EXPECT_EQ(set.text(0, "ServerName"), "SANDBOX");
    EXPECT_NE(set.text(0, "MachineName"), "NULL");
    EXPECT_GT(set.integer(0, "BackupSize"), 0);
    EXPECT_LT(set.integer(0, "LastLSN"), set.integer(1, "FirstLSN"));
    const auto& start = std::get<sandbox::DateTimeValue>(
        set.rows[0][static_cast<size_t>(set.columnIndex("BackupStartDate"))]);
    const auto& finish = std::get<sandbox::DateTimeValue>(
        set.rows[0][static_cast<size_t>(set.columnIndex("BackupFinishDate"))]);
    EXPECT_TRUE(finish.days > start.days ||
                (finish.days == start.days && finish.ticks >= start.ticks));

    const auto one = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(bak) + " WITH FILE = 2");
    ASSERT_EQ(one.results[0].rows.size(), 1u);
    EXPECT_EQ(one.results[0].integer(0, "Position"), 2);
}

TEST_F(RestoreInfoTest, FileListOnlyListsTheLogicalFilesOfTheChosenSet)
{
    const auto r = h.runOk("RESTORE FILELISTONLY FROM DISK = " + literal(bak) + " WITH FILE = 2");
    ASSERT_EQ(r.results.size(), 1u);
    const auto& files = r.results[0];
    EXPECT_EQ(names(files.columns, 7),
              (std::vector<std::string>{"LogicalName", "PhysicalName", "Type", "FileGroupName",
                                        "Size", "MaxSize", "FileId"}));
    ASSERT_EQ(files.rows.size(), 2u);
    EXPECT_EQ(files.text(0, "LogicalName"), "Shop");
    EXPECT_EQ(files.text(0, "Type"), "D");
    EXPECT_EQ(files.text(0, "FileGroupName"), "PRIMARY");
    EXPECT_EQ(files.integer(0, "FileId"), 1);
    EXPECT_EQ(files.text(1, "LogicalName"), "Shop_log");
    EXPECT_EQ(files.text(1, "Type"), "L");
    EXPECT_EQ(files.text(1, "FileGroupName"), "NULL");
    EXPECT_EQ(files.integer(1, "FileId"), 2);
    const auto paths = physicalPaths(h, "Shop");
    EXPECT_EQ(files.text(0, "PhysicalName"), paths[0]);
    EXPECT_EQ(files.text(1, "PhysicalName"), paths[1]);
    EXPECT_GT(files.integer(0, "Size"), 0);
}

TEST_F(RestoreInfoTest, VerifyOnlyReportsTheSetValid)
{
    const auto r = h.runOk("RESTORE VERIFYONLY FROM DISK = " + literal(bak) + " WITH FILE = 2");
    ASSERT_EQ(r.numbers(), (std::vector<int>{3262}));
    EXPECT_EQ(r.messages[0].text, "The backup set on file 2 is valid.");
    EXPECT_EQ(r.messages[0].severity, 0);
    EXPECT_EQ(h.runOk("RESTORE VERIFYONLY FROM DISK = " + literal(bak)).messages[0].text,
              "The backup set on file 1 is valid.");
}

TEST_F(RestoreInfoTest, ErrorsNameTheStatementIn3013)
{
    const std::string missing = (h.root() / "missing.bak").string();
    const std::string notes = (h.root() / "notes.txt").string();
    {
        std::ofstream(notes) << "plain text";
    }
    auto& clerk = h.newSession("clerk", false);
    struct Case
    {
        std::string sql;
        sandbox::SessionContext* session;
        int cause;
        std::string terminating;
    };
    const std::vector<Case> cases = {
        {"RESTORE HEADERONLY FROM DISK = " + literal(missing), &h.sa(), 3201, "RESTORE HEADERONLY"},
        {"RESTORE FILELISTONLY FROM DISK = " + literal(missing), &h.sa(), 3201, "RESTORE FILELIST"},
        {"RESTORE VERIFYONLY FROM DISK = " + literal(missing), &h.sa(), 3201, "VERIFY DATABASE"},
        {"RESTORE HEADERONLY FROM DISK = " + literal(notes), &h.sa(), 3241, "RESTORE HEADERONLY"},
        {"RESTORE FILELISTONLY FROM DISK = " + literal(bak) + " WITH FILE = 9", &h.sa(), 4038,
         "RESTORE FILELIST"},
        {"RESTORE VERIFYONLY FROM DISK = " + literal(bak) + " WITH FILE = 3", &h.sa(), 4038,
         "VERIFY DATABASE"},
        {"RESTORE HEADERONLY FROM DISK = " + literal(bak), &clerk, 262, "RESTORE HEADERONLY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto r = h.run(*c.session, c.sql);
        ASSERT_EQ(r.numbers(), (std::vector<int>{c.cause, 3013})) << r.describe();
        EXPECT_EQ(r.messages[1].text, c.terminating + " is terminating abnormally.");
        EXPECT_TRUE(r.results.empty());
    }
}

} // namespace
