// SANDBOX DROP NEXT, LOSE ANSWER NEXT, FAIL NEXT and DELAY reach every kind of statement,
// maintenance statements without progress steps included.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace fs = std::filesystem;
using namespace sandbox::testing;
using Clock = std::chrono::steady_clock;

namespace {

// What a case needs besides the sample database Shop.
enum Needs
{
    Nothing = 0,
    Backup = 1,     // shop.bak holds one full backup of Shop
    LooseFiles = 2, // loose.mdf is a copy of Shop's data file, attached nowhere
};

struct StatementCase
{
    const char* kind;
    int needs;
    // Built from the scratch directory, so paths can go into the text.
    std::function<std::string(const fs::path& root)> statement;
};

void PrintTo(const StatementCase& c, std::ostream* out)
{
    *out << c.kind;
}

std::string under(const fs::path& root, const std::string& name)
{
    return (root / name).string();
}

std::string restoreAs(const fs::path& root, const std::string& database)
{
    return "RESTORE DATABASE " + bracket(database) +
           " FROM DISK = " + literal(under(root, "shop.bak")) + " WITH MOVE N'Shop' TO " +
           literal(under(root, database + ".mdf")) + ", MOVE N'Shop_log' TO " +
           literal(under(root, database + "_log.ldf"));
}

// A LIKE pattern matching exactly `text`: [ % _ taken literally.
std::string exactly(const std::string& text)
{
    std::string pattern;
    for (const char c : text) {
        if (c == '[' || c == '%' || c == '_')
            pattern += std::string("[") + c + "]";
        else
            pattern += c;
    }
    return literal(pattern);
}

// A copy of Shop's data file as it is while Shop is offline (shut down cleanly), so it
// attaches alone.
void copyShutDownDataFile(EngineBed& h, const fs::path& to)
{
    h.runOk("ALTER DATABASE [Shop] SET OFFLINE");
    fs::copy_file(physicalPaths(h, "Shop").at(0), to);
    h.runOk("ALTER DATABASE [Shop] SET ONLINE");
}

std::string fixed(const char* text)
{
    return text;
}

const std::vector<StatementCase>& everyKind()
{
    static const std::vector<StatementCase> cases = {
        {"Select", Nothing,
         [](auto&) { return fixed("SELECT COUNT(*) FROM [Shop].dbo.Customer"); }},
        {"CatalogView", Nothing,
         [](auto&) { return fixed("SELECT name FROM sys.databases WHERE name = N'Shop'"); }},
        {"Insert", Nothing,
         [](auto&) {
             return fixed("INSERT INTO [Shop].dbo.Customer (Id, Name) VALUES (100, N'新客户')");
         }},
        {"Update", Nothing,
         [](auto&) { return fixed("UPDATE [Shop].dbo.Customer SET Name = N'改名' WHERE Id = 1"); }},
        {"Delete", Nothing,
         [](auto&) { return fixed("DELETE FROM [Shop].dbo.Customer WHERE Id = 2"); }},
        {"CreateDatabase", Nothing, [](auto&) { return fixed("CREATE DATABASE [Fresh]"); }},
        {"DropDatabase", Nothing, [](auto&) { return fixed("DROP DATABASE [Shop]"); }},
        {"AlterDatabase", Nothing,
         [](auto&) { return fixed("ALTER DATABASE [Shop] SET OFFLINE"); }},
        {"CreateSchema", Nothing, [](auto&) { return fixed("CREATE SCHEMA audit"); }},
        {"CreateTable", Nothing,
         [](auto&) { return fixed("CREATE TABLE [Shop].dbo.Extra (Id int NOT NULL)"); }},
        {"DropTable", Nothing, [](auto&) { return fixed("DROP TABLE [Shop].sales.[Order]"); }},
        {"CreateIndex", Nothing,
         [](auto&) { return fixed("CREATE INDEX IX_Extra ON [Shop].dbo.Customer (Id)"); }},
        {"Use", Nothing, [](auto&) { return fixed("USE [Shop]"); }},
        {"Set", Nothing, [](auto&) { return fixed("SET NOCOUNT ON"); }},
        {"Print", Nothing, [](auto&) { return fixed("PRINT N'hello'"); }},
        {"WaitFor", Nothing, [](auto&) { return fixed("WAITFOR DELAY '00:00:00.010'"); }},
        {"Transaction", Nothing, [](auto&) { return fixed("BEGIN TRANSACTION"); }},
        {"Exec", Nothing, [](auto&) { return fixed("EXEC sp_nosuchprocedure"); }},
        {"BackupDatabase", Nothing,
         [](auto& root) {
             return "BACKUP DATABASE [Shop] TO DISK = " + literal(under(root, "new.bak"));
         }},
        {"BackupDatabaseFailingEarly", Nothing,
         [](auto& root) {
             return "BACKUP DATABASE [Shop] TO DISK = " + literal(under(root, "no/such/x.bak"));
         }},
        {"BackupLog", Backup,
         [](auto& root) {
             return "BACKUP LOG [Shop] TO DISK = " + literal(under(root, "log.trn"));
         }},
        {"RestoreDatabase", Backup, [](auto& root) { return restoreAs(root, "Copy"); }},
        {"RestoreHeaderOnly", Backup,
         [](auto& root) {
             return "RESTORE HEADERONLY FROM DISK = " + literal(under(root, "shop.bak"));
         }},
        {"RestoreFileListOnly", Backup,
         [](auto& root) {
             return "RESTORE FILELISTONLY FROM DISK = " + literal(under(root, "shop.bak"));
         }},
        {"RestoreVerifyOnly", Backup,
         [](auto& root) {
             return "RESTORE VERIFYONLY FROM DISK = " + literal(under(root, "shop.bak"));
         }},
        {"RestoreLabelOnly", Backup,
         [](auto& root) {
             return "RESTORE LABELONLY FROM DISK = " + literal(under(root, "shop.bak"));
         }},
        {"AttachDatabase", LooseFiles,
         [](auto& root) {
             return "CREATE DATABASE [Loose] ON (FILENAME = " + literal(under(root, "loose.mdf")) +
                    ") FOR ATTACH";
         }},
        {"AttachProcedure", LooseFiles,
         [](auto& root) {
             return "EXEC sp_attach_db N'Loose', " + literal(under(root, "loose.mdf"));
         }},
        {"AlterIndex", Nothing,
         [](auto&) { return fixed("ALTER INDEX ALL ON [Shop].[dbo].[Customer] REBUILD"); }},
        {"DbccDbReindex", Nothing,
         [](auto&) { return fixed("DBCC DBREINDEX (N'dbo.Customer', N' ', 70)"); }},
        {"DbccShrinkDatabase", Nothing,
         [](auto&) { return fixed("DBCC SHRINKDATABASE (N'Shop', 10)"); }},
        {"DbccCheckCatalog", Nothing, [](auto&) { return fixed("DBCC CHECKCATALOG (N'Shop')"); }},
        {"DbccCheckDb", Nothing,
         [](auto&) { return fixed("DBCC CHECKDB ([Shop]) WITH NO_INFOMSGS"); }},
        {"CreateUser", Nothing, [](auto&) { return fixed("CREATE USER [robot] WITHOUT LOGIN"); }},
        {"DropUser", Nothing, [](auto&) { return fixed("DROP USER [nobody]"); }},
        {"GrantConnect", Nothing, [](auto&) { return fixed("GRANT CONNECT TO guest"); }},
        {"DbccOther", Nothing, [](auto&) { return fixed("DBCC NOSUCHCOMMAND"); }},
        {"Checkpoint", Nothing, [](auto&) { return fixed("CHECKPOINT"); }},
    };
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<StatementCase>& info)
{
    return info.param.kind;
}

class EveryStatementKind : public ::testing::TestWithParam<StatementCase>
{
protected:
    void SetUp() override
    {
        createSampleDatabase(h, "Shop");
        if (GetParam().needs & Backup)
            h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(under(h.root(), "shop.bak")));
        if (GetParam().needs & LooseFiles)
            copyShutDownDataFile(h, h.root() / "loose.mdf");
        // The statements run in Shop, as the tool's own do.
        h.runOk("USE [Shop]");
        statement = GetParam().statement(h.root());
    }

    EngineBed h;
    std::string statement;
};

// The statement's own DONE never went out: only progress DONEs (with DONE_MORE) did. Messages
// it sent before the drop stay unflushed in the server's buffer and die with the connection.
void expectNoFinalDone(const Recorded& r)
{
    for (const auto& done : r.dones)
        EXPECT_TRUE(done.status & sandbox::DoneMore) << done.status << "\n" << r.describe();
}

TEST_P(EveryStatementKind, DropNextBreaksTheConnectionBeforeTheStatementAnswers)
{
    h.runOk(h.control(), "SANDBOX DROP NEXT " + exactly(statement));
    const Recorded r = h.run(statement);
    EXPECT_TRUE(r.dropped) << statement << "\n" << r.describe();
    expectNoFinalDone(r);
    EXPECT_FALSE(h.faults().takeDrop(statement)) << "the rule is used up";
}

TEST_P(EveryStatementKind, LoseAnswerRunsTheStatementThenBreaksTheConnection)
{
    h.runOk(h.control(), "SANDBOX LOSE ANSWER NEXT " + exactly(statement));
    const Recorded lost = h.run(statement);
    EXPECT_TRUE(lost.dropped) << statement << "\n" << lost.describe();
    expectNoFinalDone(lost);
    EXPECT_FALSE(h.faults().takeLostAnswer(statement)) << "the rule is used up";
}

TEST_P(EveryStatementKind, FailNextAnswersWithTheGivenErrorInsteadOfRunning)
{
    h.runOk(h.control(), "SANDBOX FAIL NEXT " + exactly(statement) +
                             " ERROR 50123 SEVERITY 16 MESSAGE N'磁盘已满'");
    const Recorded r = h.run(statement);
    EXPECT_FALSE(r.dropped);
    EXPECT_EQ(r.numbers(), (std::vector<int>{50123})) << r.describe();
}

TEST_P(EveryStatementKind, DelayHoldsTheStatement)
{
    h.runOk(h.control(), "SANDBOX DELAY " + exactly(statement) + " 400");
    const auto started = Clock::now();
    const Recorded r = h.run(statement);
    EXPECT_FALSE(r.dropped);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(400)) << r.describe();
}

INSTANTIATE_TEST_SUITE_P(Faults, EveryStatementKind, ::testing::ValuesIn(everyKind()), caseName);

// A lost answer: the statement's effect is on disk although its client never heard back.
struct LostAnswerCase
{
    const char* kind;
    std::function<std::string(const fs::path& root)> statement;
    std::function<void(EngineBed& h)> effectIsStored;
};

void PrintTo(const LostAnswerCase& c, std::ostream* out)
{
    *out << c.kind;
}

int64_t databaseCount(EngineBed& h, const std::string& name)
{
    const auto r = h.runOk("SELECT COUNT(*) FROM sys.databases WHERE name = " + literal(name));
    return r.results.at(0).integer(0, r.results.at(0).columns.at(0).name);
}

class LostAnswer : public ::testing::TestWithParam<LostAnswerCase>
{
protected:
    void SetUp() override
    {
        createSampleDatabase(h, "Shop");
        h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(under(h.root(), "shop.bak")));
    }
    EngineBed h;
};

TEST_P(LostAnswer, TheEffectSurvivesARestartOfTheServer)
{
    const std::string statement = GetParam().statement(h.root());
    h.runOk(h.control(), "SANDBOX LOSE ANSWER NEXT " + exactly(statement));
    const Recorded lost = h.run(statement);
    ASSERT_TRUE(lost.dropped) << lost.describe();
    h.reopen();
    GetParam().effectIsStored(h);
}

const std::vector<LostAnswerCase>& lostAnswerCases()
{
    static const std::vector<LostAnswerCase> cases = {
        {"Insert",
         [](auto&) {
             return fixed("INSERT INTO [Shop].dbo.Customer (Id, Name) VALUES (100, N'新客户')");
         },
         [](EngineBed& h) { EXPECT_EQ(countRows(h, "Shop", "dbo", "Customer"), 4); }},
        {"CreateDatabase", [](auto&) { return fixed("CREATE DATABASE [Fresh]"); },
         [](EngineBed& h) { EXPECT_EQ(databaseCount(h, "Fresh"), 1); }},
        {"AlterDatabaseOffline", [](auto&) { return fixed("ALTER DATABASE [Shop] SET OFFLINE"); },
         [](EngineBed& h) {
             const auto r = h.runOk("SELECT state_desc FROM sys.databases WHERE name = N'Shop'");
             EXPECT_EQ(r.results.at(0).text(0, "state_desc"), "OFFLINE");
         }},
        {"BackupDatabase",
         [](auto& root) {
             return "BACKUP DATABASE [Shop] TO DISK = " + literal(under(root, "shop.bak"));
         },
         [](EngineBed& h) {
             const auto r =
                 h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(under(h.root(), "shop.bak")));
             EXPECT_EQ(r.results.at(0).rows.size(), 2u);
         }},
        {"RestoreDatabase", [](auto& root) { return restoreAs(root, "Copy"); },
         [](EngineBed& h) { EXPECT_EQ(countRows(h, "Copy", "dbo", "Customer"), 3); }},
        {"DropTable", [](auto&) { return fixed("DROP TABLE [Shop].sales.[Order]"); },
         [](EngineBed& h) {
             EXPECT_FALSE(h.run("SELECT COUNT(*) FROM [Shop].sales.[Order]").ok());
         }},
    };
    return cases;
}

std::string lostAnswerName(const ::testing::TestParamInfo<LostAnswerCase>& info)
{
    return info.param.kind;
}

INSTANTIATE_TEST_SUITE_P(Faults, LostAnswer, ::testing::ValuesIn(lostAnswerCases()),
                         lostAnswerName);

TEST(LostAnswerAttach, TheAttachedDatabaseIsThereAfterARestart)
{
    EngineBed h;
    createSampleDatabase(h, "Shop");
    copyShutDownDataFile(h, h.root() / "loose.mdf");
    const std::string statement =
        "CREATE DATABASE [Loose] ON (FILENAME = " + literal(under(h.root(), "loose.mdf")) +
        ") FOR ATTACH";
    h.runOk(h.control(), "SANDBOX LOSE ANSWER NEXT " + exactly(statement));
    ASSERT_TRUE(h.run(statement).dropped);
    h.reopen();
    EXPECT_EQ(countRows(h, "Loose", "dbo", "Customer"), 3);
}

} // namespace
