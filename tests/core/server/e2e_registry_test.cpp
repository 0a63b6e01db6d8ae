// The account-set registry ZTDB in master, created from the shipped ztdb.sql when missing.
#include "generator_script.h"
#include "sandbox_fixture.h"

#include "core/registry/account_set_registry.h"
#include "core/registry/registry_table.h"
#include "core/session/server_session.h"
#include "core/text/gb18030_text.h"

#include <QFile>

using namespace corvane;
using namespace corvane::testing;

namespace {

class Registry : public SandboxTest
{
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        session = std::make_unique<ServerSession>(settings(), places());
        ASSERT_TRUE(session->tryConnect(address(), QStringLiteral("sa"), saPassword));
        session->storeLogon(address(), QStringLiteral("sa"), saPassword);
    }
    std::unique_ptr<ServerSession> session;
};

} // namespace

TEST_F(Registry, MissingTableIsCreatedFromTheScriptThenRowsListInZtidOrder)
{
    EXPECT_FALSE(hasRegistryTable(*session));
    QStringList visible{QStringLiteral("stale")}, hidden{QStringLiteral("stale")};
    EXPECT_TRUE(listAccountSets(*session, visible, hidden).succeeded());
    EXPECT_TRUE(visible.isEmpty());
    EXPECT_TRUE(hidden.isEmpty());

    registerAccountSet(*session, QStringLiteral("ZT002"), QStringLiteral("O'Neil 公司"));
    EXPECT_TRUE(hasRegistryTable(*session));
    registerAccountSet(*session, QStringLiteral("ZT001"), QStringLiteral("北京分公司"));
    registerAccountSet(*session, QStringLiteral("ZT'003"), QStringLiteral("北京分公司"));

    EXPECT_TRUE(listAccountSets(*session, visible, hidden).succeeded());
    EXPECT_EQ(visible, (QStringList{QStringLiteral("O'Neil 公司"), QStringLiteral("北京分公司"),
                                    QStringLiteral("北京分公司")}));
    EXPECT_EQ(hidden, (QStringList{QStringLiteral("ZT002"), QStringLiteral("ZT001"),
                                   QStringLiteral("ZT'003")}));
    EXPECT_EQ(listAccountSets(*session).sets.front(),
              (AccountSet{QStringLiteral("ZT002"), QStringLiteral("O'Neil 公司")}));

    // The server stored the Chinese text as Unicode.
    const TestResult rows = setup("SELECT [ztname] FROM [ZTDB] WHERE [dbname] = N'ZT001'");
    EXPECT_EQ(rows.rows.at(0).at(0), std::optional<std::string>("北京分公司"));
    // The insert went out with N'' literals and doubled apostrophes.
    bool sawInsert = false;
    for (const auto& e : toolStatements())
        sawInsert =
            sawInsert || e.text.find("VALUES(N'ZT002',N'O''Neil 公司')") != std::string::npos;
    EXPECT_TRUE(sawInsert);
}

TEST_F(Registry, TableDroppedBetweenTwoRegistrationsIsCreatedAgain)
{
    registerAccountSet(*session, QStringLiteral("ZT001"), QStringLiteral("一"));
    setup("DROP TABLE [dbo].[ZTDB]");
    registerAccountSet(*session, QStringLiteral("ZT002"), QStringLiteral("二"));
    const std::vector<AccountSet> expected{{QStringLiteral("ZT002"), QStringLiteral("二")}};
    const AccountSetList listed = listAccountSets(*session);
    EXPECT_TRUE(listed.outcome.succeeded());
    EXPECT_EQ(listed.sets, expected);
}

TEST_F(Registry, TableNameDiffersOnlyInCaseCountsAsPresent)
{
    setup("CREATE TABLE [dbo].[ztdb] ([ztid] int IDENTITY(1,1) NOT NULL PRIMARY KEY, "
          "[dbname] nvarchar(128) NULL, [ztname] nvarchar(128) NULL)");
    EXPECT_TRUE(hasRegistryTable(*session));
    registerAccountSet(*session, QStringLiteral("ZT001"), QStringLiteral("一"));
    EXPECT_EQ(listAccountSets(*session).sets.size(), 1u);
}

TEST_F(Registry, ANullNameStopsTheListingAfterTheEarlierRows)
{
    setup("CREATE TABLE [dbo].[ZTDB] ([ztid] int IDENTITY(1,1) NOT NULL PRIMARY KEY, "
          "[dbname] nvarchar(128) NULL, [ztname] nvarchar(128) NULL);"
          "INSERT INTO [ZTDB] ([dbname],[ztname]) VALUES (N'ZT001', N'一');"
          "INSERT INTO [ZTDB] ([dbname],[ztname]) VALUES (N'ZT002', NULL);"
          "INSERT INTO [ZTDB] ([dbname],[ztname]) VALUES (N'ZT003', N'三')");
    QStringList visible, hidden;
    const Outcome listed = listAccountSets(*session, visible, hidden);
    ASSERT_TRUE(listed.failed());
    EXPECT_EQ(listed.error->number, 94);
    EXPECT_EQ(visible, QStringList{QStringLiteral("一")});
    EXPECT_EQ(hidden, QStringList{QStringLiteral("ZT001")});
    const AccountSetList sets = listAccountSets(*session);
    EXPECT_TRUE(sets.outcome.failed());
    EXPECT_EQ(sets.sets,
              (std::vector<AccountSet>{{QStringLiteral("ZT001"), QStringLiteral("一")}}));
    // The jobs that go on past such a row list the others and name its position.
    const AccountSetList usable = listUsableAccountSets(*session);
    EXPECT_TRUE(usable.outcome.succeeded());
    EXPECT_EQ(usable.sets.size(), 2u);
    EXPECT_EQ(usable.unusableRows, std::vector<int>{2});
    EXPECT_THROW(isRegistered(*session, QStringLiteral("ZT003")), ServerError);
}

TEST_F(Registry, WithoutTheScriptRegistrationFails)
{
    QFile::remove(programDir() + QStringLiteral("/ztdb.sql"));
    EXPECT_TRUE(readRegistryScript(places().registryScript()).isEmpty());
    EXPECT_FALSE(registryCanTakeRows(*session));
    EXPECT_THROW(registerAccountSet(*session, QStringLiteral("ZT001"), QStringLiteral("一")),
                 ServerError);
}

TEST_F(Registry, ScriptLinesKeepTheirBreaksAndGoSeparatesBatches)
{
    const auto shipped = readTextFileLines(programDir() + QStringLiteral("/ztdb.sql"));
    ASSERT_TRUE(shipped && shipped->size() > 1);
    // A comment line ends at its line break instead of swallowing the script, and a GO line
    // (any case, blanks around it) is no T-SQL of its own.
    const QStringList lines =
        QStringList{QStringLiteral("-- the registry of account sets"),
                    QStringLiteral("SET NOCOUNT ON"), QStringLiteral(" go ")} +
        *shipped + QStringList{QStringLiteral("GO"), QString()};
    QFile script(programDir() + QStringLiteral("/ztdb.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(encodeLinesCrLf(lines).value());
    script.close();

    const QStringList batches = readRegistryScript(places().registryScript());
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0], QStringLiteral("-- the registry of account sets\r\nSET NOCOUNT ON"));
    EXPECT_EQ(batches[1], shipped->join(QStringLiteral("\r\n")));
    registerAccountSet(*session, QStringLiteral("ZT001"), QStringLiteral("一"));
    EXPECT_TRUE(isRegistered(*session, QStringLiteral("zt001")));
}

TEST_F(Registry, ScriptsWrittenBySqlServersGeneratorsCreateTheTable)
{
    struct Form
    {
        GeneratorForm form;
        int batches;
    };
    for (const Form& f :
         {Form{GeneratorForm::EnterpriseManager, 4}, Form{GeneratorForm::ManagementStudio, 6}}) {
        SCOPED_TRACE(f.batches);
        QStringList lines;
        for (const std::string& line : generatorScriptLines(f.form))
            lines.append(QString::fromStdString(line));
        QFile script(programDir() + QStringLiteral("/ztdb.sql"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::optional<QByteArray> bytes = encodeLinesCrLf(lines);
        ASSERT_TRUE(bytes.has_value());
        script.write(*bytes);
        script.close();
        ASSERT_EQ(readRegistryScript(places().registryScript()).size(), f.batches);

        setup("DROP TABLE IF EXISTS [dbo].[ZTDB]");
        registerAccountSet(*session, QStringLiteral("ZT001"), QStringLiteral("一"));
        EXPECT_TRUE(hasRegistryTable(*session));
        registerAccountSet(*session, QStringLiteral("ZT002"), QStringLiteral("二"));
        const std::vector<AccountSet> both{{QStringLiteral("ZT001"), QStringLiteral("一")},
                                           {QStringLiteral("ZT002"), QStringLiteral("二")}};
        EXPECT_EQ(listAccountSets(*session).sets, both);

        // Gone again: the same script, whose first batch now finds nothing to drop, makes it
        // anew.
        setup("DROP TABLE [dbo].[ZTDB]");
        registerAccountSet(*session, QStringLiteral("ZT003"), QStringLiteral("三"));
        const std::vector<AccountSet> fresh{{QStringLiteral("ZT003"), QStringLiteral("三")}};
        EXPECT_EQ(listAccountSets(*session).sets, fresh);
    }
}

TEST_F(Registry, ListingFollowsTheStoredCredentials)
{
    registerAccountSet(*session, QStringLiteral("ZT001"), QStringLiteral("一"));
    session->storeLogon(address(), QStringLiteral("sa"), QStringLiteral("wrong"));
    QStringList visible, hidden;
    const Outcome listed = listAccountSets(*session, visible, hidden);
    ASSERT_TRUE(listed.failed());
    EXPECT_EQ(listed.error->number, 18456);
    const QString text = masterConnectionString(*session);
    EXPECT_TRUE(text.contains(QStringLiteral("DATABASE=master;")));
    EXPECT_TRUE(text.endsWith(QLatin1Char(';')));
}
