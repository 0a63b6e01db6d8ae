// A batch that changes a database appends one change record to its data file; a file cut at any
// byte reads back as the last complete batch left it.
#include "engine_bed.h"

#include "engine/storage/serialization.h"

namespace sandbox::testing {
namespace {

class ChangeRecords : public EngineFixture
{
protected:
    std::filesystem::path dataFile() const { return dataDir() / "J.mdf"; }
    std::string fileBytes() const { return storage::readFile(dataFile()); }
};

// The database as a comparable text: its snapshot.
std::string stateOf(std::string_view fileBytes)
{
    return storage::serializeDatabase(storage::readDataFile(fileBytes).database);
}

TEST_F(ChangeRecords, EveryCutOfTheFileReadsAsACompletedBatch)
{
    runOk("CREATE DATABASE [J]");
    const std::vector<std::string> batches = {
        "CREATE TABLE J.dbo.A (id int NOT NULL PRIMARY KEY, v nvarchar(20) NULL)",
        "INSERT INTO J.dbo.A VALUES (1, N'一'), (2, N'二')",
        "CREATE TABLE J.dbo.B (id int IDENTITY(1,1) NOT NULL, t varchar(10) NULL);"
        "INSERT INTO J.dbo.B (t) VALUES ('x'), ('y')",
        "UPDATE J.dbo.A SET v = N'贰' WHERE id = 2",
        "CREATE SCHEMA s",
        "CREATE INDEX ix_b ON J.dbo.B (t)",
        "DELETE FROM J.dbo.A WHERE id = 1",
        "DROP TABLE J.dbo.B",
        "ALTER DATABASE [J] SET RECOVERY SIMPLE",
    };
    runOk("USE [J]");
    std::vector<size_t> ends = {storage::readDataFile(fileBytes()).validBytes};
    std::vector<std::string> states = {stateOf(fileBytes())};
    for (const auto& batch : batches) {
        const std::string before = fileBytes();
        runOk(batch);
        const std::string after = fileBytes();
        if (after.compare(0, before.size(), before) == 0) {
            ends.push_back(after.size());
        } else { // rewritten as one snapshot: the cuts start again from here
            ends = {after.size()};
            states.clear();
        }
        states.push_back(stateOf(after));
    }
    ASSERT_GE(states.size(), 5u) << "most of these batches append a record";
    const std::string file = fileBytes();
    const size_t snapshotEnd = ends.front();
    size_t batch = 0;
    for (size_t cut = snapshotEnd; cut <= file.size(); ++cut) {
        while (batch + 1 < ends.size() && ends[batch + 1] <= cut)
            ++batch;
        const auto contents = storage::readDataFile(std::string_view(file).substr(0, cut));
        ASSERT_EQ(storage::serializeDatabase(contents.database), states[batch])
            << "cut at byte " << cut;
        ASSERT_EQ(contents.validBytes, ends[batch]);
    }
}

TEST_F(ChangeRecords, ADamagedRecordEndsTheReplayAndTheNextBatchWritesOverIt)
{
    runOk("CREATE DATABASE [J]");
    runOk("CREATE TABLE J.dbo.A (id int NOT NULL)");
    runOk("INSERT INTO J.dbo.A VALUES (1)");
    reopen(); // the shutdown wrote one snapshot
    const size_t snapshot = fileBytes().size();
    runOk("INSERT INTO J.dbo.A VALUES (2)");
    std::string withRecord = fileBytes();
    ASSERT_GT(withRecord.size(), snapshot);
    // Flip a byte in the record that batch appended and put the file back as a crash between
    // the write and its sync could leave it (the shutdown's own snapshot is overwritten).
    withRecord[withRecord.size() - 3] ^= 0x5A;
    close();
    storage::writeFileAtomically(dataFile(), withRecord);
    reopen();
    EXPECT_EQ(intOf(runOk("SELECT COUNT(*) FROM J.dbo.A").scalar()), 1);
    runOk("INSERT INTO J.dbo.A VALUES (3)");
    const auto contents = storage::readDataFile(fileBytes());
    EXPECT_EQ(contents.validBytes, fileBytes().size()) << "the damaged tail was cut first";
    EXPECT_EQ(contents.database.tables.at(0).rows.size(), 2u);
}

TEST_F(ChangeRecords, OneRowInsertAppendsARecordOfThatTableOnly)
{
    runOk("CREATE DATABASE [J]");
    std::string sql;
    for (int i = 0; i < 300; ++i)
        sql += "CREATE TABLE J.dbo.T" + std::to_string(i) + " (id int NOT NULL PRIMARY KEY);";
    runOk(sql);
    const size_t before = fileBytes().size();
    runOk("INSERT INTO J.dbo.T7 VALUES (1)");
    const size_t grown = fileBytes().size() - before;
    EXPECT_GT(grown, 0u);
    EXPECT_LT(grown, 600u) << "the record holds the settings and one small table";
}

} // namespace
} // namespace sandbox::testing
