#pragma once
// Temporary tables: #name is the session's own, ##name is shared. Both live in tempdb's dbo
// schema; a #name is stored under SQL Server's form of the name (padded with '_' to 116
// characters, then a 12-digit hexadecimal number), so two sessions may each have their #t and
// tempdb's catalog shows what SQL Server's does.

#include "engine/sql/ast.h"
#include "engine/storage/instance.h"

#include <string>
#include <vector>

namespace sandbox::exec {

struct TempTable
{
    std::string name;   // as created: "#t" or "##t"
    std::string stored; // its name in tempdb.dbo
    int scope = 0;      // 0: the session; n: the n-th nested sp_executesql / procedure
    int objectId = 0;   // a ##table another session dropped and made again is not this one
};

// One session's temporary tables (the ## ones it created included) and its scope depth.
struct TempTables
{
    std::vector<TempTable> tables;
    int scope = 0;
};

bool isTempName(const std::string& name);
// Where a name written in a statement lives: tempdb.dbo.<stored> for a temporary name (the
// innermost scope's #t first; a #t the session has not got keeps its own name and so is not
// found), the name itself otherwise.
sql::ObjectName tempLocation(const TempTables& temps, const sql::ObjectName& written);
// Where CREATE TABLE puts a table: a new stored name for a #t; 2714 when the scope already has
// that #t.
sql::ObjectName tempCreationTarget(TempTables& temps, const sql::ObjectName& written);
// Remembers a temporary table that CREATE TABLE made, or forgets one DROP TABLE removed.
void tempTableCreated(TempTables& temps, const std::string& written, const std::string& stored,
                      int objectId);
void tempTableDropped(TempTables& temps, int objectId);
// Whether dropTempTables(.., fromScope) has anything to drop.
bool hasTempTables(const TempTables& temps, int fromScope);
// Drops the session's temporary tables of scope `fromScope` and deeper (0: all of them, at the
// session's end or reset). Under the instance lock.
void dropTempTables(storage::Instance& instance, TempTables& temps, int fromScope);

} // namespace sandbox::exec
