// The backup and backup-all use cases against a sandbox, answered by a scripted person: the
// order of checks, questions and messages, and what each answer leads to.

#include "core/backup/backup_all.h"
#include "core/backuplog/backup_log_store.h"
#include "core/session/server_session.h"
#include "core/settings/backup_path_setting.h"
#include "scripted_backup_decisions.h"
#include "test_bed.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace corvane;
using corvane::testing::ScriptedBackupDecisions;
using corvane::testing::TestBed;

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(8, 7, 9));

class BackupUseCaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = m_bed.home().path() + QStringLiteral("backups/");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_TRUE(m_bed.home().hasBackupLog());
        ASSERT_TRUE(m_bed.trySql("CREATE DATABASE [ZT001]").ok);
        m_session = m_bed.connectSession();
    }

    BackupRequest request(const QString& accountSetName = QStringLiteral("总公司")) const
    {
        BackupRequest r;
        r.databaseName = QStringLiteral("ZT001");
        r.accountSetName = accountSetName;
        r.folder = ServerPath(m_folder);
        r.fileName = QStringLiteral("ZT001.bak");
        return r;
    }
    BackupOutcome backUp(const BackupRequest& r)
    {
        return backupAccountSet(*m_session, r, log(), m_decisions, nullptr, [] { return kNow; });
    }
    BackupLogStore log() const { return BackupLogStore(m_bed.home().places().backupLog()); }
    void spoilTheLog() const
    {
        QFile store(m_bed.home().places().backupLog());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write("not a log");
    }
    void registerAccountSets(const std::string& values)
    {
        ASSERT_TRUE(m_bed
                        .trySql("CREATE TABLE ZTDB (ztid int IDENTITY(1,1) PRIMARY KEY, "
                                "dbname nvarchar(128) NULL, ztname nvarchar(128) NULL)")
                        .ok);
        ASSERT_TRUE(m_bed.trySql("INSERT INTO ZTDB ([dbname],[ztname]) VALUES " + values).ok);
    }
    int backupStatements() const
    {
        return m_bed.sandbox().countStatementsStartingWith("BACKUP DATABASE");
    }

    TestBed m_bed;
    QString m_folder;
    std::unique_ptr<ServerSession> m_session;
    ScriptedBackupDecisions m_decisions;
};

TEST_F(BackupUseCaseTest, AllWellAsksNothingAndLogsTheSet)
{
    const BackupOutcome result = backUp(request());
    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_EQ(result.outcome.message, QStringLiteral("备份账套 总公司 成功!"));
    EXPECT_TRUE(m_decisions.calls.isEmpty());
    EXPECT_EQ(result.entry.setNumber(), BackupSetNumber::fromStored(1));
    ASSERT_EQ(log().listBackupLogEntries().entries.size(), 1u);
}

TEST_F(BackupUseCaseTest, InputRefusalsComeBeforeTheLogQuestion)
{
    spoilTheLog();
    BackupRequest noFolder = request();
    noFolder.folder = ServerPath(QStringLiteral("  "));
    for (const auto& [r, refusal] :
         {std::pair{request(QStringLiteral(" ")), Refusal::AccountSetNotChosen},
          std::pair{noFolder, Refusal::BackupFolderEmpty}}) {
        const BackupOutcome result = backUp(r);
        EXPECT_TRUE(result.outcome.refused());
        EXPECT_EQ(result.outcome.refusal, refusal);
    }
    EXPECT_TRUE(m_decisions.calls.isEmpty());
    EXPECT_EQ(backupStatements(), 0);
}

TEST_F(BackupUseCaseTest, AFolderSettingHoldingNulIsRefusedWithItsMessage)
{
    // The setting file as another program may leave it: the path line with a NUL inside.
    QFile ini(m_bed.home().places().backupPathSetting());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[BackupFilePath:]\r\n" + m_folder.toUtf8() + QByteArray("x\0y", 3) + "\r\n");
    ini.close();
    const BackupPathLoad loaded = loadBackupPath(m_bed.home().places().backupPathSetting());
    ASSERT_TRUE(loaded.outcome.succeeded());
    ASSERT_TRUE(loaded.folder.contains(QChar(u'\0')));

    BackupRequest r = request();
    r.folder = ServerPath(loaded.folder);
    const BackupOutcome result = backUp(r);
    EXPECT_TRUE(result.outcome.refused());
    EXPECT_EQ(result.outcome.refusal, Refusal::BackupFolderHoldsNul);
    EXPECT_EQ(result.outcome.message,
              QStringLiteral("存放路径中含有空字符 (NUL), 不能使用。请重新选择或输入存放路径。"));
    EXPECT_TRUE(m_decisions.calls.isEmpty());
    EXPECT_EQ(backupStatements(), 0);

    BackupRequest typedName = request();
    typedName.fileName = QStringLiteral("ZT001") + QChar(u'\0') + QStringLiteral(".bak");
    const BackupOutcome named = backUp(typedName);
    EXPECT_EQ(named.outcome.refusal, Refusal::BackupFileNameHoldsNul);
    EXPECT_EQ(named.outcome.message,
              QStringLiteral("文件名中含有空字符 (NUL), 不能使用。请重新选择或输入文件名。"));

    BackupAllRequest all;
    all.folder = ServerPath(loaded.folder);
    const BackupAllSummary summary =
        backupAllAccountSets(*m_session, all, log(), m_decisions, nullptr, [] { return kNow; });
    EXPECT_EQ(summary.outcome.refusal, Refusal::BackupFolderHoldsNul);
    EXPECT_EQ(backupStatements(), 0);
}

TEST_F(BackupUseCaseTest, AnUnusableLogAnsweredNoBacksUpNothing)
{
    spoilTheLog();
    m_decisions.answers = {false};
    const BackupOutcome result = backUp(request());
    EXPECT_TRUE(result.outcome.refused());
    EXPECT_EQ(result.outcome.refusal, Refusal::Declined);
    ASSERT_EQ(m_decisions.calls.size(), 1);
    EXPECT_TRUE(m_decisions.calls[0].startsWith(QStringLiteral("log: 文件 ")))
        << m_decisions.calls[0].toStdString();
    EXPECT_EQ(backupStatements(), 0);
    EXPECT_FALSE(QFile::exists(m_folder + QStringLiteral("ZT001.bak")));
}

TEST_F(BackupUseCaseTest, AnUnusableLogAnsweredYesBacksUpAndFailsAtTheRow)
{
    spoilTheLog();
    m_decisions.answers = {true};
    const BackupOutcome result = backUp(request());
    EXPECT_TRUE(result.outcome.failed());
    EXPECT_TRUE(result.outcome.serverChanged);
    EXPECT_EQ(m_decisions.calls.size(), 1);
    EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("ZT001.bak")));
}

TEST_F(BackupUseCaseTest, AFailedConnectionCheckIsToldAfterTheLogQuestionAndTheBackupFails)
{
    spoilTheLog();
    m_decisions.answers = {true};
    m_bed.sandbox().stop();
    const BackupOutcome result = backUp(request());
    EXPECT_TRUE(result.outcome.failed());
    EXPECT_FALSE(result.outcome.serverChanged);
    ASSERT_EQ(m_decisions.calls.size(), 2);
    EXPECT_TRUE(m_decisions.calls[0].startsWith(QStringLiteral("log: ")));
    EXPECT_EQ(m_decisions.calls[1], QStringLiteral("connection: ") + m_session->serverName());
}

TEST_F(BackupUseCaseTest, TheFreshConnectionIsMadeOnlyWhenAskedFor)
{
    BackupRequest r = request();
    r.checkConnection = false;
    for (bool fresh : {false, false, true}) {
        r.checkConnection = fresh;
        ASSERT_TRUE(backUp(r).outcome.succeeded());
    }
    std::vector<int> sessions; // the server session of each backup statement
    for (const auto& entry : m_bed.sandbox().statementLog())
        if (entry.text.starts_with("BACKUP DATABASE"))
            sessions.push_back(entry.spid);
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0], sessions[1]);
    EXPECT_NE(sessions[1], sessions[2]);
    EXPECT_TRUE(m_decisions.calls.isEmpty());
}

TEST_F(BackupUseCaseTest, BackupAllTellsSkippedRowsThenEachBackupAndGoesOnPastAFailure)
{
    ASSERT_TRUE(m_bed.trySql("CREATE DATABASE [ZT003]").ok);
    registerAccountSets("(N'ZT001', N'甲'), (NULL, N'无名'), (N'ZT002', N'乙'), (N'ZT003', N'丙')");
    const BackupAllSummary summary = backupAllAccountSets(
        *m_session, {ServerPath(m_folder)}, log(), m_decisions, nullptr, [] { return kNow; });
    ASSERT_TRUE(summary.outcome.succeeded()) << errorText(summary.outcome).toStdString();
    EXPECT_EQ(summary.accountSets, 3);
    EXPECT_EQ(summary.skippedRows, std::vector<int>{2});
    EXPECT_EQ(summary.failures, 2); // the row without a name and ZT002, which has no database
    EXPECT_EQ(m_decisions.calls,
              QStringList({QStringLiteral("skipped: 2"), QStringLiteral("backedUp: ZT001"),
                           QStringLiteral("backedUp: ZT002"), QStringLiteral("backedUp: ZT003")}));
    ASSERT_EQ(m_decisions.results.size(), 3u);
    EXPECT_TRUE(m_decisions.results[0].outcome.succeeded());
    EXPECT_TRUE(m_decisions.results[1].outcome.failed());
    EXPECT_TRUE(m_decisions.results[2].outcome.succeeded()); // after the reconnect
    EXPECT_EQ(m_decisions.results[2].entry.filePath,
              m_folder + QStringLiteral("ZT003_0305080709.bak"));
    EXPECT_EQ(log().listBackupLogEntries().entries.size(), 2u);
}

TEST_F(BackupUseCaseTest, BackupAllAsksAboutAnUnusableLogOnceForAll)
{
    registerAccountSets("(N'ZT001', N'甲'), (N'ZT001', N'甲二')");
    spoilTheLog();
    m_decisions.answers = {true};
    const BackupAllSummary summary = backupAllAccountSets(
        *m_session, {ServerPath(m_folder)}, log(), m_decisions, nullptr, [] { return kNow; });
    EXPECT_TRUE(summary.outcome.succeeded());
    EXPECT_EQ(summary.failures, 2); // both backups made, neither row written
    EXPECT_EQ(m_decisions.calls.size(), 3);
    EXPECT_TRUE(m_decisions.calls[0].startsWith(QStringLiteral("log: ")));
    EXPECT_EQ(backupStatements(), 2);
}

TEST_F(BackupUseCaseTest, BackupAllRefusesAnEmptyFolderAndTakesNoAsAnAnswer)
{
    registerAccountSets("(N'ZT001', N'甲')");
    BackupAllSummary summary =
        backupAllAccountSets(*m_session, {ServerPath(QStringLiteral(" "))}, log(), m_decisions);
    EXPECT_EQ(summary.outcome.refusal, Refusal::BackupFolderEmpty);
    spoilTheLog();
    m_decisions.answers = {false};
    summary = backupAllAccountSets(*m_session, {ServerPath(m_folder)}, log(), m_decisions);
    EXPECT_EQ(summary.outcome.refusal, Refusal::Declined);
    EXPECT_EQ(m_decisions.calls.size(), 1);
    EXPECT_EQ(backupStatements(), 0);
}

TEST_F(BackupUseCaseTest, BackupAllWithoutARegistryFailsWithItsOwnWords)
{
    const BackupAllSummary summary =
        backupAllAccountSets(*m_session, {ServerPath(m_folder)}, log(), m_decisions);
    // No ZTDB lists no account set at all: nothing to do, nothing failed.
    EXPECT_TRUE(summary.outcome.succeeded());
    EXPECT_EQ(summary.accountSets, 0);
    m_bed.sandbox().stop();
    const BackupAllSummary unreachable =
        backupAllAccountSets(*m_session, {ServerPath(m_folder)}, log(), m_decisions);
    EXPECT_TRUE(unreachable.outcome.failed());
    EXPECT_EQ(unreachable.outcome.message, QStringLiteral("读取账套列表失败"));
    EXPECT_TRUE(m_decisions.calls.isEmpty());
}

} // namespace
