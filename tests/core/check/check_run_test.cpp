// The check run: the order of the operations, the report pieces newest first, the tables in the
// server's order, and what happens on the way when something fails.

#include "core/check/check_run.h"
#include "core/session/server_session.h"
#include "core/text/local_date_time_text.h"
#include "core/text/product_texts.h"
#include "test_bed.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

using testing::TestBed;

const QDateTime fixedTime(QDate(2026, 12, 28), QTime(23, 59, 1));
QDateTime fixedClock()
{
    return fixedTime;
}

TEST(CheckReportHeader, ThreeLinesWithFiveBlanksBeforeTheDatabase)
{
    EXPECT_EQ(
        checkReportHeader(QStringLiteral(" (Local) "), QStringLiteral("ZT_A"), fixedTime),
        QStringLiteral("开始执行操作......\r\n服务器: (Local)      数据库:ZT_A\r\n当前时间:") +
            localDateTimeText(fixedTime) + QStringLiteral("\r\n"));
}

class CheckRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two tables under two schemas; each name has letters of both cases.
        sql("CREATE DATABASE [ZT_A]", "master");
        for (const char* statement :
             {"CREATE SCHEMA acc",
              "CREATE TABLE dbo.Customer (id int NOT NULL PRIMARY KEY, name nvarchar(40))",
              "CREATE TABLE acc.Voucher (id int NOT NULL PRIMARY KEY, amount int)",
              "CREATE INDEX IX_Customer_name ON dbo.Customer (name)",
              "INSERT INTO dbo.Customer VALUES (1, N'甲'), (2, N'乙')"})
            sql(statement, "ZT_A");
        session = bed.connectSession();
        for (const TableInfo& t :
             session->server()->catalog().databaseTables(QStringLiteral("ZT_A")))
            if (!t.isSystem)
                serverOrder.append(t.name);
        ASSERT_EQ(serverOrder.size(), 2);
    }

    void sql(const std::string& text, const std::string& database)
    {
        const testing::TestResult result = bed.trySql(text, database);
        ASSERT_TRUE(result.ok) << text << '\n' << testing::describeFailure(result);
    }

    QString header() const
    {
        return checkReportHeader(bed.serverAddress(), QStringLiteral("ZT_A"), fixedTime);
    }

    CheckRunResult run(const CheckRunRequest& request, QStringList* pieces = nullptr)
    {
        return runChecks(*session, request, &fixedClock,
                         [pieces](const QString& piece, const QString&) {
                             if (pieces)
                                 pieces->append(piece);
                         });
    }

    TestBed bed{{}};
    std::unique_ptr<ServerSession> session;
    QStringList serverOrder;
};

TEST_F(CheckRun, ReportHoldsEveryStepNewestFirst)
{
    // The second table in the server's order fails its rebuild.
    bed.sandbox().runControl(
        "SANDBOX FAIL NEXT N'ALTER INDEX%" + serverOrder[1].toStdString() +
        "%' ERROR 1088 MESSAGE N'Cannot find the object because it does not exist.'");
    CheckRunRequest request;
    request.databaseName = QStringLiteral("ZT_A");
    request.rebuildIndexes = true;
    request.tableNames = {serverOrder[1], serverOrder[0]}; // not the server's order
    request.shrinkDatabase = true;
    request.targetFreePercent = 10;
    request.checkIntegrity = true;
    QStringList pieces;
    const CheckRunResult result = run(request, &pieces);

    EXPECT_TRUE(result.databaseFound);
    EXPECT_EQ(result.tablesRebuilt, 1);
    EXPECT_EQ(result.tablesFailed, 1);
    ASSERT_TRUE(result.integrityClean.has_value());
    EXPECT_TRUE(*result.integrityClean);
    EXPECT_TRUE(result.stepErrors.isEmpty());
    EXPECT_FALSE(result.allSucceeded());
    ASSERT_EQ(pieces.size(), 6);
    const QString failed = pieces[2];
    EXPECT_TRUE(failed.startsWith(QStringLiteral("重建 ") + serverOrder[1] +
                                  QStringLiteral(" 表索引失败.失败原因:")))
        << failed.toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("Cannot find the object"))) << failed.toStdString();
    EXPECT_TRUE(failed.endsWith(QStringLiteral("\r\n1088\r\n\r\n"))) << failed.toStdString();
    EXPECT_EQ(result.report, QStringLiteral("数据库结构完整性正常!\r\n\r\n"
                                            "收缩数据库文件成功!\r\n\r\n"
                                            "1 个表重建索引成功!\r\n1 个表重建索引失败!\r\n\r\n") +
                                 failed + QStringLiteral("重建 ") + serverOrder[0] +
                                 QStringLiteral(" 表索引成功.\r\n\r\n") + header());

    // The order on the server: rebuilds, shrink, check, checkpoint.
    QStringList kinds;
    for (const auto& entry : bed.sandbox().statementLog()) {
        const QString text = QString::fromStdString(entry.text).toUpper();
        for (const char* kind :
             {"ALTER INDEX", "DBCC SHRINKDATABASE", "DBCC CHECKCATALOG", "CHECKPOINT"})
            if (text.contains(QLatin1String(kind)) && !text.startsWith(QLatin1String("SANDBOX")))
                kinds.append(QLatin1String(kind));
    }
    EXPECT_EQ(kinds,
              (QStringList{QStringLiteral("ALTER INDEX"), QStringLiteral("ALTER INDEX"),
                           QStringLiteral("DBCC SHRINKDATABASE"),
                           QStringLiteral("DBCC CHECKCATALOG"), QStringLiteral("CHECKPOINT")}));
}

TEST_F(CheckRun, NothingChosenGivesTheHeaderAlone)
{
    CheckRunRequest request;
    request.databaseName = QStringLiteral("ZT_A");
    const CheckRunResult result = run(request);
    EXPECT_EQ(result.report, header());
    EXPECT_TRUE(result.allSucceeded());
}

TEST_F(CheckRun, NamesMatchExactlyAndRepeatsCountTwice)
{
    CheckRunRequest request;
    request.databaseName = QStringLiteral("ZT_A");
    request.rebuildIndexes = true;
    // Another case is another name here; so is a longer one.
    ASSERT_NE(serverOrder[0].toLower(), serverOrder[0]);
    request.tableNames = {serverOrder[0].toLower(), serverOrder[0].toLower() + QStringLiteral("x"),
                          serverOrder[0], serverOrder[0]};
    const CheckRunResult result = run(request);
    EXPECT_EQ(result.tablesRebuilt, 2);
    EXPECT_TRUE(result.report.startsWith(texts::rebuildTotals(2, 0) +
                                         texts::tableRebuilt(serverOrder[0]) +
                                         texts::tableRebuilt(serverOrder[0])));
}

TEST_F(CheckRun, DatabaseIsFoundByItsExactName)
{
    CheckRunRequest request;
    request.databaseName = QStringLiteral("zt_a");
    request.checkIntegrity = true;
    const CheckRunResult result = run(request);
    EXPECT_FALSE(result.databaseFound);
    EXPECT_FALSE(result.allSucceeded());
    EXPECT_TRUE(result.report.startsWith(texts::checkDatabaseMissing(QStringLiteral("zt_a"))));
    for (const auto& entry : bed.sandbox().statementLog())
        EXPECT_EQ(QString::fromStdString(entry.text).indexOf(QStringLiteral("CHECKCATALOG")), -1);
}

TEST_F(CheckRun, FailedShrinkIsToldAndTheRunGoesOn)
{
    bed.sandbox().runControl(
        "SANDBOX FAIL NEXT N'DBCC SHRINKDATABASE%' ERROR 5201 MESSAGE N'shrink refused'");
    CheckRunRequest request;
    request.databaseName = QStringLiteral("ZT_A");
    request.shrinkDatabase = true;
    request.checkIntegrity = true;
    const CheckRunResult result = run(request);
    EXPECT_EQ(result.stepErrors.size(), 1);
    EXPECT_TRUE(result.report.startsWith(texts::integrityNormal +
                                         texts::shrinkFailed(result.stepErrors.value(0))))
        << result.report.toStdString();
}

// A stop is honoured between steps: nothing after it runs but the checkpoint, and the report
// says so at the top, above the totals so far.
TEST_F(CheckRun, AStopBetweenStepsEndsTheRunThereAndStillCheckpoints)
{
    struct Case
    {
        const char* name;
        QString stopAfterPiece; // the run is asked to stop once this piece is in the report
        int rebuilt;
    };
    const Case cases[] = {
        {"among the rebuilds", QStringLiteral("重建 "), 1},
        {"after the totals, before the shrink", texts::rebuildTotals(2, 0), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRunRequest request;
        request.databaseName = QStringLiteral("ZT_A");
        request.rebuildIndexes = true;
        request.tableNames = serverOrder;
        request.shrinkDatabase = true;
        request.checkIntegrity = true;
        std::stop_source stop;
        const size_t logBefore = bed.sandbox().statementLog().size();
        const CheckRunResult result = runChecks(
            *session, request, &fixedClock,
            [&](const QString& piece, const QString&) {
                if (piece.startsWith(c.stopAfterPiece))
                    stop.request_stop();
            },
            nullptr, stop.get_token());

        EXPECT_TRUE(result.stopped);
        EXPECT_FALSE(result.allSucceeded());
        EXPECT_EQ(result.tablesRebuilt, c.rebuilt);
        EXPECT_FALSE(result.integrityClean.has_value());
        QString rebuilt;
        for (int i = 0; i < c.rebuilt; ++i)
            rebuilt.prepend(texts::tableRebuilt(serverOrder[i]));
        EXPECT_EQ(result.report, QStringLiteral("已按用户要求停止.\r\n\r\n") +
                                     texts::rebuildTotals(c.rebuilt, 0) + rebuilt + header());
        const auto log = bed.sandbox().statementLog();
        int checkpoints = 0;
        for (size_t i = logBefore; i < log.size(); ++i) {
            EXPECT_EQ(log[i].text.find("SHRINK"), std::string::npos) << log[i].text;
            EXPECT_EQ(log[i].text.find("CHECKCATALOG"), std::string::npos) << log[i].text;
            checkpoints += log[i].text.find("CHECKPOINT") != std::string::npos;
        }
        EXPECT_EQ(checkpoints, 1);
    }
}

TEST_F(CheckRun, StepsAreToldAsTheyStart)
{
    CheckRunRequest request;
    request.databaseName = QStringLiteral("ZT_A");
    request.rebuildIndexes = true;
    request.tableNames = {serverOrder[1], serverOrder[0], serverOrder[1]};
    request.shrinkDatabase = true;
    request.checkIntegrity = true;
    QStringList steps;
    CheckRunObserver observer;
    observer.steps = [&steps](const CheckRunStep& step) {
        switch (step.kind) {
        case CheckRunStep::Kind::Rebuild:
            steps << QStringLiteral("%1/%2 %3").arg(step.number).arg(step.count).arg(step.table);
            break;
        case CheckRunStep::Kind::Shrink:
            steps << QStringLiteral("shrink");
            break;
        case CheckRunStep::Kind::CatalogCheck:
            steps << QStringLiteral("catalog");
            break;
        case CheckRunStep::Kind::Checkpoint:
            steps << QStringLiteral("checkpoint");
            break;
        }
    };
    const CheckRunResult result = runChecks(*session, request, &fixedClock, observer);
    EXPECT_EQ(result.tablesRebuilt, 3);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("1/3 ") + serverOrder[0],
                                  QStringLiteral("2/3 ") + serverOrder[1],
                                  QStringLiteral("3/3 ") + serverOrder[1], QStringLiteral("shrink"),
                                  QStringLiteral("catalog"), QStringLiteral("checkpoint")}));
}

// What the server's check answers is its finding, errors included; a check that an error kept
// from running found nothing and says so, with the error.
TEST_F(CheckRun, ACatalogCheckThatCouldNotRunIsNoFinding)
{
    // A fatal severity ends the connection in the middle of the statement, as a cut cable
    // does. (SANDBOX DROP NEXT does not yet fire for statements without progress steps, such as
    // DBCC CHECKCATALOG and ALTER INDEX.)
    struct Case
    {
        const char* name;
        std::string fault;
        bool rebuild;
        QString notRunBecause; // the start of the error text in the report
    };
    const Case cases[] = {
        {"connection cut during the check",
         "SANDBOX FAIL NEXT N'DBCC CHECKCATALOG%' ERROR 10054 SEVERITY 20 MESSAGE N'connection "
         "reset'",
         false, QStringLiteral("[FreeTDS][SQL Server]connection reset")},
        {"database gone when the check starts",
         "SANDBOX FAIL NEXT N'DBCC CHECKCATALOG%' ERROR 2520 MESSAGE N'Could not find database "
         "''ZT_A''. The database either does not exist, or was dropped before a statement tried "
         "to use it.'",
         false, QStringLiteral("[FreeTDS][SQL Server]Could not find database 'ZT_A'.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session = bed.connectSession();
        bed.sandbox().runControl(c.fault);
        CheckRunRequest request;
        request.databaseName = QStringLiteral("ZT_A");
        request.rebuildIndexes = c.rebuild;
        request.tableNames = serverOrder;
        request.checkIntegrity = true;
        const CheckRunResult result = run(request);

        EXPECT_FALSE(result.integrityClean.has_value());
        EXPECT_FALSE(result.allSucceeded());
        EXPECT_FALSE(result.report.contains(QStringLiteral("数据库结构完整性异常")))
            << result.report.toStdString();
        const QString notRun = QStringLiteral("数据库结构完整性检查没有执行:") + c.notRunBecause;
        EXPECT_TRUE(result.report.contains(notRun)) << result.report.toStdString();
        EXPECT_TRUE(std::any_of(
            result.stepErrors.begin(), result.stepErrors.end(),
            [&](const QString& e) { return texts::integrityNotChecked(e).startsWith(notRun); }))
            << result.stepErrors.join(QStringLiteral(" | ")).toStdString();
        if (c.rebuild) {
            EXPECT_EQ(result.tablesFailed, 2);
        }
        bed.sandbox().runControl("SANDBOX CLEAR");
    }
}

// The connection breaks during one table's rebuild (after it completed, or in its middle): the
// rebuild is failed with its own piece and a line saying its result is unknown, counted among
// the failed; the run connects again, and the other table, the shrink, the catalog check and
// the checkpoint run as usual.
TEST_F(CheckRun, ARebuildWhoseConnectionBrokeIsFailedWithAnUnknownLineAndTheRunGoesOn)
{
    struct Case
    {
        const char* name;
        const char* fault; // followed by the table's name and "%'"
    };
    const Case cases[] = {
        {"answer lost after the rebuild", "SANDBOX LOSE ANSWER NEXT N'ALTER INDEX%"},
        {"connection dropped", "SANDBOX DROP NEXT N'ALTER INDEX%"},
        {"connection cut by a fatal error",
         "SANDBOX FAIL NEXT N'ALTER INDEX%' ERROR 10054 SEVERITY 20 MESSAGE N'connection reset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session = bed.connectSession();
        const QString lostTable = serverOrder[0];
        bed.sandbox().runControl(std::string(c.fault) +
                                 (std::string(c.fault).find("10054") == std::string::npos
                                      ? lostTable.toStdString() + "%'"
                                      : std::string("'")));
        CheckRunRequest request;
        request.databaseName = QStringLiteral("ZT_A");
        request.rebuildIndexes = true;
        request.tableNames = serverOrder;
        request.shrinkDatabase = true;
        request.targetFreePercent = 10;
        request.checkIntegrity = true;
        QStringList pieces;
        const CheckRunResult result = run(request, &pieces);

        EXPECT_EQ(result.tablesRebuilt, 1);
        EXPECT_EQ(result.tablesFailed, 1);
        EXPECT_EQ(result.tablesUnknown, 1);
        EXPECT_TRUE(result.stepErrors.isEmpty())
            << result.stepErrors.join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(result.integrityClean.has_value());
        EXPECT_TRUE(*result.integrityClean);
        EXPECT_FALSE(result.allSucceeded());
        ASSERT_EQ(pieces.size(), 7) << result.report.toStdString();
        const QString failed = pieces[1];
        EXPECT_TRUE(failed.startsWith(QStringLiteral("重建 ") + lostTable +
                                      QStringLiteral(" 表索引失败.失败原因:")))
            << failed.toStdString();
        EXPECT_TRUE(failed.endsWith(QStringLiteral("\r\n\r\n")));
        const QString lost = QStringLiteral("与服务器的连接在重建 ") + lostTable +
                             QStringLiteral(" 表索引时中断, 这一步可能已经完成, 结果未知.\r\n");
        EXPECT_EQ(pieces[2], lost);
        EXPECT_EQ(result.report, QStringLiteral("数据库结构完整性正常!\r\n\r\n"
                                                "收缩数据库文件成功!\r\n\r\n"
                                                "1 个表重建索引成功!\r\n1 个表重建索引失败!\r\n\r\n"
                                                "重建 ") +
                                     serverOrder[1] + QStringLiteral(" 表索引成功.\r\n\r\n") +
                                     lost + failed + header());
        EXPECT_EQ(bed.sandbox().outcomeOfLastStatementContaining("CHECKPOINT"), "ok");
        bed.sandbox().runControl("SANDBOX CLEAR");
    }
}

TEST_F(CheckRun, WhatTheCheckAnswersIsItsFinding)
{
    struct Case
    {
        const char* name;
        std::string fault;
        QString finding;
    };
    const Case cases[] = {
        {"damaged catalog", "SANDBOX DAMAGE DATABASE ZT_A",
         QStringLiteral("数据库结构完整性异常:Attribute (object_id=")},
        {"an error the check raises",
         "SANDBOX FAIL NEXT N'DBCC CHECKCATALOG%' ERROR 8930 MESSAGE N'Database error: "
         "database 5 has inconsistent metadata.'",
         QStringLiteral("数据库结构完整性异常:Database error: database 5 has inconsistent "
                        "metadata.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bed.sandbox().runControl(c.fault);
        CheckRunRequest request;
        request.databaseName = QStringLiteral("ZT_A");
        request.checkIntegrity = true;
        const CheckRunResult result = run(request);
        ASSERT_TRUE(result.integrityClean.has_value());
        EXPECT_FALSE(*result.integrityClean);
        EXPECT_TRUE(result.report.startsWith(c.finding)) << result.report.toStdString();
        EXPECT_TRUE(result.stepErrors.isEmpty());
        EXPECT_FALSE(result.allSucceeded());
        bed.sandbox().runControl("SANDBOX CLEAR");
    }
}

} // namespace
} // namespace corvane
