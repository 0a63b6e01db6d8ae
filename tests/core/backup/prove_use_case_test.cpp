// The proving use cases against a sandbox: the stale temporary databases dropped first, the
// targets proved in turn, and the set a log row names.

#include "core/backup/backup_account_set.h"
#include "core/backup/backup_contents.h"
#include "core/backup/prove_backup.h"
#include "core/backup/prove_backups.h"
#include "core/backuplog/backup_log_store.h"
#include "core/session/server_session.h"
#include "scripted_backup_decisions.h"
#include "test_bed.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace corvane;
using corvane::testing::ScriptedProveDecisions;
using corvane::testing::TestBed;

namespace {

class ProveUseCaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = m_bed.home().path() + QStringLiteral("backups/");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_TRUE(m_bed.home().hasBackupLog());
        ASSERT_TRUE(m_bed.trySql("CREATE DATABASE [ZT001]").ok);
        ASSERT_TRUE(m_bed
                        .trySql("CREATE TABLE ZTDB (ztid int IDENTITY(1,1) PRIMARY KEY, "
                                "dbname nvarchar(128) NULL, ztname nvarchar(128) NULL)")
                        .ok);
        m_session = m_bed.connectSession();
    }

    // A backup of ZT001 into `file`, logged; returns its set number.
    int backUp(const QString& file)
    {
        const BackupRequest request{QStringLiteral("ZT001"), QStringLiteral("甲"),
                                    ServerPath(m_folder), file};
        const BackupOutcome result = backUpAndLog(*m_session, request, log());
        EXPECT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
        return result.entry.position;
    }
    BackupLogStore log() const { return BackupLogStore(m_bed.home().places().backupLog()); }
    ProveBackupsRequest latest() const
    {
        ProveBackupsRequest request;
        request.latest = true;
        request.backupLogPath = m_bed.home().places().backupLog();
        return request;
    }
    bool databaseThere(const QString& name) const
    {
        return !m_bed
                    .trySql("SELECT name FROM sys.databases WHERE name = N'" + name.toStdString() +
                            "'")
                    .rows.empty();
    }

    TestBed m_bed;
    QString m_folder;
    std::unique_ptr<ServerSession> m_session;
    ScriptedProveDecisions m_decisions;
};

// A row written before positions were kept says 0: it names the first set of its file, for the
// proof as for a restore, not the newest one.
TEST_F(ProveUseCaseTest, LatestProvesTheFirstSetForARowWithoutPosition)
{
    ASSERT_TRUE(m_bed.trySql("INSERT INTO ZTDB ([dbname],[ztname]) VALUES (N'ZT001', N'甲')").ok);
    ASSERT_EQ(backUp(QStringLiteral("old.bak")), 1);
    ASSERT_EQ(backUp(QStringLiteral("old.bak")), 2);
    BackupLogEntry row;
    row.filePath = m_folder + QStringLiteral("old.bak");
    row.accountSetName = QStringLiteral("甲");
    row.databaseName = QStringLiteral("ZT001");
    row.operatorName = QStringLiteral("sa");
    row.position = 0;
    row.setDateTime(QDateTime::currentDateTime());
    ASSERT_FALSE(log().appendBackupLogEntry(row).error);

    const ProveBackupsSummary summary = proveBackups(*m_session, latest(), m_decisions);
    ASSERT_TRUE(summary.outcome.succeeded()) << errorText(summary.outcome).toStdString();
    EXPECT_EQ(summary.failures, 0);
    ASSERT_EQ(m_decisions.results.size(), 1u);
    EXPECT_EQ(m_decisions.targets[0].request.set, BackupSetNumber::fromStored(1));
    EXPECT_EQ(m_decisions.targets[0].accountSetName, QStringLiteral("甲"));
    ASSERT_TRUE(m_decisions.results[0].outcome.succeeded())
        << errorText(m_decisions.results[0].outcome).toStdString();
    EXPECT_EQ(m_decisions.results[0].set, BackupSetNumber::fromStored(1));
}

TEST_F(ProveUseCaseTest, LatestTellsAnAccountSetWithoutALoggedBackupAsAFailure)
{
    ASSERT_TRUE(m_bed.trySql("CREATE DATABASE [ZT002]").ok);
    ASSERT_TRUE(m_bed
                    .trySql("INSERT INTO ZTDB ([dbname],[ztname]) VALUES (N'ZT002', N'乙'), "
                            "(N'ZT001', N'甲')")
                    .ok);
    backUp(QStringLiteral("a.bak"));
    const ProveBackupsSummary summary = proveBackups(*m_session, latest(), m_decisions);
    EXPECT_TRUE(summary.outcome.succeeded());
    EXPECT_EQ(summary.failures, 1);
    EXPECT_EQ(m_decisions.calls,
              QStringList({QStringLiteral("without: 乙"),
                           QStringLiteral("proved: ") + m_folder + QStringLiteral("a.bak")}));
}

TEST_F(ProveUseCaseTest, AnUnreadableLogEndsLatestWithItsOwnWords)
{
    QFile store(m_bed.home().places().backupLog());
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write("not a log");
    store.close();
    const ProveBackupsSummary summary = proveBackups(*m_session, latest(), m_decisions);
    EXPECT_TRUE(summary.outcome.failed());
    EXPECT_EQ(summary.outcome.message, QStringLiteral("读取账套或备份日志失败"));
    EXPECT_TRUE(m_decisions.results.empty());
}

TEST_F(ProveUseCaseTest, OneFileWithoutASetProvesTheNewestAfterDroppingStaleCopies)
{
    backUp(QStringLiteral("b.bak"));
    backUp(QStringLiteral("b.bak"));
    const QString stale = proveDatabaseName(QSysInfo::machineHostName(), 2147483000,
                                            QDateTime::currentDateTime().addSecs(-60));
    ASSERT_TRUE(m_bed.trySql("CREATE DATABASE [" + stale.toStdString() + "]").ok);

    ProveBackupsRequest request;
    request.target.request.backupFile = ServerPath(m_folder + QStringLiteral("b.bak"));
    const ProveBackupsSummary summary = proveBackups(*m_session, request, m_decisions);
    EXPECT_TRUE(summary.outcome.succeeded());
    EXPECT_EQ(summary.failures, 0);
    ASSERT_EQ(m_decisions.calls.size(), 2);
    EXPECT_EQ(m_decisions.calls[0], QStringLiteral("stale: ") + stale);
    ASSERT_EQ(m_decisions.results.size(), 1u);
    EXPECT_EQ(m_decisions.results[0].set, BackupSetNumber::fromStored(2));
    EXPECT_FALSE(databaseThere(stale));
    // The proof dates the set as the lists of the file's contents do: when it was taken.
    const BackupContentsReading read =
        readBackupContents(*m_session->server(), request.target.request.backupFile, 2);
    ASSERT_NE(read.contents.set(2), nullptr);
    EXPECT_EQ(m_decisions.results[0].backupDate, read.contents.set(2)->backupStartDate);
}

TEST_F(ProveUseCaseTest, AFileProofChecksTheConnectionDropsStaleCopiesAndProvesTheSet)
{
    backUp(QStringLiteral("c.bak"));
    backUp(QStringLiteral("c.bak"));
    const QString stale = proveDatabaseName(QSysInfo::machineHostName(), 2147483000,
                                            QDateTime::currentDateTime().addSecs(-60));
    ASSERT_TRUE(m_bed.trySql("CREATE DATABASE [" + stale.toStdString() + "]").ok);

    const ProveOutcome result = proveBackupFile(
        *m_session,
        {ServerPath(m_folder + QStringLiteral("c.bak")), BackupSetNumber::fromStored(1)},
        m_decisions);
    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_EQ(result.set, BackupSetNumber::fromStored(1));
    EXPECT_TRUE(result.dropped);
    int backupSession = 0;
    int restoreSession = 0;
    for (const auto& entry : m_bed.sandbox().statementLog()) {
        if (entry.text.starts_with("BACKUP DATABASE"))
            backupSession = entry.spid;
        if (entry.text.starts_with("RESTORE DATABASE"))
            restoreSession = entry.spid;
    }
    EXPECT_NE(restoreSession, backupSession); // the proof ran on a fresh connection
    EXPECT_FALSE(databaseThere(stale));
    EXPECT_TRUE(m_decisions.calls.isEmpty());

    m_bed.sandbox().stop();
    const ProveOutcome unreachable = proveBackupFile(
        *m_session, {ServerPath(m_folder + QStringLiteral("c.bak")), {}}, m_decisions);
    EXPECT_TRUE(unreachable.outcome.failed());
    EXPECT_EQ(m_decisions.calls,
              QStringList({QStringLiteral("connection: ") + m_session->serverName()}));
}

// A slow server's header and file-list reads end within a second of a stop, and nothing is
// restored.
TEST_F(ProveUseCaseTest, AStopWhileTheFileIsReadEndsTheProofWithinASecond)
{
    backUp(QStringLiteral("s.bak"));
    const ProveRequest request{ServerPath(m_folder + QStringLiteral("s.bak")), {}};
    for (const char* statement : {"RESTORE HEADERONLY", "RESTORE FILELISTONLY"}) {
        SCOPED_TRACE(statement);
        m_bed.sandbox().runControl("SANDBOX CLEAR");
        m_bed.sandbox().runControl(std::string("SANDBOX DELAY N'") + statement + "%' 20000");
        std::stop_source stop;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            stop.request_stop();
        });
        const auto started = std::chrono::steady_clock::now();
        const ProveOutcome result = proveBackup(*m_session, request, nullptr, stop.get_token());
        const auto took = std::chrono::steady_clock::now() - started;
        stopper.join();
        EXPECT_TRUE(result.outcome.stopped()) << errorText(result.outcome).toStdString();
        EXPECT_LT(took, std::chrono::milliseconds(1500));
        EXPECT_EQ(m_bed.sandbox().outcomeOfLastStatementContaining(statement), "cancelled");
    }
    m_bed.sandbox().runControl("SANDBOX CLEAR");
    EXPECT_EQ(m_bed.sandbox().countStatementsStartingWith("RESTORE DATABASE"), 0);
    const ProveOutcome next = proveBackup(*m_session, request, nullptr, {});
    EXPECT_TRUE(next.outcome.succeeded()) << errorText(next.outcome).toStdString();
}

// The DROP ran but its answer was lost: the proof looks again, on a new connection, and finds
// the copy gone.
TEST_F(ProveUseCaseTest, ADropWhoseAnswerWasLostIsFoundDoneOnASecondLook)
{
    backUp(QStringLiteral("d.bak"));
    m_bed.sandbox().runControl("SANDBOX LOSE ANSWER NEXT N'DROP DATABASE %corvane_prove%'");
    const ProveOutcome result =
        proveBackup(*m_session, {ServerPath(m_folder + QStringLiteral("d.bak")), {}}, nullptr, {});
    EXPECT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_TRUE(result.restored);
    EXPECT_TRUE(result.dropped);
    EXPECT_FALSE(result.tempDatabase.isEmpty());
    EXPECT_FALSE(databaseThere(result.tempDatabase));
    EXPECT_EQ(m_bed.sandbox().countStatementsStartingWith("DROP DATABASE"), 1);
}

// A DROP the server refused leaves the copy: that is said, after the same second look.
TEST_F(ProveUseCaseTest, ADropThatFailedIsSaidNotDone)
{
    backUp(QStringLiteral("f.bak"));
    m_bed.sandbox().runControl("SANDBOX FAIL NEXT N'DROP DATABASE %corvane_prove%' ERROR 3702 "
                               "MESSAGE N'Cannot drop database because it is currently in use.'");
    const ProveOutcome result =
        proveBackup(*m_session, {ServerPath(m_folder + QStringLiteral("f.bak")), {}}, nullptr, {});
    EXPECT_TRUE(result.restored);
    EXPECT_FALSE(result.dropped);
    EXPECT_TRUE(databaseThere(result.tempDatabase));
}

} // namespace
