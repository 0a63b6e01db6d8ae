// Creating an account set from the template and attaching data files: the checks and their
// order, the placement of the files, the registration, the attach execution log. None of these
// asks a question: the scripted decisions record that nothing was asked.

#include "cli_test_bed.h"
#include "scripted_decisions.h"

#include "core/accountsets/attach_account_set.h"
#include "core/accountsets/create_account_set.h"
#include "core/text/local_date_time_text.h"
#include "core/text/product_texts.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

namespace corvane {
namespace {

using testing::CliTestBed;
using testing::ScriptedDecisions;
using testing::utf8;

const QDateTime fixedTime(QDate(2026, 3, 5), QTime(8, 7, 9));
QDateTime fixedClock()
{
    return fixedTime;
}

bool anyStatementContains(testing::SandboxProcess& sandbox, const std::string& part)
{
    for (const auto& entry : sandbox.statementLog()) {
        if (QString::fromStdString(entry.text)
                .contains(QString::fromStdString(part), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

struct CreateRefusalCase
{
    const char* name;
    const char* accountSet;
    const char* database;
    bool templatePresent;
    Refusal refusal;
    const char* message;
};

void PrintTo(const CreateRefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class CreateRefusal : public ::testing::TestWithParam<CreateRefusalCase>
{
};

TEST_P(CreateRefusal, StopsBeforeTheRestore)
{
    const CreateRefusalCase& c = GetParam();
    CliTestBed bed;
    bed.sql("CREATE DATABASE [ZtCase]");
    auto session = bed.connectSession();
    ScriptedDecisions decisions;
    // Only this machine's disk is looked at for the template: any file will do.
    const QString fakeTemplate = bed.home().path() + QStringLiteral("fake_template");
    QFile file(fakeTemplate);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    CreateAccountSetRequest request;
    request.templateFile = ServerPath::asWrittenHere(bed.places().templateBackup());
    request.dataFolder = ServerPath::asWrittenHere(bed.places().dataFolder());
    request.accountSetName = QString::fromUtf8(c.accountSet);
    request.databaseName = QString::fromUtf8(c.database);
    request.templateFile = ServerPath::asWrittenHere(
        c.templatePresent ? fakeTemplate : fakeTemplate + QStringLiteral("_gone"));
    const Outcome outcome = createAccountSet(*session, request, decisions);

    ASSERT_TRUE(outcome.refused()) << errorText(outcome).toStdString();
    EXPECT_EQ(outcome.refusal, c.refusal);
    EXPECT_EQ(outcome.message, QString::fromUtf8(c.message));
    EXPECT_FALSE(anyStatementContains(bed.sandbox(), "RESTORE"));
    EXPECT_TRUE(bed.registryRows().isEmpty());
    EXPECT_TRUE(decisions.asked.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateRefusal,
    ::testing::Values(CreateRefusalCase{"AccountSetNameEmpty", "", "ZT1", true,
                                        Refusal::AccountSetNameEmpty, "请输入账套名称"},
                      CreateRefusalCase{"BothBlankNamesAccountSetFirst", "  ", " ", true,
                                        Refusal::AccountSetNameEmpty, "请输入账套名称"},
                      CreateRefusalCase{"DatabaseNameBlank", "甲", "   ", true,
                                        Refusal::DatabaseNameEmpty, "请输入数据库名称"},
                      CreateRefusalCase{"TemplateMissingBeforeNameCheck", "甲", "master", false,
                                        Refusal::TemplateMissing, "错误：没有发现 data/quvex文件"},
                      CreateRefusalCase{"SystemDatabaseAnyCase", "甲", "MASTER", true,
                                        Refusal::DatabaseExists,
                                        "数据库 MASTER 已经存在,请更换一个数据库名称"},
                      CreateRefusalCase{"UserDatabaseOtherCaseTrimmed", "甲", "  ztcase ", true,
                                        Refusal::DatabaseExists,
                                        "数据库 ztcase 已经存在,请更换一个数据库名称"}),
    [](const ::testing::TestParamInfo<CreateRefusalCase>& info) { return info.param.name; });

class CreateFromTemplate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!bed.home().hasTemplate())
            GTEST_SKIP() << "the build made no data/quvex template";
        session = bed.connectSession();
    }
    // No click without the connection check asks or tells anything.
    void TearDown() override
    {
        EXPECT_TRUE(decisions.asked.isEmpty()) << utf8(decisions.asked.join(QLatin1Char('|')));
    }
    CliTestBed bed;
    std::unique_ptr<ServerSession> session;
    ScriptedDecisions decisions;
};

TEST_F(CreateFromTemplate, RestoresIntoTheDataFolderAndRegistersTrimmedNames)
{
    CreateAccountSetRequest request;
    request.templateFile = ServerPath::asWrittenHere(bed.places().templateBackup());
    request.dataFolder = ServerPath::asWrittenHere(bed.places().dataFolder());
    request.accountSetName = QStringLiteral("  O'Neil 账套 ");
    request.databaseName = QStringLiteral(" ZT101  ");
    const Outcome outcome = createAccountSet(*session, request, decisions);

    ASSERT_TRUE(outcome.succeeded()) << errorText(outcome).toStdString();
    EXPECT_EQ(outcome.message, QStringLiteral("新建账套成功"));
    const QString data = bed.home().dataFolder();
    EXPECT_EQ(
        bed.databaseFiles(QStringLiteral("ZT101")),
        (QStringList{QStringLiteral("0|quvex_Data|") + data + QStringLiteral("ZT101.mdf"),
                     QStringLiteral("1|quvex_Log|") + data + QStringLiteral("ZT101_log.ldf")}));
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("ZT101|O'Neil 账套")});
    EXPECT_FALSE(bed.sql("SELECT name FROM sys.tables", "ZT101").rows.empty());

    // The boxes still hold the same names: the second click is refused as existing.
    EXPECT_EQ(createAccountSet(*session, request, decisions).refusal, Refusal::DatabaseExists);
}

TEST_F(CreateFromTemplate, ServerRefusalOfTheFilesIsReportedAndNothingRegistered)
{
    CreateAccountSetRequest request;
    request.templateFile = ServerPath::asWrittenHere(bed.places().templateBackup());
    request.dataFolder = ServerPath::asWrittenHere(bed.places().dataFolder());
    request.accountSetName = QStringLiteral("甲");
    request.databaseName = QStringLiteral("ZT102");
    request.dataFolder = ServerPath(bed.home().path() + QStringLiteral("no_such_folder/"));
    const Outcome outcome = createAccountSet(*session, request, decisions);

    ASSERT_TRUE(outcome.failed());
    EXPECT_FALSE(outcome.serverChanged);
    EXPECT_NE(outcome.error->number, 0);
    EXPECT_TRUE(errorText(outcome).endsWith(QStringLiteral("\r\n") +
                                            QString::number(outcome.error->number)));
    EXPECT_TRUE(bed.registryRows().isEmpty());
}

// Without ZTDB and without a script to make it, nothing is restored: a database left
// unregistered is worse than a refusal.
TEST_F(CreateFromTemplate, AMissingRegistryScriptIsFoundBeforeTheRestore)
{
    ASSERT_TRUE(QFile::remove(bed.home().path() + QStringLiteral("ztdb.sql")));
    CreateAccountSetRequest request;
    request.templateFile = ServerPath::asWrittenHere(bed.places().templateBackup());
    request.dataFolder = ServerPath::asWrittenHere(bed.places().dataFolder());
    request.accountSetName = QStringLiteral("甲");
    request.databaseName = QStringLiteral("ZT103");
    const Outcome outcome = createAccountSet(*session, request, decisions);

    ASSERT_TRUE(outcome.refused());
    EXPECT_EQ(outcome.refusal, Refusal::RegistryScriptMissing);
    EXPECT_TRUE(bed.databaseFiles(QStringLiteral("ZT103")).isEmpty());
    EXPECT_TRUE(bed.registryRows().isEmpty());
}

// The row cannot be written after the restore: the outcome says the database is there but not
// registered, as the server has it when asked again.
TEST_F(CreateFromTemplate, RegistrationFailureLeavesTheRestoredDatabaseUnregistered)
{
    bed.sandbox().runControl("SANDBOX FAIL NEXT N'INSERT INTO ZTDB%' ERROR 229 MESSAGE N'The "
                             "INSERT permission was denied on the object ''ZTDB''.'");
    CreateAccountSetRequest request;
    request.templateFile = ServerPath::asWrittenHere(bed.places().templateBackup());
    request.dataFolder = ServerPath::asWrittenHere(bed.places().dataFolder());
    request.accountSetName = QStringLiteral("甲");
    request.databaseName = QStringLiteral("ZT103");
    const Outcome outcome = createAccountSet(*session, request, decisions);

    ASSERT_TRUE(outcome.failed());
    EXPECT_TRUE(outcome.serverChanged);
    EXPECT_EQ(outcome.error->number, 229);
    EXPECT_EQ(bed.databaseFiles(QStringLiteral("ZT103")).size(), 2);
    EXPECT_TRUE(bed.registryRows().isEmpty());
}

// When an answer is lost after the server did the work, the tool looks again and says what is
// true: the row is there (success), or the database is there without its row.
TEST_F(CreateFromTemplate, ALostAnswerIsSettledByLookingAgain)
{
    struct Case
    {
        const char* statement;
        const char* database;
        bool registered;
    };
    const Case cases[] = {
        {"INSERT INTO ZTDB%", "ZT104", true},
        {"RESTORE DATABASE%", "ZT105", false},
    };
    for (const Case& c : cases) {
        bed.sandbox().runControl(std::string("SANDBOX LOSE ANSWER NEXT N'") + c.statement + "'");
        CreateAccountSetRequest request;
        request.templateFile = ServerPath::asWrittenHere(bed.places().templateBackup());
        request.dataFolder = ServerPath::asWrittenHere(bed.places().dataFolder());
        request.accountSetName = QStringLiteral("失联");
        request.databaseName = QString::fromLatin1(c.database);
        const Outcome outcome = createAccountSet(*session, request, decisions);
        EXPECT_EQ(bed.databaseFiles(request.databaseName).size(), 2) << c.statement;
        if (c.registered) {
            EXPECT_TRUE(outcome.succeeded()) << c.statement << errorText(outcome).toStdString();
            EXPECT_EQ(outcome.message, QStringLiteral("新建账套成功"));
        } else {
            EXPECT_TRUE(outcome.failed()) << c.statement;
            EXPECT_TRUE(outcome.serverChanged) << c.statement;
        }
        EXPECT_EQ(
            bed.registryRows().contains(QString::fromLatin1(c.database) + QStringLiteral("|失联")),
            c.registered)
            << c.statement;
    }
}

struct AttachRefusalCase
{
    const char* name;
    const char* dataFile;
    const char* logFile;
    const char* accountSet;
    const char* database;
    Refusal refusal;
    const char* message;
};

void PrintTo(const AttachRefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class AttachRefusal : public ::testing::TestWithParam<AttachRefusalCase>
{
};

TEST_P(AttachRefusal, KeepsTheLogAndAttachesNothing)
{
    const AttachRefusalCase& c = GetParam();
    CliTestBed bed;
    bed.sql("CREATE DATABASE [ZtCase]");
    auto session = bed.connectSession();
    ScriptedDecisions decisions;
    const AttachOutcome result = attachAccountSet(
        *session,
        {ServerPath(QString::fromUtf8(c.dataFile)), ServerPath(QString::fromUtf8(c.logFile)),
         QString::fromUtf8(c.accountSet), QString::fromUtf8(c.database)},
        decisions, &fixedClock);

    ASSERT_TRUE(result.outcome.refused());
    EXPECT_EQ(result.outcome.refusal, c.refusal);
    EXPECT_EQ(result.outcome.message, QString::fromUtf8(c.message));
    EXPECT_FALSE(result.logReplaced);
    EXPECT_FALSE(anyStatementContains(bed.sandbox(), "FOR ATTACH"));
    EXPECT_TRUE(decisions.asked.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttachRefusal,
    ::testing::Values(AttachRefusalCase{"AllEmptyDataFileFirst", "", "", "", "",
                                        Refusal::DataFileEmpty, "请选择或输入数据MDF文件"},
                      AttachRefusalCase{"DataFileAlone", "/x/a.mdf", "  ", "", "",
                                        Refusal::LogFileEmpty, "请选择或输入数据LDF文件"},
                      AttachRefusalCase{"AccountSetName", "/x/a.mdf", "/x/a.ldf", " ", "ZT1",
                                        Refusal::AccountSetNameEmpty, "请输入账套名称"},
                      AttachRefusalCase{"DatabaseName", "/x/a.mdf", "/x/a.ldf", "甲", "",
                                        Refusal::DatabaseNameEmpty, "请输入数据库名称"},
                      AttachRefusalCase{"ExistingInOtherCase", "/x/a.mdf", "/x/a.ldf", "甲",
                                        " ZTCASE ", Refusal::DatabaseExists,
                                        "数据库 ZTCASE 已经存在,请更换一个数据库名称"}),
    [](const ::testing::TestParamInfo<AttachRefusalCase>& info) { return info.param.name; });

// Data files of a database made by another sandbox in `folder`, which is then stopped: free to
// attach.
QStringList detachedFilesOf(const QString& database, const QString& folder)
{
    testing::SandboxOptions options;
    options.dataDir = folder.toStdString();
    CliTestBed other(options);
    other.createSampleDatabase(database);
    other.sql("CHECKPOINT", utf8(database));
    QStringList paths;
    for (const QString& row : other.databaseFiles(database))
        paths.append(row.section(QLatin1Char('|'), 2));
    other.sandbox().stop();
    return paths;
}

TEST(AttachAccountSet, AttachesRegistersAndWritesTheLogNewestLineFirst)
{
    QTemporaryDir folder;
    const QStringList files = detachedFilesOf(QStringLiteral("SrcDb"), folder.path());
    ASSERT_EQ(files.size(), 2);
    CliTestBed bed;
    auto session = bed.connectSession();
    ScriptedDecisions decisions;
    const AttachOutcome result = attachAccountSet(
        *session,
        {ServerPath(QStringLiteral(" ") + files[0]), ServerPath(files[1] + QStringLiteral(" ")),
         QStringLiteral("乙账套"), QStringLiteral("  ZT201 ")},
        decisions, &fixedClock);

    ASSERT_TRUE(result.outcome.succeeded()) << errorText(result.outcome).toStdString();
    EXPECT_EQ(result.outcome.message, QStringLiteral("数据库 ZT201 绑定成功!"));
    EXPECT_TRUE(result.logReplaced);
    const QString header = QStringLiteral("开始执行操作......\r\n服务器:") + bed.serverAddress() +
                           QStringLiteral("     绑定数据库:ZT201\r\n当前时间:") +
                           localDateTimeText(fixedTime) + QStringLiteral("\r\n");
    EXPECT_TRUE(result.executionLog.startsWith(QStringLiteral("数据库 ZT201 绑定成功!\r\n")));
    EXPECT_TRUE(result.executionLog.endsWith(QStringLiteral("\r\n\r\n") + header))
        << utf8(result.executionLog);
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("ZT201|乙账套")});
    EXPECT_EQ(bed.sql("SELECT COUNT(*) FROM dbo.Customer", "ZT201").rows.at(0).at(0), "2");
    EXPECT_TRUE(decisions.asked.isEmpty());
}

TEST(AttachAccountSet, FailureLogStartsWithTheErrorAndNamesTheDatabaseAsTyped)
{
    CliTestBed bed;
    auto session = bed.connectSession();
    ScriptedDecisions decisions;
    const QString missing = bed.home().path() + QStringLiteral("missing");
    const AttachOutcome result = attachAccountSet(*session,
                                                  {ServerPath(missing + QStringLiteral(".mdf")),
                                                   ServerPath(missing + QStringLiteral(".ldf")),
                                                   QStringLiteral("甲"), QStringLiteral(" zt202 ")},
                                                  decisions, &fixedClock);

    ASSERT_TRUE(result.outcome.failed());
    EXPECT_EQ(result.outcome.message, QStringLiteral("数据库  zt202  绑定失败!"));
    EXPECT_TRUE(result.logReplaced);
    EXPECT_EQ(result.executionLog,
              errorText(result.outcome) + QStringLiteral("\r\n") +
                  attachLogHeader(bed.serverAddress(), QStringLiteral("zt202"), fixedTime));
    EXPECT_TRUE(bed.registryRows().isEmpty());
    EXPECT_FALSE(result.logFileUnopenable); // the answer names the data file, not the log
    EXPECT_TRUE(decisions.asked.isEmpty()); // so nothing is asked about the log
}

// The data file of one database with the log file of another: the server answers 5173, then
// 1813. The log keeps both records, each followed by its number.
TEST(AttachAccountSet, EveryErrorRecordOnItsOwnLineWithItsNumber)
{
    QTemporaryDir folder;
    const QStringList a = detachedFilesOf(QStringLiteral("DbA"), folder.path());
    const QStringList b = detachedFilesOf(QStringLiteral("DbB"), folder.path());
    ASSERT_EQ(a.size(), 2);
    ASSERT_EQ(b.size(), 2);
    CliTestBed bed;
    auto session = bed.connectSession();
    ScriptedDecisions decisions;
    const AttachOutcome result = attachAccountSet(
        *session,
        {ServerPath(a[0]), ServerPath(b[1]), QStringLiteral("甲"), QStringLiteral("ZT204")},
        decisions, &fixedClock);

    ASSERT_TRUE(result.outcome.failed());
    const QStringList lines = result.executionLog.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4) << utf8(result.executionLog);
    EXPECT_EQ(lines[0], result.outcome.error->description.split(QStringLiteral("\r\n")).at(0));
    EXPECT_EQ(lines[1], QStringLiteral("5173"));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("Could not open new database 'ZT204'")))
        << utf8(lines[2]);
    EXPECT_EQ(lines[3], QStringLiteral("1813"));
    EXPECT_TRUE(result.executionLog.endsWith(
        QStringLiteral("1813\r\n") +
        attachLogHeader(bed.serverAddress(), QStringLiteral("ZT204"), fixedTime)));
    EXPECT_FALSE(result.logFileUnopenable);
    EXPECT_TRUE(decisions.asked.isEmpty());
    EXPECT_TRUE(bed.databaseFiles(QStringLiteral("ZT204")).isEmpty());
}

// The row cannot be written after the attach: the database stays attached, and both the message
// and the log say it is not registered.
TEST(AttachAccountSet, RegistrationFailureIsSaidInTheLog)
{
    QTemporaryDir folder;
    const QStringList files = detachedFilesOf(QStringLiteral("SrcDb"), folder.path());
    ASSERT_EQ(files.size(), 2);
    CliTestBed bed;
    auto session = bed.connectSession();
    ScriptedDecisions decisions;
    bed.sandbox().runControl("SANDBOX FAIL NEXT N'INSERT INTO ZTDB%' ERROR 229 MESSAGE N'The "
                             "INSERT permission was denied on the object ''ZTDB''.'");
    const AttachOutcome result = attachAccountSet(
        *session,
        {ServerPath(files[0]), ServerPath(files[1]), QStringLiteral("甲"), QStringLiteral("ZT205")},
        decisions, &fixedClock);

    ASSERT_TRUE(result.outcome.failed());
    EXPECT_TRUE(result.outcome.serverChanged);
    EXPECT_EQ(result.outcome.error->number, 229);
    EXPECT_EQ(result.outcome.message, QStringLiteral("数据库 ZT205 绑定失败!"));
    EXPECT_EQ(utf8(result.executionLog),
              utf8(result.outcome.error->description + QStringLiteral("\r\n229\r\n") +
                   QStringLiteral("数据库 ZT205 已创建, 但没有登记为账套\r\n") +
                   attachLogHeader(bed.serverAddress(), QStringLiteral("ZT205"), fixedTime)));
    EXPECT_EQ(bed.databaseFiles(QStringLiteral("ZT205")).size(), 2);
    EXPECT_TRUE(bed.registryRows().isEmpty());
    EXPECT_TRUE(decisions.asked.isEmpty());
}

TEST(AttachRebuildingLog, AMissingLogIsNamedAndTheDataFileAloneAttachesWithANewLog)
{
    QTemporaryDir folder;
    const QStringList files = detachedFilesOf(QStringLiteral("SrcDb"), folder.path());
    ASSERT_EQ(files.size(), 2);
    ASSERT_TRUE(QFile::remove(files[1]));
    CliTestBed bed;
    auto session = bed.connectSession();
    ScriptedDecisions decisions;
    AttachAccountSetRequest request{ServerPath(files[0]), ServerPath(files[1]),
                                    QStringLiteral("丙账套"), QStringLiteral(" ZT206 ")};

    // Answered no: the first attempt is the outcome, and it was shown with the question.
    decisions.rebuildAnswers = {false};
    const AttachOutcome first = attachAccountSet(*session, request, decisions, &fixedClock);
    ASSERT_TRUE(first.outcome.failed());
    EXPECT_EQ(first.outcome.error->number, 5120);
    EXPECT_TRUE(first.logFileUnopenable);
    EXPECT_TRUE(bed.databaseFiles(QStringLiteral("ZT206")).isEmpty());
    EXPECT_EQ(decisions.asked, QStringList{QStringLiteral("rebuildLog ") + files[1]});
    ASSERT_EQ(decisions.failedAttempts.size(), 1u);
    EXPECT_EQ(decisions.failedAttempts[0].executionLog, first.executionLog);
    EXPECT_FALSE(anyStatementContains(bed.sandbox(), "ATTACH_REBUILD_LOG"));

    // The data file alone from the start: nothing more is asked.
    request.rebuildLog = true;
    const AttachOutcome rebuilt = attachAccountSet(*session, request, decisions, &fixedClock);
    ASSERT_TRUE(rebuilt.outcome.succeeded()) << utf8(rebuilt.executionLog);
    EXPECT_EQ(rebuilt.outcome.message, QStringLiteral("数据库 ZT206 绑定成功!"));
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("ZT206|丙账套")});
    EXPECT_EQ(bed.sql("SELECT COUNT(*) FROM dbo.Customer", "ZT206").rows.at(0).at(0), "2");
    const QStringList attached = bed.databaseFiles(QStringLiteral("ZT206"));
    ASSERT_EQ(attached.size(), 2);
    EXPECT_EQ(attached[0].section(QLatin1Char('|'), 2), files[0]);
    const QString newLog = attached[1].section(QLatin1Char('|'), 2);
    EXPECT_TRUE(QFile::exists(newLog)) << utf8(newLog);
    bool sentAlone = false;
    for (const auto& entry : bed.sandbox().statementLog())
        sentAlone |= QString::fromStdString(entry.text) ==
                     QStringLiteral("CREATE DATABASE [ZT206] ON (FILENAME = N'") + files[0] +
                         QStringLiteral("') FOR ATTACH_REBUILD_LOG");
    EXPECT_TRUE(sentAlone);

    const QString header = attachLogHeader(bed.serverAddress(), QStringLiteral("ZT206"), fixedTime);
    // The server's answer between the success line and the header: the new log file is named.
    EXPECT_TRUE(rebuilt.executionLog.contains(newLog, Qt::CaseInsensitive))
        << utf8(rebuilt.executionLog);
    EXPECT_TRUE(rebuilt.executionLog.endsWith(QStringLiteral("\r\n\r\n") + header));
    EXPECT_EQ(decisions.asked.size(), 1);
}

// A data file whose server stopped without shutting the database down: the log cannot be
// rebuilt, the server says why and then 1813; nothing is attached or registered.
TEST(AttachRebuildingLog, ADataFileNotShutDownCleanlyIsRefusedWithItsCause)
{
    QTemporaryDir folder;
    QString dataFile;
    {
        testing::SandboxOptions options;
        options.dataDir = folder.path().toStdString();
        CliTestBed other(options);
        other.createSampleDatabase(QStringLiteral("SrcDb"));
        other.sql("CHECKPOINT", "SrcDb");
        other.sql("INSERT INTO dbo.Customer VALUES (3, N'丙')", "SrcDb");
        const QStringList rows = other.databaseFiles(QStringLiteral("SrcDb"));
        ASSERT_EQ(rows.size(), 2);
        dataFile = rows[0].section(QLatin1Char('|'), 2);
        QFile::remove(rows[1].section(QLatin1Char('|'), 2));
        // Killed, not stopped: the database never shuts down. stop() reaps it.
        ASSERT_EQ(::kill(other.sandbox().pid(), SIGKILL), 0);
        other.sandbox().stop();
    }
    CliTestBed bed;
    auto session = bed.connectSession();
    ScriptedDecisions decisions;
    const AttachAccountSetRequest request{ServerPath(dataFile),
                                          ServerPath(dataFile + QStringLiteral(".ldf")),
                                          QStringLiteral("丁"), QStringLiteral("ZT207"), true};
    const AttachOutcome result = attachAccountSet(*session, request, decisions, &fixedClock);
    const QString header = attachLogHeader(bed.serverAddress(), QStringLiteral("ZT207"), fixedTime);

    ASSERT_TRUE(result.outcome.failed()) << utf8(result.executionLog);
    EXPECT_FALSE(result.outcome.serverChanged);
    const QStringList lines = result.executionLog.split(QStringLiteral("\r\n"));
    // The summary and its cause (informational, as the server sends it) both reach the log.
    EXPECT_TRUE(lines.contains(QStringLiteral("1813"))) << utf8(result.executionLog);
    EXPECT_TRUE(lines.contains(QStringLiteral("5113"))) << utf8(result.executionLog);
    EXPECT_TRUE(result.executionLog.endsWith(header));
    EXPECT_TRUE(bed.databaseFiles(QStringLiteral("ZT207")).isEmpty());
    EXPECT_TRUE(bed.registryRows().isEmpty());
    EXPECT_TRUE(decisions.asked.isEmpty()); // the log was not sent: nothing to ask about it
}

} // namespace
} // namespace corvane
