// The backup sequence against a sandbox: the backup, the set's position, the log row, and which
// failure the outcome names.

#include "core/backup/backup_account_set.h"
#include "core/backup/backup_file_name.h"
#include "core/backuplog/backup_log_store.h"
#include "core/session/server_session.h"
#include "test_bed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace corvane;
using corvane::testing::TestBed;

namespace {

const QDateTime kNow(QDate(2026, 12, 28), QTime(23, 59, 1));

class BackupSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_logPath = m_bed.home().places().backupLog();
        ASSERT_TRUE(m_bed.home().hasBackupLog());
        ASSERT_TRUE(m_bed.trySql("CREATE DATABASE [ZT001]").ok);
        m_session = m_bed.connectSession();
    }

    BackupOutcome backUp(const QString& database, const QString& file, std::stop_token stop = {},
                         std::chrono::milliseconds lostAnswerWait = std::chrono::seconds(5))
    {
        const QFileInfo info(file);
        BackupRequest request{database, QStringLiteral("总公司"),
                              ServerPath(QDir::toNativeSeparators(info.path()) + QDir::separator()),
                              info.fileName()};
        request.lostAnswerWait = lostAnswerWait;
        return backUpAndLog(
            *m_session, request, BackupLogStore(m_logPath), nullptr, [] { return kNow; }, stop);
    }
    QString backupFile(const QString& name) const { return m_dir.filePath(name); }
    std::vector<BackupLogEntry> rows() const
    {
        return BackupLogStore(m_logPath).listBackupLogEntries().entries;
    }

    QTemporaryDir m_dir;
    TestBed m_bed;
    QString m_logPath;
    std::unique_ptr<ServerSession> m_session;
};

TEST_F(BackupSequenceTest, BackupThenPositionThenLogRow)
{
    const QString file = backupFile(QStringLiteral("ZT001_1228235901.bak"));
    for (int position = 1; position <= 3; ++position) {
        const BackupOutcome result = backUp(QStringLiteral("ZT001"), file);
        const Outcome& outcome = result.outcome;
        ASSERT_TRUE(outcome.succeeded()) << errorText(outcome).toStdString();
        EXPECT_FALSE(outcome.error.has_value());
        EXPECT_EQ(outcome.message, QStringLiteral("备份账套 总公司 成功!"));
        EXPECT_EQ(result.entry.position, position);
    }
    const auto logged = rows();
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].position, 3);
    EXPECT_EQ(logged[2].position, 1);
    EXPECT_EQ(logged[0].filePath, QDir::toNativeSeparators(file));
    EXPECT_EQ(logged[0].accountSetName, QStringLiteral("总公司"));
    EXPECT_EQ(logged[0].databaseName, QStringLiteral("ZT001"));
    EXPECT_EQ(logged[0].operatorName, QStringLiteral("sa"));
    EXPECT_EQ(logged[0].dateTime(), kNow);
}

struct ServerFailureCase
{
    const char* name;
    const char* control; // a SANDBOX rule, or nullptr
    const char* database;
    int number; // the error number that ends the text; 0: any
};

TEST_F(BackupSequenceTest, ServerFailureIsBackupFailedWithoutRow)
{
    const ServerFailureCase cases[] = {
        {"device refused",
         "SANDBOX FAIL NEXT N'BACKUP%' ERROR 3201 MESSAGE N'Cannot open backup device.'", "ZT001",
         3201},
        {"database missing", nullptr, "ZT404", 0},
    };
    for (const ServerFailureCase& c : cases) {
        if (c.control)
            m_bed.sandbox().runControl(c.control);
        const QString file = backupFile(QStringLiteral("refused.bak"));
        const BackupOutcome result = backUp(QString::fromUtf8(c.database), file);
        const Outcome& outcome = result.outcome;
        EXPECT_TRUE(outcome.failed() && !outcome.serverChanged) << c.name;
        const QString ending =
            c.number ? QStringLiteral("\r\n") + QString::number(c.number) : QStringLiteral("\r\n");
        const QString text = errorText(outcome);
        EXPECT_TRUE(c.number ? text.endsWith(ending) : text.contains(ending))
            << c.name << ": " << text.toStdString();
        EXPECT_FALSE(QFile::exists(file)) << c.name;
        EXPECT_TRUE(rows().empty()) << c.name;
    }
}

TEST_F(BackupSequenceTest, UnconnectedServerIsBackupFailed)
{
    m_session->resetServer();
    const BackupOutcome result =
        backUp(QStringLiteral("ZT001"), backupFile(QStringLiteral("x.bak")));
    const Outcome& outcome = result.outcome;
    EXPECT_TRUE(outcome.failed() && !outcome.serverChanged);
    EXPECT_FALSE(errorText(outcome).isEmpty());
    EXPECT_TRUE(rows().empty());
}

TEST_F(BackupSequenceTest, LogFailureAfterTheBackupIsLogEntryFailed)
{
    ASSERT_TRUE(QFile::remove(m_logPath));
    const QString file = backupFile(QStringLiteral("kept.bak"));
    const BackupOutcome result = backUp(QStringLiteral("ZT001"), file);
    const Outcome& outcome = result.outcome;
    EXPECT_TRUE(outcome.failed() && outcome.serverChanged);
    EXPECT_TRUE(errorText(outcome).contains(QDir::toNativeSeparators(m_logPath)))
        << errorText(outcome).toStdString();
    EXPECT_TRUE(QFile::exists(file)); // the backup stays
    EXPECT_EQ(result.entry.position, 1);
    EXPECT_FALSE(QFile::exists(m_logPath));
}

// The dialog and the command line share these checks: one order, the dialog's texts, spaces
// only trimmed.
TEST(BackupRequestChecks, RefuseTheFirstEmptyInputInOrder)
{
    struct Case
    {
        BackupRequest request;
        Refusal refusal;
        const char* text;
    };
    const Case cases[] = {
        {{QStringLiteral("ZT001"), QString(), ServerPath(QStringLiteral("/b/")),
          QStringLiteral("f.bak")},
         Refusal::AccountSetNotChosen,
         "请选择要备份的账套"},
        {{QStringLiteral("ZT001"), QStringLiteral("  "), ServerPath(), QString()},
         Refusal::AccountSetNotChosen,
         "请选择要备份的账套"},
        {{QStringLiteral("ZT001"), QStringLiteral("一"), ServerPath(QStringLiteral("   ")),
          QString()},
         Refusal::BackupFolderEmpty,
         "请选择或输入存放路径"},
        {{QStringLiteral("ZT001"), QStringLiteral("一"), ServerPath(QStringLiteral("/b/")),
          QStringLiteral(" ")},
         Refusal::BackupFileNameEmpty,
         "请输入文件名"},
    };
    for (const Case& c : cases) {
        const std::optional<Outcome> refusal = checkBackupRequest(c.request);
        ASSERT_TRUE(refusal.has_value()) << c.text;
        EXPECT_EQ(refusal->refusal, c.refusal) << c.text;
        EXPECT_EQ(refusal->message, QString::fromUtf8(c.text));
    }
    // A tab or an ideographic space is not a space: the server gets the name as typed.
    const BackupRequest tab{QStringLiteral("ZT001"), QStringLiteral("一"),
                            ServerPath(QStringLiteral(" /b/ ")), QStringLiteral("\tf.bak\u3000")};
    EXPECT_FALSE(checkBackupRequest(tab).has_value());
    EXPECT_EQ(tab.backupFile().text(), QStringLiteral("/b/\tf.bak\u3000"));
}

TEST_F(BackupSequenceTest, AStopBeforeTheBackupWritesNothing)
{
    std::stop_source stop;
    stop.request_stop();
    const QString file = backupFile(QStringLiteral("stopped.bak"));
    const BackupOutcome result = backUp(QStringLiteral("ZT001"), file, stop.get_token());
    const Outcome& outcome = result.outcome;
    EXPECT_TRUE(outcome.stopped());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(rows().empty());
}

TEST_F(BackupSequenceTest, AStopDuringTheBackupEndsItsStatementAndLogsNothing)
{
    // The backup waits on the server until the stop cancels it (SQLCancel, attention).
    m_bed.sandbox().runControl("SANDBOX DELAY N'BACKUP%cancelled.bak%' 30000");
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const BackupOutcome result = backUp(
        QStringLiteral("ZT001"), backupFile(QStringLiteral("cancelled.bak")), stop.get_token());
    const Outcome& outcome = result.outcome;
    stopper.join();
    EXPECT_TRUE(outcome.stopped()) << errorText(outcome).toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(m_bed.sandbox().outcomeOfLastStatementContaining("cancelled.bak"), "cancelled");
    EXPECT_TRUE(rows().empty());
    // The connection serves the next backup.
    const BackupOutcome next =
        backUp(QStringLiteral("ZT001"), backupFile(QStringLiteral("next.bak")));
    EXPECT_TRUE(next.outcome.succeeded()) << errorText(next.outcome).toStdString();
}

// The file's sets are read before the backup; a slow server there is stopped as well.
TEST_F(BackupSequenceTest, AStopWhileTheFileIsReadFirstWritesNothing)
{
    const QString file = backupFile(QStringLiteral("read.bak"));
    ASSERT_TRUE(backUp(QStringLiteral("ZT001"), file).outcome.succeeded());
    m_bed.sandbox().runControl("SANDBOX DELAY N'RESTORE HEADERONLY%read.bak%' 20000");
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const BackupOutcome result = backUp(QStringLiteral("ZT001"), file, stop.get_token());
    const auto took = std::chrono::steady_clock::now() - started;
    stopper.join();
    EXPECT_TRUE(result.outcome.stopped()) << errorText(result.outcome).toStdString();
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_EQ(m_bed.sandbox().outcomeOfLastStatementContaining("RESTORE HEADERONLY"), "cancelled");
    EXPECT_EQ(m_bed.sandbox().countStatementsStartingWith("BACKUP DATABASE"), 1);
    EXPECT_EQ(rows().size(), 1u);
}

// A backup that did not write (an informational 3014 answered instead of running it) must not
// log the file's previous set as its own.
TEST_F(BackupSequenceTest, ABackupThatWroteNoNewSetIsNotLogged)
{
    const QString file = backupFile(QStringLiteral("twice.bak"));
    const BackupOutcome first = backUp(QStringLiteral("ZT001"), file);
    ASSERT_TRUE(first.outcome.succeeded()) << errorText(first.outcome).toStdString();
    EXPECT_GT(first.entry.id, 0);
    m_bed.sandbox().runControl("SANDBOX FAIL NEXT N'BACKUP%' ERROR 3014 SEVERITY 10 MESSAGE "
                               "N'BACKUP DATABASE successfully processed 0 pages.'");
    const BackupOutcome second = backUp(QStringLiteral("ZT001"), file);
    EXPECT_TRUE(second.outcome.failed());
    EXPECT_EQ(second.entry.position, 0);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].id, first.entry.id);
}

// The backup ran to its end and wrote its set, then the connection broke before its answer: the
// file is read again on a new connection, and the new set is logged as for an answered backup.
TEST_F(BackupSequenceTest, ALostAnswerIsSettledByFindingTheNewSetInTheFile)
{
    const QString file = backupFile(QStringLiteral("lost.bak"));
    ASSERT_TRUE(backUp(QStringLiteral("ZT001"), file).outcome.succeeded());
    m_bed.sandbox().runControl("SANDBOX LOSE ANSWER NEXT N'BACKUP DATABASE%'");
    const BackupOutcome result = backUp(QStringLiteral("ZT001"), file);
    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_EQ(result.outcome.message, QStringLiteral("备份账套 总公司 成功!"));
    EXPECT_TRUE(result.answerLost);
    EXPECT_FALSE(result.madeUnknown);
    EXPECT_EQ(result.entry.position, 2);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0].position, 2);
    EXPECT_EQ(m_bed.sandbox().countStatementsStartingWith("BACKUP DATABASE"), 2);

    // The session goes on on its new connection.
    const BackupOutcome next = backUp(QStringLiteral("ZT001"), file);
    ASSERT_TRUE(next.outcome.succeeded()) << errorText(next.outcome).toStdString();
    EXPECT_FALSE(next.answerLost);
    EXPECT_EQ(next.entry.position, 3);
}

// The connection broke during the backup and no new set shows in the file while it is looked
// for: neither made nor not made is said, and nothing is logged.
TEST_F(BackupSequenceTest, ALostConnectionWithoutANewSetLeavesTheResultUnknown)
{
    const QString file = backupFile(QStringLiteral("dropped.bak"));
    m_bed.sandbox().runControl("SANDBOX DROP NEXT N'BACKUP DATABASE%'");
    const auto started = std::chrono::steady_clock::now();
    const BackupOutcome result =
        backUp(QStringLiteral("ZT001"), file, {}, std::chrono::milliseconds(800));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(result.outcome.failed());
    EXPECT_TRUE(result.answerLost);
    EXPECT_TRUE(result.madeUnknown);
    EXPECT_FALSE(result.outcome.serverChanged);
    EXPECT_TRUE(errorText(result.outcome).contains(QStringLiteral("备份是否完成未知")))
        << errorText(result.outcome).toStdString();
    EXPECT_GE(took, std::chrono::milliseconds(800));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_TRUE(rows().empty());
    // Looked for more than once while the backup could still be running.
    EXPECT_GT(m_bed.sandbox().countStatementsStartingWith("RESTORE HEADERONLY"), 2);
}

// A database's name never steers where its backup goes.
TEST(BackupFileName, TheDatabaseNameCannotLeaveTheFolder)
{
    const QDateTime now(QDate(2026, 3, 5), QTime(8, 7, 9));
    struct Case
    {
        const char* database;
        const char* file;
    };
    const Case cases[] = {
        {"ZT001", "ZT001_0305080709.bak"},
        {"../../escape", ".._.._escape_0305080709.bak"},
        {"C:\\Windows\\x", "C__Windows_x_0305080709.bak"},
        {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g_0305080709.bak"},
        {"tab\tnew\nline", "tab_new_line_0305080709.bak"},
        {"账套 ZT", "账套 ZT_0305080709.bak"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeBackupFileName(QString::fromUtf8(c.database), now).toStdString(),
                  std::string(c.file));
}

} // namespace
