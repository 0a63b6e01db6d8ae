// Who may enter a database: sysadmin logins always, other logins through a user of theirs
// (CREATE USER) or as guest where guest may connect (master, tempdb, msdb); 916 otherwise.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

using namespace sandbox::testing;

namespace {

std::string denied(const std::string& login, const std::string& database)
{
    std::string s = "The server principal \"";
    s += login;
    s += "\" is not able to access the database \"";
    s += database;
    s += "\" under the current security context.";
    return s;
}

class DatabaseAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createSampleDatabase(h, "Shop");
        h.runOk("CREATE DATABASE [Ledger]");
        h.runOk("USE [Ledger]; CREATE USER [shop_clerk] FOR LOGIN [cashier]; "
                "CREATE USER [auditor]; USE master");
    }
    std::string databaseOf(sandbox::SessionContext& s)
    {
        return h.runOk(s, "SELECT DB_NAME() AS d").results.at(0).text(0, "d");
    }
    EngineBed h;
};

TEST_F(DatabaseAccessTest, UseAdmitsSysadminUsersAndGuestAndRefusesEveryoneElseWith916)
{
    struct Case
    {
        std::string login;
        bool sysadmin;
        std::string database;
        bool admitted;
    };
    const std::vector<Case> cases = {
        {"clerk", false, "master", true}, // guest
        {"clerk", false, "tempdb", true},   {"clerk", false, "msdb", true},
        {"clerk", false, "model", false}, // guest's CONNECT revoked
        {"clerk", false, "Shop", false},    {"clerk", false, "Ledger", false},
        {"cashier", false, "Ledger", true}, // through a user of another name
        {"CASHIER", false, "Ledger", true}, // logins compare as the collation does
        {"auditor", false, "Ledger", true}, // CREATE USER without LOGIN: the login of its name
        {"cashier", false, "Shop", false},  // a user elsewhere gives nothing here
        {"admin2", true, "Shop", true},     // sysadmin is dbo everywhere
        {"admin2", true, "model", true},
    };
    for (const auto& c : cases) {
        auto& s = h.newSession(c.login, c.sysadmin);
        const auto r = h.run(s, "USE " + bracket(c.database));
        const std::string where = c.login + " -> " + c.database;
        if (c.admitted) {
            EXPECT_TRUE(r.ok()) << where << r.describe();
            EXPECT_EQ(databaseOf(s), c.database) << where;
            continue;
        }
        ASSERT_EQ(r.numbers(), std::vector<int>{916}) << where << r.describe();
        EXPECT_EQ(r.messages[0].severity, 14);
        EXPECT_EQ(r.messages[0].text, denied(c.login, c.database));
        EXPECT_EQ(databaseOf(s), "master") << where; // the session stays where it was
    }
}

TEST_F(DatabaseAccessTest, UsersComeAndGoAndTravelWithTheDatabase)
{
    auto& clerk = h.newSession("clerk", false);
    h.runOk("USE [Shop]; CREATE USER [clerk] FOR LOGIN [clerk]; USE master");
    h.runOk(clerk, "USE [Shop]; USE master");

    // Kept across a restart of the instance.
    h.reopen();
    auto& again = h.newSession("clerk", false);
    h.runOk(again, "USE [Shop]; USE master");

    // A backup carries its users: the copy restored under another name admits the clerk too.
    const std::string bak = (h.root() / "shop.bak").string();
    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
    const auto files = h.runOk("RESTORE FILELISTONLY FROM DISK = " + literal(bak));
    h.runOk("RESTORE DATABASE [ShopCopy] FROM DISK = " + literal(bak) + " WITH MOVE " +
            literal(files.results.at(0).text(0, "LogicalName")) + " TO " +
            literal((h.root() / "copy.mdf").string()) + ", MOVE " +
            literal(files.results.at(0).text(1, "LogicalName")) + " TO " +
            literal((h.root() / "copy_log.ldf").string()));
    h.runOk(again, "USE [ShopCopy]; USE master");

    h.runOk("USE [Shop]; DROP USER [clerk]; USE master");
    EXPECT_EQ(h.run(again, "USE [Shop]").numbers(), std::vector<int>{916});
}

TEST_F(DatabaseAccessTest, CreateAndDropUserRefuseWhatSqlServerRefuses)
{
    auto& clerk = h.newSession("clerk", false);
    h.runOk(clerk, "USE tempdb");
    struct Case
    {
        sandbox::SessionContext* session;
        std::string sql;
        int number;
        std::string text;
    };
    const std::vector<Case> cases = {
        {&h.sa(), "CREATE USER [SHOP_CLERK] FOR LOGIN [other]", 15023,
         "User, group, or role 'SHOP_CLERK' already exists in the current database."},
        {&h.sa(), "CREATE USER [guest]", 15023,
         "User, group, or role 'guest' already exists in the current database."},
        {&h.sa(), "CREATE USER [second] FROM LOGIN [Cashier]", 15063,
         "The login already has an account under a different user name."},
        {&h.sa(), "DROP USER [nobody]", 15151,
         "Cannot drop the user 'nobody', because it does not exist or you do not have "
         "permission."},
        {&h.sa(), "DROP USER [dbo]", 15150, "Cannot drop the user 'dbo'."},
        // A user maps to a login the server has, or to none WITHOUT LOGIN.
        {&h.sa(), "CREATE USER [ghost] FOR LOGIN [nobody]", 15007,
         "'nobody' is not a valid login or you do not have permission."},
        {&h.sa(), "CREATE USER [nobody]", 15007,
         "'nobody' is not a valid login or you do not have permission."},
        {&h.sa(), "CREATE USER [boss] FOR LOGIN [SA]", 15063,
         "The login already has an account under a different user name."},
        {&h.sa(), "CREATE USER [db_owner] WITHOUT LOGIN", 15023,
         "User, group, or role 'db_owner' already exists in the current database."},
        {&clerk, "CREATE USER [mine] FOR LOGIN [clerk]", 15247,
         "User does not have permission to perform this action."},
        {&clerk, "DROP USER [guest]", 15247,
         "User does not have permission to perform this action."},
    };
    h.runOk("USE [Ledger]");
    for (const auto& c : cases) {
        const auto r = h.run(*c.session, c.sql);
        ASSERT_EQ(r.numbers(), std::vector<int>{c.number}) << c.sql << r.describe();
        EXPECT_EQ(r.messages[0].text, c.text) << c.sql;
        EXPECT_EQ(r.messages[0].severity, 16) << c.sql;
    }
    // Nothing of it changed who may enter.
    auto& cashier = h.newSession("cashier", false);
    h.runOk(cashier, "USE [Ledger]");
}

TEST_F(DatabaseAccessTest, ConnectGrantedRevokedAndDeniedDecidesWhoEnters)
{
    h.runOk("USE [Ledger]; CREATE USER [robot] WITHOUT LOGIN; USE master");
    struct Step
    {
        const char* sql;    // run by sa in Ledger
        bool clerkEnters;   // as guest
        bool cashierEnters; // through shop_clerk
    };
    const std::vector<Step> steps = {
        {"SELECT 1", false, true},
        {"GRANT CONNECT TO [guest]", true, true},
        {"REVOKE CONNECT FROM [SHOP_CLERK]", true, false}, // a user's own CONNECT, not guest's
        {"GRANT CONNECT TO [shop_clerk], [robot]", true, true},
        {"DENY CONNECT TO [shop_clerk]", true, false},
        {"REVOKE CONNECT TO guest; GRANT CONNECT TO shop_clerk", false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sql);
        h.runOk(std::string("USE [Ledger]; ") + step.sql + "; USE master");
        for (const auto& [login, enters] :
             {std::pair{"clerk", step.clerkEnters}, std::pair{"cashier", step.cashierEnters}}) {
            auto& s = h.newSession(login, false);
            EXPECT_EQ(h.run(s, "USE [Ledger]").ok(), enters) << login;
            EXPECT_EQ(h.run(s, "SELECT HAS_DBACCESS(N'Ledger') AS a").results.at(0).integer(0, "a"),
                      enters ? 1 : 0)
                << login;
        }
    }
    // Kept with the database's settings across a restart.
    h.runOk("USE [Ledger]; GRANT CONNECT TO guest; REVOKE CONNECT FROM shop_clerk; USE master");
    h.reopen();
    EXPECT_TRUE(h.run(h.newSession("clerk", false), "USE [Ledger]").ok());
    EXPECT_FALSE(h.run(h.newSession("cashier", false), "USE [Ledger]").ok());
    EXPECT_EQ(h.runOk("SELECT HAS_DBACCESS(N'NoSuchDb') AS a").results.at(0).text(0, "a"), "NULL");
}

TEST_F(DatabaseAccessTest, ConnectCannotBeTakenFromDboOrFromGuestInMasterAndTempdb)
{
    auto& clerk = h.newSession("clerk", false);
    struct Case
    {
        sandbox::SessionContext* session;
        std::string database;
        std::string sql;
        int number;
    };
    const std::vector<Case> cases = {
        {&h.sa(), "master", "REVOKE CONNECT FROM guest", 15182},
        {&h.sa(), "tempdb", "DENY CONNECT TO guest", 15182},
        {&h.sa(), "Ledger", "REVOKE CONNECT FROM dbo", 15405},
        {&h.sa(), "Ledger", "GRANT CONNECT TO [nobody]", 15151},
        {&h.sa(), "Ledger", "GRANT CONNECT TO guest, [nobody]", 15151}, // nothing granted
        {&clerk, "master", "GRANT CONNECT TO guest", 15151},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        h.runOk(*c.session, "USE " + bracket(c.database));
        EXPECT_EQ(h.run(*c.session, c.sql).numbers(), std::vector<int>{c.number});
    }
    EXPECT_FALSE(h.run(h.newSession("clerk", false), "USE [Ledger]").ok());
    EXPECT_TRUE(h.run(h.newSession("clerk", false), "USE [master]").ok());
    // msdb's guest may be disabled, against the advice.
    h.runOk("USE msdb; REVOKE CONNECT FROM guest; USE master");
    EXPECT_FALSE(h.run(h.newSession("clerk", false), "USE [msdb]").ok());
}

TEST_F(DatabaseAccessTest, HasPermsByNameSaysWhatTheLoginHolds)
{
    auto& clerk = h.newSession("clerk", false);
    struct Case
    {
        const char* call;
        const char* sa;
        const char* clerk;
    };
    const std::vector<Case> cases = {
        {"HAS_PERMS_BY_NAME(NULL, NULL, 'VIEW SERVER STATE')", "1", "0"},
        {"HAS_PERMS_BY_NAME(NULL, NULL, 'connect sql')", "1", "1"},
        {"HAS_PERMS_BY_NAME(N'master', 'DATABASE', 'CONNECT')", "1", "1"}, // guest
        {"HAS_PERMS_BY_NAME(N'Ledger', 'DATABASE', 'CONNECT')", "1", "0"},
        {"HAS_PERMS_BY_NAME(N'Ledger', 'DATABASE', 'BACKUP DATABASE')", "1", "0"},
        {"HAS_PERMS_BY_NAME(N'NoSuchDb', 'DATABASE', 'CONNECT')", "NULL", "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string sql = std::string("SELECT ") + c.call + " AS p";
        EXPECT_EQ(h.runOk(sql).results.at(0).text(0, "p"), c.sa);
        EXPECT_EQ(h.runOk(clerk, sql).results.at(0).text(0, "p"), c.clerk);
    }
}

TEST_F(DatabaseAccessTest, ANewDatabaseTakesModelsUsersAndGuest)
{
    h.runOk("USE model; CREATE USER [clerk]; GRANT CONNECT TO guest; USE master; "
            "CREATE DATABASE [Fresh]");
    EXPECT_TRUE(h.run(h.newSession("clerk", false), "USE [Fresh]").ok());    // its user
    EXPECT_TRUE(h.run(h.newSession("second", false), "USE [Fresh]").ok());   // as guest
    EXPECT_FALSE(h.run(h.newSession("second", false), "USE [Ledger]").ok()); // made before
}

TEST_F(DatabaseAccessTest, DatabasePrincipalsListTheFixedOnesTheUsersAndTheRoles)
{
    h.runOk("USE [Ledger]; CREATE SCHEMA [books]; CREATE USER [robot] WITHOUT LOGIN "
            "WITH DEFAULT_SCHEMA = [BOOKS]; DROP USER [auditor]; CREATE USER [auditor]");
    const Recorded r =
        h.runOk("SELECT name, principal_id, type, type_desc, default_schema_name, is_fixed_role, "
                "authentication_type_desc FROM sys.database_principals WHERE principal_id < 16384 "
                "ORDER BY principal_id");
    const auto& set = r.results.at(0);
    std::vector<std::string> rows;
    for (size_t i = 0; i < set.rows.size(); ++i)
        rows.push_back(set.text(i, "name") + " " + set.text(i, "principal_id") + " " +
                       set.text(i, "type") + " " + set.text(i, "type_desc") + " " +
                       set.text(i, "default_schema_name") + " " +
                       set.text(i, "authentication_type_desc"));
    // Ids are kept: the re-created auditor takes a new one.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "public 0 R DATABASE_ROLE NULL NONE",
                        "dbo 1 S SQL_USER dbo INSTANCE",
                        "guest 2 S SQL_USER guest NONE",
                        "INFORMATION_SCHEMA 3 S SQL_USER NULL NONE",
                        "sys 4 S SQL_USER NULL NONE",
                        "shop_clerk 5 S SQL_USER dbo INSTANCE",
                        "robot 7 S SQL_USER books NONE",
                        "auditor 8 S SQL_USER dbo INSTANCE",
                    }));
    const Recorded roles = h.runOk("SELECT name FROM sys.database_principals WHERE "
                                   "is_fixed_role = 1 AND principal_id = 16389");
    EXPECT_EQ(roles.results.at(0).text(0, "name"), "db_backupoperator");
    EXPECT_EQ(h.run("CREATE USER [x] WITHOUT LOGIN WITH DEFAULT_SCHEMA = [nope]").numbers(),
              std::vector<int>{2760});
}

} // namespace
