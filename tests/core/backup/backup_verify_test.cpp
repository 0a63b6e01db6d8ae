// Backups with checksums and the verification after them, against a sandbox: the statements,
// the outcome and its texts, the log row.

#include "core/backup/backup_account_set.h"
#include "core/backuplog/backup_log_store.h"
#include "core/session/logon.h"
#include "core/session/server_session.h"
#include "test_bed.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using namespace corvane;
using corvane::testing::TestBed;

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(8, 7, 9));

class BackupVerifyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_bed.trySql("CREATE DATABASE [ZT001]").ok);
    }

    // A session whose settings take backups with checksums or without.
    std::unique_ptr<ServerSession> session(bool checksum, std::optional<int> queryTimeout = {})
    {
        AppSettings settings = m_bed.settings();
        settings.backupChecksum = checksum;
        if (queryTimeout)
            settings.queryTimeoutSeconds = *queryTimeout;
        auto s = std::make_unique<ServerSession>(settings, m_bed.home().places());
        EXPECT_TRUE(tryLogon(*s, m_bed.serverAddress(), QStringLiteral("sa"),
                             corvane::testing::kSaPassword));
        return s;
    }
    BackupOutcome backUp(ServerSession& s, bool verify, bool copyOnly = false,
                         std::stop_token stop = {})
    {
        BackupRequest request{
            QStringLiteral("ZT001"), QStringLiteral("总公司"),
            ServerPath(QDir::toNativeSeparators(m_dir.path()) + QDir::separator()),
            QStringLiteral("ZT001.bak")};
        request.verify = verify;
        request.copyOnly = copyOnly;
        return backUpAndLog(
            s, request, BackupLogStore(logPath()), nullptr, [] { return kNow; }, stop);
    }
    QString logPath() const { return m_bed.home().places().backupLog(); }
    std::vector<BackupLogEntry> rows() const
    {
        return BackupLogStore(logPath()).listBackupLogEntries().entries;
    }
    // The statements of this kind the sandbox saw, in order.
    std::vector<std::string> statements(const std::string& start)
    {
        std::vector<std::string> found;
        for (const auto& entry : m_bed.sandbox().statementLog())
            if (entry.text.rfind(start, 0) == 0)
                found.push_back(entry.text);
        return found;
    }

    QTemporaryDir m_dir;
    TestBed m_bed;
};

TEST_F(BackupVerifyTest, ChecksumsAndVerificationAsTheSettingsSay)
{
    struct Case
    {
        bool checksum;
        const char* backupOptions;
        const char* verifyOptions;
        const char* verifiedLine;
    };
    const Case cases[] = {
        {true, " WITH NOINIT, CHECKSUM, STATS = 10", " WITH FILE = 1, CHECKSUM",
         "备份文件已校验: 备份集完整可读, 校验和无误。"},
        {false, " WITH NOINIT, STATS = 10", " WITH FILE = 2",
         "备份文件已校验: 备份集完整可读 (这个备份集不带校验和, 校验时没有核对校验和)。"},
    };
    const std::string file =
        QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("ZT001.bak"))).toStdString();
    size_t logged = 0;
    for (const Case& c : cases) {
        auto s = session(c.checksum);
        const BackupOutcome result = backUp(*s, true);
        const Outcome& outcome = result.outcome;
        ASSERT_TRUE(outcome.succeeded()) << errorText(outcome).toStdString();
        ASSERT_TRUE(result.verification.has_value());
        EXPECT_TRUE(result.verification->verified);
        EXPECT_EQ(result.verification->withChecksums, c.checksum);
        EXPECT_EQ(outcome.message,
                  QStringLiteral("备份账套 总公司 成功!\r\n") + QString::fromUtf8(c.verifiedLine));
        EXPECT_EQ(rows().size(), ++logged);
        EXPECT_EQ(statements("BACKUP DATABASE").back(),
                  "BACKUP DATABASE [ZT001] TO DISK = N'" + file + "'" + c.backupOptions);
        EXPECT_EQ(statements("RESTORE VERIFYONLY").back(),
                  "RESTORE VERIFYONLY FROM DISK = N'" + file + "'" + c.verifyOptions);
    }
}

TEST_F(BackupVerifyTest, WithoutVerifyNothingIsVerifiedAndCopyOnlyIsAsked)
{
    auto s = session(true);
    const BackupOutcome result = backUp(*s, false, true);
    const Outcome& outcome = result.outcome;
    ASSERT_TRUE(outcome.succeeded()) << errorText(outcome).toStdString();
    EXPECT_FALSE(result.verification.has_value());
    EXPECT_EQ(outcome.message, QStringLiteral("备份账套 总公司 成功!"));
    EXPECT_TRUE(statements("RESTORE VERIFYONLY").empty());
    ASSERT_EQ(statements("BACKUP DATABASE").size(), 1u);
    EXPECT_NE(statements("BACKUP DATABASE").front().find(", CHECKSUM, COPY_ONLY, STATS = 10"),
              std::string::npos);
    const auto sets = s->server()->backups().restoreHeaderOnly(
        ServerPath(m_dir.filePath(QStringLiteral("ZT001.bak"))));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_TRUE(sets.front().isCopyOnly);
    EXPECT_TRUE(sets.front().hasBackupChecksums);
}

TEST_F(BackupVerifyTest, AFailedVerificationIsReportedAfterTheRowIsLogged)
{
    auto s = session(true);
    m_bed.sandbox().runControl("SANDBOX FAIL NEXT N'RESTORE VERIFYONLY%' ERROR 3189 MESSAGE "
                               "N'Damage to the backup set was detected.'");
    const BackupOutcome result = backUp(*s, true);
    const Outcome& outcome = result.outcome;
    EXPECT_TRUE(outcome.failed());
    EXPECT_TRUE(outcome.serverChanged);
    ASSERT_TRUE(result.verification.has_value());
    EXPECT_FALSE(result.verification->verified);
    EXPECT_NE(result.verification->failure.indexOf(QStringLiteral("Damage to the backup set")), -1);
    const QString text = errorText(outcome);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("账套 总公司 已备份并记入备份日志, 但备份文件没有通过校验:\r\n")))
        << text.toStdString();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows().front().position, 1);
    EXPECT_GT(result.entry.id, 0);
}

TEST_F(BackupVerifyTest, ADamagedDatabaseFailsTheBackupWithTheServersErrorAndLogsNothing)
{
    auto s = session(true);
    m_bed.sandbox().runControl("SANDBOX DAMAGE DATABASE N'ZT001'");
    const BackupOutcome result = backUp(*s, true);
    const Outcome& outcome = result.outcome;
    EXPECT_TRUE(outcome.failed());
    EXPECT_FALSE(outcome.serverChanged);
    EXPECT_FALSE(result.verification.has_value());
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->number, 3043) << errorText(outcome).toStdString();
    EXPECT_NE(
        errorText(outcome).indexOf(QStringLiteral("BACKUP DATABASE is terminating abnormally")),
        -1);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(statements("RESTORE VERIFYONLY").empty());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("ZT001.bak"))));
}

// The verification reads the whole set: the query time-out does not cut it short, while a stop
// ends it at once.
TEST_F(BackupVerifyTest, AVerificationOutlastsTheQueryTimeoutAndEndsWithinASecondOfAStop)
{
    auto s = session(true, 1);
    m_bed.sandbox().runControl("SANDBOX DELAY N'RESTORE VERIFYONLY%' 2500");
    const BackupOutcome slow = backUp(*s, true);
    EXPECT_TRUE(slow.outcome.succeeded()) << errorText(slow.outcome).toStdString();
    ASSERT_TRUE(slow.verification.has_value());
    EXPECT_TRUE(slow.verification->verified);

    m_bed.sandbox().runControl("SANDBOX DELAY N'RESTORE VERIFYONLY%' 30000");
    std::stop_source stop;
    // The stop comes once the second backup has ended, so during the verification after it (a
    // fixed wait could land before it on a loaded machine, and then it is the backup that stops).
    const auto backupsDone = [&] {
        size_t n = 0;
        for (const auto& entry : m_bed.sandbox().statementLog())
            n += entry.text.find("BACKUP DATABASE") != std::string::npos && entry.outcome == "ok";
        return n;
    };
    const size_t backupsBefore = backupsDone();
    std::chrono::steady_clock::time_point stopAt{};
    std::thread stopper([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (backupsDone() == backupsBefore && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stopAt = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    const BackupOutcome stopped = backUp(*s, true, false, stop.get_token());
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_LT(ended - stopAt, std::chrono::milliseconds(1000));
    ASSERT_TRUE(stopped.verification.has_value());
    EXPECT_FALSE(stopped.verification->verified);
    EXPECT_EQ(stopped.verification->failure, QStringLiteral("校验已中止"));
    EXPECT_EQ(m_bed.sandbox().outcomeOfLastStatementContaining("RESTORE VERIFYONLY"), "cancelled");
    EXPECT_EQ(rows().size(), 2u); // the set is in the file: its row is written all the same
}

} // namespace
