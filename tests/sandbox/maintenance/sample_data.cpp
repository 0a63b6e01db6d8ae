#include "sample_data.h"

#include <gtest/gtest.h>

namespace sandbox::testing {

void createSampleDatabase(EngineBed& h, const std::string& name, int customers)
{
    const std::string db = bracket(name);
    h.runOk("CREATE DATABASE " + db);
    h.runOk("CREATE TABLE " + db +
            ".dbo.Customer (Id int NOT NULL PRIMARY KEY, Name nvarchar(100) NOT NULL)");
    h.runOk("CREATE INDEX IX_Customer_Name ON " + db + ".dbo.Customer (Name)");
    for (int i = 1; i <= customers; ++i)
        h.runOk("INSERT INTO " + db + ".dbo.Customer (Id, Name) VALUES (" + std::to_string(i) +
                ", N'客户" + std::to_string(i) + "')");
    h.runOk("USE " + db);
    h.runOk("CREATE SCHEMA sales");
    h.runOk("USE master");
    h.runOk("CREATE TABLE " + db +
            ".sales.[Order] (OrderId int NOT NULL PRIMARY KEY, Amount decimal(18, 2))");
    h.runOk("INSERT INTO " + db + ".sales.[Order] (OrderId, Amount) VALUES (1, 12.50), (2, 99.99)");
}

void addCustomer(EngineBed& h, const std::string& database, int id, const std::string& customerName)
{
    const std::string db = bracket(database);
    h.runOk("INSERT INTO " + db + ".dbo.Customer (Id, Name) VALUES (" + std::to_string(id) + ", " +
            literal(customerName) + ")");
}

int64_t countRows(EngineBed& h, const std::string& database, const std::string& schema,
                  const std::string& table)
{
    const auto r = h.run("SELECT COUNT(*) FROM " + bracket(database) + "." + bracket(schema) + "." +
                         bracket(table));
    if (!r.ok() || r.results.empty() || r.results[0].rows.empty()) {
        ADD_FAILURE() << "counting " << database << "." << schema << "." << table << ":\n"
                      << r.describe();
        return -1;
    }
    const auto* v = std::get_if<int64_t>(&r.results[0].rows[0][0]);
    return v ? *v : -1;
}

std::vector<std::string> physicalPaths(EngineBed& h, const std::string& database)
{
    const auto r = h.runOk("SELECT physical_name FROM sys.master_files WHERE database_id = DB_ID(" +
                           literal(database) + ") ORDER BY file_id");
    std::vector<std::string> paths;
    if (!r.results.empty())
        for (size_t i = 0; i < r.results[0].rows.size(); ++i)
            paths.push_back(r.results[0].text(i, "physical_name"));
    return paths;
}

} // namespace sandbox::testing
