// A restore target as an earlier run may have left it: single-user with nobody in it (offered
// back to MULTI_USER), single-user in use, RESTRICTED_USER (both left alone) and RESTORING (told).

#include "cli_test_bed.h"
#include "scripted_restore_decisions.h"

#include "core/restore/restore_sequences.h"
#include "core/restore/user_access_repair.h"
#include "test_connection.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::CliTestBed;
using testing::utf8;

class UserAccessRepair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.createSampleDatabase(QStringLiteral("ZT_A"));
        bed.sql("INSERT INTO dbo.Customer VALUES (99, N'备份之后删掉')", "ZT_A");
        backup = bed.home().path() + QStringLiteral("a.bak");
        bed.sql(utf8(QStringLiteral("BACKUP DATABASE [ZT_A] TO DISK = N'%1'").arg(backup)));
        bed.sql("DELETE FROM dbo.Customer WHERE id = 99", "ZT_A");
        session = bed.connectSession();
    }

    // As a run killed inside its restore batch leaves it: set from a connection that is gone.
    void leaveSingleUser(const char* access = "SINGLE_USER")
    {
        testing::TestConnection setter(
            bed.sandbox().connectionString("sa", utf8(testing::kSaPassword)));
        ASSERT_TRUE(setter.execute(std::string("ALTER DATABASE [ZT_A] SET ") + access).ok);
    }

    std::string userAccess()
    {
        return bed.sql("SELECT user_access_desc FROM sys.databases WHERE name = N'ZT_A'")
            .rows.at(0)
            .at(0)
            .value_or("NULL");
    }

    bool restoredRowThere()
    {
        return bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_A").rows.size() == 1u;
    }

    // The statements sent since the last restoreOver began that start with `start`.
    int statementsStartingWith(const QString& start)
    {
        const auto log = bed.sandbox().statementLog();
        int count = 0;
        for (size_t i = logMark; i < log.size(); ++i)
            if (QString::fromStdString(log[i].text)
                    .trimmed()
                    .startsWith(start, Qt::CaseInsensitive))
                ++count;
        return count;
    }

    RestoreOverResult restoreOver(ScriptedRestoreDecisions& decisions)
    {
        logMark = bed.sandbox().statementLog().size();
        return restoreOverAccountSet(
            *session, overRequest(QStringLiteral("ZT_A"), QStringLiteral("甲"), backup, 1),
            decisions, systemClock());
    }

    CliTestBed bed;
    std::unique_ptr<ServerSession> session;
    QString backup;
    size_t logMark = 0;
};

TEST_F(UserAccessRepair, ANoToTheRepairLeavesTheDatabaseAsItWasAndRestoresNothing)
{
    leaveSingleUser();
    ScriptedRestoreDecisions decisions;
    const RestoreOverResult result = restoreOver(decisions);
    EXPECT_EQ(decisions.asked, QStringList{QStringLiteral("repairSingleUser")});
    EXPECT_EQ(result.declined, RestoreDeclined::LeftSingleUser);
    ASSERT_TRUE(result.outcome.refused());
    EXPECT_EQ(result.outcome.refusal, Refusal::LeftSingleUser);
    EXPECT_EQ(result.outcome.message,
              QStringLiteral("数据库 ZT_A 仍处于单用户模式 (SINGLE_USER), 没有恢复"));
    EXPECT_EQ(decisions.accessShown.access.userAccess, QStringLiteral("SINGLE_USER"));
    EXPECT_TRUE(decisions.accessShown.sessions.empty());
    EXPECT_TRUE(decisions.accessShown.allVisible); // sa sees every session
    EXPECT_EQ(userAccess(), "SINGLE_USER");
    EXPECT_EQ(statementsStartingWith(QStringLiteral("RESTORE DATABASE")), 0);
    EXPECT_EQ(statementsStartingWith(QStringLiteral("ALTER DATABASE")), 0);
}

TEST_F(UserAccessRepair, AYesSetsItBackToMultiUserBeforeTheConfirmationAndRestores)
{
    leaveSingleUser();
    ScriptedRestoreDecisions decisions;
    decisions.repairSingleUser = true;
    const RestoreOverResult result = restoreOver(decisions);
    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_EQ(decisions.asked,
              (QStringList{QStringLiteral("repairSingleUser"), QStringLiteral("confirm")}));
    EXPECT_EQ(userAccess(), "MULTI_USER");
    EXPECT_TRUE(restoredRowThere());
    EXPECT_EQ(statementsStartingWith(QStringLiteral("ALTER DATABASE [ZT_A] SET MULTI_USER")), 1);
}

// Somebody holds the one place: not left over by a run, so nothing is offered; the restore meets
// the server's 3101 and its sessions question as before.
TEST_F(UserAccessRepair, ASingleUserDatabaseInUseIsNotOffered)
{
    leaveSingleUser();
    testing::TestConnection holder(
        bed.sandbox().connectionString("sa", utf8(testing::kSaPassword)));
    ASSERT_TRUE(holder.execute("USE [ZT_A]").ok);
    ScriptedRestoreDecisions decisions;
    const RestoreOverResult result = restoreOver(decisions);
    EXPECT_EQ(decisions.asked,
              (QStringList{QStringLiteral("confirm"), QStringLiteral("closeSessions")}));
    EXPECT_EQ(result.declined, RestoreDeclined::SessionsInTheWay);
    EXPECT_EQ(userAccess(), "SINGLE_USER");
    const testing::TestResult kept = holder.execute("SELECT id FROM dbo.Customer WHERE id = 99");
    ASSERT_TRUE(kept.ok);
    EXPECT_TRUE(kept.rows.empty());
}

// RESTRICTED_USER is never set by this program: it may be a DBA's choice, and stays.
TEST_F(UserAccessRepair, RestrictedUserIsLeftAlone)
{
    leaveSingleUser("RESTRICTED_USER");
    ScriptedRestoreDecisions decisions;
    const RestoreOverResult result = restoreOver(decisions);
    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_EQ(decisions.asked, QStringList{QStringLiteral("confirm")});
    EXPECT_EQ(statementsStartingWith(QStringLiteral("ALTER DATABASE")), 0);
}

// A restore interrupted half-way leaves the database RESTORING: said, not "repaired"; the
// restore over it brings it back.
TEST_F(UserAccessRepair, ARestoringTargetIsToldAndRestoredOver)
{
    bed.sql(utf8(QStringLiteral("RESTORE DATABASE [ZT_A] FROM DISK = N'%1' WITH REPLACE, "
                                "NORECOVERY")
                     .arg(backup)));
    ScriptedRestoreDecisions decisions;
    const RestoreOverResult result = restoreOver(decisions);
    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_EQ(decisions.asked,
              (QStringList{QStringLiteral("restoring"), QStringLiteral("confirm")}));
    EXPECT_EQ(statementsStartingWith(QStringLiteral("ALTER DATABASE")), 0);
    EXPECT_EQ(bed.sql("SELECT state_desc FROM sys.databases WHERE name = N'ZT_A'").rows.at(0).at(0),
              "ONLINE");
    EXPECT_TRUE(restoredRowThere());
}

TEST(LeftSingleUser, OnlyAnOnlineSingleUserDatabaseWithNobodySeenInIt)
{
    TargetAccess left;
    left.access = {QStringLiteral("ZT_A"), QStringLiteral("SINGLE_USER"), QStringLiteral("ONLINE")};
    left.allVisible = true;
    EXPECT_TRUE(isLeftSingleUser(left));
    TargetAccess inUse = left;
    inUse.sessions = {{53, QStringLiteral("pc1"), QStringLiteral("财务"), QStringLiteral("sa")}};
    EXPECT_FALSE(isLeftSingleUser(inUse));
    TargetAccess restricted = left;
    restricted.access.userAccess = QStringLiteral("RESTRICTED_USER");
    EXPECT_FALSE(isLeftSingleUser(restricted));
    TargetAccess restoring = left;
    restoring.access.userAccess.reset();
    restoring.access.state = QStringLiteral("RESTORING");
    EXPECT_FALSE(isLeftSingleUser(restoring));
    EXPECT_TRUE(isRestoring(restoring));
    TargetAccess unread = left;
    unread.reading = Outcome::failure(Error{});
    EXPECT_FALSE(isLeftSingleUser(unread));
}

// A login without VIEW SERVER STATE sees no other session: the question says it cannot tell.
TEST(LeftSingleUser, TheQuestionSaysWhenTheSessionsCannotBeSeen)
{
    TargetAccess seen;
    seen.access = {QStringLiteral("ZT_A"), QStringLiteral("SINGLE_USER"), QStringLiteral("ONLINE")};
    seen.allVisible = true;
    const QStringList allSeen = leftSingleUserLines(QStringLiteral("ZT_A"), seen);
    ASSERT_EQ(allSeen.size(), 2);
    EXPECT_TRUE(allSeen[0].contains(QStringLiteral("ZT_A")));
    EXPECT_EQ(allSeen[1], QStringLiteral("现在没有连接在使用它。"));
    TargetAccess unseen = seen;
    unseen.allVisible = false;
    const QStringList notSeen = leftSingleUserLines(QStringLiteral("ZT_A"), unseen);
    ASSERT_EQ(notSeen.size(), 2);
    EXPECT_TRUE(notSeen[1].contains(QStringLiteral("VIEW SERVER STATE")));
}

} // namespace
} // namespace corvane
