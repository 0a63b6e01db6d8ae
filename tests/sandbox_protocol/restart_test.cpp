// Stopping with SIGTERM writes everything; a restart on the same directory finds it again.
#include "sandbox_process.h"
#include "test_connection.h"

#include <gtest/gtest.h>

using namespace corvane::testing;

TEST(SandboxRestart, DataSurvivesAStopAndTheExitCodeIsZero)
{
    SandboxProcess sandbox;
    {
        TestConnection c(sandbox.connectionString("sa", sandbox.options().saPassword));
        ASSERT_TRUE(c.connected());
        ASSERT_TRUE(c.execute("CREATE DATABASE [Kept]").ok);
        ASSERT_TRUE(
            c.execute("USE [Kept]\nCREATE TABLE dbo.T (id int NOT NULL, name nvarchar(20) NULL)\n"
                      "INSERT INTO dbo.T VALUES (1, N'账套'), (2, NULL)")
                .ok);
        // The connection is still open when the stop arrives.
        const int port = sandbox.port();
        sandbox.stop();
        EXPECT_EQ(sandbox.lastExitCode(), 0);
        sandbox.start();
        EXPECT_EQ(sandbox.port(), port) << "the restart keeps the port when it is free";
    }
    TestConnection c(sandbox.connectionString("sa", sandbox.options().saPassword, "Kept"));
    ASSERT_TRUE(c.connected());
    const TestResult r = c.execute("SELECT id, name FROM dbo.T ORDER BY id");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][1], "账套");
    EXPECT_FALSE(r.rows[1][1].has_value());
}
