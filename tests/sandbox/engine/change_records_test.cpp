// A batch that changes a database appends one change record to its data file; a file cut at any
// byte reads back as the last complete batch left it.
#include "engine_bed.h"

#include "engine/storage/serialization.h"

#include <fstream>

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

namespace sandbox::testing {
namespace {

class RowRecords : public EngineFixture
{
protected:
    std::filesystem::path dataFile() const { return dataDir() / "R.mdf"; }
    std::string rows(const std::string& table)
    {
        const auto r = runOk("SELECT * FROM R.dbo." + table + " ORDER BY id");
        std::string out;
        for (const auto& row : r.result().rows) {
            for (const auto& v : row)
                out += isNull(v) ? "NULL," : textOf(v) + ",";
            out += ";";
        }
        return out;
    }
};

// INSERT, UPDATE and DELETE write only the rows they change, and what they wrote reads back as
// the rows were, after a restart that replays the records and after one that does not flush.
TEST_F(RowRecords, MixedChangesReadBackAfterARestart)
{
    runOk("CREATE DATABASE [R]");
    runOk("CREATE TABLE R.dbo.A (id int NOT NULL PRIMARY KEY, v nvarchar(20) NULL, "
          "n int IDENTITY(10, 5) NOT NULL)");
    std::string values;
    for (int i = 1; i <= 2000; ++i) {
        if (i > 1)
            values += ',';
        values.append("(").append(std::to_string(i)).append(", N'行");
        values.append(std::to_string(i)).append("')");
    }
    runOk("INSERT INTO R.dbo.A (id, v) VALUES " + values);
    const auto sizeAfterBulk = std::filesystem::file_size(dataFile());
    runOk("INSERT INTO R.dbo.A (id, v) VALUES (5000, N'末')");
    EXPECT_LT(std::filesystem::file_size(dataFile()) - sizeAfterBulk, 400u)
        << "one row's record, not the table's";
    const std::vector<std::string> batches = {
        "UPDATE R.dbo.A SET v = N'改' WHERE id % 7 = 0",
        "DELETE FROM R.dbo.A WHERE id % 5 = 0",
        "INSERT INTO R.dbo.A (id, v) VALUES (6000, NULL), (6001, N'x');"
        "UPDATE R.dbo.A SET v = N'两次' WHERE id = 6001;"
        "DELETE FROM R.dbo.A WHERE id IN (1, 2, 6000)",
        "DELETE FROM R.dbo.A WHERE id > 1990",
        "INSERT INTO R.dbo.A (id, v) VALUES (1995, N'again')",
    };
    for (const auto& batch : batches)
        runOk(batch);
    const std::string before = rows("A");
    const auto contents = storage::readDataFile(storage::readFile(dataFile()));
    EXPECT_GT(contents.validBytes, contents.snapshotBytes) << "the changes are records";
    // Replayed from the records alone: the file as a crash would leave it.
    const std::string file = storage::readFile(dataFile());
    close();
    {
        std::ofstream out(dataFile(), std::ios::binary | std::ios::trunc);
        out << file;
    }
    reopen();
    EXPECT_EQ(rows("A"), before);
    // The identity went on from where it was, and the keys are still unique.
    runOk("INSERT INTO R.dbo.A (id, v) VALUES (7000, N'n')");
    EXPECT_EQ(intOf(runOk("SELECT n FROM R.dbo.A WHERE id = 7000").scalar()),
              intOf(runOk("SELECT MAX(n) FROM R.dbo.A").scalar()));
    EXPECT_EQ(run("INSERT INTO R.dbo.A (id, v) VALUES (1995, N'dup')").errors(),
              (std::vector<int32_t>{2627}));
    const std::string withNew = rows("A");
    reopen();
    EXPECT_EQ(rows("A"), withNew);
}

// The keys an INSERT checks against are those of the rows as they are now: deleted keys come
// free, updated ones are taken, and the first clash is reported as before.
TEST_F(RowRecords, UniqueKeysFollowEveryChange)
{
    runOk("CREATE DATABASE [R]");
    runOk("CREATE TABLE R.dbo.K (id int NOT NULL PRIMARY KEY, code nvarchar(10) NULL)");
    runOk("CREATE UNIQUE INDEX ux_code ON R.dbo.K (code)");
    runOk("INSERT INTO R.dbo.K VALUES (1, N'a'), (2, N'b'), (3, N'c')");
    struct Case
    {
        const char* sql;
        std::vector<int32_t> errors;
    };
    const std::vector<Case> cases = {
        {"INSERT INTO R.dbo.K VALUES (1, N'z')", {2627}},
        {"INSERT INTO R.dbo.K VALUES (4, N'A ')", {2601}}, // the collation's fold, spaces trimmed
        {"INSERT INTO R.dbo.K VALUES (4, N'd'), (4, N'e')", {2627}},
        {"DELETE FROM R.dbo.K WHERE id = 1", {}},
        {"INSERT INTO R.dbo.K VALUES (1, N'a')", {}},
        {"UPDATE R.dbo.K SET code = N'q' WHERE id = 2", {}},
        {"INSERT INTO R.dbo.K VALUES (5, N'b')", {}},
        {"INSERT INTO R.dbo.K VALUES (6, N'q')", {2601}},
        {"INSERT INTO R.dbo.K VALUES (2, N'zz')", {2627}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.sql).errors(), c.errors) << c.sql;
    const auto r = run("INSERT INTO R.dbo.K VALUES (7, N'x'), (3, N'y')");
    ASSERT_TRUE(r.firstError());
    EXPECT_NE(r.firstError()->text.find("in object 'dbo.K'. The duplicate key value is (3)."),
              std::string::npos)
        << r.firstError()->text;
    EXPECT_EQ(runOk("SELECT id FROM R.dbo.K").result().rows.size(), 4u);
}

} // namespace
} // namespace sandbox::testing

namespace sandbox::testing {
namespace {

class CatalogAppends : public EngineFixture
{
protected:
    std::filesystem::path catalog() const { return dataDir() / "instance.catalog"; }
    std::vector<std::string> userDatabases()
    {
        const auto r =
            runOk("SELECT name FROM sys.databases WHERE database_id > 4 ORDER BY database_id");
        std::vector<std::string> out;
        for (const auto& row : r.result().rows)
            out.push_back(textOf(row[0]));
        return out;
    }
};

// CREATE DATABASE appends one record to the catalog; a record torn by a crash is ignored when
// the catalog is read and written over by the next one.
TEST_F(CatalogAppends, ATornAppendIsIgnoredAndOverwritten)
{
    runOk("CREATE DATABASE [C1]");
    const auto before = std::filesystem::file_size(catalog());
    runOk("CREATE DATABASE [C2]");
    const auto grown = std::filesystem::file_size(catalog()) - before;
    EXPECT_GT(grown, 0u);
    EXPECT_LT(grown, 400u) << "one entry appended, not the catalog rewritten";
    const std::string withBoth = storage::readFile(catalog());
    close();
    for (const size_t cut : {size_t(1), grown / 2, grown - 1}) {
        {
            std::ofstream out(catalog(), std::ios::binary | std::ios::trunc);
            out << withBoth.substr(0, withBoth.size() - cut);
        }
        reopen();
        EXPECT_EQ(userDatabases(), (std::vector<std::string>{"C1"})) << "cut " << cut;
        close();
    }
    {
        std::ofstream out(catalog(), std::ios::binary | std::ios::trunc);
        out << withBoth.substr(0, withBoth.size() - grown / 2);
    }
    reopen();
    runOk("DROP DATABASE [C1]"); // appended after the torn bytes are cut
    runOk("CREATE DATABASE [C3]");
    EXPECT_EQ(userDatabases(), (std::vector<std::string>{"C3"}));
    EXPECT_EQ(intOf(runOk("SELECT database_id FROM sys.databases WHERE name = N'C3'").scalar()), 5)
        << "the lowest free id";
    const std::string appended = storage::readFile(catalog());
    close();
    {
        std::ofstream out(catalog(), std::ios::binary | std::ios::trunc);
        out << appended; // as a crash would leave it: no rewrite at shutdown
    }
    reopen();
    EXPECT_EQ(userDatabases(), (std::vector<std::string>{"C3"}));
}

} // namespace
} // namespace sandbox::testing
