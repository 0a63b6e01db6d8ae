// The listings the dialogs and the command line read: a failure, or a stop, comes back in the
// outcome with what was read before it.
#include "sandbox_fixture.h"

#include "core/server/connection_string.h"
#include "core/server/connection_target.h"
#include "core/server/odbc_connection.h"
#include "core/server/result_reading.h"
#include "core/session/server_listings.h"
#include "core/session/server_session.h"

#include <stop_token>

using namespace corvane;
using namespace corvane::testing;

namespace {

class Listings : public SandboxTest
{
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        session = newSession();
        ASSERT_TRUE(session->tryConnect(address(), QStringLiteral("sa"), saPassword));
    }
    std::unique_ptr<ServerSession> session;
};

} // namespace

TEST_F(Listings, ADatabaseIsFoundAsTheServerSpellsItOrNotAtAll)
{
    setup("CREATE DATABASE [Zt_Case]");
    const DatabaseLookup found = lookUpDatabase(*session, QStringLiteral("ZT_CASE"));
    ASSERT_TRUE(found.outcome.succeeded());
    EXPECT_EQ(found.databaseName, std::optional<QString>(QStringLiteral("Zt_Case")));
    const DatabaseLookup absent = lookUpDatabase(*session, QStringLiteral("ZT_NONE"));
    EXPECT_TRUE(absent.outcome.succeeded());
    EXPECT_FALSE(absent.databaseName.has_value());
}

TEST_F(Listings, TablesOfAMissingDatabaseFailWithTheServersError)
{
    const TableList tables = listTables(*session, QStringLiteral("ZT_NONE"));
    ASSERT_TRUE(tables.outcome.failed());
    EXPECT_NE(tables.outcome.error->number, 0);
    EXPECT_TRUE(tables.tables.empty());
    setup("CREATE DATABASE [ZT001]");
    setup("CREATE TABLE [dbo].[T1] ([id] int NOT NULL)", "ZT001");
    const TableList present = listTables(*session, QStringLiteral("ZT001"));
    ASSERT_TRUE(present.outcome.succeeded());
    ASSERT_EQ(present.tables.size(), 1u);
    EXPECT_EQ(present.tables.front().name, QStringLiteral("T1"));
}

TEST_F(Listings, AStopRequestedBeforehandEndsTheListingAsStopped)
{
    std::stop_source stop;
    stop.request_stop();
    int names = 0;
    const Outcome listed =
        streamDatabases(*session, stop.get_token(), [&](const QString&) { ++names; });
    EXPECT_TRUE(listed.stopped());
    EXPECT_EQ(names, 0);
    // The connection takes statements again once the listing is over.
    EXPECT_TRUE(streamDatabases(*session, {}, [&](const QString&) { ++names; }).succeeded());
    EXPECT_GT(names, 0);
}

TEST_F(Listings, AFileThatIsNoBackupFailsBeforeAnySet)
{
    const BackupFileListing listing =
        listBackupFile(*session, serverPath(QStringLiteral("missing.bak")), {});
    ASSERT_TRUE(listing.outcome.failed());
    EXPECT_TRUE(listing.sets.empty());
    EXPECT_TRUE(listing.files.empty());
}

TEST_F(Listings, EverySetOfABackupFileComesWithItsFiles)
{
    setup("CREATE DATABASE [ZT001]");
    const ServerPath file = serverPath(QStringLiteral("two.bak"));
    ServerSession& s = *session;
    s.server()->backups().backupDatabase(QStringLiteral("ZT001"), file);
    s.server()->backups().backupDatabase(QStringLiteral("ZT001"), file);
    const BackupFileListing listing = listBackupFile(s, file, {});
    ASSERT_TRUE(listing.outcome.succeeded());
    ASSERT_EQ(listing.sets.size(), 2u);
    ASSERT_EQ(listing.files.size(), 2u);
    EXPECT_EQ(listing.sets[1].position, 2);
    EXPECT_EQ(listing.files[1].size(), 2u);
}

// The legacy "SQL Server" driver hands datetime2 and datetimeoffset over as nvarchar: the same
// instant read from a datetime column and from its text, through the real driver.
TEST_F(Listings, ADateTimeArrivingAsTextReadsAsTheSameInstant)
{
    OdbcConnection connection;
    connection.connect(buildConnectionString(resolveConnectionTarget(
                           address(), QStringLiteral("sa"), saPassword, settings())),
                       10);
    const StatementResult result =
        connection.query(QStringLiteral("SELECT %1 AS d, CONVERT(nvarchar(30), %1, 121) AS t, "
                                        "CONVERT(nvarchar(30), %1, 121) + N'4567' AS t7, "
                                        "CONVERT(nvarchar(30), %1, 121) + N'4567 +08:00' AS tz")
                             .arg(QStringLiteral("CAST('2024-02-29T23:59:58.997' AS datetime)")),
                         10);
    const ResultSet& set = firstResultSet(result);
    ASSERT_EQ(set.rows.size(), 1u);
    const auto& row = set.rows.front();
    const QDateTime expected(QDate(2024, 2, 29), QTime(23, 59, 58, 997));
    EXPECT_EQ(parseServerDateTime(row[0]), expected) << optionalText(row[0]).toStdString();
    EXPECT_EQ(parseServerDateTime(row[1]), expected) << optionalText(row[1]).toStdString();
    EXPECT_EQ(parseServerDateTime(row[2]), expected) << optionalText(row[2]).toStdString();
    EXPECT_EQ(parseServerDateTime(row[3]),
              QDateTime(expected.date(), expected.time(), Qt::OffsetFromUTC, 8 * 3600));

    // The server's clock, written back in the form every DATEFORMAT reads, is taken back.
    const std::unique_ptr<ManagementServer> server = connectSa();
    const QString clock = server->restoreHistory().serverClock();
    EXPECT_TRUE(clock.contains(QLatin1Char('T'))) << clock.toStdString();
    EXPECT_TRUE(parseServerDateTime(clock).isValid());
    EXPECT_FALSE(server->restoreHistory().restoreSince(QStringLiteral("master"), clock));
}
