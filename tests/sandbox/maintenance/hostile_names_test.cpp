// Names and paths with quotes, brackets, Chinese characters, spaces and 123 characters (the
// longest CREATE DATABASE takes when it names the log itself): every
// maintenance statement takes them as names and paths, nothing else.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sandbox::testing;

namespace {

struct HostileCase
{
    const char* label;
    std::string database;
    std::string folder;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.label;
}

class HostileNamesTest : public ::testing::TestWithParam<HostileCase>
{
protected:
    EngineBed h;
};

TEST_P(HostileNamesTest, BackupRestoreAttachAndChecksWork)
{
    const auto& c = GetParam();
    createSampleDatabase(h, c.database);
    const fs::path folder = h.root() / c.folder;
    fs::create_directories(folder);
    const std::string bak = (folder / "备份 '1'.bak").string();
    const std::string db = bracket(c.database);

    auto r =
        h.run("BACKUP DATABASE " + db + " TO DISK = " + literal(bak) + " WITH NOINIT, STATS = 50");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.find(4035)->text, "Processed 289 pages for database '" + c.database + "', file '" +
                                      c.database + "' on file 1.");

    r = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(bak));
    EXPECT_EQ(r.results[0].text(0, "DatabaseName"), c.database);
    r = h.runOk("RESTORE FILELISTONLY FROM DISK = " + literal(bak));
    const std::string dataLogical = r.results[0].text(0, "LogicalName");
    const std::string logLogical = r.results[0].text(1, "LogicalName");

    const std::string copy = c.database.substr(0, 120) + " 副本";
    const std::string data = (folder / "数据 [x].mdf").string();
    const std::string log = (folder / "日志 'y'.ldf").string();
    r = h.run("RESTORE DATABASE " + bracket(copy) + " FROM DISK = " + literal(bak) + " WITH MOVE " +
              literal(dataLogical) + " TO " + literal(data) + ", MOVE " + literal(logLogical) +
              " TO " + literal(log));
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(countRows(h, copy, "dbo", "Customer"), 3);
    EXPECT_EQ(physicalPaths(h, copy), (std::vector<std::string>{data, log}));

    EXPECT_TRUE(h.run("ALTER INDEX ALL ON " + bracket(copy) + ".[dbo].[Customer] REBUILD").ok());
    EXPECT_EQ(h.run("DBCC SHRINKDATABASE (" + literal(copy) + ", 10)").numbers(),
              (std::vector<int>{2528}));
    EXPECT_EQ(h.run("DBCC CHECKCATALOG (" + literal(copy) + ")").numbers(),
              (std::vector<int>{2528}));

    // The restored files attach on another instance under yet another hostile name.
    EngineBed other;
    r = other.run("CREATE DATABASE " + bracket(c.database) + " ON (FILENAME = " + literal(data) +
                  "), (FILENAME = " + literal(log) + ") FOR ATTACH");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(countRows(other, c.database, "sales", "Order"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNamesTest,
    ::testing::Values(HostileCase{"quotes", "O'Brien's \"books\"", "it's here"},
                      HostileCase{"brackets", "a]b[c]]", "[folder]"},
                      HostileCase{"sql", "x'; DROP DATABASE master; --", "semi;colon -- dash"},
                      HostileCase{"chinese", "账套 二〇二六", "备份 文件夹"},
                      HostileCase{"long", std::string(123, 'L'), "long"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
        return std::string(info.param.label);
    });

} // namespace
