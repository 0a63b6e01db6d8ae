// The recovery model and the log chain: new databases take model's FULL, ALTER DATABASE ... SET
// RECOVERY takes effect, BACKUP LOG needs FULL and a full backup (4208, 4214), and RESTORE
// without REPLACE refuses to overwrite a tail of the log that was not backed up (3159).
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <regex>

using namespace sandbox::testing;

namespace {

class RecoveryModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createSampleDatabase(h, "Shop");
        bak = (h.root() / "shop.bak").string();
        trn = (h.root() / "shop.trn").string();
    }
    std::string recoveryModel(const std::string& database)
    {
        const auto r = h.runOk("SELECT recovery_model, recovery_model_desc FROM sys.databases "
                               "WHERE name = " +
                               literal(database));
        return r.results.at(0).text(0, "recovery_model") + " " +
               r.results.at(0).text(0, "recovery_model_desc");
    }
    Recorded backupLog() { return h.run("BACKUP LOG [Shop] TO DISK = " + literal(trn)); }
    Recorded restoreShop(const std::string& options = "")
    {
        return h.run("RESTORE DATABASE [Shop] FROM DISK = " + literal(bak) +
                     (options.empty() ? "" : " WITH " + options));
    }

    EngineBed h;
    std::string bak, trn;
};

TEST_F(RecoveryModelTest, NewDatabasesTakeModelsModelAndAlterChangesIt)
{
    for (const auto& [database, expected] :
         std::vector<std::pair<std::string, std::string>>{{"master", "3 SIMPLE"},
                                                          {"tempdb", "3 SIMPLE"},
                                                          {"model", "1 FULL"},
                                                          {"msdb", "3 SIMPLE"},
                                                          {"Shop", "1 FULL"}})
        EXPECT_EQ(recoveryModel(database), expected) << database;

    for (const auto& [option, expected] : std::vector<std::pair<std::string, std::string>>{
             {"SIMPLE", "3 SIMPLE"}, {"BULK_LOGGED", "2 BULK_LOGGED"}, {"FULL", "1 FULL"}}) {
        h.runOk("ALTER DATABASE [Shop] SET RECOVERY " + option);
        EXPECT_EQ(recoveryModel("Shop"), expected);
        const auto property = h.runOk("SELECT DATABASEPROPERTYEX(N'Shop', 'Recovery')");
        EXPECT_EQ(property.results.at(0).text(0, property.results.at(0).columns.at(0).name),
                  expected.substr(2));
    }

    h.runOk("ALTER DATABASE [model] SET RECOVERY SIMPLE");
    h.runOk("CREATE DATABASE [Later]");
    EXPECT_EQ(recoveryModel("Later"), "3 SIMPLE");
    h.reopen();
    EXPECT_EQ(recoveryModel("Later"), "3 SIMPLE");
    EXPECT_EQ(recoveryModel("Shop"), "1 FULL");

    const auto tempdb = h.run("ALTER DATABASE [tempdb] SET RECOVERY FULL");
    EXPECT_EQ(tempdb.numbers(), (std::vector<int>{5058, 5069})) << tempdb.describe();
}

TEST_F(RecoveryModelTest, BackupLogNeedsFullRecoveryAndAFullBackupFirst)
{
    auto r = backupLog();
    ASSERT_EQ(r.numbers(), (std::vector<int>{4214, 3013})) << r.describe();
    EXPECT_EQ(r.messages[0].text,
              "BACKUP LOG cannot be performed because there is no current database backup.");
    EXPECT_EQ(r.messages[1].text, "BACKUP LOG is terminating abnormally.");

    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) + " WITH COPY_ONLY");
    EXPECT_EQ(backupLog().numbers(), (std::vector<int>{4214, 3013}))
        << "a copy-only backup starts no log chain";

    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
    r = backupLog();
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.numbers(), (std::vector<int>{4035, 3014}));
    EXPECT_EQ(r.messages[0].text,
              "Processed 2 pages for database 'Shop', file 'Shop_log' on file 1.");
    EXPECT_TRUE(std::regex_match(
        r.messages[1].text,
        std::regex(
            R"(BACKUP LOG successfully processed 2 pages in \d+\.\d{3} seconds \(\d+\.\d{3} MB/sec\)\.)")))
        << r.messages[1].text;
    const auto header = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(trn));
    EXPECT_EQ(header.results.at(0).integer(0, "BackupType"), 2);
    EXPECT_EQ(header.results.at(0).text(0, "BackupTypeDescription"), "Transaction Log");
    EXPECT_EQ(header.results.at(0).text(0, "RecoveryModel"), "FULL");

    // A log backup holds no data file: RESTORE DATABASE cannot start from it, and with REPLACE
    // the database it would replace keeps its files.
    const std::vector<std::string> before = physicalPaths(h, "Shop");
    for (const char* with : {"", " WITH REPLACE"}) {
        SCOPED_TRACE(with);
        const Recorded refused =
            h.run("RESTORE DATABASE [Shop] FROM DISK = " + literal(trn) + with);
        ASSERT_EQ(refused.numbers(), (std::vector<int>{3135, 3013})) << refused.describe();
        EXPECT_EQ(refused.messages[0].text, "The backup set in file '" + trn +
                                                "' was created by BACKUP LOG and cannot be used "
                                                "for this restore operation.");
    }
    EXPECT_EQ(physicalPaths(h, "Shop"), before);
    for (const std::string& path : before)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;

    h.runOk("ALTER DATABASE [Shop] SET RECOVERY SIMPLE");
    r = backupLog();
    EXPECT_EQ(r.numbers(), (std::vector<int>{4208, 3013})) << r.describe();
    h.runOk("ALTER DATABASE [Shop] SET RECOVERY FULL");
    EXPECT_EQ(backupLog().numbers(), (std::vector<int>{4214, 3013}))
        << "leaving SIMPLE breaks the chain until the next full backup";
}

TEST_F(RecoveryModelTest, RestoreOverAFullDatabaseWithAnUnsavedTailNeedsReplace)
{
    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
    addCustomer(h, "Shop", 4, "不能丢");
    auto r = restoreShop();
    ASSERT_EQ(r.numbers(), (std::vector<int>{3159, 3013})) << r.describe();
    EXPECT_EQ(r.messages[0].text,
              "The tail of the log for the database \"Shop\" has not been backed up. Use BACKUP "
              "LOG WITH NORECOVERY to backup the log if it contains work you do not want to lose. "
              "Use the WITH REPLACE or WITH STOPAT clause of the RESTORE statement to just "
              "overwrite the contents of the log.");
    EXPECT_EQ(r.messages[1].text, "RESTORE DATABASE is terminating abnormally.");
    EXPECT_EQ(countRows(h, "Shop", "dbo", "Customer"), 4) << "nothing was overwritten";

    // Once the tail is backed up the restore goes through without REPLACE.
    ASSERT_TRUE(backupLog().ok());
    r = restoreShop();
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(countRows(h, "Shop", "dbo", "Customer"), 3);

    // REPLACE overwrites whatever the log holds.
    addCustomer(h, "Shop", 5, "也可以丢");
    EXPECT_EQ(restoreShop().numbers(), (std::vector<int>{3159, 3013}));
    ASSERT_TRUE(restoreShop("REPLACE").ok());
    EXPECT_EQ(countRows(h, "Shop", "dbo", "Customer"), 3);
}

TEST_F(RecoveryModelTest, WithoutAFullBackupOrUnderSimpleThereIsNoTailToLose)
{
    // The backup is taken from a copy, so Shop itself never had a full backup.
    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) + " WITH COPY_ONLY");
    addCustomer(h, "Shop", 4, "x");
    EXPECT_TRUE(restoreShop().ok());
    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) + " WITH INIT");
    h.runOk("ALTER DATABASE [Shop] SET RECOVERY SIMPLE");
    addCustomer(h, "Shop", 5, "y");
    EXPECT_TRUE(restoreShop().ok());
}

TEST_F(RecoveryModelTest, HeaderOnlyShowsChecksumsCopyOnlyAndTheRecoveryModel)
{
    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) + " WITH CHECKSUM");
    h.runOk("ALTER DATABASE [Shop] SET RECOVERY SIMPLE");
    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) + " WITH COPY_ONLY");
    const auto r = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(bak));
    const auto& rows = r.results.at(0);
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.integer(0, "HasBackupChecksums"), 1);
    EXPECT_EQ(rows.integer(0, "IsCopyOnly"), 0);
    EXPECT_EQ(rows.text(0, "RecoveryModel"), "FULL");
    EXPECT_EQ(rows.integer(1, "HasBackupChecksums"), 0);
    EXPECT_EQ(rows.integer(1, "IsCopyOnly"), 1);
    EXPECT_EQ(rows.text(1, "RecoveryModel"), "SIMPLE");
}

} // namespace
