// corvane-cli check: the run, its report on standard output and in a GB18030 file.

#include "cli_test_bed.h"

#include "core/text/gb18030_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::CliRun;
using testing::CliTestBed;

TEST(CliCheck, FullRunWritesTheReportFile)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    const QString reportFile = bed.home().path() + QStringLiteral("report.txt");
    const CliRun run =
        bed.run({QStringLiteral("check"), QStringLiteral("ZT_A"), QStringLiteral("--reindex-all"),
                 QStringLiteral("--shrink"), QStringLiteral("10"), QStringLiteral("--catalog"),
                 QStringLiteral("--report"), reportFile});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[0], QStringLiteral("数据库结构完整性正常!"));
    EXPECT_EQ(lines[2], QStringLiteral("收缩数据库文件成功!"));
    EXPECT_EQ(lines[4], QStringLiteral("2 个表重建索引成功!"));
    EXPECT_EQ(lines[5], QStringLiteral("0 个表重建索引失败!"));

    QFile file(reportFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QString expected = run.out;
    expected.chop(1); // the line corvane-cli ends its output with
    expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(bytes, encodeGb18030(expected));
}

TEST(CliCheck, FailuresAndWrongArguments)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    bed.sandbox().runControl(
        "SANDBOX FAIL NEXT N'ALTER INDEX%Customer%' ERROR 1088 MESSAGE N'Cannot find the object'");
    const CliRun failed = bed.run({QStringLiteral("--json"), QStringLiteral("check"),
                                   QStringLiteral("ZT_A"), QStringLiteral("--reindex"),
                                   QStringLiteral("Customer"), QStringLiteral("Voucher")});
    EXPECT_EQ(failed.exitCode, 1);
    const QJsonObject document = failed.json();
    EXPECT_EQ(document.value(QStringLiteral("tablesFailed")).toInt(), 1);
    EXPECT_EQ(document.value(QStringLiteral("tablesRebuilt")).toInt(), 1);
    EXPECT_TRUE(document.value(QStringLiteral("report"))
                    .toString()
                    .contains(QStringLiteral("重建 Customer 表索引失败.失败原因:")));

    const CliRun missing =
        bed.run({QStringLiteral("check"), QStringLiteral("ZT_NONE"), QStringLiteral("--catalog")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.startsWith(QStringLiteral("数据库 ZT_NONE 在数据库服务器中不存在!")));

    // A typed name is looked up as the server compares names, spaces trimmed; the run names
    // the database as the server spells it.
    const CliRun otherCase = bed.run({QStringLiteral("--json"), QStringLiteral("check"),
                                      QStringLiteral(" zt_a "), QStringLiteral("--catalog")});
    EXPECT_EQ(otherCase.exitCode, 0) << otherCase.err.toStdString();
    EXPECT_EQ(otherCase.json().value(QStringLiteral("database")).toString(),
              QStringLiteral("ZT_A"));

    for (const QStringList& arguments :
         {QStringList{QStringLiteral("check"), QStringLiteral("ZT_A"), QStringLiteral("--shrink"),
                      QStringLiteral("100")},
          QStringList{QStringLiteral("check"), QStringLiteral("ZT_A"), QStringLiteral("--reindex"),
                      QStringLiteral("T"), QStringLiteral("--reindex-all")},
          QStringList{QStringLiteral("check"), QStringLiteral("ZT_A"), QStringLiteral("--reindex")},
          QStringList{QStringLiteral("check")}})
        EXPECT_EQ(bed.run(arguments).exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
}

// The statements `run` sent to the server that read the catalog: what the log gained in it.
std::vector<std::string> catalogReadsOf(CliTestBed& bed, const std::function<CliRun()>& run,
                                        CliRun* result)
{
    const size_t before = bed.sandbox().statementLog().size();
    *result = run();
    std::vector<std::string> reads;
    const auto log = bed.sandbox().statementLog();
    for (size_t i = before; i < log.size(); ++i)
        if (log[i].text.find("sys.tables") != std::string::npos ||
            log[i].text.find("sys.databases") != std::string::npos)
            reads.push_back(log[i].text);
    return reads;
}

// --reindex asks the server for the named tables only, whatever else the database holds; a
// name is counted letter for letter as before (a name in another letter case, or of no table,
// rebuilds nothing and fails nothing), and a name under two schemas rebuilds both.
TEST(CliCheck, ReindexAsksForTheNamedTablesOnly)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    std::string more;
    for (int i = 0; i < 30; ++i)
        more += "CREATE TABLE dbo.Filler" + std::to_string(i) + " (id int NOT NULL PRIMARY KEY);";
    bed.sql(more + "CREATE TABLE acc.Customer (id int NOT NULL PRIMARY KEY)", "ZT_A");
    struct Case
    {
        QStringList names;
        int rebuilt;
        QStringList rebuiltTables; // in the report's order, newest first
    };
    const Case cases[] = {
        {{QStringLiteral("Voucher")}, 1, {QStringLiteral("Voucher")}},
        {{QStringLiteral("Customer"), QStringLiteral("NoSuchTable")},
         2,
         {QStringLiteral("Customer"), QStringLiteral("Customer")}},
        {{QStringLiteral("NoSuchTable")}, 0, {}},
        {{QStringLiteral("voucher")}, 0, {}},
        {{QStringLiteral("Voucher"), QStringLiteral("Voucher")},
         2,
         {QStringLiteral("Voucher"), QStringLiteral("Voucher")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(QLatin1Char(' ')).toStdString());
        CliRun run;
        const std::vector<std::string> reads = catalogReadsOf(
            bed,
            [&] {
                return bed.run(QStringList{QStringLiteral("--json"), QStringLiteral("check"),
                                           QStringLiteral("ZT_A"), QStringLiteral("--reindex")} +
                               c.names);
            },
            &run);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject document = run.json();
        EXPECT_EQ(document.value(QStringLiteral("tablesRebuilt")).toInt(), c.rebuilt);
        EXPECT_EQ(document.value(QStringLiteral("tablesFailed")).toInt(), 0);
        const QString report = document.value(QStringLiteral("report")).toString();
        EXPECT_TRUE(report.startsWith(
            QStringLiteral("%1 个表重建索引成功!\r\n0 个表重建索引失败!").arg(c.rebuilt)))
            << report.toStdString();
        QStringList rebuiltTables;
        for (const QString& line : report.split(QStringLiteral("\r\n")))
            if (line.startsWith(QStringLiteral("重建 ")) &&
                line.endsWith(QStringLiteral(" 表索引成功.")))
                rebuiltTables.append(line.mid(3, line.size() - 3 - 7));
        EXPECT_EQ(rebuiltTables, c.rebuiltTables) << report.toStdString();
        for (const std::string& read : reads) {
            EXPECT_EQ(read.find("Filler"), std::string::npos) << read;
            if (read.find("sys.tables") != std::string::npos) {
                EXPECT_NE(read.find(" WHERE t.name IN ("), std::string::npos) << read;
            }
        }
    }
}

// --catalog looks up the named database alone, never the list of every database; a database
// that is not there is reported as before.
TEST(CliCheck, CatalogLooksUpTheNamedDatabaseOnly)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    bed.sql("CREATE DATABASE [ZT_B]");
    struct Case
    {
        QString typed, named;
        int exitCode;
        QString reportStart;
    };
    const Case cases[] = {
        {QStringLiteral("ZT_A"), QStringLiteral("ZT_A"), 0,
         QStringLiteral("数据库结构完整性正常!")},
        {QStringLiteral("zt_a"), QStringLiteral("ZT_A"), 0,
         QStringLiteral("数据库结构完整性正常!")},
        {QStringLiteral("ZT_NONE"), QStringLiteral("ZT_NONE"), 1,
         QStringLiteral("数据库 ZT_NONE 在数据库服务器中不存在!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        CliRun run;
        const std::vector<std::string> reads = catalogReadsOf(
            bed,
            [&] {
                return bed.run({QStringLiteral("--json"), QStringLiteral("check"), c.typed,
                                QStringLiteral("--catalog")});
            },
            &run);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        const QJsonObject document = run.json();
        EXPECT_EQ(document.value(QStringLiteral("database")).toString(), c.named);
        EXPECT_TRUE(document.value(QStringLiteral("report")).toString().startsWith(c.reportStart))
            << document.value(QStringLiteral("report")).toString().toStdString();
        ASSERT_FALSE(reads.empty());
        for (const std::string& read : reads) {
            EXPECT_NE(read.find("WHERE"), std::string::npos) << read;
            EXPECT_EQ(read.find("ZT_B"), std::string::npos) << read;
        }
    }
}

// The command line's document names integrityClean only for a check that ran.
// A rebuild whose answer was lost is failed with a line saying its result is unknown; the run
// connects again and the rest of it succeeds.
TEST(CliCheck, ARebuildWhoseAnswerWasLostIsUnknownAndTheRunGoesOn)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    bed.sandbox().runControl("SANDBOX LOSE ANSWER NEXT N'ALTER INDEX%Customer%'");
    const CliRun run =
        bed.run({QStringLiteral("--json"), QStringLiteral("check"), QStringLiteral("ZT_A"),
                 QStringLiteral("--reindex"), QStringLiteral("Customer"), QStringLiteral("Voucher"),
                 QStringLiteral("--shrink"), QStringLiteral("10"), QStringLiteral("--catalog")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QJsonObject document = run.json();
    EXPECT_EQ(document.value(QStringLiteral("tablesRebuilt")).toInt(), 1);
    EXPECT_EQ(document.value(QStringLiteral("tablesFailed")).toInt(), 1);
    EXPECT_EQ(document.value(QStringLiteral("tablesUnknown")).toInt(), 1);
    EXPECT_TRUE(document.value(QStringLiteral("integrityClean")).toBool());
    EXPECT_TRUE(document.value(QStringLiteral("stepErrors")).toArray().isEmpty());
    const QString report = document.value(QStringLiteral("report")).toString();
    EXPECT_TRUE(report.startsWith(QStringLiteral("数据库结构完整性正常!\r\n\r\n"
                                                 "收缩数据库文件成功!\r\n\r\n"
                                                 "1 个表重建索引成功!\r\n1 个表重建索引失败!")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("与服务器的连接在重建 Customer 表索引时中断, "
                                               "这一步可能已经完成, 结果未知.\r\n"
                                               "重建 Customer 表索引失败.失败原因:")))
        << report.toStdString();
}

TEST(CliCheck, TellsIntegrityOnlyForACheckThatRan)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    const QStringList arguments{QStringLiteral("--json"), QStringLiteral("check"),
                                QStringLiteral("ZT_A"), QStringLiteral("--catalog")};
    const QJsonObject clean = bed.run(arguments).json();
    EXPECT_EQ(clean.value(QStringLiteral("integrityClean")), QJsonValue(true));

    bed.sandbox().runControl("SANDBOX FAIL NEXT N'DBCC CHECKCATALOG%' ERROR 10054 SEVERITY 20 "
                             "MESSAGE N'connection reset'");
    const CliRun cut = bed.run(arguments);
    EXPECT_EQ(cut.exitCode, 1);
    const QJsonObject notRun = cut.json();
    EXPECT_FALSE(notRun.contains(QStringLiteral("integrityClean")));
    // The checkpoint after it runs on a new connection.
    EXPECT_TRUE(notRun.value(QStringLiteral("report"))
                    .toString()
                    .startsWith(QStringLiteral("数据库结构完整性检查没有执行:")))
        << notRun.value(QStringLiteral("report")).toString().toStdString();
    EXPECT_FALSE(notRun.value(QStringLiteral("report"))
                     .toString()
                     .contains(QStringLiteral("写入检查点失败")));

    bed.sandbox().runControl("SANDBOX DAMAGE DATABASE ZT_A");
    const QJsonObject abnormal = bed.run(arguments).json();
    EXPECT_EQ(abnormal.value(QStringLiteral("integrityClean")), QJsonValue(false));
}

} // namespace
} // namespace corvane
