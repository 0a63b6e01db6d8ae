// The create and attach sequences with a scripted person: the connection check of a click and
// its tell, the question about a log file the server cannot open, and stops between the steps.

#include "cli_test_bed.h"
#include "scripted_decisions.h"

#include "core/accountsets/attach_account_set.h"
#include "core/accountsets/create_account_set.h"
#include "core/text/product_texts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <stop_token>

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

// Only this machine's disk is looked at for the template: any file will do.
QString fakeTemplate(CliTestBed& bed)
{
    const QString path = bed.home().path() + QStringLiteral("fake_template");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

CreateAccountSetRequest createRequest(CliTestBed& bed, const QString& accountSetName,
                                      const QString& databaseName, bool checkConnection)
{
    CreateAccountSetRequest request;
    request.accountSetName = accountSetName;
    request.databaseName = databaseName;
    request.templateFile = ServerPath::asWrittenHere(fakeTemplate(bed));
    request.dataFolder = ServerPath::asWrittenHere(bed.places().dataFolder());
    request.checkConnection = checkConnection;
    return request;
}

// The connections (server process ids) the session's statements came on.
std::set<int> spidsOf(testing::SandboxProcess& sandbox, const std::string& app)
{
    std::set<int> spids;
    for (const auto& entry : sandbox.statementLog())
        if (entry.app != app)
            spids.insert(entry.spid);
    return spids;
}

TEST(CreateSequence, TheClicksConnectionCheckIsToldAndTheServerStepsThenFail)
{
    CliTestBed bed;
    auto session = bed.connectSession();
    bed.sandbox().stop();
    ScriptedDecisions decisions;
    const Outcome outcome = createAccountSet(
        *session, createRequest(bed, QStringLiteral("甲"), QStringLiteral("ZT1"), true), decisions);

    EXPECT_EQ(decisions.asked,
              QStringList{QStringLiteral("connectionCheckFailed ") + session->serverName()});
    ASSERT_TRUE(outcome.failed()) << utf8(outcome.message);
    EXPECT_FALSE(outcome.serverChanged);
}

TEST(CreateSequence, TheConnectionCheckComesBeforeTheInputChecks)
{
    CliTestBed bed;
    auto session = bed.connectSession();
    bed.sandbox().stop();
    ScriptedDecisions decisions;
    const Outcome outcome = createAccountSet(
        *session, createRequest(bed, QStringLiteral(" "), QStringLiteral("ZT1"), true), decisions);

    EXPECT_EQ(decisions.asked.size(), 1);
    ASSERT_TRUE(outcome.refused());
    EXPECT_EQ(outcome.refusal, Refusal::AccountSetNameEmpty);
}

// The command line has just connected: without the check nothing is told, and the server steps
// run on the session's connection as it is.
TEST(CreateSequence, WithoutTheCheckNothingIsTold)
{
    CliTestBed bed;
    auto session = bed.connectSession();
    bed.sandbox().stop();
    ScriptedDecisions decisions;
    const Outcome outcome = createAccountSet(
        *session, createRequest(bed, QStringLiteral("甲"), QStringLiteral("ZT1"), false),
        decisions);

    EXPECT_TRUE(decisions.asked.isEmpty());
    EXPECT_TRUE(outcome.failed());
}

// CheckConnection makes a new connection each time: a checked click's statements come on a
// connection of their own, an unchecked one's on the connection the session has.
TEST(CreateSequence, EachCheckedClickRunsOnAFreshConnection)
{
    CliTestBed bed;
    bed.sql("CREATE DATABASE [ZtCase]");
    auto session = bed.connectSession();
    ScriptedDecisions decisions;
    const auto click = [&](bool check) {
        const Outcome outcome = createAccountSet(
            *session, createRequest(bed, QStringLiteral("甲"), QStringLiteral("ZtCase"), check),
            decisions);
        EXPECT_EQ(outcome.refusal, Refusal::DatabaseExists);
        return spidsOf(bed.sandbox(), "corvane-test");
    };
    const std::set<int> first = click(false);
    const std::set<int> checked = click(true);
    const std::set<int> unchecked = click(false);

    EXPECT_EQ(checked.size(), first.size() + 1);
    EXPECT_EQ(unchecked, checked);
    EXPECT_TRUE(decisions.asked.isEmpty());
}

// Data and log file of a database made by another sandbox, the log file then removed: the
// server cannot open it.
QStringList filesWithoutTheirLog(const QString& folder)
{
    testing::SandboxOptions options;
    options.dataDir = folder.toStdString();
    CliTestBed other(options);
    other.createSampleDatabase(QStringLiteral("SrcDb"));
    other.sql("CHECKPOINT", "SrcDb");
    QStringList paths;
    for (const QString& row : other.databaseFiles(QStringLiteral("SrcDb")))
        paths.append(row.section(QLatin1Char('|'), 2));
    other.sandbox().stop();
    if (paths.size() == 2)
        QFile::remove(paths[1]);
    return paths;
}

TEST(AttachSequence, AnsweredYesTheSameClickAttachesTheDataFileAloneWithANewLog)
{
    QTemporaryDir folder;
    const QStringList files = filesWithoutTheirLog(folder.path());
    ASSERT_EQ(files.size(), 2);
    CliTestBed bed;
    auto session = bed.connectSession();
    ScriptedDecisions decisions;
    decisions.rebuildAnswers = {true};
    const AttachOutcome result =
        attachAccountSet(*session,
                         {ServerPath(files[0]), ServerPath(QStringLiteral(" ") + files[1]),
                          QStringLiteral("丙"), QStringLiteral("ZT301")},
                         decisions, &fixedClock);

    ASSERT_TRUE(result.outcome.succeeded()) << utf8(result.executionLog);
    EXPECT_EQ(result.outcome.message, QStringLiteral("数据库 ZT301 绑定成功!"));
    EXPECT_EQ(bed.registryRows(), QStringList{QStringLiteral("ZT301|丙")});
    // Asked once, with the log file trimmed and the failed attempt as it ended.
    EXPECT_EQ(decisions.asked, QStringList{QStringLiteral("rebuildLog ") + files[1]});
    ASSERT_EQ(decisions.failedAttempts.size(), 1u);
    const AttachOutcome& failed = decisions.failedAttempts[0];
    EXPECT_TRUE(failed.outcome.failed());
    EXPECT_EQ(failed.outcome.error->number, 5120);
    EXPECT_TRUE(failed.logFileUnopenable);
    EXPECT_TRUE(failed.logReplaced);
    EXPECT_EQ(failed.outcome.message, QStringLiteral("数据库 ZT301 绑定失败!"));

    // The attach with both files first, then the data file alone.
    QStringList attaches;
    for (const auto& entry : bed.sandbox().statementLog()) {
        const QString text = QString::fromStdString(entry.text);
        if (text.startsWith(QStringLiteral("CREATE DATABASE [ZT301]")))
            attaches << text.section(QLatin1Char(')'), -1).trimmed();
    }
    EXPECT_EQ(attaches, (QStringList{QStringLiteral("FOR ATTACH"),
                                     QStringLiteral("FOR ATTACH_REBUILD_LOG")}));
    // The result's log is the second attempt's own.
    const QString header = attachLogHeader(bed.serverAddress(), QStringLiteral("ZT301"), fixedTime);
    EXPECT_TRUE(result.executionLog.startsWith(QStringLiteral("数据库 ZT301 绑定成功!\r\n")));
    EXPECT_TRUE(result.executionLog.endsWith(QStringLiteral("\r\n\r\n") + header));
    EXPECT_FALSE(result.executionLog.contains(QStringLiteral("\r\n5120\r\n")));
    EXPECT_FALSE(result.logFileUnopenable);
}

TEST(AttachSequence, AStopWhileAskedEndsBeforeTheSecondAttach)
{
    QTemporaryDir folder;
    const QStringList files = filesWithoutTheirLog(folder.path());
    ASSERT_EQ(files.size(), 2);
    CliTestBed bed;
    auto session = bed.connectSession();
    std::stop_source stop;
    ScriptedDecisions decisions;
    decisions.rebuildAnswers = {true};
    decisions.whileAsked = [&] { stop.request_stop(); };
    const AttachOutcome result = attachAccountSet(
        *session,
        {ServerPath(files[0]), ServerPath(files[1]), QStringLiteral("丙"), QStringLiteral("ZT302")},
        decisions, &fixedClock, nullptr, stop.get_token());

    EXPECT_TRUE(result.outcome.stopped());
    EXPECT_FALSE(result.logReplaced);
    EXPECT_EQ(decisions.asked.size(), 1);
    EXPECT_EQ(bed.sandbox().countStatementsStartingWith("CREATE DATABASE [ZT302]"), 1);
    EXPECT_TRUE(bed.databaseFiles(QStringLiteral("ZT302")).isEmpty());
    EXPECT_TRUE(bed.registryRows().isEmpty());
}

TEST(AttachSequence, AStopBeforeTheAttachSendsNothing)
{
    CliTestBed bed;
    auto session = bed.connectSession();
    std::stop_source stop;
    stop.request_stop();
    ScriptedDecisions decisions;
    const AttachOutcome result = attachAccountSet(
        *session,
        {ServerPath(QStringLiteral("/x/a.mdf")), ServerPath(QStringLiteral("/x/a.ldf")),
         QStringLiteral("甲"), QStringLiteral("ZT303")},
        decisions, &fixedClock, nullptr, stop.get_token());

    EXPECT_TRUE(result.outcome.stopped());
    EXPECT_FALSE(result.logReplaced);
    EXPECT_TRUE(decisions.asked.isEmpty());
    EXPECT_EQ(bed.sandbox().countStatementsStartingWith("CREATE DATABASE"), 0);
}

} // namespace
} // namespace corvane
