// The batches other components rely on first: USE, sys.databases, CREATE DATABASE/TABLE, INSERT,
// SELECT.
#include "engine_bed.h"

namespace sandbox::testing {
namespace {

class EngineSmoke : public EngineFixture
{
};

TEST_F(EngineSmoke, NewInstanceListsSystemDatabases)
{
    const Recorded r =
        runOk("SELECT name, database_id, state_desc FROM sys.databases ORDER BY database_id");
    const auto& rows = r.result().rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(textOf(rows[0][0]), "master");
    EXPECT_EQ(textOf(rows[1][0]), "tempdb");
    EXPECT_EQ(textOf(rows[2][0]), "model");
    EXPECT_EQ(textOf(rows[3][0]), "msdb");
    EXPECT_EQ(textOf(rows[0][2]), "ONLINE");
    EXPECT_EQ(r.outcome.kind, BatchOutcome::Ok);
    ASSERT_EQ(r.dones.size(), 1u);
    EXPECT_EQ(r.dones[0].status, DoneCount);
    EXPECT_EQ(r.dones[0].rowCount, 4u);
    EXPECT_EQ(r.dones[0].curCmd, 0xC1);
}

TEST_F(EngineSmoke, CreateUseInsertSelect)
{
    runOk("CREATE DATABASE [ZT001]");
    const Recorded use = runOk("USE [ZT001]");
    ASSERT_EQ(use.databaseChanges.size(), 1u);
    EXPECT_EQ(use.databaseChanges[0].first, "master");
    EXPECT_EQ(use.databaseChanges[0].second, "ZT001");
    ASSERT_EQ(use.messages.size(), 1u);
    EXPECT_EQ(use.messages[0].number, 5701);
    EXPECT_EQ(use.messages[0].text, "Changed database context to 'ZT001'.");
    EXPECT_EQ(sa().database, "ZT001");

    runOk("CREATE TABLE dbo.Orders (id int IDENTITY(1,1) PRIMARY KEY, name nvarchar(50) NOT NULL, "
          "amount decimal(10,2))");
    const Recorded ins =
        runOk("INSERT INTO Orders (name, amount) VALUES (N'甲', 12.5), (N'b''c', NULL)");
    ASSERT_EQ(ins.dones.size(), 1u);
    EXPECT_EQ(ins.dones[0].rowCount, 2u);
    EXPECT_EQ(ins.dones[0].curCmd, 0xC3);
    const Recorded sel = runOk("SELECT id, name, amount FROM Orders ORDER BY id");
    const auto& rs = sel.result();
    ASSERT_EQ(rs.rows.size(), 2u);
    EXPECT_EQ(intOf(rs.rows[0][0]), 1);
    EXPECT_EQ(textOf(rs.rows[0][1]), "甲");
    EXPECT_EQ(intOf(rs.rows[0][2]), 1250);
    EXPECT_EQ(rs.columns[2].type, SqlType::Decimal);
    EXPECT_EQ(rs.columns[2].scale, 2);
    EXPECT_EQ(textOf(rs.rows[1][1]), "b'c");
    EXPECT_TRUE(isNull(rs.rows[1][2]));
}

} // namespace
} // namespace sandbox::testing
