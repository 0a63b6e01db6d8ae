// The safety backup before a restore over an account set: a folder the server cannot use, a
// backup log that cannot take the row, and a file name of its own for every run.

#include "cli_test_bed.h"
#include "scripted_restore_decisions.h"

#include "core/backuplog/backup_log_store.h"
#include "core/restore/restore_sequences.h"
#include "core/restore/safety_backup.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::CliTestBed;
using testing::utf8;

class SafetyBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.createSampleDatabase(QStringLiteral("ZT_A"));
        bed.sql("INSERT INTO dbo.Customer VALUES (99, N'只在A')", "ZT_A");
        bed.createSampleDatabase(QStringLiteral("ZT_B"));
        session = bed.connectSession();
        backup = bed.home().path() + QStringLiteral("a.bak");
        bed.sql(utf8(QStringLiteral("BACKUP DATABASE [ZT_A] TO DISK = N'%1'").arg(backup)));
        folder = bed.home().path() + QStringLiteral("safety/");
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    RestoreOverRequest request(qint64 processId = 4242) const
    {
        RestoreOverRequest r = overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), backup, 1);
        r.safetyBackup = true;
        r.backupLog = bed.places().backupLog();
        r.processId = processId;
        return r;
    }
    RestoreOverResult restoreOver(const RestoreOverRequest& r, ScriptedRestoreDecisions& decisions)
    {
        return restoreOverAccountSet(*session, r, decisions, [this] { return when; });
    }
    ScriptedRestoreDecisions answers(const QString& safetyFolder) const
    {
        ScriptedRestoreDecisions decisions;
        decisions.fromOtherDatabase = true;
        decisions.folder = ServerPath(safetyFolder);
        return decisions;
    }
    bool restored()
    {
        return bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_B").rows.size() == 1;
    }
    void breakTheLog()
    {
        QFile log(bed.places().backupLog());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write("not a database\r\n");
    }
    qsizetype logRows() const
    {
        return BackupLogStore(bed.places().backupLog()).listBackupLogEntries().entries.size();
    }
    QStringList safetyFiles(const QString& in) const
    {
        return QDir(in).entryList({QStringLiteral("*_before_restore_*")}, QDir::Files);
    }

    CliTestBed bed;
    std::unique_ptr<ServerSession> session;
    QString backup;
    QString folder;
    QDateTime when{QDate(2026, 3, 5), QTime(8, 7, 9)};
};

const QString c = QStringLiteral("confirm"), o = QStringLiteral("otherDatabase"),
              f = QStringLiteral("safetyFolder"), u = QStringLiteral("folderUnusable"),
              l = QStringLiteral("unlogged"), w = QStringLiteral("withoutSafetyBackup");

// Two restores of one database in the same second, by two processes: two files, each with its
// own set and row, so neither appends to the other's file.
TEST_F(SafetyBackup, TwoRunsInTheSameSecondWriteTwoFiles)
{
    ScriptedRestoreDecisions first = answers(folder);
    ScriptedRestoreDecisions second = answers(folder);
    const RestoreOverResult one = restoreOver(request(101), first);
    const RestoreOverResult two = restoreOver(request(202), second);
    ASSERT_TRUE(one.outcome.succeeded()) << errorText(one.outcome).toStdString();
    ASSERT_TRUE(two.outcome.succeeded()) << errorText(two.outcome).toStdString();
    EXPECT_EQ(one.safetyBackupFile,
              folder + QStringLiteral("ZT_B_before_restore_0305080709_101.bak"));
    EXPECT_EQ(two.safetyBackupFile,
              folder + QStringLiteral("ZT_B_before_restore_0305080709_202.bak"));
    EXPECT_EQ(safetyFiles(folder).size(), 2);
    const auto rows = BackupLogStore(bed.places().backupLog()).listBackupLogEntries().entries;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].position, 1);
    EXPECT_EQ(rows[1].position, 1);
    // The sequence names the file by this process when nobody says otherwise.
    EXPECT_EQ(RestoreOverRequest().processId, QCoreApplication::applicationPid());
}

// A log that cannot take the row is found before anything is written; No to the unlogged
// backup goes on to "restore without it?".
TEST_F(SafetyBackup, AnUnusableLogIsAskedAboutBeforeTheBackup)
{
    breakTheLog();
    ScriptedRestoreDecisions decisions = answers(folder);
    const std::size_t statements = bed.sandbox().statementLog().size();
    const RestoreOverResult result = restoreOver(request(), decisions);
    EXPECT_EQ(decisions.asked, (QStringList{c, o, f, l, w}));
    EXPECT_FALSE(decisions.logReason.description.isEmpty());
    EXPECT_EQ(decisions.safetyFailure.error->description, decisions.logReason.description);
    EXPECT_EQ(result.declined, RestoreDeclined::SafetyBackupFailed);
    EXPECT_TRUE(safetyFiles(folder).isEmpty());
    EXPECT_FALSE(restored());
    for (std::size_t i = statements; i < bed.sandbox().statementLog().size(); ++i)
        EXPECT_FALSE(QString::fromStdString(bed.sandbox().statementLog()[i].text)
                         .contains(QStringLiteral("BACKUP DATABASE")));

    // Yes: the set is written, the restore goes on, and the success line says it is not logged.
    ScriptedRestoreDecisions yes = answers(folder);
    yes.unlogged = true;
    const RestoreOverResult made = restoreOver(request(), yes);
    EXPECT_EQ(yes.asked, (QStringList{c, o, f, l}));
    ASSERT_TRUE(made.outcome.succeeded()) << errorText(made.outcome).toStdString();
    EXPECT_TRUE(restored());
    EXPECT_TRUE(QFile::exists(made.safetyBackupFile));
    ASSERT_TRUE(made.safetyBackupLogging.failed());
    EXPECT_EQ(safetyBackupLine(made), QStringLiteral("恢复前的数据库已经备份到 ") +
                                          made.safetyBackupFile +
                                          QStringLiteral(", 但没有记入备份日志: ") +
                                          made.safetyBackupLogging.error->description);
}

TEST_F(SafetyBackup, ALoggedSafetyBackupIsNamedPlainly)
{
    ScriptedRestoreDecisions decisions = answers(folder);
    const RestoreOverResult made = restoreOver(request(), decisions);
    ASSERT_TRUE(made.outcome.succeeded()) << errorText(made.outcome).toStdString();
    EXPECT_FALSE(made.safetyBackupLogging.failed());
    EXPECT_EQ(safetyBackupLine(made),
              QStringLiteral("恢复前的数据库已经备份到 ") + made.safetyBackupFile);
    EXPECT_EQ(logRows(), 1);
}

// The server cannot open the file in a folder missing on its disk (3201, operating-system
// error 3): the folder is offered again before "restore without it?".
TEST_F(SafetyBackup, AMissingFolderIsSaidAndAnotherCanBeChosen)
{
    const QString missing = bed.home().path() + QStringLiteral("gone/away/");
    ScriptedRestoreDecisions none = answers(missing);
    const RestoreOverResult declined = restoreOver(request(), none);
    EXPECT_EQ(none.asked, (QStringList{c, o, f, u, w}));
    EXPECT_EQ(none.unusableFolders, QStringList{missing});
    EXPECT_TRUE(isSafetyFolderUnusable(none.safetyFailure));
    EXPECT_EQ(declined.declined, RestoreDeclined::SafetyBackupFailed);
    EXPECT_FALSE(restored());

    ScriptedRestoreDecisions other = answers(missing);
    other.otherFolders = {ServerPath(folder)};
    const RestoreOverResult made = restoreOver(request(), other);
    EXPECT_EQ(other.asked, (QStringList{c, o, f, u}));
    ASSERT_TRUE(made.outcome.succeeded()) << errorText(made.outcome).toStdString();
    EXPECT_EQ(made.safetyBackupFile,
              folder + QStringLiteral("ZT_B_before_restore_0305080709_4242.bak"));
    EXPECT_EQ(logRows(), 1);
    EXPECT_TRUE(restored());
}

// The folder's question comes before the log's, and the log's before "restore without it?".
TEST_F(SafetyBackup, TheFolderIsAskedAboutBeforeTheLog)
{
    breakTheLog();
    const QString missing = bed.home().path() + QStringLiteral("gone/away/");
    ScriptedRestoreDecisions decisions = answers(missing);
    decisions.otherFolders = {ServerPath(folder)};
    const RestoreOverResult result = restoreOver(request(), decisions);
    EXPECT_EQ(decisions.asked, (QStringList{c, o, f, u, l, w}));
    EXPECT_EQ(result.declined, RestoreDeclined::SafetyBackupFailed);
    EXPECT_TRUE(safetyFiles(folder).isEmpty());
    EXPECT_FALSE(restored());
}

// A folder the server may not write (operating-system error 5) is the same question; other
// refusals of the device are not.
TEST_F(SafetyBackup, AFolderTheServerMayNotWriteIsOfferedAgain)
{
    bed.sandbox().runControl("SANDBOX FAIL NEXT N'BACKUP%' ERROR 3201 MESSAGE N'Cannot open "
                             "backup device ''X''. Operating system error 5(Access is denied.).'");
    ScriptedRestoreDecisions decisions = answers(folder);
    const RestoreOverResult result = restoreOver(request(), decisions);
    EXPECT_EQ(decisions.asked, (QStringList{c, o, f, u, w}));
    EXPECT_EQ(result.declined, RestoreDeclined::SafetyBackupFailed);

    bed.sandbox().runControl("SANDBOX FAIL NEXT N'BACKUP%' ERROR 3201 MESSAGE N'Cannot open "
                             "backup device ''X''. Operating system error 32(The process cannot "
                             "access the file because it is being used by another process.).'");
    ScriptedRestoreDecisions busy = answers(folder);
    restoreOver(request(), busy);
    EXPECT_EQ(busy.asked, (QStringList{c, o, f, w}));
}

TEST(SafetyFolderUnusable, ByTheServersOperatingSystemError)
{
    const auto refusal = [](int number, const char* text) {
        Error error{QString::fromUtf8(text), number};
        error.messages.push_back({QStringLiteral("42000"), number, QString::fromUtf8(text)});
        error.messages.push_back({QStringLiteral("42000"), 3013,
                                  QStringLiteral("BACKUP DATABASE is terminating abnormally.")});
        return Outcome::failure(error);
    };
    EXPECT_TRUE(isSafetyFolderUnusable(refusal(
        3201, "Cannot open backup device 'D:\\x\\a.bak'. Operating system error 3(The system "
              "cannot find the path specified.).")));
    EXPECT_TRUE(isSafetyFolderUnusable(refusal(
        3201, "Cannot open backup device 'a'. Operating system error 5(Access is denied.).")));
    EXPECT_TRUE(isSafetyFolderUnusable(refusal(
        3201, "[FreeTDS][SQL Server]Cannot open backup device 'a'. Operating system error 3.")));
    EXPECT_FALSE(isSafetyFolderUnusable(refusal(
        3201, "Cannot open backup device 'a'. Operating system error 32(The process cannot access "
              "the file because it is being used by another process.).")));
    EXPECT_FALSE(isSafetyFolderUnusable(refusal(
        3201, "Cannot open backup device 'a'. Operating system error 2(The system cannot find "
              "the file specified.).")));
    EXPECT_FALSE(isSafetyFolderUnusable(refusal(823, "Operating system error 3")));
    EXPECT_FALSE(isSafetyFolderUnusable(Outcome::success()));
}

} // namespace
} // namespace corvane
