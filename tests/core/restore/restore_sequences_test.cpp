// Restoring over an account set and as a new account set: refusals, where the files land, what
// the server is told.

#include "cli_test_bed.h"
#include "scripted_restore_decisions.h"

#include "core/backup/backup_contents.h"
#include "core/backuplog/backup_log_store.h"
#include "core/restore/restore_sequences.h"
#include "core/restore/safety_backup.h"
#include "core/text/server_path.h"
#include "test_connection.h"

#include <QFile>

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

namespace corvane {
namespace {

using testing::CliTestBed;
using testing::utf8;

QString physicalPaths(const QStringList& fileRows)
{
    QStringList paths;
    for (const QString& row : fileRows)
        paths.append(row.section(QLatin1Char('|'), 2));
    return paths.join(QLatin1Char(';'));
}

std::vector<std::string> restoreStatements(testing::SandboxProcess& sandbox)
{
    std::vector<std::string> statements;
    for (const auto& entry : sandbox.statementLog()) {
        if (QString::fromStdString(entry.text)
                .trimmed()
                .startsWith(QStringLiteral("RESTORE DATABASE"), Qt::CaseInsensitive))
            statements.push_back(entry.text);
    }
    return statements;
}

class RestoreSequences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.createSampleDatabase(QStringLiteral("ZT_A"));
        bed.sql("INSERT INTO dbo.Customer VALUES (99, N'只在A')", "ZT_A");
        bed.createSampleDatabase(QStringLiteral("ZT_B"));
        session = bed.connectSession();
    }

    QString backupOf(const QString& database, const QString& fileName)
    {
        const QString path = bed.home().path() + fileName;
        bed.sql(utf8(QStringLiteral("BACKUP DATABASE [%1] TO DISK = N'%2'").arg(database, path)));
        return path;
    }

    // The whole sequence, its questions answered by `decisions`.
    RestoreOverResult restoreOver(const RestoreOverRequest& request,
                                  ScriptedRestoreDecisions& decisions)
    {
        return restoreOverAccountSet(*session, request, decisions, systemClock());
    }
    // The same with "yes" to the set of another database when `fromOtherDatabase`, and no to
    // every other question.
    RestoreOverResult restoreOver(const RestoreOverRequest& request, bool fromOtherDatabase = false)
    {
        ScriptedRestoreDecisions decisions;
        decisions.fromOtherDatabase = fromOtherDatabase;
        return restoreOver(request, decisions);
    }
    Outcome restoreAsNew(const RestoreAsNewRequest& request)
    {
        ScriptedRestoreDecisions decisions;
        return restoreAsNewAccountSet(*session, request, decisions).outcome;
    }

    CliTestBed bed;
    std::unique_ptr<ServerSession> session;
};

struct OverRefusalCase
{
    const char* name;
    const char* database;
    const char* backupFile;
    Refusal refusal;
    const char* message;
};

void PrintTo(const OverRefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestoreOverRefusal : public RestoreSequences,
                           public ::testing::WithParamInterface<OverRefusalCase>
{
};

TEST_P(RestoreOverRefusal, ChangesNothing)
{
    const OverRefusalCase& c = GetParam();
    const RestoreOverResult result = restoreOver(overRequest(
        QString::fromUtf8(c.database), QStringLiteral("甲"), QString::fromUtf8(c.backupFile), 1));
    ASSERT_TRUE(result.outcome.refused());
    EXPECT_EQ(result.outcome.refusal, c.refusal);
    EXPECT_EQ(result.outcome.message, QString::fromUtf8(c.message));
    EXPECT_TRUE(restoreStatements(bed.sandbox()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreOverRefusal,
    ::testing::Values(OverRefusalCase{"NoAccountSetChosen", "", "/x.bak",
                                      Refusal::AccountSetNotChosen, "请选择将要恢复的原账套"},
                      OverRefusalCase{"NoBackupFile", "ZT_A", "  ", Refusal::BackupFileEmpty,
                                      "请选择或输入备份文件"},
                      OverRefusalCase{"TargetGone", "ZT_GONE", "/x.bak", Refusal::TargetMissing,
                                      "错误：原账套 甲 实际在数据库服务器中不存在!"}),
    [](const ::testing::TestParamInfo<OverRefusalCase>& info) { return info.param.name; });

TEST_F(RestoreSequences, BackupOfAnotherDatabaseLandsOnTheTargetsOwnFiles)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    const QString filesOfA = physicalPaths(bed.databaseFiles(QStringLiteral("ZT_A")));
    const QString filesOfB = physicalPaths(bed.databaseFiles(QStringLiteral("ZT_B")));

    // Without MOVE the server would write A's files, which A still uses.
    const testing::TestResult plain = bed.trySql(
        utf8(QStringLiteral("RESTORE DATABASE [ZT_B] FROM DISK = N'%1' WITH FILE = 1, REPLACE")
                 .arg(backup)));
    EXPECT_FALSE(plain.ok);
    EXPECT_TRUE(plain.hasMessage(1834));

    const RestoreOverResult result =
        restoreOver(overRequest(QStringLiteral("zt_b"), QStringLiteral("乙账套"), backup, 1), true);
    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_EQ(result.outcome.message, QStringLiteral("在原账套 乙账套 上恢复数据库成功!"));
    EXPECT_EQ(result.relocations.size(), 2u);
    EXPECT_EQ(physicalPaths(bed.databaseFiles(QStringLiteral("ZT_B"))), filesOfB);
    EXPECT_EQ(physicalPaths(bed.databaseFiles(QStringLiteral("ZT_A"))), filesOfA);
    EXPECT_EQ(bed.sql("SELECT name FROM dbo.Customer WHERE id = 99", "ZT_B").rows.size(), 1u);
}

TEST_F(RestoreSequences, OwnBackupAtOwnPathsIsThePlainReplaceStatement)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    bed.sql("DELETE FROM dbo.Customer WHERE id = 99", "ZT_A");

    const RestoreOverResult result =
        restoreOver(overRequest(QStringLiteral("ZT_A"), QStringLiteral("甲"), backup, 1));
    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_TRUE(result.relocations.empty());
    const auto statements = restoreStatements(bed.sandbox());
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(QString::fromStdString(statements[0]).indexOf(QStringLiteral("MOVE")), -1)
        << statements[0];
    EXPECT_NE(QString::fromStdString(statements[0]).indexOf(QStringLiteral("REPLACE")), -1);
    EXPECT_EQ(bed.sql("SELECT name FROM dbo.Customer WHERE id = 99", "ZT_A").rows.size(), 1u);
}

TEST_F(RestoreSequences, ChosenBackupSetIsRestored)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("two.bak"));
    bed.sql("INSERT INTO dbo.Customer VALUES (100, N'第二次')", "ZT_A");
    backupOf(QStringLiteral("ZT_A"), QStringLiteral("two.bak"));

    ASSERT_TRUE(
        restoreOver(overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), backup, 2), true)
            .outcome.succeeded());
    EXPECT_EQ(bed.sql("SELECT id FROM dbo.Customer WHERE id = 100", "ZT_B").rows.size(), 1u);
    ASSERT_TRUE(
        restoreOver(overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), backup, 1), true)
            .outcome.succeeded());
    EXPECT_TRUE(bed.sql("SELECT id FROM dbo.Customer WHERE id = 100", "ZT_B").rows.empty());
}

TEST_F(RestoreSequences, ServerErrorCarriesDescriptionAndNumber)
{
    const RestoreOverResult result =
        restoreOver(overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"),
                                bed.home().path() + QStringLiteral("missing.bak"), 1));
    ASSERT_TRUE(result.outcome.failed());
    EXPECT_FALSE(result.outcome.error->description.isEmpty());
    EXPECT_TRUE(
        errorText(result.outcome)
            .endsWith(QStringLiteral("\r\n") + QString::number(result.outcome.error->number)));
    EXPECT_EQ(bed.sql("SELECT id FROM dbo.Customer WHERE id = 1", "ZT_B").rows.size(), 1u);
}

struct AsNewRefusalCase
{
    const char* name;
    const char* database;
    const char* accountSet;
    const char* backupFile;
    Refusal refusal;
    const char* message;
};

void PrintTo(const AsNewRefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestoreAsNewRefusal : public RestoreSequences,
                            public ::testing::WithParamInterface<AsNewRefusalCase>
{
};

TEST_P(RestoreAsNewRefusal, ChangesNothing)
{
    const AsNewRefusalCase& c = GetParam();
    const Outcome outcome =
        restoreAsNew(asNewRequest(QString::fromUtf8(c.database), QString::fromUtf8(c.accountSet),
                                  QString::fromUtf8(c.backupFile), 1));
    ASSERT_TRUE(outcome.refused());
    EXPECT_EQ(outcome.refusal, c.refusal);
    EXPECT_EQ(outcome.message, QString::fromUtf8(c.message));
    EXPECT_TRUE(restoreStatements(bed.sandbox()).empty());
    EXPECT_TRUE(bed.registryRows().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreAsNewRefusal,
    ::testing::Values(
        AsNewRefusalCase{"AccountSetNameFirst", "", " ", "/x.bak", Refusal::AccountSetNameEmpty,
                         "请输入新建账套名"},
        AsNewRefusalCase{"DatabaseName", "  ", "甲", "/x.bak", Refusal::DatabaseNameEmpty,
                         "请输入新建账套数据库名"},
        AsNewRefusalCase{"BackupFile", "ZT9", "甲", "", Refusal::BackupFileEmpty,
                         "请选择或输入备份文件"},
        AsNewRefusalCase{"MasterInCapitals", " MASTER ", "甲", "/x.bak", Refusal::DatabaseExists,
                         "错误：新建账套的数据库名 MASTER 实际在数据库服务器中已经存在!\r\n\r\n"
                         "请更换数据库名"},
        AsNewRefusalCase{"AccountSetDatabaseOtherCase", "zt_a", "甲", "/x.bak",
                         Refusal::DatabaseExists,
                         "错误：新建账套的数据库名 zt_a 实际在数据库服务器中已经存在!\r\n\r\n"
                         "请更换数据库名"}),
    [](const ::testing::TestParamInfo<AsNewRefusalCase>& info) { return info.param.name; });

// What the wizard checks before it asks for the confirmation of a restore as new.
TEST_F(RestoreSequences, ARestoreAsNewIsCheckedBeforeItIsConfirmed)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    struct Case
    {
        const char* what;
        QString name;
        QString file;
        QString requiredDatabase;
        std::optional<Refusal> refusal; // nullopt: may go ahead
    };
    const std::vector<Case> cases = {
        {"free name, the set of the log row", QStringLiteral("ZT_NEW"), backup,
         QStringLiteral("zt_a"), std::nullopt},
        {"a name the server has", QStringLiteral(" zt_b "), backup, {}, Refusal::DatabaseExists},
        {"the set of another database", QStringLiteral("ZT_NEW"), backup, QStringLiteral("ZT_B"),
         Refusal::OtherDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreAsNewRequest request;
        request.databaseName = c.name;
        request.accountSetName = QStringLiteral("新");
        request.backupFile = ServerPath(c.file);
        request.requiredDatabase = c.requiredDatabase;
        const Outcome checked = checkRestoreAsNew(*session, request).outcome;
        if (!c.refusal) {
            EXPECT_TRUE(checked.succeeded()) << errorText(checked).toStdString();
            continue;
        }
        EXPECT_TRUE(checked.refused());
        EXPECT_EQ(checked.refusal, *c.refusal);
    }
    EXPECT_FALSE(session->server()->catalog().findDatabase(QStringLiteral("ZT_NEW")).has_value());
}

TEST_F(RestoreSequences, AsNewPlacesTemplateFilesInTheDataFolderAndRegisters)
{
    if (!bed.home().hasTemplate())
        GTEST_SKIP() << "the build made no data/quvex template";
    const Outcome outcome = restoreAsNew(asNewRequest(
        QStringLiteral(" acc2002 "), QStringLiteral(" O'Neil "),
        bed.home().path() + QStringLiteral("data/quvex"), 1, bed.places().dataFolder()));
    ASSERT_TRUE(outcome.succeeded()) << errorText(outcome).toStdString();
    EXPECT_EQ(outcome.message, QStringLiteral("新建账套成功"));
    const QString data = bed.home().dataFolder();
    EXPECT_EQ(physicalPaths(bed.databaseFiles(QStringLiteral("acc2002"))),
              data + QStringLiteral("acc2002.mdf;") + data + QStringLiteral("acc2002_log.ldf"));
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("acc2002|O'Neil")});
}

// Not the template: the set's own logical files, named after the new database.
TEST_F(RestoreSequences, AsNewFromAnyBackupPlacesItsOwnFilesInTheDataFolder)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    const Outcome outcome = restoreAsNew(asNewRequest(QStringLiteral("ZT_C"), QStringLiteral("丙"),
                                                      backup, 1, bed.places().dataFolder()));
    ASSERT_TRUE(outcome.succeeded()) << errorText(outcome).toStdString();
    const QString data = bed.home().dataFolder();
    EXPECT_EQ(physicalPaths(bed.databaseFiles(QStringLiteral("ZT_C"))),
              data + QStringLiteral("ZT_C.mdf;") + data + QStringLiteral("ZT_C_log.ldf"));
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("ZT_C|丙")});
    EXPECT_EQ(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_C").rows.size(), 1u);
}

// A database name with separators is the database's name, never a way out of the data folder.
TEST_F(RestoreSequences, AsNewUnderAHostileNameKeepsItsFilesInTheDataFolder)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    const QString name = QStringLiteral("../escaped");
    const Outcome outcome = restoreAsNew(
        asNewRequest(name, QStringLiteral("丙"), backup, 1, bed.places().dataFolder()));
    ASSERT_TRUE(outcome.succeeded()) << errorText(outcome).toStdString();
    const QString data = bed.home().dataFolder();
    EXPECT_EQ(physicalPaths(bed.databaseFiles(name)), data + QStringLiteral(".._escaped.mdf;") +
                                                          data +
                                                          QStringLiteral(".._escaped_log.ldf"));
    EXPECT_FALSE(QFile::exists(bed.home().path() + QStringLiteral("escaped.mdf")));
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("../escaped|丙")});
}

TEST_F(RestoreSequences, ServerErrorDuringTheRestoreAsNewRegistersNothing)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    bed.sandbox().runControl("SANDBOX FAIL NEXT N'RESTORE DATABASE%' ERROR 3257 MESSAGE "
                             "N'There is insufficient free space on disk volume.'");
    const Outcome outcome = restoreAsNew(asNewRequest(QStringLiteral("ZT_C"), QStringLiteral("丙"),
                                                      backup, 1, bed.places().dataFolder()));
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.error->number, 3257);
    EXPECT_FALSE(outcome.serverChanged);
    EXPECT_TRUE(bed.databaseFiles(QStringLiteral("ZT_C")).isEmpty());
    EXPECT_TRUE(bed.registryRows().isEmpty());
}

// A backup of ZT_A is not silently put over ZT_B: the check says whose set it is.
TEST_F(RestoreSequences, SetOfAnotherDatabaseIsRefusedUnlessAllowed)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    const RestoreOverRequest request =
        overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), backup, 1);
    const RestoreOverCheck check = checkRestoreOver(*session, request);
    ASSERT_TRUE(check.outcome.succeeded()) << errorText(check.outcome).toStdString();
    EXPECT_TRUE(check.otherDatabase);
    EXPECT_EQ(check.set.databaseName, QStringLiteral("ZT_A"));
    EXPECT_EQ(check.database, QStringLiteral("ZT_B"));

    const RestoreOverResult result = restoreOver(request);
    ASSERT_TRUE(result.outcome.refused());
    EXPECT_EQ(result.outcome.refusal, Refusal::OtherDatabase);
    EXPECT_EQ(
        result.outcome.message,
        QStringLiteral("所选的备份集是数据库 ZT_A 的备份, 不是数据库 ZT_B 的备份, 没有恢复!"));
    EXPECT_TRUE(restoreStatements(bed.sandbox()).empty());
    EXPECT_TRUE(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_B").rows.empty());
}

// The target is looked up with the server's comparison and named as sys.databases spells it.
TEST_F(RestoreSequences, TargetIsNamedAsTheServerSpellsIt)
{
    const QString backup = backupOf(QStringLiteral("ZT_B"), QStringLiteral("b.bak"));
    const RestoreOverCheck check = checkRestoreOver(
        *session, overRequest(QStringLiteral("zt_b"), QStringLiteral("乙"), backup, 1));
    ASSERT_TRUE(check.outcome.succeeded()) << errorText(check.outcome).toStdString();
    EXPECT_EQ(check.database, QStringLiteral("ZT_B"));
    EXPECT_FALSE(check.otherDatabase);
}

TEST_F(RestoreSequences, SystemDatabasesAreNeverATarget)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    for (const char* name : {"master", "MSDB", "model", "tempdb"}) {
        const RestoreOverResult result = restoreOver(
            overRequest(QString::fromUtf8(name), QStringLiteral("系统"), backup, 1), true);
        ASSERT_TRUE(result.outcome.refused()) << name;
        EXPECT_EQ(result.outcome.refusal, Refusal::SystemDatabase) << name;
        EXPECT_TRUE(result.outcome.message.endsWith(
            QStringLiteral(" 是数据库服务器的系统数据库, 不能在它上面恢复!")));
    }
    EXPECT_TRUE(restoreStatements(bed.sandbox()).empty());
}

struct SetCheckCase
{
    const char* name;
    int backups;  // sets in the file
    int position; // asked for
    int restored; // 0: refused as missing
};

void PrintTo(const SetCheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackupSetChoice : public RestoreSequences, public ::testing::WithParamInterface<SetCheckCase>
{
};

TEST_P(BackupSetChoice, NamesTheSetOrSaysItIsMissing)
{
    const SetCheckCase& c = GetParam();
    QString backup;
    for (int i = 0; i < c.backups; ++i)
        backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("sets.bak"));
    const BackupSetCheck check =
        checkBackupSet(*session, ServerPath(backup), BackupSetNumber::fromStored(c.position));
    if (c.restored == 0) {
        ASSERT_TRUE(check.outcome.refused());
        EXPECT_EQ(check.outcome.refusal, Refusal::BackupSetMissing);
        EXPECT_EQ(check.outcome.message,
                  QStringLiteral("备份文件 ") + backup + QStringLiteral(" 中没有第 ") +
                      QString::number(c.position) + QStringLiteral(" 个备份集, 没有恢复!"));
    } else {
        ASSERT_TRUE(check.outcome.succeeded()) << errorText(check.outcome).toStdString();
        EXPECT_EQ(check.set.position, c.restored);
        EXPECT_EQ(check.set.databaseName, QStringLiteral("ZT_A"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupSetChoice,
                         ::testing::Values(SetCheckCase{"SecondOfTwo", 2, 2, 2},
                                           SetCheckCase{"OlderLogRowWithoutPosition", 2, 0, 1},
                                           SetCheckCase{"BeyondTheLastSet", 2, 3, 0}),
                         [](const ::testing::TestParamInfo<SetCheckCase>& info) {
                             return info.param.name;
                         });

TEST_F(RestoreSequences, FileThatIsNoBackupIsSaidInPlainWords)
{
    const QString path = bed.home().path() + QStringLiteral("notes.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a backup at all\r\n");
    file.close();
    const RestoreOverResult result =
        restoreOver(overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), path, 1));
    ASSERT_TRUE(result.outcome.failed());
    EXPECT_TRUE(result.outcome.error->description.startsWith(
        QStringLiteral("文件 ") + path +
        QStringLiteral(" 不是 SQL Server 的备份文件, 或者已经损坏, 没有恢复!\r\n")))
        << result.outcome.error->description.toStdString();
    EXPECT_TRUE(restoreStatements(bed.sandbox()).empty());

    const BackupContentsReading reading =
        readBackupContents(*session->server(), ServerPath(path), 0);
    ASSERT_TRUE(reading.outcome.failed());
    EXPECT_EQ(reading.outcome.error->description, result.outcome.error->description);
}

TEST_F(RestoreSequences, ContentsListTheSetsAndTheChosenSetsFiles)
{
    backupOf(QStringLiteral("ZT_B"), QStringLiteral("mixed.bak"));
    backupOf(QStringLiteral("ZT_A"), QStringLiteral("mixed.bak"));
    const QString backup = backupOf(QStringLiteral("ZT_B"), QStringLiteral("mixed.bak"));
    backupOf(QStringLiteral("ZT_A"), QStringLiteral("mixed.bak"));
    const BackupContentsReading ofB =
        readBackupContents(*session->server(), ServerPath(backup), 0, QStringLiteral("zt_b"));
    ASSERT_TRUE(ofB.outcome.succeeded()) << errorText(ofB.outcome).toStdString();
    ASSERT_EQ(ofB.contents.sets.size(), 4u);
    EXPECT_EQ(ofB.contents.position, 3); // the newest set of ZT_B
    ASSERT_EQ(ofB.contents.files.size(), 2u);
    EXPECT_EQ(ofB.contents.files[0].type, QLatin1Char('D'));
    EXPECT_EQ(ofB.contents.files[1].type, QLatin1Char('L'));
    EXPECT_EQ(readBackupContents(*session->server(), ServerPath(backup), 0).contents.position, 4);
    EXPECT_EQ(readBackupContents(*session->server(), ServerPath(backup), 1).contents.position, 1);
}

// The safety backup: copy-only, in the folder, logged, and it gives the old data back.
TEST_F(RestoreSequences, SafetyBackupIsLoggedAndRestorable)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    const QString folder = bed.home().path() + QStringLiteral("safety");
    ASSERT_TRUE(QDir().mkpath(folder));
    const BackupLogStore log(bed.places().backupLog());
    const QDateTime when(QDate(2026, 3, 5), QTime(8, 7, 9));
    const BackupOutcome safety =
        makeSafetyBackup(*session, QStringLiteral("ZT_B"), QStringLiteral("乙"), ServerPath(folder),
                         log, when, 4242);
    ASSERT_TRUE(safety.outcome.succeeded()) << errorText(safety.outcome).toStdString();
    const QString file = folder + QStringLiteral("/ZT_B_before_restore_0305080709_4242.bak");
    EXPECT_EQ(safety.entry.filePath, file);
    EXPECT_TRUE(QFile::exists(file));
    const auto rows = log.listBackupLogEntries().entries;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].filePath, file);
    EXPECT_EQ(rows[0].databaseName, QStringLiteral("ZT_B"));
    EXPECT_EQ(rows[0].accountSetName, QStringLiteral("乙"));
    EXPECT_EQ(rows[0].position, 1);
    bool copyOnly = false;
    for (const auto& entry : bed.sandbox().statementLog())
        copyOnly =
            copyOnly || QString::fromStdString(entry.text).contains(QStringLiteral("COPY_ONLY"));
    EXPECT_TRUE(copyOnly);

    ASSERT_TRUE(
        restoreOver(overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), backup, 1), true)
            .outcome.succeeded());
    EXPECT_EQ(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_B").rows.size(), 1u);
    ASSERT_TRUE(restoreOver(overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), file, 1))
                    .outcome.succeeded());
    EXPECT_TRUE(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_B").rows.empty());
}

TEST(SessionsInTheWayLines, NamesEachSessionOrSaysWhyNoneIsListed)
{
    SessionsInTheWay listed;
    listed.sessions = {{53, QStringLiteral("pc1"), QStringLiteral("财务"), QStringLiteral("sa")}};
    listed.allVisible = true;
    EXPECT_EQ(sessionsInTheWayLines(listed),
              QStringList{QStringLiteral("会话 53: 主机 pc1, 程序 财务, 登录名 sa")});

    SessionsInTheWay none;
    none.allVisible = true;
    EXPECT_TRUE(sessionsInTheWayLines(none).front().startsWith(QStringLiteral("现在已经没有")));
    none.allVisible = false;
    EXPECT_TRUE(sessionsInTheWayLines(none).front().contains(QStringLiteral("VIEW SERVER STATE")));

    // A listing that failed says so, not that the login lacks the permission.
    SessionsInTheWay failed;
    failed.listing = Outcome::failure(Error{QStringLiteral("连接中断"), 10054});
    const QStringList lines = sessionsInTheWayLines(failed);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("无法列出连接: 连接中断")));
    EXPECT_FALSE(lines.front().contains(QStringLiteral("VIEW SERVER STATE")));
}

TEST(SafetyBackupName, FolderSeparatorAndFileName)
{
    const QDateTime when(QDate(2026, 11, 25), QTime(23, 4, 5));
    EXPECT_EQ(safetyBackupFileName(QStringLiteral("ZT001"), when, 3120),
              QStringLiteral("ZT001_before_restore_1125230405_3120.bak"));
    // A database name cannot steer the file into another folder.
    EXPECT_EQ(safetyBackupFileName(QStringLiteral("..\\a/b"), when, 7),
              QStringLiteral(".._a_b_before_restore_1125230405_7.bak"));
    // Two processes restoring one database in the same second write two files.
    EXPECT_NE(safetyBackupFileName(QStringLiteral("ZT001"), when, 3120),
              safetyBackupFileName(QStringLiteral("ZT001"), when, 3121));
    EXPECT_EQ(ServerPath(QStringLiteral("D:\\bak")).withTrailingSeparator().text(),
              QStringLiteral("D:\\bak\\"));
    EXPECT_EQ(ServerPath(QStringLiteral("/srv/bak")).withTrailingSeparator().text(),
              QStringLiteral("/srv/bak/"));
    EXPECT_EQ(ServerPath(QStringLiteral("/srv/bak/")).withTrailingSeparator().text(),
              QStringLiteral("/srv/bak/"));
    EXPECT_EQ(ServerPath().withTrailingSeparator(), ServerPath());
}

// Another client in the database: the server answers 3101, and the sessions in the way can be
// named and closed in the restore's own batch.
TEST_F(RestoreSequences, DatabaseInUseIsSaidAndItsSessionsCanBeClosed)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    testing::TestConnection other(
        bed.sandbox().connectionString("sa", testing::utf8(testing::kSaPassword)));
    // Everything before the count goes through this one client: a connection just closed may
    // still be listed for a moment, on SQL Server as here.
    ASSERT_TRUE(other.execute("USE [ZT_A]").ok);
    ASSERT_TRUE(other.execute("DELETE FROM dbo.Customer WHERE id = 99").ok);

    const RestoreOverRequest request =
        overRequest(QStringLiteral("ZT_A"), QStringLiteral("甲"), backup, 1);
    ScriptedRestoreDecisions declining;
    const RestoreOverResult refused = restoreOver(request, declining);
    ASSERT_TRUE(isDatabaseInUse(refused.outcome)) << errorText(refused.outcome).toStdString();
    EXPECT_EQ(refused.declined, RestoreDeclined::SessionsInTheWay);
    EXPECT_EQ(declining.asked,
              (QStringList{QStringLiteral("confirm"), QStringLiteral("closeSessions")}));
    ASSERT_EQ(declining.sessionsShown.sessions.size(), 1u);
    const testing::TestResult kept = other.execute("SELECT id FROM dbo.Customer WHERE id = 99");
    ASSERT_TRUE(kept.ok);
    EXPECT_TRUE(kept.rows.empty());

    const SessionsInTheWay found = sessionsInTheWay(*session, QStringLiteral("ZT_A"));
    ASSERT_TRUE(found.listing.succeeded());
    ASSERT_EQ(found.sessions.size(), 1u);
    EXPECT_EQ(found.sessions[0].loginName, QStringLiteral("sa"));
    EXPECT_TRUE(found.allVisible); // sysadmin sees every session

    ScriptedRestoreDecisions closing;
    closing.closeSessions = true;
    const RestoreOverResult restored = restoreOver(request, closing);
    ASSERT_TRUE(restored.outcome.succeeded()) << errorText(restored.outcome).toStdString();
    EXPECT_EQ(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_A").rows.size(), 1u);
    EXPECT_EQ(session->server()->databases().userAccess(QStringLiteral("ZT_A")),
              QStringLiteral("MULTI_USER"));
    // The log holds batches: the ALTER leads the batch, the restore and MULTI_USER follow in it.
    bool oneBatch = false;
    for (const auto& entry : bed.sandbox().statementLog()) {
        const QString text = QString::fromStdString(entry.text);
        if (text.startsWith(QStringLiteral("ALTER DATABASE [ZT_A] SET SINGLE_USER")))
            oneBatch = text.contains(QStringLiteral("RESTORE DATABASE")) &&
                       text.trimmed().endsWith(QStringLiteral("SET MULTI_USER"));
    }
    EXPECT_TRUE(oneBatch);
}

// `run` with a stop requested 500 ms after it starts; how long it took.
std::chrono::milliseconds stoppedAfterHalfASecond(const std::function<void(std::stop_token)>& run)
{
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    run(stop.get_token());
    const auto took = std::chrono::steady_clock::now() - started;
    stopper.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(took);
}

// A slow server's header and file-list reads before a restore end within a second of a stop,
// over an account set and as a new one; nothing is restored.
TEST_F(RestoreSequences, AStopWhileTheFileIsReadEndsTheRestoreBeforeItsStatement)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    for (const char* statement : {"RESTORE HEADERONLY", "RESTORE FILELISTONLY"}) {
        SCOPED_TRACE(statement);
        const std::string delay = std::string("SANDBOX DELAY N'") + statement + "%' 20000";
        bed.sandbox().runControl("SANDBOX CLEAR");
        bed.sandbox().runControl(delay);
        RestoreOverResult over;
        const auto overTook = stoppedAfterHalfASecond([&](std::stop_token stop) {
            ScriptedRestoreDecisions decisions;
            decisions.fromOtherDatabase = true;
            over = restoreOverAccountSet(
                *session, overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), backup, 1),
                decisions, systemClock(), nullptr, stop);
        });
        EXPECT_TRUE(over.outcome.stopped()) << errorText(over.outcome).toStdString();
        EXPECT_LT(overTook, std::chrono::milliseconds(1500));
        EXPECT_EQ(bed.sandbox().outcomeOfLastStatementContaining(statement), "cancelled");

        bed.sandbox().runControl("SANDBOX CLEAR");
        bed.sandbox().runControl(delay);
        RestoreAsNewResult asNew;
        const auto asNewTook = stoppedAfterHalfASecond([&](std::stop_token stop) {
            ScriptedRestoreDecisions decisions;
            asNew =
                restoreAsNewAccountSet(*session,
                                       asNewRequest(QStringLiteral("ZT_C"), QStringLiteral("丙"),
                                                    backup, 1, bed.places().dataFolder()),
                                       decisions, nullptr, stop);
        });
        EXPECT_TRUE(asNew.outcome.stopped()) << errorText(asNew.outcome).toStdString();
        EXPECT_LT(asNewTook, std::chrono::milliseconds(1500));
        EXPECT_EQ(bed.sandbox().outcomeOfLastStatementContaining(statement), "cancelled");
    }
    EXPECT_TRUE(restoreStatements(bed.sandbox()).empty());
    EXPECT_TRUE(bed.databaseFiles(QStringLiteral("ZT_C")).isEmpty());
    EXPECT_TRUE(bed.registryRows().isEmpty());
}

// A restore that fails between SINGLE_USER and MULTI_USER leaves the database open to all.
TEST_F(RestoreSequences, FailedRestoreBetweenSingleAndMultiUserLeavesMultiUser)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    // The batch's own MULTI_USER runs after a failed RESTORE; a lost connection skips it, and
    // the tool must log on again to open the database.
    for (const char* severity : {"16", "20"}) {
        SCOPED_TRACE(severity);
        bed.sandbox().runControl(std::string("SANDBOX FAIL NEXT N'%RESTORE DATABASE%' ERROR 3203 "
                                             "SEVERITY ") +
                                 severity + " MESSAGE N'Read on the backup device failed.'");
        const RestoreOverResult result = restoreOver(
            closingOthers(overRequest(QStringLiteral("ZT_A"), QStringLiteral("甲"), backup, 1)));
        ASSERT_TRUE(result.outcome.failed());
        EXPECT_EQ(bed.sql("SELECT user_access_desc FROM sys.databases WHERE name = N'ZT_A'")
                      .rows.at(0)
                      .at(0),
                  "MULTI_USER");
    }
}

// Each question in its place: a No ends the sequence there with nothing restored; the safety
// backup is made (and logged) only once everything before it was answered Yes.
TEST_F(RestoreSequences, EachQuestionInItsOrderAndANoRestoresNothing)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    const QString folder = bed.home().path() + QStringLiteral("safety/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const ServerPath unwritable(bed.home().path() + QStringLiteral("no/such/folder/"));
    struct Case
    {
        const char* what;
        bool confirm;
        bool fromOther;
        std::optional<ServerPath> folder;
        bool withoutSafety;
        RestoreDeclined declined;
        QStringList asked;
        bool safetyMade;
    };
    const QString c = QStringLiteral("confirm"), o = QStringLiteral("otherDatabase"),
                  f = QStringLiteral("safetyFolder"), w = QStringLiteral("withoutSafetyBackup"),
                  u = QStringLiteral("folderUnusable");
    const std::vector<Case> cases = {
        {"no to the confirmation",
         false,
         true,
         ServerPath(folder),
         false,
         RestoreDeclined::Confirmation,
         {c},
         false},
        {"no to the other database",
         true,
         false,
         ServerPath(folder),
         false,
         RestoreDeclined::OtherDatabase,
         {c, o},
         false},
        {"no safety folder",
         true,
         true,
         std::nullopt,
         false,
         RestoreDeclined::SafetyFolder,
         {c, o, f},
         false},
        {"safety backup failed, no",
         true,
         true,
         unwritable,
         false,
         RestoreDeclined::SafetyBackupFailed,
         {c, o, f, u, w},
         false},
        {"safety backup failed, yes",
         true,
         true,
         unwritable,
         true,
         RestoreDeclined::None,
         {c, o, f, u, w},
         false},
        {"yes to everything",
         true,
         true,
         ServerPath(folder),
         false,
         RestoreDeclined::None,
         {c, o, f},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        bed.sql("DELETE FROM dbo.Customer WHERE id = 99", "ZT_B");
        RestoreOverRequest request =
            overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), backup, 1);
        request.safetyBackup = true;
        request.backupLog = bed.places().backupLog();
        ScriptedRestoreDecisions decisions;
        decisions.confirm = k.confirm;
        decisions.fromOtherDatabase = k.fromOther;
        decisions.folder = k.folder;
        decisions.withoutSafetyBackup = k.withoutSafety;
        const qsizetype logged =
            BackupLogStore(bed.places().backupLog()).listBackupLogEntries().entries.size();
        const RestoreOverResult result = restoreOver(request, decisions);
        EXPECT_EQ(decisions.asked, k.asked);
        EXPECT_EQ(result.declined, k.declined);
        const bool restored = k.declined == RestoreDeclined::None;
        EXPECT_EQ(result.outcome.succeeded(), restored) << errorText(result.outcome).toStdString();
        EXPECT_EQ(bed.sql("SELECT id FROM dbo.Customer WHERE id = 99", "ZT_B").rows.size(),
                  restored ? 1u : 0u);
        EXPECT_EQ(!result.safetyBackupFile.isEmpty(), k.safetyMade);
        EXPECT_EQ(BackupLogStore(bed.places().backupLog()).listBackupLogEntries().entries.size(),
                  logged + (k.safetyMade ? 1 : 0));
        if (k.declined == RestoreDeclined::OtherDatabase) {
            EXPECT_EQ(result.outcome.refusal, Refusal::OtherDatabase);
        }
        if (decisions.asked.contains(w)) {
            EXPECT_FALSE(decisions.safetyFailure.succeeded());
        }
    }
}

// A backup log row says which database its set is of, and where its file is: both are checked
// before anything is asked, the file on this machine's own disk before any statement is sent.
TEST_F(RestoreSequences, ALogRowsDatabaseAndFileAreCheckedBeforeAnyQuestion)
{
    const QString backup = backupOf(QStringLiteral("ZT_A"), QStringLiteral("a.bak"));
    RestoreOverRequest other = overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), backup, 1);
    other.requiredDatabase = QStringLiteral("ZT_B");
    other.fileOnThisMachine = true;
    ScriptedRestoreDecisions decisions;
    decisions.fromOtherDatabase = true;
    const RestoreOverResult refused = restoreOver(other, decisions);
    EXPECT_EQ(refused.outcome.refusal, Refusal::OtherDatabase);
    EXPECT_TRUE(decisions.asked.isEmpty());

    const std::size_t statements = bed.sandbox().statementLog().size();
    const QString gone = bed.home().path() + QStringLiteral("gone.bak");
    RestoreOverRequest missing = overRequest(QStringLiteral("ZT_B"), QStringLiteral("乙"), gone, 1);
    missing.fileOnThisMachine = true;
    const RestoreOverResult notHere = restoreOver(missing, decisions);
    EXPECT_EQ(notHere.outcome.refusal, Refusal::BackupFileNotOnThisMachine);
    EXPECT_EQ(notHere.outcome.message,
              QStringLiteral("备份文件 ") + gone + QStringLiteral(" 不存在,不能进行数据库恢复!"));
    RestoreAsNewRequest asNew = asNewRequest(QStringLiteral("ZT_N"), QStringLiteral("新"), gone, 1);
    asNew.fileOnThisMachine = true;
    EXPECT_EQ(restoreAsNew(asNew).refusal, Refusal::BackupFileNotOnThisMachine);
    EXPECT_TRUE(decisions.asked.isEmpty());
    EXPECT_EQ(bed.sandbox().statementLog().size(), statements);
}

} // namespace
} // namespace corvane
