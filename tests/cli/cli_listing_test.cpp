// corvane-cli's listings, its usage errors and the handling of the password.

#include "bulk_data.h"
#include "cli_test_bed.h"
#include "core/backuplog/backup_log_store.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace corvane {
namespace {

using testing::CliRun;
using testing::CliTestBed;
using testing::TestResult;

TEST(CliListing, DatabasesAsTextAndJson)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    const CliRun text = bed.run({QStringLiteral("databases")});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("master")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ZT_A")));

    const CliRun json = bed.run({QStringLiteral("--json"), QStringLiteral("databases")});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonObject document = json.json();
    EXPECT_TRUE(document.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(document.value(QStringLiteral("databases")).toArray().toVariantList(),
              QVariant(lines).toList());
}

TEST(CliListing, TablesOfADatabaseAndItsFailures)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    const CliRun ok = bed.run({QStringLiteral("--server"), bed.serverAddress(),
                               QStringLiteral("tables"), QStringLiteral("ZT_A")});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("dbo.Customer\n")));
    EXPECT_TRUE(ok.out.contains(QStringLiteral("acc.Voucher\n")));

    const CliRun missing = bed.run({QStringLiteral("tables"), QStringLiteral("NoSuchDb")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("错误号: ")));
    EXPECT_TRUE(missing.out.isEmpty());

    const CliRun json =
        bed.run({QStringLiteral("tables"), QStringLiteral("NoSuchDb"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 1);
    const QJsonObject error = json.json().value(QStringLiteral("error")).toObject();
    EXPECT_NE(error.value(QStringLiteral("number")).toInt(), 0);
    EXPECT_FALSE(error.value(QStringLiteral("description")).toString().isEmpty());

    EXPECT_EQ(bed.run({QStringLiteral("tables")}).exitCode, 2);
}

// The JSON listing holds exactly what the server lists, names with quotes, backslashes,
// control characters and Chinese included: compared as parsed documents, member for member.
TEST(CliListing, TablesAsJsonHoldWhatTheServerLists)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    bed.sql("CREATE TABLE acc.[凭证\"x\\y] (id int NOT NULL PRIMARY KEY)", "ZT_A");
    bed.sql("CREATE TABLE dbo.[tab" + std::string("\t") + "bed] (id int)", "ZT_A");
    bed.sql("CREATE TABLE acc.Customer (id int)", "ZT_A");
    const TestResult listed =
        bed.sql("SELECT s.name, t.name, t.is_ms_shipped FROM [ZT_A].sys.tables AS t JOIN "
                "[ZT_A].sys.schemas AS s ON s.schema_id = t.schema_id ORDER BY t.name, s.name");
    ASSERT_GE(listed.rows.size(), 5u);
    QJsonArray tables;
    for (const auto& row : listed.rows)
        tables.append(
            QJsonObject{{QStringLiteral("schema"), QString::fromStdString(row.at(0).value_or(""))},
                        {QStringLiteral("name"), QString::fromStdString(row.at(1).value_or(""))},
                        {QStringLiteral("isSystem"), row.at(2).value_or("0") == "1"}});
    const QJsonObject expected{{QStringLiteral("database"), QStringLiteral("ZT_A")},
                               {QStringLiteral("tables"), tables},
                               {QStringLiteral("ok"), true}};

    const CliRun run =
        bed.run({QStringLiteral("--json"), QStringLiteral("tables"), QStringLiteral("ZT_A")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.json(), expected) << run.out.toStdString();
    // Each row as a QJsonObject of it writes itself: members in key order, compact.
    for (const QJsonValue& table : tables)
        EXPECT_TRUE(run.out.contains(
            QString::fromUtf8(QJsonDocument(table.toObject()).toJson(QJsonDocument::Compact))))
            << QJsonDocument(table.toObject()).toJson().toStdString();
}

// Every field of a log row, as text (control characters escaped, tab-separated) and as JSON
// (exact), from the same rows.
TEST(CliListing, BackupLogRowsAsTextAndJsonCarryEveryField)
{
    CliTestBed bed;
    ASSERT_TRUE(bed.home().hasBackupLog());
    const BackupLogStore store(bed.places().backupLog());
    struct Row
    {
        QString file, accountSet, database, operatorName, shownLine;
        int position;
    };
    const std::vector<Row> rows = {
        {QStringLiteral("D:\\备份\\ZT001.bak"), QStringLiteral("北京总公司"),
         QStringLiteral("ZT001"), QStringLiteral("sa"),
         QStringLiteral("\t2026-03-05 08:07:09\t北京总公司\tZT001\tsa\tD:\\备份\\ZT001.bak\t1"), 1},
        {QStringLiteral("/srv/a\tb\n.bak"), QStringLiteral("甲\x1b[31m乙\r"),
         QStringLiteral("ZT\"2"), QStringLiteral("op\u0085"),
         QStringLiteral("\t2026-03-05 08:07:09\t甲\\x1b[31m乙\\r\tZT\"2\top\\x85\t"
                        "/srv/a\\tb\\n.bak\t3"),
         3},
    };
    std::vector<qint64> ids;
    for (const Row& row : rows) {
        BackupLogEntry entry;
        entry.setDateTime(QDateTime(QDate(2026, 3, 5), QTime(8, 7, 9)));
        entry.filePath = row.file;
        entry.accountSetName = row.accountSet;
        entry.databaseName = row.database;
        entry.operatorName = row.operatorName;
        entry.position = row.position;
        qint64 id = 0;
        ASSERT_FALSE(store.appendBackupLogEntry(entry, &id).error);
        ids.push_back(id);
    }
    const CliRun text = bed.run({QStringLiteral("backup-log")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.out, QString::number(ids[1]) + rows[1].shownLine + QLatin1Char('\n') +
                            QString::number(ids[0]) + rows[0].shownLine + QLatin1Char('\n'));

    const CliRun json = bed.run({QStringLiteral("--json"), QStringLiteral("backup-log")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    QJsonArray expected;
    for (int i = 1; i >= 0; --i)
        expected.append(QJsonObject{{QStringLiteral("id"), ids[size_t(i)]},
                                    {QStringLiteral("date"), QStringLiteral("2026-03-05 08:07:09")},
                                    {QStringLiteral("file"), rows[size_t(i)].file},
                                    {QStringLiteral("accountSet"), rows[size_t(i)].accountSet},
                                    {QStringLiteral("database"), rows[size_t(i)].database},
                                    {QStringLiteral("operator"), rows[size_t(i)].operatorName},
                                    {QStringLiteral("set"), rows[size_t(i)].position}});
    EXPECT_EQ(json.json(),
              (QJsonObject{{QStringLiteral("entries"), expected}, {QStringLiteral("ok"), true}}))
        << json.out.toStdString();
}

TEST(CliListing, CtrlCEndsAListingAsStoppedNotAsAnError)
{
    CliTestBed bed;
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    bed.sandbox().runControl("SANDBOX DELAY N'SELECT s.name, t.name%' 20000");
    for (const bool json : {true, false}) {
        SCOPED_TRACE(json ? "json" : "text");
        QStringList arguments{QStringLiteral("tables"), QStringLiteral("ZT_A")};
        if (json)
            arguments.append(QStringLiteral("--json"));
        const CliRun run = bed.runInterrupted(arguments, 1000);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("操作已中止"))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("失败"))) << run.err.toStdString();
        EXPECT_EQ(bed.sandbox().outcomeOfLastStatementContaining("SELECT s.name, t.name"),
                  "cancelled");
        if (json) {
            const QJsonObject document = run.json();
            EXPECT_TRUE(document.value(QStringLiteral("stopped")).toBool());
            EXPECT_FALSE(document.value(QStringLiteral("ok")).toBool());
            EXPECT_FALSE(document.contains(QStringLiteral("error")));
            EXPECT_TRUE(document.value(QStringLiteral("tables")).toArray().isEmpty());
        }
    }
}

TEST(CliListing, AccountSetsInRegistryOrder)
{
    CliTestBed bed;
    EXPECT_EQ(bed.run({QStringLiteral("account-sets")}).out, QString());
    bed.registerDirectly(QStringLiteral("ZT002"), QStringLiteral("乙公司"));
    bed.registerDirectly(QStringLiteral("ZT001"), QStringLiteral("甲公司"));
    const CliRun run = bed.run({QStringLiteral("account-sets")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("乙公司\tZT002\n甲公司\tZT001\n"));
    const QJsonArray sets = bed.run({QStringLiteral("--json"), QStringLiteral("account-sets")})
                                .json()
                                .value(QStringLiteral("accountSets"))
                                .toArray();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[1].toObject().value(QStringLiteral("accountSet")).toString(),
              QStringLiteral("甲公司"));
}

// Each set's database as sys.databases says: who may enter it and whether it is usable; null
// where the server says nothing (not there, or user access while not online).
TEST(CliListing, AccountSetsJsonShowsEachDatabasesUserAccessAndState)
{
    CliTestBed bed;
    for (const char* name : {"ZT_M", "ZT_S", "ZT_R"})
        bed.createSampleDatabase(QString::fromUtf8(name));
    bed.sql("ALTER DATABASE [ZT_S] SET SINGLE_USER");
    const QString backup = bed.home().path() + QStringLiteral("r.bak");
    bed.sql(testing::utf8(QStringLiteral("BACKUP DATABASE [ZT_R] TO DISK = N'%1'").arg(backup)));
    bed.sql(testing::utf8(
        QStringLiteral("RESTORE DATABASE [ZT_R] FROM DISK = N'%1' WITH REPLACE, NORECOVERY")
            .arg(backup)));
    bed.registerDirectly(QStringLiteral("ZT_M"), QStringLiteral("多"));
    bed.registerDirectly(QStringLiteral("zt_s"), QStringLiteral("单"));
    bed.registerDirectly(QStringLiteral("ZT_R"), QStringLiteral("恢复中"));
    bed.registerDirectly(QStringLiteral("ZT_GONE"), QStringLiteral("无"));
    const CliRun run = bed.run({QStringLiteral("--json"), QStringLiteral("account-sets")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray sets = run.json().value(QStringLiteral("accountSets")).toArray();
    ASSERT_EQ(sets.size(), 4);
    const auto field = [&](int i, const char* key) {
        const QJsonValue value = sets[i].toObject().value(QString::fromUtf8(key));
        return value.isNull() ? QStringLiteral("null") : value.toString();
    };
    EXPECT_EQ(field(0, "user_access_desc"), QStringLiteral("MULTI_USER"));
    EXPECT_EQ(field(0, "state_desc"), QStringLiteral("ONLINE"));
    EXPECT_EQ(field(1, "user_access_desc"), QStringLiteral("SINGLE_USER"));
    EXPECT_EQ(field(1, "state_desc"), QStringLiteral("ONLINE"));
    EXPECT_EQ(field(2, "user_access_desc"), QStringLiteral("null"));
    EXPECT_EQ(field(2, "state_desc"), QStringLiteral("RESTORING"));
    EXPECT_EQ(field(3, "user_access_desc"), QStringLiteral("null"));
    EXPECT_EQ(field(3, "state_desc"), QStringLiteral("null"));
    // One query for all of them.
    EXPECT_EQ(bed.sandbox().countStatementsStartingWith(
                  "SELECT name, user_access_desc, state_desc FROM sys.databases"),
              1);
}

TEST(CliListing, ServersFoundOnTheLoopbackResponder)
{
    CliTestBed bed;
    const CliRun run = bed.run({QStringLiteral("servers")}, std::nullopt);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.trimmed().isEmpty());
    EXPECT_EQ(bed.run({QStringLiteral("servers"), QStringLiteral("extra")}).exitCode, 2);
}

TEST(CliUsage, WrongCommandLinesExitWithTwo)
{
    CliTestBed bed;
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("bogus")},
          QStringList{QStringLiteral("--login")},
          QStringList{QStringLiteral("--frobnicate"), QStringLiteral("databases")},
          QStringList{QStringLiteral("databases"), QStringLiteral("--folder"), QStringLiteral("x")},
          QStringList{QStringLiteral("create"), QStringLiteral("ZT1")}}) {
        const CliRun run = bed.run(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    const CliRun help = bed.run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("backup-all --folder DIR")));
    // Which data folder the run uses, and why.
    EXPECT_TRUE(help.out.contains(QStringLiteral("数据文件夹: ") +
                                  QDir::toNativeSeparators(bed.home().path())))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("由 CORVANE_HOME 指定")));
}

TEST(CliPassword, RefusedOnTheCommandLineWithTheReason)
{
    CliTestBed bed;
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--password"), QStringLiteral("x"),
                      QStringLiteral("databases")},
          QStringList{QStringLiteral("databases"), QStringLiteral("--password=x")}}) {
        const CliRun run = bed.run(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("CORVANE_PASSWORD")));
        EXPECT_TRUE(run.err.contains(QStringLiteral("命令行对本机所有用户可见")));
    }
}

TEST(CliPassword, NeverInTheArgumentListOrAnyOutput)
{
    const QString secret = QStringLiteral("Zq#only-in-env-4417");
    testing::SandboxOptions options;
    options.logins.push_back({"ops", secret.toStdString(), true});
    CliTestBed bed(options);
    bed.createSampleDatabase(QStringLiteral("ZT_A"));
    bed.registerDirectly(QStringLiteral("ZT_A"), QStringLiteral("甲"));
    const QString folder = bed.home().path();
    // The database listing is held for a second, so the argument list of that run is still
    // there to read however loaded the machine is.
    bed.sandbox().runControl("SANDBOX DELAY N'SELECT name FROM sys.databases%' 1000");
    const QList<QStringList> commands = {
        {QStringLiteral("databases")},
        {QStringLiteral("--json"), QStringLiteral("account-sets")},
        {QStringLiteral("backup"), QStringLiteral("甲"), QStringLiteral("--folder"), folder},
        {QStringLiteral("tables"), QStringLiteral("NoSuchDb")},
    };
    int argumentListsSeen = 0;
    for (const QStringList& command : commands) {
        const CliRun run = bed.run(
            QStringList{QStringLiteral("--login"), QStringLiteral("ops")} + command, secret);
        argumentListsSeen += run.commandLine.isEmpty() ? 0 : 1;
        for (const QString& text : {run.commandLine, run.out, run.err})
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
    EXPECT_GT(argumentListsSeen, 0);
    // A wrong password is not echoed either.
    const CliRun wrong =
        bed.run({QStringLiteral("--login"), QStringLiteral("ops"), QStringLiteral("databases")},
                secret + QStringLiteral("x"));
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("18456"))) << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains(secret));
}

TEST(CliPassword, AskedOnTheTerminalWithoutEcho)
{
    CliTestBed bed;
    const CliRun run = bed.runOnTerminal({QStringLiteral("databases")}, {"Sandbox#Pwd1\n"});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("sa 在 (Local) 上的密码: ")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("master")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("Sandbox#Pwd1"))) << run.out.toStdString();

    const CliRun wrong = bed.runOnTerminal({QStringLiteral("databases")}, {"not-it\n"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.out.contains(QStringLiteral("18456")));
    EXPECT_FALSE(wrong.out.contains(QStringLiteral("not-it")));
}

TEST(CliListing, AccountSetsListingFailure)
{
    CliTestBed bed;
    bed.registerDirectly(QStringLiteral("ZT001"), QStringLiteral("甲"));
    bed.sql("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(N'ZT002', NULL)");
    const CliRun run = bed.run({QStringLiteral("account-sets")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("错误号: 94"))) << run.err.toStdString();
}

// Quotes, backslashes (every Windows path) and control characters come back whole from --json.
TEST(CliListing, JsonCarriesQuotesBackslashesAndControlCharacters)
{
    CliTestBed bed;
    ASSERT_TRUE(bed.home().hasBackupLog());
    const QString path = QStringLiteral("D:\\bak\\\"x\"\t\u0001.bak");
    const QString name = QStringLiteral("甲\"公司\"\\\n");
    BackupLogEntry entry;
    entry.filePath = path;
    entry.accountSetName = name;
    entry.databaseName = QStringLiteral("ZT001");
    entry.operatorName = QStringLiteral("sa");
    entry.position = 1;
    entry.setDateTime(QDateTime(QDate(2026, 3, 5), QTime(8, 7, 9)));
    ASSERT_FALSE(BackupLogStore(bed.places().backupLog()).appendBackupLogEntry(entry).error);
    const CliRun log = bed.run({QStringLiteral("--json"), QStringLiteral("backup-log")});
    ASSERT_EQ(log.exitCode, 0) << log.err.toStdString();
    const QJsonObject row = log.json()[QStringLiteral("entries")].toArray().at(0).toObject();
    EXPECT_EQ(row[QStringLiteral("file")].toString(), path);
    EXPECT_EQ(row[QStringLiteral("accountSet")].toString(), name);

    const QString odd = QStringLiteral("ZT\"a\\b");
    bed.createSampleDatabase(odd);
    const CliRun databases = bed.run({QStringLiteral("--json"), QStringLiteral("databases")});
    ASSERT_EQ(databases.exitCode, 0) << databases.err.toStdString();
    EXPECT_TRUE(databases.json()[QStringLiteral("databases")].toArray().contains(QJsonValue(odd)));
    const CliRun tables = bed.run({QStringLiteral("--json"), QStringLiteral("tables"), odd});
    ASSERT_EQ(tables.exitCode, 0) << tables.err.toStdString();
    EXPECT_EQ(tables.json()[QStringLiteral("database")].toString(), odd);
}

// Fills the log with `rows` rows through SQLite itself, in one transaction.
// Streamed element by element, the document is still one JSON document, whole and in order.
TEST(CliListing, ALargeLogAsJsonParsesBackWhole)
{
    CliTestBed bed;
    ASSERT_TRUE(bed.home().hasBackupLog());
    testing::fillBackupLog(bed.places().backupLog(), 5000);
    const CliRun run = bed.run({QStringLiteral("--json"), QStringLiteral("backup-log")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject document = run.json();
    EXPECT_TRUE(document.value(QStringLiteral("ok")).toBool());
    const QJsonArray entries = document.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 5000);
    EXPECT_EQ(entries.first().toObject().value(QStringLiteral("accountSet")).toString(),
              QStringLiteral("账套5000"));
    EXPECT_EQ(entries.last().toObject().value(QStringLiteral("set")).toInt(), 1);
    EXPECT_EQ(entries.last().toObject().value(QStringLiteral("date")).toString(),
              QStringLiteral("2026-12-01 10:20:30"));

    const CliRun text = bed.run({QStringLiteral("backup-log")});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out.count(QLatin1Char('\n')), 5000);
}

// A reader that stops early (`| head -1`) ends the listing quietly: no error text, status 0.
TEST(CliListing, AClosedPipeEndsTheListingQuietly)
{
    CliTestBed bed;
    ASSERT_TRUE(bed.home().hasBackupLog());
    testing::fillBackupLog(bed.places().backupLog(), 100000);
    const CliRun run = bed.runClosingAfterFirstLine({QStringLiteral("backup-log")});
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("100000\t"))) << run.out.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

} // namespace
} // namespace corvane
