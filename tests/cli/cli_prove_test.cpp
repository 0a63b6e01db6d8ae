// prove-backup end to end: a clean set, a damaged one, a Ctrl-C during the restore, --latest, and
// backup --verify / --copy-only as scripts see them.

#include "cli_test_bed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace corvane::testing;

namespace {

class CliProveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!bed.home().hasBackupLog())
            GTEST_SKIP() << "the build made no Backup.mdb";
        for (const char* db : {"ZT001", "ZT002", "ZT003"})
            bed.createSampleDatabase(QString::fromLatin1(db));
        bed.registerDirectly(QStringLiteral("ZT001"), QStringLiteral("甲公司"));
        bed.registerDirectly(QStringLiteral("ZT002"), QStringLiteral("乙公司"));
        bed.registerDirectly(QStringLiteral("ZT003"), QStringLiteral("丙公司"));
        folder = bed.home().path() + QStringLiteral("backups");
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QString backUp(const QString& accountSet, const QStringList& extra = {})
    {
        const QString file = accountSet + QStringLiteral(".bak");
        const CliRun run =
            bed.run(QStringList{QStringLiteral("backup"), accountSet, QStringLiteral("--folder"),
                                folder, QStringLiteral("--file"), file} +
                    extra);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return folder + QLatin1Char('/') + file;
    }
    // The temporary databases left on the server.
    int proveDatabases()
    {
        const TestResult r =
            bed.sql("SELECT name FROM sys.databases WHERE name LIKE 'corvane[_]prove[_]%'");
        return r.resultSets.empty() ? 0 : static_cast<int>(r.resultSets.front().rows.size());
    }

    CliTestBed bed;
    QString folder;
};

TEST_F(CliProveTest, ACleanSetRestoresChecksCleanAndIsDropped)
{
    const QString file = backUp(QStringLiteral("ZT001"));
    const CliRun run = bed.run({QStringLiteral("prove-backup"), file, QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject result = run.json()[QStringLiteral("results")].toArray().at(0).toObject();
    EXPECT_TRUE(result[QStringLiteral("restored")].toBool());
    EXPECT_TRUE(result[QStringLiteral("consistent")].toBool());
    EXPECT_TRUE(result[QStringLiteral("dropped")].toBool());
    EXPECT_EQ(result[QStringLiteral("database")].toString(), QStringLiteral("ZT001"));
    EXPECT_EQ(result[QStringLiteral("set")].toInt(), 1);
    EXPECT_TRUE(result[QStringLiteral("tempDatabase")].toString().startsWith(
        QStringLiteral("corvane_prove_")));
    EXPECT_EQ(proveDatabases(), 0);
    bool checked = false;
    for (const auto& entry : bed.sandbox().statementLog())
        checked = checked || (entry.text.rfind("DBCC CHECKDB ([corvane_prove_", 0) == 0 &&
                              entry.text.find("]) WITH NO_INFOMSGS") != std::string::npos);
    EXPECT_TRUE(checked);
}

TEST_F(CliProveTest, ADamagedSetFailsAndIsDroppedAllTheSame)
{
    struct Case
    {
        const char* name;
        bool damageTheDatabase; // else the file
        bool restored;
    };
    // The file first: Checksum=false, once written, holds for the rest of the test.
    for (const Case c : {Case{"damaged file with checksums", false, false},
                         Case{"damaged pages, no checksums", true, true}}) {
        SCOPED_TRACE(c.name);
        QString file;
        if (c.damageTheDatabase) {
            QFile ini(bed.home().path() + QStringLiteral("corvane.ini"));
            ASSERT_TRUE(ini.open(QIODevice::Append));
            ini.write("\n[Backup]\nChecksum=false\n");
            ini.close();
            bed.sandbox().runControl("SANDBOX DAMAGE DATABASE N'ZT002'");
            file = backUp(QStringLiteral("ZT002"));
        } else {
            file = backUp(QStringLiteral("ZT003"));
            QFile bytes(file);
            ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
            bytes.seek(64); // in the set's data, after the file's header
            const char c0 = bytes.peek(1).at(0);
            bytes.write(QByteArray(1, static_cast<char>(c0 ^ 0x5A)));
        }
        const CliRun run =
            bed.run({QStringLiteral("prove-backup"), file, QStringLiteral("--json")});
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        const QJsonObject result = run.json()[QStringLiteral("results")].toArray().at(0).toObject();
        EXPECT_EQ(result[QStringLiteral("restored")].toBool(), c.restored);
        EXPECT_FALSE(result[QStringLiteral("consistent")].toBool());
        const QString error = result[QStringLiteral("error")].toString();
        if (c.restored)
            EXPECT_NE(result[QStringLiteral("checkFindings")].toString().indexOf(
                          QStringLiteral("CHECKDB found 0 allocation errors and 2 consistency")),
                      -1);
        else
            EXPECT_NE(error.indexOf(QStringLiteral("Damage to the backup set was detected.")), -1)
                << error.toStdString();
        EXPECT_EQ(proveDatabases(), 0);
    }
}

TEST_F(CliProveTest, AServerWithoutRoomForTheCopyIsToldSoAndNothingIsRestored)
{
    const QString file = backUp(QStringLiteral("ZT001"));
    bed.sandbox().runControl("SANDBOX VOLUME FREE 1048576");
    const CliRun run = bed.run({QStringLiteral("prove-backup"), file, QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QJsonObject result = run.json()[QStringLiteral("results")].toArray().at(0).toObject();
    EXPECT_FALSE(result[QStringLiteral("restored")].toBool());
    const QString error = result[QStringLiteral("error")].toString();
    EXPECT_TRUE(error.contains(QStringLiteral("空间不够测试恢复"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("只有 1048576 字节可用"))) << error.toStdString();
    EXPECT_EQ(bed.sandbox().countStatementsStartingWith("RESTORE DATABASE"), 0);
    EXPECT_EQ(proveDatabases(), 0);

    bed.sandbox().runControl("SANDBOX CLEAR");
    EXPECT_EQ(bed.run({QStringLiteral("prove-backup"), file}).exitCode, 0);
}

TEST_F(CliProveTest, CtrlCDuringTheRestoreLeavesNoTemporaryDatabase)
{
    const QString file = backUp(QStringLiteral("ZT001"));
    bed.sandbox().runControl("SANDBOX DELAY N'RESTORE DATABASE%' 4000");
    const CliRun run = bed.runInterrupted({QStringLiteral("prove-backup"), file}, 1500);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("已中止"))) << run.err.toStdString();
    EXPECT_EQ(bed.sandbox().outcomeOfLastStatementContaining("RESTORE DATABASE [corvane_prove_"),
              "cancelled");
    EXPECT_EQ(proveDatabases(), 0);
}

TEST_F(CliProveTest, LatestProvesEveryAccountSetsNewestBackupAndSaysWhichFailed)
{
    backUp(QStringLiteral("ZT001"));
    backUp(QStringLiteral("ZT001"), {QStringLiteral("--verify")});
    backUp(QStringLiteral("ZT002"));
    const QString third = backUp(QStringLiteral("ZT003"));
    ASSERT_TRUE(QFile::remove(third));
    const CliRun run = bed.run(
        {QStringLiteral("prove-backup"), QStringLiteral("--latest"), QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QJsonArray results = run.json()[QStringLiteral("results")].toArray();
    ASSERT_EQ(results.size(), 3);
    EXPECT_TRUE(results[0].toObject()[QStringLiteral("ok")].toBool());
    EXPECT_EQ(results[0].toObject()[QStringLiteral("set")].toInt(), 2); // the newest of ZT001
    EXPECT_TRUE(results[1].toObject()[QStringLiteral("ok")].toBool());
    EXPECT_FALSE(results[2].toObject()[QStringLiteral("ok")].toBool());
    EXPECT_EQ(results[2].toObject()[QStringLiteral("accountSet")].toString(),
              QStringLiteral("丙公司"));
    EXPECT_EQ(run.json()[QStringLiteral("failed")].toInt(), 1);
    EXPECT_EQ(proveDatabases(), 0);
}

TEST_F(CliProveTest, BackupVerifyAndCopyOnlyInTheJson)
{
    const CliRun run = bed.run({QStringLiteral("backup"), QStringLiteral("ZT001"),
                                QStringLiteral("--folder"), folder, QStringLiteral("--verify"),
                                QStringLiteral("--copy-only"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.json()[QStringLiteral("verified")].toBool());
    EXPECT_TRUE(run.json()[QStringLiteral("verifiedWithChecksums")].toBool());
    const CliRun all = bed.run({QStringLiteral("backup-all"), QStringLiteral("--folder"), folder,
                                QStringLiteral("--verify"), QStringLiteral("--json")});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    const QJsonArray results = all.json()[QStringLiteral("results")].toArray();
    ASSERT_EQ(results.size(), 3);
    for (const auto& result : results)
        EXPECT_TRUE(result.toObject()[QStringLiteral("verified")].toBool());
    int copyOnly = 0;
    for (const auto& entry : bed.sandbox().statementLog())
        copyOnly += entry.text.find(", COPY_ONLY") != std::string::npos ? 1 : 0;
    EXPECT_EQ(copyOnly, 1);
}

// The first listing (the stale copies' search) or the file's first read failing, from a dropped
// connection or a plain 229: the run ends with its message, exit status 1 and its document,
// never an abort.
TEST_F(CliProveTest, AFailedFirstListingEndsWithAMessageAndADocument)
{
    const QString file = backUp(QStringLiteral("ZT001"));
    for (const char* fault :
         {"SANDBOX DROP NEXT N'SELECT name FROM sys.databases ORDER BY database_id'",
          "SANDBOX FAIL NEXT N'SELECT name FROM sys.databases ORDER BY database_id' ERROR 229 "
          "MESSAGE N'The SELECT permission was denied on the object ''databases''.'",
          "SANDBOX DROP NEXT N'RESTORE HEADERONLY%'",
          "SANDBOX FAIL NEXT N'RESTORE HEADERONLY%' ERROR 229 MESSAGE N'denied'"}) {
        for (const QStringList& target :
             {QStringList{file}, QStringList{QStringLiteral("--latest")}}) {
            SCOPED_TRACE(std::string(fault) + " " + target.front().toStdString());
            bed.sandbox().runControl("SANDBOX CLEAR");
            bed.sandbox().runControl(fault);
            const CliRun run = bed.run(
                QStringList{QStringLiteral("--json"), QStringLiteral("prove-backup")} + target);
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode;
            EXPECT_FALSE(run.err.contains(QStringLiteral("terminate"))) << run.err.toStdString();
            const QJsonObject json = run.json();
            ASSERT_TRUE(json.contains(QStringLiteral("ok"))) << run.out.toStdString();
            EXPECT_EQ(json[QStringLiteral("ok")].toBool(), run.exitCode == 0);
            if (run.exitCode != 0) {
                EXPECT_FALSE(run.err.isEmpty());
            }
        }
    }
    EXPECT_EQ(proveDatabases(), 0);
}

// Ctrl-C while a slow server reads the file's headers or its file list ends the run within a
// second, before anything is restored.
TEST_F(CliProveTest, CtrlCWhileTheFileIsReadEndsWithinASecond)
{
    const QString file = backUp(QStringLiteral("ZT001"));
    for (const char* statement : {"RESTORE HEADERONLY", "RESTORE FILELISTONLY"}) {
        SCOPED_TRACE(statement);
        bed.sandbox().runControl("SANDBOX CLEAR");
        bed.sandbox().runControl(std::string("SANDBOX DELAY N'") + statement + "%' 20000");
        QElapsedTimer timer;
        timer.start();
        const CliRun run = bed.runInterrupted({QStringLiteral("prove-backup"), file}, 1500);
        EXPECT_LT(timer.elapsed(), 2500 + 1000);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("已中止"))) << run.err.toStdString();
        EXPECT_EQ(bed.sandbox().outcomeOfLastStatementContaining(statement), "cancelled");
    }
    EXPECT_EQ(bed.sandbox().countStatementsStartingWith("RESTORE DATABASE"), 0);
}

// The DROP of the copy ran but its answer was lost: not reported as left behind.
TEST_F(CliProveTest, ADropWhoseAnswerWasLostIsNotReportedAsLeftBehind)
{
    const QString file = backUp(QStringLiteral("ZT001"));
    bed.sandbox().runControl("SANDBOX LOSE ANSWER NEXT N'DROP DATABASE %corvane_prove%'");
    const CliRun run = bed.run({QStringLiteral("--json"), QStringLiteral("prove-backup"), file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("没能删除"))) << run.err.toStdString();
    const QJsonObject result = run.json()[QStringLiteral("results")].toArray().at(0).toObject();
    EXPECT_TRUE(result[QStringLiteral("dropped")].toBool());
    EXPECT_EQ(proveDatabases(), 0);
}

} // namespace
