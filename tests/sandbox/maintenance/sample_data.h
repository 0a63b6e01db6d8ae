#pragma once
// Sample databases for the maintenance tests.

#include "engine_bed.h"

#include <string>

namespace sandbox::testing {

// Creates `name` (default file locations) holding dbo.Customer with `customers` rows and
// sales.[Order] with two rows, an index on each.
void createSampleDatabase(EngineBed& h, const std::string& name, int customers = 3);
// Inserts one more customer.
void addCustomer(EngineBed& h, const std::string& database, int id,
                 const std::string& customerName);
// SELECT COUNT(*) FROM [database].[schema].[table]; -1 when the query fails.
int64_t countRows(EngineBed& h, const std::string& database, const std::string& schema,
                  const std::string& table);
// The physical paths sys.master_files lists for `database`, data file first.
std::vector<std::string> physicalPaths(EngineBed& h, const std::string& database);

} // namespace sandbox::testing
