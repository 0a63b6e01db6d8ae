// A database's file sizes, told the same way by sys.master_files, RESTORE FILELISTONLY, the
// "Processed n pages" messages and DBCC SHRINKDATABASE, while the data grows, across a restore,
// a restart and a shrink.
#include "engine_bed.h"

#include <gtest/gtest.h>

#include <regex>

using namespace sandbox::testing;

namespace {

struct Sizes
{
    int64_t data = 0;
    int64_t log = 0;
};

class FileSizesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.runOk("CREATE DATABASE [Big]");
        h.runOk("CREATE TABLE [Big].dbo.Doc (id int NOT NULL, body nvarchar(4000) NOT NULL)");
    }
    // Appends `rows` rows of about 4 000 bytes each, a hundred to a statement.
    void fill(int rows)
    {
        for (int done = 0; done < rows;) {
            std::string sql = "INSERT [Big].dbo.Doc VALUES ";
            for (int i = 0; i < 100 && done < rows; ++i, ++done) {
                if (i > 0)
                    sql += ", ";
                sql += "(";
                sql += std::to_string(done);
                sql += ", REPLICATE(N'x', 4000))";
            }
            h.runOk(sql);
        }
    }
    Sizes masterFiles(const std::string& database)
    {
        const Recorded r = h.runOk("SELECT type, size FROM sys.master_files WHERE database_id = "
                                   "DB_ID(N'" +
                                   database + "')");
        Sizes sizes;
        for (size_t i = 0; i < r.results.at(0).rows.size(); ++i)
            (r.results[0].integer(i, "type") == 1 ? sizes.log : sizes.data) =
                r.results[0].integer(i, "size");
        return sizes;
    }
    // FILELISTONLY's sizes of the last set in `bak`, in pages.
    Sizes fileList(const std::string& bak, int set)
    {
        const Recorded r = h.runOk("RESTORE FILELISTONLY FROM DISK = " + literal(bak) +
                                   " WITH FILE = " + std::to_string(set));
        Sizes sizes;
        for (size_t i = 0; i < r.results.at(0).rows.size(); ++i) {
            const int64_t bytes = r.results[0].integer(i, "Size");
            EXPECT_EQ(bytes % 8192, 0);
            (r.results[0].text(i, "Type") == "L" ? sizes.log : sizes.data) = bytes / 8192;
        }
        return sizes;
    }
    // The data file's page count in a backup's 4035 message.
    static int64_t processedDataPages(const Recorded& backup)
    {
        static const std::regex processed(
            R"(Processed (\d+) pages for database '[^']*', file 'Big')");
        for (const auto& m : backup.messages) {
            std::smatch match;
            if (m.number == 4035 && std::regex_search(m.text, match, processed))
                return std::stoll(match[1]);
        }
        ADD_FAILURE() << "no 4035 for the data file: " << backup.describe();
        return -1;
    }
    std::string bakFile() const { return (h.root() / "big.bak").string(); }

    EngineBed h;
};

TEST_F(FileSizesTest, EveryViewOfTheFilesAgreesAsTheDataGrows)
{
    EXPECT_EQ(masterFiles("Big").data, 1024); // model's 8 MB
    EXPECT_EQ(masterFiles("Big").log, 1024);
    int set = 0;
    for (int rows : {0, 2500}) {
        SCOPED_TRACE(rows);
        fill(rows);
        const Sizes listed = masterFiles("Big");
        const Recorded backup = h.runOk("BACKUP DATABASE [Big] TO DISK = " + literal(bakFile()));
        ++set;
        const Sizes inBackup = fileList(bakFile(), set);
        EXPECT_EQ(inBackup.data, listed.data);
        EXPECT_EQ(inBackup.log, listed.log);
        const int64_t used = processedDataPages(backup);
        EXPECT_LE(used, listed.data);
        EXPECT_EQ((listed.data - 1024) % 8192, 0) << "grows in 64 MB steps";
        if (rows > 0) {
            EXPECT_GT(used, 1024); // 10 MB of rows: the file had to grow
            EXPECT_EQ(listed.data, 1024 + 8192);
        }
    }

    // A restored copy has the sizes of the set, and so does the database after a restart.
    h.runOk("RESTORE DATABASE [BigCopy] FROM DISK = " + literal(bakFile()) + " WITH FILE = " +
            std::to_string(set) + ", MOVE N'Big' TO " + literal((h.root() / "c.mdf").string()) +
            ", MOVE N'Big_log' TO " + literal((h.root() / "c.ldf").string()));
    const Sizes copy = masterFiles("BigCopy");
    EXPECT_EQ(copy.data, fileList(bakFile(), set).data);
    EXPECT_EQ(copy.log, fileList(bakFile(), set).log);
    h.reopen();
    EXPECT_EQ(masterFiles("BigCopy").data, copy.data);
    EXPECT_EQ(masterFiles("Big").data, 1024 + 8192);
}

TEST_F(FileSizesTest, AShrinkSaysTheSizesTheFilesThenHave)
{
    fill(2500);
    h.runOk("DELETE FROM [Big].dbo.Doc WHERE id >= 100");
    const Sizes before = masterFiles("Big");
    const Recorded shrink = h.runOk("DBCC SHRINKDATABASE ([Big], 10) WITH NO_INFOMSGS");
    const auto& rows = shrink.results.at(0);
    ASSERT_EQ(rows.rows.size(), 2u);
    const Sizes after = masterFiles("Big");
    EXPECT_EQ(rows.integer(0, "CurrentSize"), after.data);
    EXPECT_EQ(rows.integer(1, "CurrentSize"), after.log);
    EXPECT_LT(after.data, before.data);
    EXPECT_GE(after.data, rows.integer(0, "UsedPages"));

    const Recorded backup = h.runOk("BACKUP DATABASE [Big] TO DISK = " + literal(bakFile()));
    EXPECT_EQ(fileList(bakFile(), 1).data, after.data);
    EXPECT_LE(processedDataPages(backup), after.data);
    // NOTRUNCATE keeps the sizes.
    const Recorded kept = h.runOk("DBCC SHRINKDATABASE ([Big], NOTRUNCATE) WITH NO_INFOMSGS");
    EXPECT_EQ(kept.results.at(0).integer(0, "CurrentSize"), after.data);
    EXPECT_EQ(masterFiles("Big").data, after.data);
}

} // namespace
