#include "engine/exec/temp_tables.h"

#include "engine/api/sql_error.h"
#include "engine/util/text.h"

#include <algorithm>
#include <cstdio>

namespace sandbox::exec {

namespace {
constexpr size_t paddedLength = 116;

// The instance numbers its #tables; under the instance lock, like every caller.
uint64_t nextTempNumber()
{
    static uint64_t next = 0;
    return ++next;
}

std::string storedName(const std::string& name)
{
    std::string out = name;
    const size_t length = text::codePointCount(name);
    if (length < paddedLength)
        out.append(paddedLength - length, '_');
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%012llX",
                  static_cast<unsigned long long>(nextTempNumber()));
    return out + suffix;
}

sql::ObjectName inTempdb(const std::string& name)
{
    sql::ObjectName out;
    out.database = "tempdb";
    out.schema = "dbo";
    out.name = name;
    return out;
}
} // namespace

bool isTempName(const std::string& name)
{
    return !name.empty() && name[0] == '#';
}

sql::ObjectName tempLocation(const TempTables& temps, const sql::ObjectName& written)
{
    if (!isTempName(written.name))
        return written;
    if (written.name.rfind("##", 0) == 0)
        return inTempdb(written.name);
    for (auto it = temps.tables.rbegin(); it != temps.tables.rend(); ++it) {
        if (text::equalsIgnoreCase(it->name, written.name))
            return inTempdb(it->stored);
    }
    return inTempdb(written.name);
}

sql::ObjectName tempCreationTarget(TempTables& temps, const sql::ObjectName& written)
{
    if (!isTempName(written.name) || written.name.rfind("##", 0) == 0)
        return isTempName(written.name) ? inTempdb(written.name) : written;
    for (const TempTable& t : temps.tables) {
        if (t.scope == temps.scope && text::equalsIgnoreCase(t.name, written.name))
            throw errors::objectExists(written.name);
    }
    return inTempdb(storedName(written.name));
}

void tempTableCreated(TempTables& temps, const std::string& written, const std::string& stored,
                      int objectId)
{
    if (!isTempName(written))
        return;
    // A ##table outlives the call that made it: it belongs to the session.
    const int scope = written.rfind("##", 0) == 0 ? 0 : temps.scope;
    temps.tables.push_back(TempTable{written, stored, scope, objectId});
}

void tempTableDropped(TempTables& temps, int objectId)
{
    std::erase_if(temps.tables, [&](const TempTable& t) { return t.objectId == objectId; });
}

bool hasTempTables(const TempTables& temps, int fromScope)
{
    return std::any_of(temps.tables.begin(), temps.tables.end(),
                       [&](const TempTable& t) { return t.scope >= fromScope; });
}

void dropTempTables(storage::Instance& instance, TempTables& temps, int fromScope)
{
    storage::Database* tempdb = instance.find("tempdb");
    for (const TempTable& t : temps.tables) {
        if (t.scope < fromScope || !tempdb)
            continue;
        if (tempdb->tableById(t.objectId) && tempdb->removeTable(t.objectId))
            instance.saveTable(*tempdb, t.objectId);
    }
    std::erase_if(temps.tables, [&](const TempTable& t) { return t.scope >= fromScope; });
}

} // namespace sandbox::exec
