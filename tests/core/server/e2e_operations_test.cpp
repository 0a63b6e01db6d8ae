// Every server operation through the public API, with its success and its server errors.
#include "sandbox_fixture.h"

#include "core/check/check_run.h"
#include "core/server/progress_sink.h"
#include "core/server/sql_text.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace corvane;
using namespace corvane::testing;

namespace {

int errorNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ServerError& e) {
        return e.number();
    }
    return 0;
}

bool hasMessage(const ServerMessages& messages, int number)
{
    return std::any_of(messages.begin(), messages.end(),
                       [&](const ServerMessage& m) { return m.number == number; });
}

class Operations : public SandboxTest
{
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        setup("CREATE DATABASE [ZT001]");
        setup("CREATE SCHEMA [acc]", "ZT001");
        setup("CREATE TABLE [dbo].[Voucher] ([id] int NOT NULL PRIMARY KEY, [memo] nvarchar(50) "
              "NULL);"
              "CREATE TABLE [acc].[Voucher] ([id] int NOT NULL PRIMARY KEY);"
              "CREATE INDEX [ix_memo] ON [dbo].[Voucher] ([memo]);"
              "INSERT INTO [dbo].[Voucher] ([id],[memo]) VALUES (1, N'凭证一'), (2, N'two')",
              "ZT001");
        server = connectSa();
    }
    std::unique_ptr<ManagementServer> server;
};

} // namespace

TEST_F(Operations, ConnectedServerReportsNameAndStatus)
{
    EXPECT_EQ(server->connectedServerName(), address());
    EXPECT_EQ(server->serverStatus(), 1);
    ManagementServer unconnected(settings());
    EXPECT_TRUE(unconnected.connectedServerName().isEmpty());
    EXPECT_NE(unconnected.serverStatus(), 1);
    EXPECT_THROW(unconnected.catalog().listDatabases(), ServerError);
}

TEST_F(Operations, ListingsTakeOneBatchEach)
{
    const size_t before = toolStatementCount();
    const QStringList databases = server->catalog().listDatabases();
    ASSERT_GE(databases.size(), 5);
    EXPECT_EQ(databases.front(), QStringLiteral("master"));
    EXPECT_TRUE(databases.contains(QStringLiteral("ZT001")));
    EXPECT_EQ(toolStatementCount(), before + 1);

    const std::vector<TableInfo> tables = server->catalog().databaseTables(QStringLiteral("ZT001"));
    EXPECT_EQ(toolStatementCount(), before + 2);
    const TableInfo dbo{QStringLiteral("dbo"), QStringLiteral("Voucher"), false};
    const TableInfo acc{QStringLiteral("acc"), QStringLiteral("Voucher"), false};
    EXPECT_EQ(std::count(tables.begin(), tables.end(), dbo), 1);
    EXPECT_EQ(std::count(tables.begin(), tables.end(), acc), 1);

    // Three-part names to a missing database: "Invalid object name".
    EXPECT_EQ(errorNumber([&] { server->catalog().databaseTables(QStringLiteral("NoSuchDb")); }),
              208);
}

TEST_F(Operations, DatabaseFilesListsDataThenLogInOneBatch)
{
    const size_t before = toolStatementCount();
    const std::vector<DatabaseFile> files =
        server->databases().databaseFiles(QStringLiteral("ZT001"));
    EXPECT_EQ(toolStatementCount(), before + 1);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].type, QLatin1Char('D'));
    EXPECT_EQ(files[0].logicalName, QStringLiteral("ZT001"));
    EXPECT_TRUE(files[0].physicalName.text().endsWith(QStringLiteral(".mdf")));
    EXPECT_EQ(files[1].type, QLatin1Char('L'));
    EXPECT_EQ(files[1].logicalName, QStringLiteral("ZT001_log"));
    EXPECT_LT(files[0].fileId, files[1].fileId);

    EXPECT_TRUE(server->databases().databaseFiles(QStringLiteral("NoSuchDb")).empty());
}

// The free space under a folder is read through a database file that lies in it, else through
// master's file.
TEST_F(Operations, TheVolumeOfAFolderIsThatOfAFileInIt)
{
    const QString far = dataPath(QStringLiteral("far"));
    ASSERT_TRUE(QDir().mkpath(far));
    const std::string farFolder = QString(far + QLatin1Char('/')).toStdString();
    setup("CREATE DATABASE [Far] ON (NAME = far, FILENAME = " + literal(farFolder + "far.mdf") +
          ") LOG ON (NAME = far_log, FILENAME = " + literal(farFolder + "far_log.ldf") + ")");
    const std::string farId = setup("SELECT DB_ID(N'Far')").rows.at(0).at(0).value();
    const auto volumeStatement = [&] {
        std::string last;
        for (const auto& entry : toolStatements())
            if (entry.text.find("dm_os_volume_stats(") != std::string::npos)
                last = entry.text;
        return last;
    };
    struct Case
    {
        ServerPath folder;
        int masterFileId;
        std::string asked;
    };
    const std::vector<Case> cases = {
        {ServerPath(far + QLatin1Char('/')), 1, "sys.dm_os_volume_stats(" + farId + ", 1)"},
        {ServerPath(far + QLatin1Char('/')), 2, "sys.dm_os_volume_stats(" + farId + ", 1)"},
        {serverPath(QStringLiteral("empty/")), 2, "sys.dm_os_volume_stats(DB_ID(N'master'), 2)"},
        {ServerPath(), 1, "sys.dm_os_volume_stats(DB_ID(N'master'), 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.text().toStdString());
        const std::optional<VolumeSpace> volume =
            server->catalog().volumeOfFolder(c.folder, c.masterFileId);
        ASSERT_TRUE(volume.has_value());
        EXPECT_GT(volume->availableBytes, 0);
        EXPECT_FALSE(volume->mountPoint.isEmpty());
        EXPECT_NE(volumeStatement().find(c.asked), std::string::npos) << volumeStatement();
    }
    sandbox().runControl("SANDBOX VOLUME FREE 12345");
    EXPECT_EQ(
        server->catalog().volumeOfFolder(ServerPath(far + QLatin1Char('/')), 1)->availableBytes,
        12345);
}

TEST_F(Operations, ExecuteInDatabaseRunsThereAndReportsServerErrors)
{
    server->maintenance().executeInDatabase(QStringLiteral("ZT001"),
                                            QStringLiteral("CREATE TABLE [Made] ([x] int NULL)"));
    const auto tables = server->catalog().databaseTables(QStringLiteral("ZT001"));
    EXPECT_TRUE(std::any_of(tables.begin(), tables.end(),
                            [](const TableInfo& t) { return t.name == QStringLiteral("Made"); }));
    try {
        server->maintenance().executeInDatabase(QStringLiteral("ZT001"),
                                                QStringLiteral("SELEC nonsense"));
        FAIL() << "expected a syntax error";
    } catch (const ServerError& e) {
        EXPECT_EQ(e.number(), 102);
        EXPECT_TRUE(errorText(e.error()).endsWith(QStringLiteral("\r\n102")));
    }
    EXPECT_EQ(errorNumber([&] {
                  server->maintenance().executeInDatabase(QStringLiteral("NoSuchDb"),
                                                          QStringLiteral("CHECKPOINT"));
              }),
              911);
}

TEST_F(Operations, AStatementHoldingNulIsNotSentCutShort)
{
    // The driver would end the text at the NUL and send the rest as a statement of its own.
    const QString text =
        QStringLiteral("SELECT 1 AS [a") + QChar(u'\0') + QStringLiteral("b] -- tail");
    try {
        server->maintenance().executeInDatabase(QStringLiteral("ZT001"), text);
        FAIL() << "a statement holding NUL was taken";
    } catch (const ServerError& e) {
        EXPECT_EQ(e.error().description,
                  QStringLiteral("语句中含有空字符 (NUL), 没有发送到服务器"));
    }
    for (const auto& statement : toolStatements())
        EXPECT_EQ(statement.text.find("SELECT 1 AS [a"), std::string::npos) << statement.text;
    // The connection is still usable.
    server->maintenance().executeInDatabase(QStringLiteral("ZT001"), QStringLiteral("CHECKPOINT"));
}

TEST_F(Operations, BackupAppendsSetsWithProgressAndTheFileDescribesThem)
{
    const ServerPath file = serverPath(QStringLiteral("ZT001_1224010203.bak"));
    ProgressSink sink;
    QSignalSpy percents(&sink, &ProgressSink::percentChanged);
    const ServerMessages first =
        server->backups().backupDatabase(QStringLiteral("ZT001"), file, &sink);
    EXPECT_TRUE(hasMessage(first, 3014));
    EXPECT_EQ(sink.lastPercent(), 100);
    QCoreApplication::processEvents();
    // The final 100 is sent anyway: progress means values before it.
    ASSERT_GE(percents.count(), 2);
    const int firstPercent = percents.front().front().toInt();
    EXPECT_GT(firstPercent, 0);
    EXPECT_LT(firstPercent, 100);
    server->backups().backupDatabase(QStringLiteral("ZT001"), file);

    const std::vector<BackupSetHeader> headers = server->backups().restoreHeaderOnly(file);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].position, 1);
    EXPECT_EQ(headers[1].position, 2);
    EXPECT_EQ(headers[1].databaseName, QStringLiteral("ZT001"));
    EXPECT_TRUE(headers[1].backupStartDate.isValid());
    EXPECT_TRUE(headers[1].backupFinishDate.isValid());

    const std::vector<BackupFileEntry> files = server->backups().restoreFileListOnly(file, 2);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].type, QLatin1Char('D'));
    EXPECT_EQ(files[1].type, QLatin1Char('L'));
    EXPECT_FALSE(files[0].logicalName.isEmpty());
    EXPECT_FALSE(files[0].physicalName.isEmpty());

    EXPECT_TRUE(hasMessage(server->backups().restoreVerifyOnly(file, 2), 3262));
    // A set beyond the last one is the server's error, not an empty list.
    EXPECT_NE(errorNumber([&] { server->backups().restoreFileListOnly(file, 3); }), 0);
}

TEST_F(Operations, BackupToAPathThatCannotBeWrittenGivesTheCauseFirst)
{
    try {
        server->backups().backupDatabase(QStringLiteral("ZT001"),
                                         serverPath(QStringLiteral("no/such/dir/x.bak")));
        FAIL() << "expected 3201";
    } catch (const ServerError& e) {
        EXPECT_EQ(e.number(), 3201);
        EXPECT_TRUE(hasMessage(e.messages(), 3013));
        EXPECT_TRUE(e.description().contains(QStringLiteral("\r\n")));
    }
    EXPECT_EQ(errorNumber([&] {
                  server->backups().backupDatabase(QStringLiteral("NoSuchDb"),
                                                   serverPath(QStringLiteral("y.bak")));
              }),
              911);
}

TEST_F(Operations, RestoreIntoANewNameWithRelocationsHoldsTheData)
{
    const ServerPath file = serverPath(QStringLiteral("zt.bak"));
    server->backups().backupDatabase(QStringLiteral("ZT001"), file);
    const auto files = server->backups().restoreFileListOnly(file);
    ASSERT_EQ(files.size(), 2u);

    RestoreRequest request;
    request.database = QStringLiteral("ZT002");
    request.backupFile = file;
    // Without MOVE the files would go where ZT001's are: 1834 + 3156 per file, 3013 last.
    try {
        server->backups().restoreDatabase(request);
        FAIL() << "expected the files to be in use";
    } catch (const ServerError& e) {
        EXPECT_EQ(e.number(), 1834);
        EXPECT_TRUE(hasMessage(e.messages(), 3156));
        EXPECT_EQ(e.messages().back().number, 3013);
    }
    request.relocations = {{files[0].logicalName, serverPath(QStringLiteral("ZT002.mdf"))},
                           {files[1].logicalName, serverPath(QStringLiteral("ZT002_log.ldf"))}};
    ProgressSink sink;
    server->backups().restoreDatabase(request, &sink);
    EXPECT_EQ(sink.lastPercent(), 100);
    const TestResult rows = setup("SELECT [memo] FROM [dbo].[Voucher] ORDER BY [id]", "ZT002");
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0][0], std::optional<std::string>("凭证一"));

    // Over an existing database of another name: 3154 without REPLACE, restored with it.
    setup("CREATE DATABASE [Other]");
    RestoreRequest over = request;
    over.database = QStringLiteral("Other");
    over.relocations.clear();
    EXPECT_EQ(errorNumber([&] { server->backups().restoreDatabase(over); }), 3154);

    RestoreRequest badMove = request;
    badMove.database = QStringLiteral("ZT003");
    badMove.relocations = {{QStringLiteral("NoSuchLogical"), serverPath(QStringLiteral("a.mdf"))}};
    EXPECT_EQ(errorNumber([&] { server->backups().restoreDatabase(badMove); }), 3234);

    RestoreRequest missing = request;
    missing.database = QStringLiteral("ZT004");
    missing.backupFile = serverPath(QStringLiteral("missing.bak"));
    EXPECT_EQ(errorNumber([&] { server->backups().restoreDatabase(missing); }), 3201);
}

TEST_F(Operations, RestoreReplaceOverwritesTheSameDatabase)
{
    const ServerPath file = serverPath(QStringLiteral("zt.bak"));
    server->backups().backupDatabase(QStringLiteral("ZT001"), file);
    setup("DELETE FROM [dbo].[Voucher]", "ZT001");
    RestoreRequest request;
    request.database = QStringLiteral("ZT001");
    request.backupFile = file;
    request.replace = true;
    server->backups().restoreDatabase(request);
    EXPECT_EQ(setup("SELECT COUNT(*) FROM [dbo].[Voucher]", "ZT001").rows[0][0],
              std::optional<std::string>("2"));
}

TEST_F(Operations, AttachReportsTheServersErrors)
{
    EXPECT_EQ(errorNumber([&] {
                  server->databases().attachDatabase(QStringLiteral("ZT009"),
                                                     serverPath(QStringLiteral("none.mdf")),
                                                     serverPath(QStringLiteral("none_log.ldf")));
              }),
              5120);
    EXPECT_EQ(errorNumber([&] {
                  server->databases().attachDatabase(QStringLiteral("ZT001"),
                                                     serverPath(QStringLiteral("none.mdf")),
                                                     serverPath(QStringLiteral("none_log.ldf")));
              }),
              1801);
}

TEST_F(Operations, RebuildShrinkCheckAndCheckpoint)
{
    ProgressSink steps;
    QSignalSpy stepSpy(&steps, &ProgressSink::stepReported);
    server->maintenance().rebuildTableIndexes(QStringLiteral("ZT001"), QStringLiteral("dbo"),
                                              QStringLiteral("Voucher"), &steps);
    QCoreApplication::processEvents();
    EXPECT_GE(stepSpy.count(), 1);
    EXPECT_EQ(errorNumber([&] {
                  server->maintenance().rebuildTableIndexes(QStringLiteral("ZT001"),
                                                            QStringLiteral("dbo"),
                                                            QStringLiteral("NoSuchTable"));
              }),
              1088);

    const ServerMessages shrink = server->maintenance().shrinkDatabase(QStringLiteral("ZT001"), 10);
    EXPECT_TRUE(std::any_of(shrink.begin(), shrink.end(), [](const ServerMessage& m) {
        return m.number == 2528;
    })) << joinMessageTexts(shrink).toStdString();

    const ServerMessages clean = server->maintenance().checkCatalog(QStringLiteral("ZT001"));
    EXPECT_TRUE(isCatalogCheckClean(clean)) << joinMessageTexts(clean).toStdString();
    sandbox().runControl("SANDBOX DAMAGE DATABASE N'ZT001'");
    ServerMessages damaged;
    try {
        damaged = server->maintenance().checkCatalog(QStringLiteral("ZT001"));
    } catch (const ServerError& e) {
        damaged = e.messages();
    }
    EXPECT_FALSE(isCatalogCheckClean(damaged));
    EXPECT_GT(damaged.size(), 1u);

    server->maintenance().checkpointDatabase(QStringLiteral("ZT001"));
    EXPECT_EQ(
        errorNumber([&] { server->maintenance().checkpointDatabase(QStringLiteral("NoSuchDb")); }),
        911);
    EXPECT_EQ(errorNumber([&] { server->maintenance().checkCatalog(QStringLiteral("NoSuchDb")); }),
              2520);
}

TEST_F(Operations, RestoreWorksAfterTheConnectionWasUsedInTheDatabase)
{
    const ServerPath file = serverPath(QStringLiteral("zt.bak"));
    server->backups().backupDatabase(QStringLiteral("ZT001"), file);
    server->maintenance().checkpointDatabase(
        QStringLiteral("ZT001")); // leaves the session in ZT001
    RestoreRequest request;
    request.database = QStringLiteral("ZT001");
    request.backupFile = file;
    request.replace = true;
    EXPECT_NO_THROW(server->backups().restoreDatabase(request));
}

class LimitedLogin : public SandboxTest
{
protected:
    SandboxOptions sandboxOptions() const override
    {
        SandboxOptions o = SandboxTest::sandboxOptions();
        o.logins.push_back({"clerk", "Clerk#1", false});
        return o;
    }
};

TEST_F(LimitedLogin, WithoutViewServerStateNoVolumeIsKnown)
{
    ManagementServer server(settings());
    server.connectServer(address(), QStringLiteral("clerk"), QStringLiteral("Clerk#1"));
    EXPECT_FALSE(server.catalog().volumeOfFolder(ServerPath(), 1).has_value());
    EXPECT_FALSE(server.databases().canViewServerState());
    EXPECT_TRUE(connectSa()->databases().canViewServerState());
}

TEST_F(LimitedLogin, MaintenanceWithoutPermissionGivesThePermissionError)
{
    setup("CREATE DATABASE [ZT001]");
    ManagementServer server(settings());
    server.connectServer(address(), QStringLiteral("clerk"), QStringLiteral("Clerk#1"));
    try {
        server.backups().backupDatabase(QStringLiteral("ZT001"),
                                        serverPath(QStringLiteral("x.bak")));
        FAIL() << "expected a permission error";
    } catch (const ServerError& e) {
        EXPECT_EQ(e.number(), 262);
    }
}

TEST_F(Operations, AttachAPairOfFilesReturnsTheServersMessages)
{
    // Files of a database that is not attached: copies made while the server is stopped.
    const auto files = [&] {
        const ServerPath file = serverPath(QStringLiteral("zt.bak"));
        server->backups().backupDatabase(QStringLiteral("ZT001"), file);
        return server->backups().restoreFileListOnly(file);
    }();
    ASSERT_EQ(files.size(), 2u);
    server.reset();
    sandbox().stop();
    const ServerPath data = serverPath(QStringLiteral("attach_me.mdf"));
    const ServerPath log = serverPath(QStringLiteral("attach_me_log.ldf"));
    ASSERT_TRUE(
        QFile::copy(files[0].physicalName.sameFileOnThisMachine(), data.sameFileOnThisMachine()));
    ASSERT_TRUE(
        QFile::copy(files[1].physicalName.sameFileOnThisMachine(), log.sameFileOnThisMachine()));
    sandbox().start();
    server = connectSa();
    try {
        const QString text =
            server->databases().attachDatabase(QStringLiteral("ZT_附加"), data, log);
        (void)text; // informational messages, if the server sends any
        EXPECT_TRUE(server->catalog().listDatabases().contains(QStringLiteral("ZT_附加")));
        EXPECT_EQ(setup("SELECT COUNT(*) FROM [dbo].[Voucher]", "ZT_附加").rows.at(0).at(0),
                  std::optional<std::string>("2"));
    } catch (const ServerError& e) {
        // The same files as ZT001's database: a server may refuse the pair as a duplicate.
        ADD_FAILURE() << errorText(e.error()).toStdString();
    }
}

TEST_F(Operations, BackupIntoAMissingFolderIsTheServersError)
{
    try {
        server->backups().backupDatabase(QStringLiteral("ZT001"),
                                         serverPath(QStringLiteral("no/such/dir/x.bak")));
        FAIL() << "expected the error to reach the caller";
    } catch (const ServerError& e) {
        EXPECT_EQ(e.number(), 3201);
    }
}
