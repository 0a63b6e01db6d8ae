// Logging on through unixODBC + FreeTDS: success, the failures a client sees, and the
// initial database of the connection string.
#include "sandbox_process.h"
#include "test_connection.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane::testing;

namespace {

std::string firstText(const std::vector<TestDiag>& diags)
{
    return diags.empty() ? std::string("(no diagnostics)")
                         : diags[0].sqlState + " " + diags[0].text;
}

} // namespace

TEST(SandboxLogin, LoginsOfEveryKindLogOnAndSeeTheirRole)
{
    SandboxOptions options;
    options.logins = {{"clerk", "Clerk#1", false}, {"admin2", "Adm;n}2", true}};
    SandboxProcess sandbox(options);
    struct Case
    {
        std::string login, password, expectedRole;
    } cases[] = {
        {"sa", options.saPassword, "1"},
        {"SA", options.saPassword, "1"}, // login names ignore case
        {"clerk", "Clerk#1", "0"},
        {"admin2", "Adm;n}2", "1"}, // braced in the connection string
        {"sandbox_control", options.controlPassword, "1"},
    };
    for (const Case& c : cases) {
        TestConnection connection(sandbox.connectionString(c.login, c.password));
        ASSERT_TRUE(connection.connected())
            << c.login << ": " << firstText(connection.connectErrors());
        const TestResult r = connection.execute(
            "SELECT 1 AS one, SUSER_SNAME() AS who, IS_SRVROLEMEMBER('sysadmin') AS admin");
        ASSERT_TRUE(r.ok) << c.login << ": " << firstText(r.messages);
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.columns, (std::vector<std::string>{"one", "who", "admin"}));
        EXPECT_EQ(r.rows[0][0], "1");
        EXPECT_EQ(r.rows[0][2], c.expectedRole) << c.login;
    }
}

TEST(SandboxLogin, RejectedLogonsReport18456AndNoConnection)
{
    SandboxOptions options;
    options.controlPassword.clear(); // without it there is no control login at all
    SandboxProcess sandbox(options);
    struct Case
    {
        std::string login, password;
    } cases[] = {
        {"sa", "wrong"},
        {"sa", options.saPassword + " "},
        {"sa", ""},
        {"nobody", options.saPassword},
        {"sandbox_control", "Control#Pwd1"},
    };
    for (const Case& c : cases) {
        TestConnection connection(sandbox.connectionString(c.login, c.password));
        EXPECT_FALSE(connection.connected()) << c.login;
        const auto errors = connection.connectErrors();
        ASSERT_GE(errors.size(), 2u) << c.login;
        EXPECT_EQ(errors[0].sqlState, "42000");
        EXPECT_EQ(errors[0].native, 18456);
        EXPECT_EQ(errors[0].text, "[FreeTDS][SQL Server]Login failed for user '" + c.login + "'.");
        EXPECT_EQ(errors.back().sqlState, "08001");
        for (const TestDiag& d : errors) {
            if (!c.password.empty()) {
                EXPECT_EQ(d.text.find(c.password), std::string::npos) << "password in a message";
            }
        }
    }
}

TEST(SandboxLogin, InitialDatabaseFromTheConnectionString)
{
    SandboxProcess sandbox;
    {
        TestConnection connection(
            sandbox.connectionString("sa", sandbox.options().saPassword, "tempdb"));
        ASSERT_TRUE(connection.connected()) << firstText(connection.connectErrors());
        const TestResult r = connection.execute("SELECT DB_NAME() AS db");
        ASSERT_TRUE(r.ok) << firstText(r.messages);
        EXPECT_EQ(r.rows.at(0).at(0), "tempdb");
    }
    TestConnection missing(
        sandbox.connectionString("sa", sandbox.options().saPassword, "NoSuchDb"));
    EXPECT_FALSE(missing.connected());
    const auto errors = missing.connectErrors();
    bool saw4060 = false, saw18456 = false;
    for (const TestDiag& d : errors) {
        if (d.native == 4060) {
            saw4060 = true;
            EXPECT_EQ(d.text, "[FreeTDS][SQL Server]Cannot open database \"NoSuchDb\" requested by "
                              "the login. The login failed.");
        }
        saw18456 = saw18456 || d.native == 18456;
    }
    EXPECT_TRUE(saw4060) << firstText(errors);
    EXPECT_TRUE(saw18456);
}

TEST(SandboxLogin, AnInitialDatabaseTheLoginMayNotEnterFailsTheLogin)
{
    SandboxOptions options;
    options.logins = {{"clerk", "Clerk#1", false}, {"cashier", "Cash#1", false}};
    SandboxProcess sandbox(options);
    {
        TestConnection sa(sandbox.connectionString("sa", options.saPassword));
        ASSERT_TRUE(sa.connected()) << firstText(sa.connectErrors());
        const TestResult r = sa.execute("CREATE DATABASE [ZT001]; USE [ZT001]; "
                                        "CREATE USER [cashier] FOR LOGIN [cashier]; "
                                        "CREATE DATABASE [ZT002]; USE [ZT002]; "
                                        "GRANT CONNECT TO guest; USE master");
        ASSERT_TRUE(r.ok) << firstText(r.messages);
        // Users map to the server's own logins only.
        const TestResult ghost = sa.execute("USE [ZT001]; CREATE USER [ghost]; USE master");
        EXPECT_TRUE(ghost.hasMessage(15007)) << ghost.describe();
    }
    struct Case
    {
        std::string login, password, database;
        bool admitted;
    } cases[] = {
        {"cashier", "Cash#1", "ZT001", true},
        {"clerk", "Clerk#1", "tempdb", true},
        {"clerk", "Clerk#1", "ZT001", false},
        {"clerk", "Clerk#1", "ZT002", true}, // as guest, granted CONNECT there
        {"sa", options.saPassword, "ZT001", true},
    };
    for (const Case& c : cases) {
        TestConnection connection(sandbox.connectionString(c.login, c.password, c.database));
        const std::string where = c.login + " -> " + c.database;
        if (c.admitted) {
            ASSERT_TRUE(connection.connected())
                << where << ": " << firstText(connection.connectErrors());
            const TestResult r = connection.execute("SELECT DB_NAME() AS db");
            ASSERT_TRUE(r.ok) << where;
            EXPECT_EQ(r.rows.at(0).at(0), c.database);
            continue;
        }
        EXPECT_FALSE(connection.connected()) << where;
        std::vector<int> natives;
        for (const TestDiag& d : connection.connectErrors()) {
            if (d.native != 0)
                natives.push_back(d.native);
            if (d.native == 4060) {
                EXPECT_EQ(d.text, "[FreeTDS][SQL Server]Cannot open database \"ZT001\" requested "
                                  "by the login. The login failed.");
            }
        }
        std::sort(natives.begin(), natives.end()); // the driver may list them either way
        EXPECT_EQ(natives, (std::vector<int>{4060, 18456})) << where;
    }
}

TEST(SandboxLogin, OlderTdsVersionsAndEncryptionDemands)
{
    SandboxProcess sandbox;
    // Every version with every encryption setting: TLS for nothing, the login, or everything.
    for (const std::string version : {"7.1", "7.2", "7.3", "auto"}) {
        for (const std::string encryption : {"off", "request", "require"}) {
            const std::string where = version + ", Encryption=" + encryption;
            std::string connection =
                sandbox.connectionString("sa", sandbox.options().saPassword, "master", encryption);
            connection.replace(connection.find("TDS_Version=7.4"), 15, "TDS_Version=" + version);
            TestConnection c(connection);
            ASSERT_TRUE(c.connected()) << where << ": " << firstText(c.connectErrors());
            const TestResult r = c.execute("SELECT N'账套' AS t, 5 AS n");
            ASSERT_TRUE(r.ok) << where;
            EXPECT_EQ(r.rows.at(0).at(0), "账套") << where;
        }
    }
    // A server without TLS: a client that insists on it cannot log on.
    SandboxOptions plain;
    plain.extraArguments = {"--tls", "off"};
    SandboxProcess withoutTls(plain);
    TestConnection encrypted(
        withoutTls.connectionString("sa", plain.saPassword, "master", "require"));
    EXPECT_FALSE(encrypted.connected());
    EXPECT_EQ(encrypted.connectErrors().empty() ? "" : encrypted.connectErrors().front().sqlState,
              "08001");
}
