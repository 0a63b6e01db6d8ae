// Names that try to break out of their quotes: every operation works on them (or fails with the
// server's own error), and the sandbox saw exactly the statements the tool meant to send.
#include "sandbox_fixture.h"

#include "core/check/check_run.h"
#include "core/server/sql_text.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

const QString hostileNames[] = {
    QStringLiteral("O'Neil"),
    QStringLiteral("a]b"),
    QStringLiteral("x]; DROP DATABASE [master]; --"),
    QStringLiteral("semi;colon -- dash"),
    QStringLiteral(" spaced name "),
    QStringLiteral("账套 测试'库"),
    QStringLiteral("%1 %2 arg"),
    QString(128, QLatin1Char('n')),
};

class HostileNames : public SandboxTest, public ::testing::WithParamInterface<QString>
{
};

} // namespace

TEST_P(HostileNames, EveryOperationKeepsTheNameWhole)
{
    const QString name = GetParam();
    // A database name is at most 123 characters when the server makes the log's logical name.
    const QString databaseName = name.left(123);
    const std::string db = utf8(databaseName);
    const std::string object = utf8(name);
    setup("CREATE DATABASE " + bracket(db));
    setup("CREATE SCHEMA " + bracket(object), db);
    setup("CREATE TABLE " + bracket(object) + "." + bracket(object) +
              " ([id] int NOT NULL PRIMARY KEY)",
          db);
    auto server = connectSa();
    const size_t before = toolStatementCount();
    int sent = 0;

    EXPECT_TRUE(server->catalog().listDatabases().contains(databaseName));
    ++sent;
    const auto tables = server->catalog().databaseTables(databaseName);
    ++sent;
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].schema, name);
    EXPECT_EQ(tables[0].name, name);

    server->maintenance().rebuildTableIndexes(databaseName, name, name);
    ++sent;
    server->maintenance().executeInDatabase(databaseName, QStringLiteral("CHECKPOINT"));
    ++sent;
    server->maintenance().checkpointDatabase(databaseName);
    ++sent;
    EXPECT_TRUE(isCatalogCheckClean(server->maintenance().checkCatalog(databaseName)));
    ++sent;
    server->maintenance().shrinkDatabase(databaseName, 10);
    ++sent;

    // The backup file and the new database's files carry the name in their paths as well.
    const ServerPath folder = serverPath(QString()).followedBy(QStringLiteral("/"));
    const ServerPath file = folder.followedBy(name.trimmed() + QStringLiteral(".bak"));
    server->backups().backupDatabase(databaseName, file);
    ++sent;
    const auto files = server->backups().restoreFileListOnly(file);
    ++sent;
    ASSERT_EQ(files.size(), 2u);
    const QString copy = databaseName.left(118) + QStringLiteral("_copy");
    RestoreRequest request;
    request.database = copy;
    request.backupFile = file;
    request.relocations = {
        {files[0].logicalName, folder.followedBy(name.trimmed() + QStringLiteral("_c.mdf"))},
        {files[1].logicalName, folder.followedBy(name.trimmed() + QStringLiteral("_c.ldf"))}};
    server->backups().restoreDatabase(request);
    sent += 1;
    EXPECT_TRUE(server->catalog().listDatabases().contains(copy));
    ++sent;
    EXPECT_EQ(server->catalog().databaseTables(copy).size(), 1u);
    ++sent;

    // Nothing more, nothing split: each call one batch that the server ran as sent.
    std::vector<SandboxProcess::LogEntry> log = toolStatements();
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(before));
    // The restore may switch the session back to master first.
    std::erase_if(log, [](const SandboxProcess::LogEntry& e) { return e.text == "USE [master]"; });
    std::string sentTexts;
    for (const auto& e : log)
        sentTexts += e.text + "\n";
    EXPECT_EQ(log.size(), static_cast<size_t>(sent)) << sentTexts;
    for (const auto& e : log)
        EXPECT_EQ(e.outcome, "ok") << e.text;
    // master and the name's database are still there.
    EXPECT_TRUE(server->catalog().listDatabases().contains(QStringLiteral("master")));
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNames, ::testing::ValuesIn(hostileNames),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return "name" + std::to_string(info.index);
                         });

class OverlongNames : public SandboxTest
{
};

TEST_F(OverlongNames, AreRefusedBeforeAnythingIsSent)
{
    auto server = connectSa();
    const QString tooLong(129, QLatin1Char('x'));
    const size_t before = toolStatementCount();
    EXPECT_THROW(server->catalog().databaseTables(tooLong), InvalidIdentifierError);
    EXPECT_THROW(server->backups().backupDatabase(tooLong, serverPath(QStringLiteral("x.bak"))),
                 InvalidIdentifierError);
    EXPECT_THROW(server->maintenance().rebuildTableIndexes(QStringLiteral("master"),
                                                           QStringLiteral("dbo"), tooLong),
                 InvalidIdentifierError);
    EXPECT_THROW(server->maintenance().shrinkDatabase(tooLong, 10), InvalidIdentifierError);
    EXPECT_THROW(server->maintenance().checkCatalog(tooLong), InvalidIdentifierError);
    EXPECT_THROW(server->maintenance().executeInDatabase(tooLong, QStringLiteral("CHECKPOINT")),
                 InvalidIdentifierError);
    RestoreRequest r;
    r.database = tooLong;
    r.backupFile = serverPath(QStringLiteral("x.bak"));
    EXPECT_THROW(server->backups().restoreDatabase(r), InvalidIdentifierError);
    EXPECT_EQ(toolStatementCount(), before);
}
