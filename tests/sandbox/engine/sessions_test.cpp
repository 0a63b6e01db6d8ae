// Permissions, SANDBOX control statements, restart and several sessions at once.
#include "engine_bed.h"

#include <thread>

namespace sandbox::testing {
namespace {

class Sessions : public EngineFixture
{
};

TEST_F(Sessions, NonSysadminCannotCreateOrDropDatabases)
{
    SessionContext clerk = userSession();
    Recorded r = run(clerk, "CREATE DATABASE [Mine]");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{262});
    EXPECT_EQ(r.firstError()->severity, 14);
    EXPECT_EQ(r.firstError()->text, "CREATE DATABASE permission denied in database 'master'.");
    runOk("CREATE DATABASE [Theirs]");
    EXPECT_EQ(run(clerk, "DROP DATABASE [Theirs]").errors(), std::vector<int32_t>{3701});
    // Reading is allowed.
    EXPECT_EQ(runOk(clerk, "SELECT COUNT(*) FROM sys.databases").result().rows.size(), 1u);
}

TEST_F(Sessions, SandboxStatementsOnlyForTheControlLogin)
{
    const std::vector<std::string> statements = {
        "SANDBOX FAIL NEXT N'SELECT%' ERROR 50001 MESSAGE N'boom'",
        "SANDBOX DELAY N'%' 10",
        "SANDBOX DROP NEXT N'%'",
        "SANDBOX LOGIN DELAY 100",
        "SANDBOX REFUSE CONNECTIONS 100",
        "SANDBOX DAMAGE DATABASE N'master'",
        "SANDBOX CLEAR"};
    for (const auto& s : statements) {
        SCOPED_TRACE(s);
        Recorded r = run(s); // sysadmin, but not the control login
        EXPECT_EQ(r.errors(), std::vector<int32_t>{2812});
        EXPECT_EQ(r.firstError()->text, "Could not find stored procedure 'SANDBOX'.");
    }
    EXPECT_EQ(faults().loginDelay(), 0);
    EXPECT_FALSE(faults().isDamaged("master"));
    SessionContext control = controlSession();
    runOk(control, "SANDBOX LOGIN DELAY 250; SANDBOX DAMAGE DATABASE N'master'; SANDBOX REFUSE "
                   "CONNECTIONS 60000");
    EXPECT_EQ(faults().loginDelay(), 250);
    EXPECT_TRUE(faults().isDamaged("MASTER"));
    EXPECT_TRUE(faults().refusingConnections());
    runOk(control, "SANDBOX CLEAR");
    EXPECT_EQ(faults().loginDelay(), 0);
    EXPECT_FALSE(faults().refusingConnections());
}

TEST_F(Sessions, FailNextHitsOneMatchingStatement)
{
    SessionContext control = controlSession();
    runOk(control, "SANDBOX FAIL NEXT N'insert into log%' ERROR 3201 SEVERITY 16 MESSAGE N'Cannot "
                   "open backup device ''x''.'");
    runOk("CREATE TABLE log (a int)");
    Recorded r = run("SELECT 1; INSERT INTO Log VALUES (1); INSERT INTO log VALUES (2)");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{3201});
    EXPECT_EQ(r.firstError()->text, "Cannot open backup device 'x'.");
    EXPECT_EQ(r.outcome.kind, BatchOutcome::Error);
    ASSERT_EQ(r.dones.size(), 3u);
    EXPECT_EQ(r.dones[1].status, DoneMore | DoneError);
    EXPECT_EQ(intOf(runOk("SELECT COUNT(*) FROM log").scalar()),
              1); // consumed: the second insert ran
}

TEST_F(Sessions, DelayIsCancelledByAttentionAndDropThrows)
{
    SessionContext control = controlSession();
    runOk(control, "SANDBOX DELAY N'SELECT 42' 5000");
    auto sink = std::make_shared<RecordingSink>();
    std::thread cancel([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sink->cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const BatchOutcome outcome = engine().executeBatch(sa(), "SELECT 42", *sink);
    cancel.join();
    EXPECT_EQ(outcome.kind, BatchOutcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(sink->recorded().results.empty());

    runOk(control, "SANDBOX CLEAR; SANDBOX DROP NEXT N'select 7'");
    RecordingSink dropSink;
    EXPECT_THROW(engine().executeBatch(sa(), "SELECT 7", dropSink), DropConnection);
    runOk("SELECT 7"); // consumed
}

TEST_F(Sessions, DropDatabaseInUseAndMissing)
{
    runOk("CREATE DATABASE busy");
    SessionContext other = adminSession(52);
    runOk(other, "USE busy");
    Recorded r = run("DROP DATABASE busy");
    EXPECT_EQ(r.errors(), std::vector<int32_t>{3702});
    EXPECT_EQ(r.firstError()->text,
              "Cannot drop database \"busy\" because it is currently in use.");
    engine().sessionClosed(52);
    runOk("DROP DATABASE busy");
    EXPECT_EQ(run("DROP DATABASE busy").errors(), std::vector<int32_t>{3701});
    EXPECT_EQ(run("CREATE DATABASE master").errors(), std::vector<int32_t>{1801});
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "busy.mdf"));
}

TEST_F(Sessions, RestartKeepsDatabasesTablesAndRows)
{
    runOk("CREATE DATABASE keep; USE keep; CREATE TABLE t (id int PRIMARY KEY, s nvarchar(10)); "
          "INSERT t VALUES (1, N'一'), (2, N'二')");
    runOk(
        "USE master; DROP DATABASE keep; CREATE DATABASE keep2; CREATE TABLE keep2.dbo.x (a int)");
    reopen();
    Recorded r = runOk("SELECT name FROM sys.databases ORDER BY name");
    std::vector<std::string> names;
    for (const auto& row : r.result().rows)
        names.push_back(textOf(row[0]));
    EXPECT_EQ(names, (std::vector<std::string>{"keep2", "master", "model", "msdb", "tempdb"}));
    runOk("CREATE DATABASE keep; USE keep");
    EXPECT_EQ(run("SELECT * FROM t").errors(), std::vector<int32_t>{208}); // a new, empty database
    runOk("CREATE TABLE t (id int)");
    runOk("INSERT t VALUES (5)");
    reopen();
    sa().database = "master";
    EXPECT_EQ(intOf(runOk("SELECT id FROM keep.dbo.t").scalar()), 5);
    EXPECT_TRUE(runOk("SELECT * FROM keep2.dbo.x").result().rows.empty());
}

TEST_F(Sessions, ManySessionsAtOnce)
{
    runOk("CREATE TABLE shared (worker int, n int)");
    constexpr int workers = 6;
    constexpr int inserts = 10;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            SessionContext s = adminSession(100 + w);
            for (int i = 0; i < inserts; ++i) {
                RecordingSink sink;
                const auto o =
                    engine().executeBatch(s,
                                          "INSERT shared VALUES (" + std::to_string(w) + ", " +
                                              std::to_string(i) + "); SELECT COUNT(*) FROM shared",
                                          sink);
                if (o.kind != BatchOutcome::Ok || sink.recorded().results.size() != 1)
                    ++failures;
            }
            engine().sessionClosed(100 + w);
        });
    }
    // A long statement in another session must not hold up the others.
    SessionContext sleeper = adminSession(99);
    std::thread waiting([&] {
        RecordingSink sink;
        engine().executeBatch(sleeper, "WAITFOR DELAY '00:00:01'", sink);
    });
    for (auto& t : threads)
        t.join();
    waiting.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(intOf(runOk("SELECT COUNT(*) FROM shared").scalar()), workers * inserts);
}

} // namespace
} // namespace sandbox::testing
