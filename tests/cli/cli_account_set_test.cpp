// corvane-cli create, attach and restore.

#include "cli_test_bed.h"
#include "test_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::CliRun;
using testing::CliTestBed;
using testing::utf8;

QString physicalPaths(const QStringList& fileRows)
{
    QStringList paths;
    for (const QString& row : fileRows)
        paths.append(row.section(QLatin1Char('|'), 2));
    return paths.join(QLatin1Char(';'));
}

TEST(CliCreate, FromTheTemplateAndItsRefusals)
{
    CliTestBed bed;
    if (!bed.home().hasTemplate())
        GTEST_SKIP() << "the build made no data/quvex template";
    const CliRun created =
        bed.run({QStringLiteral("create"), QStringLiteral("ZT101"), QStringLiteral("新公司")});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_EQ(created.out, QStringLiteral("新建账套成功\n"));
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("ZT101|新公司")});

    const CliRun again = bed.run({QStringLiteral("--json"), QStringLiteral("create"),
                                  QStringLiteral("zt101"), QStringLiteral("新公司")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("数据库 zt101 已经存在,请更换一个数据库名称")));
    EXPECT_EQ(again.json().value(QStringLiteral("refusal")).toString(),
              QStringLiteral("databaseExists"));

    const CliRun empty =
        bed.run({QStringLiteral("create"), QStringLiteral("ZT102"), QStringLiteral(" ")});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(empty.err.contains(QStringLiteral("请输入账套名称")));
}

TEST(CliCreate, MissingTemplateIsNamed)
{
    CliTestBed bed;
    QFile::remove(bed.home().path() + QStringLiteral("data/quvex"));
    const CliRun run =
        bed.run({QStringLiteral("create"), QStringLiteral("ZT101"), QStringLiteral("新公司")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("错误：没有发现 data/quvex文件")));
}

TEST(CliAttach, AttachesFilesAndPrintsTheExecutionLog)
{
    QTemporaryDir folder;
    QStringList files;
    {
        testing::SandboxOptions options;
        options.dataDir = folder.path().toStdString();
        CliTestBed other(options);
        other.createSampleDatabase(QStringLiteral("SrcDb"));
        other.sql("CHECKPOINT", "SrcDb");
        for (const QString& row : other.databaseFiles(QStringLiteral("SrcDb")))
            files.append(row.section(QLatin1Char('|'), 2));
        other.sandbox().stop();
    }
    ASSERT_EQ(files.size(), 2);
    CliTestBed bed;
    const CliRun run = bed.run({QStringLiteral("attach"), files[0], files[1],
                                QStringLiteral("ZT201"), QStringLiteral("绑定公司")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The success line once: the execution log starts with it.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("数据库 ZT201 绑定成功!\n")));
    EXPECT_EQ(run.out.count(QStringLiteral("绑定成功")), 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(
        QStringLiteral("开始执行操作......\n服务器:(Local)     绑定数据库:ZT201\n")))
        << run.out.toStdString();
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("ZT201|绑定公司")});

    const CliRun missing = bed.run({QStringLiteral("attach"), QStringLiteral("/nonexistent/a.mdf"),
                                    QStringLiteral("/nonexistent/a_log.ldf"),
                                    QStringLiteral("ZT202"), QStringLiteral("乙")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("数据库 ZT202 绑定失败!\n")));
    EXPECT_TRUE(missing.err.contains(QStringLiteral("错误号: ")));
    EXPECT_EQ(bed.run({QStringLiteral("attach"), files[0]}).exitCode, 2);
}

// A log file the server cannot open: the failure says --rebuild-log, which attaches the data
// file alone with a new log.
TEST(CliAttach, RebuildLogAttachesTheDataFileAlone)
{
    QTemporaryDir folder;
    QStringList files;
    {
        testing::SandboxOptions options;
        options.dataDir = folder.path().toStdString();
        CliTestBed other(options);
        other.createSampleDatabase(QStringLiteral("SrcDb"));
        other.sql("CHECKPOINT", "SrcDb");
        for (const QString& row : other.databaseFiles(QStringLiteral("SrcDb")))
            files.append(row.section(QLatin1Char('|'), 2));
        other.sandbox().stop();
    }
    ASSERT_EQ(files.size(), 2);
    ASSERT_TRUE(QFile::remove(files[1]));
    CliTestBed bed;
    const QStringList attach{QStringLiteral("attach"), files[0], files[1], QStringLiteral("ZT208"),
                             QStringLiteral("戊")};

    const CliRun failed = bed.run(QStringList{QStringLiteral("--json")} + attach);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("--rebuild-log"))) << utf8(failed.err);
    EXPECT_TRUE(failed.json().value(QStringLiteral("logFileUnopenable")).toBool());
    EXPECT_TRUE(bed.registryRows().isEmpty());

    const CliRun rebuilt = bed.run(attach + QStringList{QStringLiteral("--rebuild-log")});
    ASSERT_EQ(rebuilt.exitCode, 0) << utf8(rebuilt.err);
    EXPECT_TRUE(rebuilt.out.startsWith(QStringLiteral("数据库 ZT208 绑定成功!\n")));
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("ZT208|戊")});
    bool sent = false;
    for (const auto& entry : bed.sandbox().statementLog())
        sent |=
            QString::fromStdString(entry.text).endsWith(QStringLiteral(" FOR ATTACH_REBUILD_LOG"));
    EXPECT_TRUE(sent);
}

class CliRestore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.createSampleDatabase(QStringLiteral("ZT_A"));
        bed.sql("INSERT INTO dbo.Customer VALUES (99, N'只在A')", "ZT_A");
        bed.createSampleDatabase(QStringLiteral("ZT_B"));
        bed.registerDirectly(QStringLiteral("ZT_A"), QStringLiteral("甲公司"));
        bed.registerDirectly(QStringLiteral("ZT_B"), QStringLiteral("乙公司"));
        backup = bed.home().path() + QStringLiteral("a.bak");
        bed.sql(utf8(QStringLiteral("BACKUP DATABASE [ZT_A] TO DISK = N'%1'").arg(backup)));
    }
    CliTestBed bed;
    QString backup;
};

TEST_F(CliRestore, OverAnotherAccountSetLandsOnItsOwnFiles)
{
    const QString filesOfB = physicalPaths(bed.databaseFiles(QStringLiteral("ZT_B")));
    const CliRun run =
        bed.run({QStringLiteral("--json"), QStringLiteral("restore"), QStringLiteral("--over"),
                 QStringLiteral("乙公司"), backup, QStringLiteral("--yes"),
                 QStringLiteral("--from-other-database"), QStringLiteral("--no-safety-backup")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject document = run.json();
    EXPECT_EQ(document.value(QStringLiteral("message")).toString(),
              QStringLiteral("在原账套 乙公司 上恢复数据库成功!"));
    EXPECT_EQ(document.value(QStringLiteral("relocations")).toArray().size(), 2);
    EXPECT_EQ(physicalPaths(bed.databaseFiles(QStringLiteral("ZT_B"))), filesOfB);
    EXPECT_EQ(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_B").rows.size(), 1u);
}

// After a lost connection the command says what the server was found to hold: "restored" true
// with exit 0 only when its history shows the restore, null (exit 1) when it cannot say.
TEST_F(CliRestore, ALostConnectionReportsWhatTheServerWasFoundToHold)
{
    const QStringList arguments{QStringLiteral("--json"),
                                QStringLiteral("restore"),
                                QStringLiteral("--over"),
                                QStringLiteral("甲公司"),
                                backup,
                                QStringLiteral("--yes"),
                                QStringLiteral("--no-safety-backup")};
    bed.sandbox().runControl("SANDBOX LOSE ANSWER NEXT N'%RESTORE DATABASE%'");
    const CliRun lost = bed.run(arguments);
    ASSERT_EQ(lost.exitCode, 0) << lost.err.toStdString();
    EXPECT_TRUE(lost.json().value(QStringLiteral("restored")).toBool());
    EXPECT_TRUE(
        lost.json().value(QStringLiteral("found")).toString().contains(QStringLiteral("恢复记录")));
    EXPECT_TRUE(lost.err.contains(QStringLiteral("连接断开后再查"))) << lost.err.toStdString();

    bed.sandbox().runControl("SANDBOX FAIL NEXT N'%RESTORE DATABASE%' ERROR 3203 MESSAGE N'Read "
                             "on the backup device failed.'");
    const CliRun refused = bed.run(arguments);
    EXPECT_EQ(refused.exitCode, 1);
    const QJsonValue notRestored = refused.json().value(QStringLiteral("restored"));
    EXPECT_TRUE(notRestored.isBool() && !notRestored.toBool());

    // Dropped half-way: the server leaves the database RESTORING, and the command cannot say.
    bed.sandbox().runControl("SANDBOX DROP NEXT N'%RESTORE DATABASE%'");
    const CliRun dropped = bed.run(arguments);
    EXPECT_EQ(dropped.exitCode, 1) << dropped.err.toStdString();
    EXPECT_TRUE(dropped.json().value(QStringLiteral("restored")).isNull());
    EXPECT_TRUE(dropped.json().value(QStringLiteral("serverChanged")).toBool());
    EXPECT_TRUE(dropped.json()
                    .value(QStringLiteral("found"))
                    .toString()
                    .contains(QStringLiteral("RESTORING")));
}

TEST_F(CliRestore, OverNeedsYesWithoutATerminal)
{
    const CliRun run = bed.run(
        {QStringLiteral("restore"), QStringLiteral("--over"), QStringLiteral("乙公司"), backup});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--yes")));
    EXPECT_TRUE(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_B").rows.empty());
}

TEST_F(CliRestore, OverAsksOnATerminal)
{
    const QStringList arguments{QStringLiteral("restore"),
                                QStringLiteral("--over"),
                                QStringLiteral("乙公司"),
                                backup,
                                QStringLiteral("--from-other-database"),
                                QStringLiteral("--no-safety-backup")};
    const CliRun declined = bed.runOnTerminal(arguments, {"n\n"}, testing::kSaPassword);
    EXPECT_EQ(declined.exitCode, 1) << declined.out.toStdString();
    EXPECT_TRUE(declined.out.contains(QStringLiteral("覆盖账套 乙公司 (数据库 ZT_B) 吗? [y/N]")));
    EXPECT_TRUE(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_B").rows.empty());

    const CliRun accepted = bed.runOnTerminal(arguments, {"y\n"}, testing::kSaPassword);
    EXPECT_EQ(accepted.exitCode, 0) << accepted.out.toStdString();
    EXPECT_TRUE(accepted.out.contains(QStringLiteral("在原账套 乙公司 上恢复数据库成功!")));
    EXPECT_EQ(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_B").rows.size(), 1u);
}

TEST_F(CliRestore, OverAMissingDatabaseOrABadFileFails)
{
    bed.registerDirectly(QStringLiteral("ZT_GONE"), QStringLiteral("丙公司"));
    const CliRun gone = bed.run({QStringLiteral("restore"), QStringLiteral("--over"),
                                 QStringLiteral("丙公司"), backup, QStringLiteral("--yes")});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(
        gone.err.contains(QStringLiteral("错误：原账套 丙公司 实际在数据库服务器中不存在!")));

    const CliRun badFile =
        bed.run({QStringLiteral("restore"), QStringLiteral("--over"), QStringLiteral("ZT_B"),
                 backup + QStringLiteral(".none"), QStringLiteral("--yes")});
    EXPECT_EQ(badFile.exitCode, 1);
    EXPECT_TRUE(badFile.err.contains(QStringLiteral("错误号: ")));
    EXPECT_EQ(
        bed.run({QStringLiteral("restore"), QStringLiteral("--over"), QStringLiteral("ZT_B"),
                 backup, QStringLiteral("--set"), QStringLiteral("0"), QStringLiteral("--yes")})
            .exitCode,
        2);
}

// Only a registered account set is a target; a system database never is, registered or not.
TEST_F(CliRestore, OverRefusesWhatIsNoAccountSet)
{
    bed.registerDirectly(QStringLiteral("msdb"), QStringLiteral("系统库"));
    bed.createSampleDatabase(QStringLiteral("LOOSE"));
    struct Case
    {
        const char* target;
        const char* refusal;
        const char* text;
    };
    for (const Case& c : {Case{"LOOSE", "notAnAccountSet", "既不是登记的账套名"},
                          Case{"model", "notAnAccountSet", "既不是登记的账套名"},
                          Case{"系统库", "systemDatabase", "是数据库服务器的系统数据库"},
                          Case{"MSDB", "systemDatabase", "是数据库服务器的系统数据库"}}) {
        const CliRun run = bed.run({QStringLiteral("--json"), QStringLiteral("restore"),
                                    QStringLiteral("--over"), QString::fromUtf8(c.target), backup,
                                    QStringLiteral("--yes"), QStringLiteral("--no-safety-backup"),
                                    QStringLiteral("--from-other-database")});
        EXPECT_EQ(run.exitCode, 1) << c.target;
        EXPECT_EQ(run.json().value(QStringLiteral("refusal")).toString(),
                  QString::fromUtf8(c.refusal))
            << c.target;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.text))) << run.err.toStdString();
    }
    int restores = 0;
    for (const auto& entry : bed.sandbox().statementLog())
        restores += QString::fromStdString(entry.text).contains(QStringLiteral("RESTORE DATABASE"));
    EXPECT_EQ(restores, 0);
    EXPECT_TRUE(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "LOOSE").rows.empty());
}

TEST_F(CliRestore, OverFromAnotherDatabaseNeedsItsFlag)
{
    const CliRun run =
        bed.run({QStringLiteral("--json"), QStringLiteral("restore"), QStringLiteral("--over"),
                 QStringLiteral("乙公司"), backup, QStringLiteral("--set"), QStringLiteral("1"),
                 QStringLiteral("--yes"), QStringLiteral("--no-safety-backup")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.json().value(QStringLiteral("refusal")).toString(),
              QStringLiteral("otherDatabase"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("--from-other-database")));
    EXPECT_TRUE(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_B").rows.empty());
}

// On by default: a copy-only backup of the account set as it was, logged, named in the success
// message, into the backup folder setting or --safety-folder.
TEST_F(CliRestore, OverMakesASafetyBackupFirst)
{
    const QStringList over{QStringLiteral("--json"),
                           QStringLiteral("restore"),
                           QStringLiteral("--over"),
                           QStringLiteral("甲公司"),
                           backup,
                           QStringLiteral("--yes")};
    const CliRun noFolder = bed.run(over);
    EXPECT_EQ(noFolder.exitCode, 2);
    EXPECT_TRUE(noFolder.err.contains(QStringLiteral("--safety-folder")));

    const QString folder = bed.home().path() + QStringLiteral("safety");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile setting(bed.home().path() + QStringLiteral("TarnelConfig.ini"));
    ASSERT_TRUE(setting.open(QIODevice::WriteOnly));
    setting.write(QStringLiteral("[BackupFilePath:]\r\n%1\r\n").arg(folder).toUtf8());
    setting.close();
    const CliRun run = bed.run(over);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString safety = run.json().value(QStringLiteral("safetyBackup")).toString();
    EXPECT_TRUE(safety.startsWith(folder + QStringLiteral("/ZT_A_before_restore_")))
        << safety.toStdString();
    EXPECT_TRUE(QFile::exists(safety));
    EXPECT_TRUE(run.json()
                    .value(QStringLiteral("message"))
                    .toString()
                    .endsWith(QStringLiteral("恢复前的数据库已经备份到 ") + safety));
    const CliRun logged = bed.run({QStringLiteral("--json"), QStringLiteral("backup-log")});
    EXPECT_TRUE(logged.out.contains(QFileInfo(safety).fileName())) << logged.out.toStdString();
    EXPECT_TRUE(run.json().value(QStringLiteral("safetyBackupLogged")).toBool());

    const CliRun elsewhere =
        bed.run(over + QStringList{QStringLiteral("--safety-folder"),
                                   bed.home().path() + QStringLiteral("missing-folder")});
    EXPECT_EQ(elsewhere.exitCode, 1);
    EXPECT_TRUE(elsewhere.err.contains(QStringLiteral("--no-safety-backup")));
}

// A safety folder missing on the server's disk is said in Chinese, naming --safety-folder.
TEST_F(CliRestore, AMissingSafetyFolderIsSaidAndNamesTheFlag)
{
    const QString missing = bed.home().path() + QStringLiteral("gone/away");
    const CliRun run =
        bed.run({QStringLiteral("--json"), QStringLiteral("restore"), QStringLiteral("--over"),
                 QStringLiteral("甲公司"), backup, QStringLiteral("--yes"),
                 QStringLiteral("--safety-folder"), missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("恢复前的安全备份不能写入数据库服务器上的文件夹")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("请用 --safety-folder 给出另一个文件夹")));
    EXPECT_TRUE(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_A").rows.size() == 1);
}

// A backup log that cannot take the safety backup's row: refused as wrong usage (2) before any
// backup unless --safety-unlogged (or --no-safety-backup); with it the set is made, the restore
// goes on, and the message and the document say the set is not in the log.
TEST_F(CliRestore, AnUnusableLogNeedsAFlagForTheSafetyBackup)
{
    const QString folder = bed.home().path() + QStringLiteral("safety");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile log(bed.places().backupLog());
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    log.write("not a database\r\n");
    log.close();
    const QStringList over{QStringLiteral("--json"),
                           QStringLiteral("restore"),
                           QStringLiteral("--over"),
                           QStringLiteral("甲公司"),
                           backup,
                           QStringLiteral("--yes"),
                           QStringLiteral("--safety-folder"),
                           folder};
    const int backupsBefore = bed.sandbox().countStatementsStartingWith("BACKUP DATABASE");
    const CliRun refused = bed.run(over);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--safety-unlogged")))
        << refused.err.toStdString();
    EXPECT_EQ(bed.sandbox().countStatementsStartingWith("BACKUP DATABASE"), backupsBefore);
    EXPECT_TRUE(QDir(folder).isEmpty());

    const CliRun run = bed.run(over + QStringList{QStringLiteral("--safety-unlogged")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString safety = run.json().value(QStringLiteral("safetyBackup")).toString();
    EXPECT_TRUE(QFile::exists(safety)) << safety.toStdString();
    EXPECT_FALSE(run.json().value(QStringLiteral("safetyBackupLogged")).toBool(true));
    const QString reason = run.json().value(QStringLiteral("safetyBackupLogError")).toString();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(run.json()
                    .value(QStringLiteral("message"))
                    .toString()
                    .endsWith(QStringLiteral("恢复前的数据库已经备份到 ") + safety +
                              QStringLiteral(", 但没有记入备份日志: ") + reason));
}

// corvane.ini [Restore] SafetyBackup=off: no safety backup, so no folder is needed.
TEST_F(CliRestore, TheSafetyBackupCanBeSwitchedOffInTheSettings)
{
    QFile ini(bed.home().path() + QStringLiteral("corvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("\n[Restore]\nSafetyBackup=off\n");
    ini.close();
    const int backupsBefore = bed.sandbox().countStatementsStartingWith("BACKUP DATABASE");
    const CliRun run =
        bed.run({QStringLiteral("--json"), QStringLiteral("restore"), QStringLiteral("--over"),
                 QStringLiteral("甲公司"), backup, QStringLiteral("--yes")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.json().contains(QStringLiteral("safetyBackup")));
    EXPECT_EQ(bed.sandbox().countStatementsStartingWith("BACKUP DATABASE"), backupsBefore);
}

TEST_F(CliRestore, DatabaseInUseNamesTheWayOutAndClosesOnlyWhenAsked)
{
    testing::TestConnection other(
        bed.sandbox().connectionString("sa", testing::utf8(testing::kSaPassword)));
    ASSERT_TRUE(other.execute("USE [ZT_A]").ok);
    bed.sql("DELETE FROM dbo.Customer WHERE id = 99", "ZT_A");
    const QStringList over{QStringLiteral("restore"), QStringLiteral("--over"),
                           QStringLiteral("甲公司"),  backup,
                           QStringLiteral("--yes"),   QStringLiteral("--no-safety-backup")};
    const CliRun refused = bed.run(over);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--close-connections")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("错误号: 3101"))) << refused.err.toStdString();
    EXPECT_TRUE(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_A").rows.empty());

    const CliRun closed = bed.run(over + QStringList{QStringLiteral("--close-connections")});
    ASSERT_EQ(closed.exitCode, 0) << closed.err.toStdString();
    EXPECT_TRUE(closed.err.contains(QStringLiteral("登录名 sa"))) << closed.err.toStdString();
    EXPECT_EQ(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_A").rows.size(), 1u);
}

// A database a killed run left SINGLE_USER with nobody in it: said, with the flag that sets it
// back to MULTI_USER; without the flag nothing is restored.
TEST_F(CliRestore, ALeftSingleUserTargetNeedsTheRepairFlag)
{
    bed.sql("DELETE FROM dbo.Customer WHERE id = 99", "ZT_A");
    {
        testing::TestConnection setter(
            bed.sandbox().connectionString("sa", testing::utf8(testing::kSaPassword)));
        ASSERT_TRUE(setter.execute("ALTER DATABASE [ZT_A] SET SINGLE_USER").ok);
    }
    const auto access = [&] {
        return bed.sql("SELECT user_access_desc FROM sys.databases WHERE name = N'ZT_A'")
            .rows.at(0)
            .at(0)
            .value_or("NULL");
    };
    const QStringList over{QStringLiteral("--json"),
                           QStringLiteral("restore"),
                           QStringLiteral("--over"),
                           QStringLiteral("甲公司"),
                           backup,
                           QStringLiteral("--yes"),
                           QStringLiteral("--no-safety-backup")};
    const CliRun refused = bed.run(over);
    EXPECT_EQ(refused.exitCode, 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("SINGLE_USER"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--repair-user-access")))
        << refused.err.toStdString();
    EXPECT_EQ(refused.json().value(QStringLiteral("refusal")).toString(),
              QStringLiteral("leftSingleUser"));
    EXPECT_EQ(access(), "SINGLE_USER");
    EXPECT_EQ(bed.sandbox().countStatementsStartingWith("RESTORE DATABASE"), 0);

    const CliRun repaired = bed.run(over + QStringList{QStringLiteral("--repair-user-access")});
    ASSERT_EQ(repaired.exitCode, 0) << repaired.err.toStdString();
    EXPECT_EQ(access(), "MULTI_USER");
    EXPECT_EQ(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_A").rows.size(), 1u);
}

TEST_F(CliRestore, AsNewAccountSet)
{
    const CliRun taken =
        bed.run({QStringLiteral("restore"), QStringLiteral("--new-db"), QStringLiteral("zt_a"),
                 QStringLiteral("--new-name"), QStringLiteral("丁"), backup});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_TRUE(taken.err.contains(QStringLiteral("实际在数据库服务器中已经存在!")));
    EXPECT_EQ(bed.run({QStringLiteral("restore"), QStringLiteral("--new-db"), QStringLiteral("X"),
                       QStringLiteral("--over"), QStringLiteral("乙公司"), backup})
                  .exitCode,
              2);
    if (!bed.home().hasTemplate())
        GTEST_SKIP() << "the build made no data/quvex template";
    const CliRun run =
        bed.run({QStringLiteral("restore"), QStringLiteral("--new-db"), QStringLiteral("ZT301"),
                 QStringLiteral("--new-name"), QStringLiteral("丁公司"),
                 bed.home().path() + QStringLiteral("data/quvex")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("新建账套成功\n"));
    EXPECT_TRUE(bed.registryRows().contains(QStringLiteral("ZT301|丁公司")));
}

TEST_F(CliRestore, AsNewUnderAHostileNameKeepsItsFilesInTheDataFolder)
{
    const CliRun run = bed.run({QStringLiteral("restore"), QStringLiteral("--new-db"),
                                QStringLiteral("../escaped"), QStringLiteral("--new-name"),
                                QStringLiteral("丁公司"), backup});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString data = bed.home().dataFolder();
    EXPECT_EQ(physicalPaths(bed.databaseFiles(QStringLiteral("../escaped"))),
              data + QStringLiteral(".._escaped.mdf;") + data +
                  QStringLiteral(".._escaped_log.ldf"));
    EXPECT_FALSE(QFile::exists(bed.home().path() + QStringLiteral("escaped.mdf")));
    EXPECT_FALSE(QFile::exists(bed.home().path() + QStringLiteral("escaped_log.ldf")));
}

} // namespace
// A database made but not registered is registered afterwards; a name the server does not
// have is refused.
TEST(CliRegister, RegistersAnExistingDatabaseOnly)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_R"));
    const CliRun run = bed.run(
        {QStringLiteral("register"), QStringLiteral(" zt_r "), QStringLiteral(" 补登账套 ")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("ZT_R|补登账套")});
    const CliRun missing =
        bed.run({QStringLiteral("register"), QStringLiteral("ZT_NONE"), QStringLiteral("无")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("ZT_NONE"))) << missing.err.toStdString();
    EXPECT_EQ(bed.registryRows().size(), 1);
}

// The warning that the password crossed the network readable: once per run, exactly when the
// login was not encrypted (the server offers no TLS, or the settings turn it off); a logon that
// cannot be made as the settings ask is refused in those words.
TEST(CliEncryption, AnUnencryptedLoginIsToldOnceAndOnlyThen)
{
    struct Case
    {
        std::vector<std::string> sandboxArguments;
        const char* encryption;
        int exitCode;
        int warnings;     // lines with 明文
        QString saidAlso; // in standard error; empty: nothing more
    } cases[] = {
        {{}, "request", 0, 0, {}},
        {{}, "require", 0, 0, {}},
        {{}, "off", 0, 1, QStringLiteral("Encryption=off")},
        {{"--tls", "off"}, "request", 0, 1, QStringLiteral("不提供加密连接")},
        {{"--tls", "off"}, "require", 1, 0, QStringLiteral("服务器不提供加密连接, 而设置要求加密")},
        {{"--force-encryption", "on"}, "request", 0, 0, {}},
        {{"--force-encryption", "on"}, "off", 1, 0, QStringLiteral("服务器要求加密连接")},
    };
    for (const Case& c : cases) {
        testing::SandboxOptions options;
        options.extraArguments = c.sandboxArguments;
        CliTestBed bed(options);
        QFile ini(bed.home().path() + QStringLiteral("corvane.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QByteArray("[Server]\nEncryption=") + c.encryption + "\n");
        ini.close();
        const CliRun run = bed.run({QStringLiteral("databases")});
        const std::string what = std::string(c.encryption) + " " +
                                 (c.sandboxArguments.empty() ? "" : c.sandboxArguments[0]) + ": " +
                                 run.err.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << what;
        EXPECT_EQ(run.err.count(QStringLiteral("明文")), c.warnings) << what;
        if (!c.saidAlso.isEmpty()) {
            EXPECT_TRUE(run.err.contains(c.saidAlso)) << what;
        }
    }
}

// corvane.ini naming no driver: the first installed of Microsoft's drivers, as the driver
// manager lists them (here a unixODBC list of our own holding FreeTDS only, as under Wine).
TEST(CliDriver, NoInstalledSqlServerDriverIsToldAtTheLogon)
{
    CliTestBed bed;
    QFile ini(bed.home().path() + QStringLiteral("corvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Server]\nOdbcDriver=\nEncryption=off\n");
    ini.close();
    QTemporaryDir odbc;
    QFile drivers(odbc.filePath(QStringLiteral("odbcinst.ini")));
    ASSERT_TRUE(drivers.open(QIODevice::WriteOnly));
    drivers.write("[FreeTDS]\nDriver=" CORVANE_DEFAULT_ODBC_DRIVER "\n");
    drivers.close();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ODBCSYSINI"), odbc.path());
    environment.insert(QStringLiteral("ODBCINSTINI"), QStringLiteral("odbcinst.ini"));
    const CliRun run =
        bed.run({QStringLiteral("databases")}, corvane::testing::kSaPassword, environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("本机没有找到 SQL Server 的 ODBC 驱动程序")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("ODBC Driver 18 for SQL Server")));
}

// A failed creation names what failed before the server's error.
TEST(CliCreate, AFailureNamesTheOperation)
{
    CliTestBed bed;
    if (!bed.home().hasTemplate())
        GTEST_SKIP() << "the build made no data/quvex template";
    bed.sandbox().runControl("SANDBOX FAIL NEXT N'RESTORE DATABASE%' ERROR 3201 MESSAGE "
                             "N'Cannot open backup device.'");
    const CliRun run =
        bed.run({QStringLiteral("create"), QStringLiteral("ZT301"), QStringLiteral("新公司")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("新建账套 新公司 (数据库 ZT301) 失败\n")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("错误号: 3201"))) << run.err.toStdString();
}

} // namespace corvane
