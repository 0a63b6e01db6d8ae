// A restore whose connection failed after it was sent: the server is asked again, and only its
// own records (the database's state, msdb's restore history since its own clock) say restored.
// A restore the server refused is looked at too: one that stopped half-way left the database
// RESTORING, which is not "not restored".

#include "cli_test_bed.h"
#include "scripted_restore_decisions.h"

#include "core/restore/restore_sequences.h"

#include <QFile>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::CliTestBed;
using testing::utf8;

class RestoreLostConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.createSampleDatabase(QStringLiteral("ZT_A"));
        backup = bed.home().path() + QStringLiteral("a.bak");
        bed.sql(utf8(QStringLiteral("BACKUP DATABASE [ZT_A] TO DISK = N'%1'").arg(backup)));
        // Only the backup holds row 99 from here on.
        bed.sql("INSERT INTO dbo.Customer VALUES (99, N'只在备份中')", "ZT_A");
        bed.sql(utf8(QStringLiteral("BACKUP DATABASE [ZT_A] TO DISK = N'%1'").arg(backup)));
        bed.sql("DELETE FROM dbo.Customer WHERE id = 99", "ZT_A");
        session = bed.connectSession();
    }

    RestoreOverResult restore(bool closeOthers = false)
    {
        ScriptedRestoreDecisions decisions;
        RestoreOverRequest request =
            overRequest(QStringLiteral("ZT_A"), QStringLiteral("甲"), backup, 2);
        if (closeOthers)
            request = closingOthers(request);
        return restoreOverAccountSet(*session, request, decisions, systemClock());
    }
    bool holdsTheBackup()
    {
        return bed.sql("SELECT name FROM dbo.Customer WHERE id = 99", "ZT_A").rows.size() == 1u;
    }
    std::string userAccess()
    {
        return bed.sql("SELECT user_access_desc FROM sys.databases WHERE name = N'ZT_A'")
            .rows.at(0)
            .at(0)
            .value_or("");
    }

    CliTestBed bed;
    std::unique_ptr<ServerSession> session;
    QString backup;
};

TEST_F(RestoreLostConnection, ALostAnswerOfARestoreTheServerRecordedIsASuccess)
{
    bed.sandbox().runControl("SANDBOX LOSE ANSWER NEXT N'%RESTORE DATABASE%'");
    const RestoreOverResult result = restore();
    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_EQ(result.restored, RestoreVerdict::Restored);
    EXPECT_EQ(result.outcome.message, QStringLiteral("在原账套 甲 上恢复数据库成功!"));
    EXPECT_TRUE(result.found.contains(QStringLiteral("从备份集 2 恢复")))
        << result.found.toStdString();
    EXPECT_TRUE(holdsTheBackup());
}

TEST_F(RestoreLostConnection, ALostAnswerBetweenSingleAndMultiUserIsASuccessAndLeavesMultiUser)
{
    bed.sandbox().runControl("SANDBOX LOSE ANSWER NEXT N'%RESTORE DATABASE%'");
    const RestoreOverResult result = restore(true);
    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_EQ(result.restored, RestoreVerdict::Restored);
    EXPECT_TRUE(holdsTheBackup());
    EXPECT_EQ(userAccess(), "MULTI_USER");
}

// The connection dropped while the server copies the data: as on SQL Server, the database is
// left RESTORING, which the look afterwards reports.
TEST_F(RestoreLostConnection, ADroppedConnectionDuringTheCopyLeavesItRestoringAndIsUnknown)
{
    bed.sandbox().runControl("SANDBOX DROP NEXT N'%RESTORE DATABASE%'");
    const RestoreOverResult result = restore(true);
    ASSERT_TRUE(result.outcome.failed());
    EXPECT_EQ(result.restored, RestoreVerdict::Unknown);
    EXPECT_TRUE(result.outcome.serverChanged) << "it may have been replaced";
    EXPECT_TRUE(result.found.contains(QStringLiteral("处于 RESTORING 状态")))
        << result.found.toStdString();
    EXPECT_EQ(bed.sql("SELECT state_desc FROM sys.databases WHERE name = N'ZT_A'")
                  .rows.at(0)
                  .at(0)
                  .value_or(""),
              "RESTORING");
}

TEST_F(RestoreLostConnection, NoRightToReadTheHistoryIsUnknown)
{
    bed.sandbox().runControl("SANDBOX LOSE ANSWER NEXT N'%RESTORE DATABASE%'");
    bed.sandbox().runControl(
        "SANDBOX FAIL NEXT N'%msdb.dbo.restorehistory%' ERROR 229 MESSAGE N'The SELECT "
        "permission was denied on the object ''restorehistory'', database ''msdb'', schema "
        "''dbo''.'");
    const RestoreOverResult result = restore();
    ASSERT_TRUE(result.outcome.failed());
    EXPECT_EQ(result.restored, RestoreVerdict::Unknown);
    EXPECT_TRUE(result.found.contains(QStringLiteral("无法读取服务器的恢复记录")))
        << result.found.toStdString();
    EXPECT_TRUE(holdsTheBackup()) << "the restore itself went through";
}

TEST_F(RestoreLostConnection, ARefusalOfTheServerIsNotRestored)
{
    bed.sandbox().runControl("SANDBOX FAIL NEXT N'%RESTORE DATABASE%' ERROR 3203 MESSAGE N'Read "
                             "on the backup device failed.'");
    const RestoreOverResult result = restore();
    ASSERT_TRUE(result.outcome.failed());
    EXPECT_EQ(result.restored, RestoreVerdict::NotRestored);
    EXPECT_FALSE(result.outcome.serverChanged);
    EXPECT_TRUE(result.found.isEmpty());
    const RestoreOverResult fine = restore();
    EXPECT_EQ(fine.restored, RestoreVerdict::Restored);
    EXPECT_TRUE(fine.found.isEmpty());
}

TEST_F(RestoreLostConnection, ARestoreThatFailedHalfWayLeavingItRestoringIsUnknown)
{
    // A set whose checksum no longer matches: the server finds it while copying the data, when
    // the old content is already gone.
    const QString damaged = bed.home().path() + QStringLiteral("damaged.bak");
    bed.sql(
        utf8(QStringLiteral("BACKUP DATABASE [ZT_A] TO DISK = N'%1' WITH CHECKSUM").arg(damaged)));
    QFile bytes(damaged);
    ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
    bytes.seek(64); // in the set's data, after the file's header
    const char c0 = bytes.peek(1).at(0);
    bytes.write(QByteArray(1, static_cast<char>(c0 ^ 0x5A)));
    bytes.close();
    ScriptedRestoreDecisions decisions;
    const RestoreOverResult result = restoreOverAccountSet(
        *session, overRequest(QStringLiteral("ZT_A"), QStringLiteral("甲"), damaged, 1), decisions,
        systemClock());
    ASSERT_TRUE(result.outcome.failed());
    EXPECT_EQ(result.outcome.error->number, 3189) << errorText(result.outcome).toStdString();
    EXPECT_EQ(result.restored, RestoreVerdict::Unknown);
    EXPECT_TRUE(result.outcome.serverChanged) << "the old content is gone";
    EXPECT_TRUE(result.found.contains(QStringLiteral("RESTORING"))) << result.found.toStdString();
    EXPECT_EQ(bed.sql("SELECT state_desc FROM sys.databases WHERE name = N'ZT_A'")
                  .rows.at(0)
                  .at(0)
                  .value_or(""),
              "RESTORING");
    // A restore of a sound set brings it back.
    const RestoreOverResult fine = restore();
    EXPECT_EQ(fine.restored, RestoreVerdict::Restored) << errorText(fine.outcome).toStdString();
    EXPECT_TRUE(holdsTheBackup());
}

} // namespace
} // namespace corvane
