// The account-set template the build makes (bin/data/quvex): one backup set of [quvex] with the
// logical files quvex_Data and quvex_Log, restorable as a new account set.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <set>

using namespace sandbox::testing;

namespace {

TEST(AccountSetTemplate, HoldsOneSetOfQuvexWithItsLogicalFiles)
{
    EngineBed h;
    const std::string path = CORVANE_TEMPLATE_BACKUP;
    auto r = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(path));
    ASSERT_EQ(r.results[0].rows.size(), 1u);
    EXPECT_EQ(r.results[0].text(0, "DatabaseName"), "quvex");
    r = h.runOk("RESTORE FILELISTONLY FROM DISK = " + literal(path));
    ASSERT_EQ(r.results[0].rows.size(), 2u);
    EXPECT_EQ(r.results[0].text(0, "LogicalName"), "quvex_Data");
    EXPECT_EQ(r.results[0].text(0, "Type"), "D");
    EXPECT_EQ(r.results[0].text(1, "LogicalName"), "quvex_Log");
    EXPECT_EQ(r.results[0].text(1, "Type"), "L");

    const std::string data = (h.root() / "zt001.mdf").string(),
                      log = (h.root() / "zt001_log.ldf").string();
    h.runOk("RESTORE DATABASE [zt001] FROM DISK = " + literal(path) +
            " WITH FILE = 1, MOVE N'quvex_Data' TO " + literal(data) + ", MOVE N'quvex_Log' TO " +
            literal(log));
    const auto tables = h.runOk(
        "SELECT s.name AS schema_name, t.name AS table_name FROM [zt001].sys.tables AS t "
        "JOIN [zt001].sys.schemas AS s ON s.schema_id = t.schema_id ORDER BY s.name, t.name");
    std::set<std::string> schemas;
    for (size_t i = 0; i < tables.results[0].rows.size(); ++i)
        schemas.insert(tables.results[0].text(i, "schema_name"));
    EXPECT_GE(tables.results[0].rows.size(), 4u);
    EXPECT_GE(schemas.size(), 2u);
    EXPECT_GT(countRows(h, "zt001", "dbo", "Account"), 0);
    const auto indexes = h.runOk("SELECT name FROM [zt001].sys.indexes WHERE name IS NOT NULL");
    EXPECT_GE(indexes.results[0].rows.size(), 4u);
}

} // namespace
