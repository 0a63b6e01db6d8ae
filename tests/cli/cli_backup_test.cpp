// corvane-cli backup, backup-all, backup-log and backup-contents.

#include "cli_test_bed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::CliRun;
using testing::CliTestBed;

class CliBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!bed.home().hasBackupLog())
            GTEST_SKIP() << "the build made no Backup.mdb";
        for (const char* db : {"ZT001", "ZT002"}) {
            bed.createSampleDatabase(QString::fromLatin1(db));
        }
        bed.registerDirectly(QStringLiteral("ZT001"), QStringLiteral("甲公司"));
        bed.registerDirectly(QStringLiteral("ZT002"), QStringLiteral("乙公司"));
        folder = bed.home().path() + QStringLiteral("backups");
        QDir().mkpath(folder);
    }

    QStringList backupFiles() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    CliTestBed bed;
    QString folder;
};

TEST_F(CliBackup, BackupByAccountSetNameIsWrittenAndLogged)
{
    const CliRun run =
        bed.run({QStringLiteral("backup"), QStringLiteral("乙公司"), QStringLiteral("--folder"),
                 folder, QStringLiteral("--file"), QStringLiteral("b.bak")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("备份账套 乙公司 成功!\n")));
    EXPECT_EQ(backupFiles(), QStringList{QStringLiteral("b.bak")});

    const QJsonArray entries = bed.run({QStringLiteral("--json"), QStringLiteral("backup-log")})
                                   .json()
                                   .value(QStringLiteral("entries"))
                                   .toArray();
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries[0].toObject();
    EXPECT_EQ(entry.value(QStringLiteral("database")).toString(), QStringLiteral("ZT002"));
    EXPECT_EQ(entry.value(QStringLiteral("accountSet")).toString(), QStringLiteral("乙公司"));
    EXPECT_EQ(entry.value(QStringLiteral("file")).toString(), folder + QStringLiteral("/b.bak"));
    EXPECT_EQ(entry.value(QStringLiteral("operator")).toString(), QStringLiteral("sa"));
    EXPECT_EQ(entry.value(QStringLiteral("set")).toInt(), 1);

    // By database name, default file name ZT001_MMDDhhmmss.bak.
    const CliRun byDb = bed.run({QStringLiteral("backup"), QStringLiteral("zt001"),
                                 QStringLiteral("--folder"), folder + QStringLiteral("/")});
    ASSERT_EQ(byDb.exitCode, 0) << byDb.err.toStdString();
    EXPECT_TRUE(
        backupFiles().filter(QRegularExpression(QStringLiteral("^ZT001_\\d{10}\\.bak$"))).size() ==
        1)
        << backupFiles().join(QLatin1Char(' ')).toStdString();
}

TEST_F(CliBackup, BackupFailuresCarryTheServersNumber)
{
    bed.sandbox().runControl("SANDBOX FAIL NEXT N'BACKUP%' ERROR 3201 MESSAGE N'Cannot open "
                             "backup device ''x''. Operating system error 5(Access is denied.).'");
    const CliRun failed = bed.run(
        {QStringLiteral("backup"), QStringLiteral("甲公司"), QStringLiteral("--folder"), folder});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("3201"))) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Cannot open backup device")));
    EXPECT_TRUE(bed.run({QStringLiteral("--json"), QStringLiteral("backup-log")})
                    .json()
                    .value(QStringLiteral("entries"))
                    .toArray()
                    .isEmpty());

    EXPECT_EQ(bed.run({QStringLiteral("backup"), QStringLiteral("甲公司")}).exitCode, 2);
    // A name two account sets carry is not guessed at.
    bed.registerDirectly(QStringLiteral("ZT001"), QStringLiteral("乙公司"));
    const CliRun ambiguous = bed.run(
        {QStringLiteral("backup"), QStringLiteral("乙公司"), QStringLiteral("--folder"), folder});
    EXPECT_EQ(ambiguous.exitCode, 2);
    EXPECT_TRUE(ambiguous.err.contains(QStringLiteral("ZT002, ZT001")))
        << ambiguous.err.toStdString();
    EXPECT_EQ(bed.run({QStringLiteral("backup"), QStringLiteral("--folder"), folder}).exitCode, 2);
}

TEST_F(CliBackup, BackupAllGoesOnPastAMissingDatabase)
{
    bed.registerDirectly(QStringLiteral("ZT_GONE"), QStringLiteral("丙公司"));
    bed.registerDirectly(QStringLiteral("ZT002"), QStringLiteral("乙公司二"));
    const CliRun run = bed.run({QStringLiteral("backup-all"), QStringLiteral("--folder"), folder});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList errorLines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(errorLines.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(errorLines[0].contains(QStringLiteral("丙公司")));
    EXPECT_TRUE(errorLines[0].contains(QStringLiteral("ZT_GONE")));
    EXPECT_EQ(run.out.count(QStringLiteral("成功!")), 3);
    EXPECT_EQ(bed.run({QStringLiteral("--json"), QStringLiteral("backup-log")})
                  .json()
                  .value(QStringLiteral("entries"))
                  .toArray()
                  .size(),
              3);
}

TEST_F(CliBackup, BackupAllShowsProgressForEveryAccountSetOnATerminal)
{
    const CliRun run =
        bed.runOnTerminal({QStringLiteral("backup-all"), QStringLiteral("--folder"), folder}, {},
                          testing::kSaPassword);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    // Each backup counts up to 100% anew, not only the first one.
    EXPECT_EQ(run.out.count(QStringLiteral("100%")), 2) << run.out.toStdString();
}

TEST_F(CliBackup, BackupAllAsJson)
{
    const CliRun run = bed.run({QStringLiteral("--json"), QStringLiteral("backup-all"),
                                QStringLiteral("--folder"), folder});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject document = run.json();
    EXPECT_TRUE(document.value(QStringLiteral("ok")).toBool());
    const QJsonArray results = document.value(QStringLiteral("results")).toArray();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].toObject().value(QStringLiteral("database")).toString(),
              QStringLiteral("ZT001"));
    EXPECT_TRUE(results[1].toObject().value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(backupFiles().size(), 2);
}

TEST_F(CliBackup, BackupContentsListsSetsAndLogicalFiles)
{
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(
            bed.run({QStringLiteral("backup"), QStringLiteral("ZT001"), QStringLiteral("--folder"),
                     folder, QStringLiteral("--file"), QStringLiteral("two.bak")})
                .exitCode,
            0);
    const QString file = folder + QStringLiteral("/two.bak");
    const CliRun run = bed.run({QStringLiteral("--json"), QStringLiteral("backup-contents"), file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray sets = run.json().value(QStringLiteral("sets")).toArray();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[1].toObject().value(QStringLiteral("set")).toInt(), 2);
    EXPECT_EQ(sets[0].toObject().value(QStringLiteral("database")).toString(),
              QStringLiteral("ZT001"));
    const QJsonArray files = sets[0].toObject().value(QStringLiteral("files")).toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("D"));
    EXPECT_EQ(files[1].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("L"));

    const CliRun missing =
        bed.run({QStringLiteral("backup-contents"), folder + QStringLiteral("/none.bak")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("错误号: ")));
}

TEST_F(CliBackup, BackupLogThatCannotBeReadIsAFailure)
{
    ASSERT_TRUE(QFile::remove(bed.home().path() + QStringLiteral("Backup.mdb")));
    const CliRun run = bed.run({QStringLiteral("backup-log")}, std::nullopt);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Backup.mdb"))) << run.err.toStdString();
}

// Ctrl-C during a backup ends the server's statement at once: no set, no log row, and the
// command says it stopped.
TEST_F(CliBackup, JsonNamesTheLogRowItWrote)
{
    for (int expected = 1; expected <= 2; ++expected) {
        const CliRun run = bed.run({QStringLiteral("--json"), QStringLiteral("backup"),
                                    QStringLiteral("ZT001"), QStringLiteral("--folder"), folder,
                                    QStringLiteral("--file"), QStringLiteral("j.bak")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject document = run.json();
        EXPECT_EQ(document.value(QStringLiteral("logId")).toInt(), expected);
        EXPECT_EQ(document.value(QStringLiteral("set")).toInt(), expected);
    }
}

// A database registered under two names is still one database: backed up, logged under the
// first name, and said so; two databases under one name still need the database name.
TEST_F(CliBackup, ADatabaseUnderTwoNamesIsBackedUp)
{
    bed.registerDirectly(QStringLiteral("ZT002"), QStringLiteral("丙公司"));
    const CliRun run = bed.run(
        {QStringLiteral("backup"), QStringLiteral(" ZT002 "), QStringLiteral("--folder"), folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("备份账套 乙公司 成功!")))
        << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("丙公司"))) << run.err.toStdString();

    bed.registerDirectly(QStringLiteral("ZT001"), QStringLiteral("丙公司"));
    const CliRun ambiguous = bed.run(
        {QStringLiteral("backup"), QStringLiteral("丙公司"), QStringLiteral("--folder"), folder});
    EXPECT_EQ(ambiguous.exitCode, 2);
    EXPECT_TRUE(ambiguous.err.contains(QStringLiteral("ZT001"))) << ambiguous.err.toStdString();
}

// Names from the registry cannot steer the terminal or break the tab-separated lines.
TEST_F(CliBackup, ControlCharactersInNamesAreEscapedInTextOutput)
{
    bed.registerDirectly(QStringLiteral("ZT001"), QStringLiteral("红\x1b[31m色\t账套"));
    const CliRun run = bed.run({QStringLiteral("account-sets")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QChar(0x1b)));
    EXPECT_TRUE(run.out.contains(QStringLiteral("红\\x1b[31m色\\t账套\tZT001\n")))
        << run.out.toStdString();
    const CliRun json = bed.run({QStringLiteral("--json"), QStringLiteral("account-sets")});
    const QJsonArray sets = json.json().value(QStringLiteral("accountSets")).toArray();
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets[2].toObject().value(QStringLiteral("accountSet")).toString(),
              QStringLiteral("红\x1b[31m色\t账套"));
}

// One row without a name must not leave a scheduled job protecting nothing.
TEST_F(CliBackup, BackupAllSkipsARowWithoutANameAndBacksUpTheOthers)
{
    bed.sql("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(NULL, N'无库')");
    bed.registerDirectly(QStringLiteral("ZT001"), QStringLiteral("甲二"));
    const CliRun run = bed.run({QStringLiteral("backup-all"), QStringLiteral("--folder"), folder});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("第 3 行"))) << run.err.toStdString();
    // Two backups of ZT001 within one second share a file name: count the logged sets.
    const QJsonArray entries = bed.run({QStringLiteral("--json"), QStringLiteral("backup-log")})
                                   .json()
                                   .value(QStringLiteral("entries"))
                                   .toArray();
    EXPECT_EQ(entries.size(), 3);
}

TEST_F(CliBackup, CtrlCStopsARunningBackup)
{
    bed.sandbox().runControl("SANDBOX DELAY N'BACKUP%' 30000");
    QElapsedTimer elapsed;
    elapsed.start();
    const CliRun run = bed.runInterrupted(
        {QStringLiteral("backup"), QStringLiteral("ZT001"), QStringLiteral("--folder"), folder},
        1500);
    EXPECT_LT(elapsed.elapsed(), 20000);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("已中止"))) << run.err.toStdString();
    EXPECT_EQ(bed.sandbox().outcomeOfLastStatementContaining("BACKUP DATABASE [ZT001]"),
              "cancelled");
    EXPECT_TRUE(backupFiles().isEmpty());
    const CliRun log = bed.run({QStringLiteral("backup-log")});
    EXPECT_EQ(log.exitCode, 0);
    EXPECT_TRUE(log.out.trimmed().isEmpty()) << log.out.toStdString();
}

// A backup whose answer was lost with the connection: its set is found in the file on a new
// connection and logged; the document says the answer was lost.
TEST_F(CliBackup, ABackupWhoseAnswerWasLostIsFoundInTheFileAndLogged)
{
    bed.sandbox().runControl("SANDBOX LOSE ANSWER NEXT N'BACKUP DATABASE%'");
    const CliRun run = bed.run({QStringLiteral("--json"), QStringLiteral("backup"),
                                QStringLiteral("ZT001"), QStringLiteral("--folder"), folder,
                                QStringLiteral("--file"), QStringLiteral("lost.bak")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject document = run.json();
    EXPECT_TRUE(document.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(document.value(QStringLiteral("answerLost")).toBool());
    EXPECT_FALSE(document.contains(QStringLiteral("backupMade")));
    EXPECT_EQ(document.value(QStringLiteral("set")).toInt(), 1);
    EXPECT_EQ(document.value(QStringLiteral("logId")).toInt(), 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("连接在备份时中断"))) << run.err.toStdString();
    EXPECT_EQ(bed.run({QStringLiteral("--json"), QStringLiteral("backup-log")})
                  .json()
                  .value(QStringLiteral("entries"))
                  .toArray()
                  .size(),
              1);
}

// The connection broke during the backup and no set showed afterwards: backupMade is null, not
// false, and the exit status a failure.
TEST_F(CliBackup, ABackupWhoseConnectionBrokeWithoutASetIsUnknown)
{
    bed.sandbox().runControl("SANDBOX DROP NEXT N'BACKUP DATABASE%'");
    const CliRun run = bed.run({QStringLiteral("--json"), QStringLiteral("backup"),
                                QStringLiteral("ZT001"), QStringLiteral("--folder"), folder,
                                QStringLiteral("--file"), QStringLiteral("dropped.bak")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QJsonObject document = run.json();
    EXPECT_FALSE(document.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(document.value(QStringLiteral("backupMade")).isNull()) << run.out.toStdString();
    EXPECT_TRUE(document.value(QStringLiteral("answerLost")).toBool());
    EXPECT_TRUE(document.value(QStringLiteral("error"))
                    .toString()
                    .contains(QStringLiteral("备份是否完成未知")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("结果未知"))) << run.err.toStdString();
}

} // namespace
} // namespace corvane
