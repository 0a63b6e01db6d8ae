// The compatibility views and the session columns beside the catalog views: dbo.sysobjects as
// SQL Server 2000's tools read it, and the SET options of sys.dm_exec_sessions.
#include "engine/exec/catalog_compat.h"
#include "engine/exec/view_columns.h"

namespace sandbox::exec {

namespace {
using views::col;
using views::num;
using views::sysname;
using views::text;
} // namespace

std::vector<Column> sessionOptionColumns()
{
    return {col("text_size", SqlType::Int),
            sysname("language", true),
            col("date_format", SqlType::NVarChar, 3, true),
            col("date_first", SqlType::SmallInt),
            col("quoted_identifier", SqlType::Bit),
            col("arithabort", SqlType::Bit),
            col("ansi_null_dflt_on", SqlType::Bit),
            col("ansi_defaults", SqlType::Bit),
            col("ansi_warnings", SqlType::Bit),
            col("ansi_padding", SqlType::Bit),
            col("ansi_nulls", SqlType::Bit),
            col("concat_null_yields_null", SqlType::Bit),
            col("transaction_isolation_level", SqlType::SmallInt),
            col("lock_timeout", SqlType::Int),
            col("deadlock_priority", SqlType::Int),
            col("row_count", SqlType::BigInt)};
}

void appendSessionOptions(storage::Row& row, const SessionOptions& o)
{
    const auto bit = [](bool b) { return Value{int64_t{b ? 1 : 0}}; };
    row.push_back(num(o.textSize < 0 ? 2147483647 : o.textSize));
    row.push_back(text(o.language));
    row.push_back(text(o.dateFormat));
    row.push_back(num(o.dateFirst));
    row.push_back(bit(o.quotedIdentifier));
    row.push_back(bit(o.arithAbort));
    row.push_back(bit(o.ansiNullDfltOn));
    row.push_back(bit(o.ansiDefaults()));
    row.push_back(bit(o.ansiWarnings));
    row.push_back(bit(o.ansiPadding));
    row.push_back(bit(o.ansiNulls));
    row.push_back(bit(o.concatNullYieldsNull));
    row.push_back(num(o.isolationLevel));
    row.push_back(num(o.lockTimeoutMs));
    row.push_back(num(o.deadlockPriority));
    row.push_back(num(0));
}

std::vector<Column> sysobjectsColumns()
{
    // The SQL Server 2000 compatibility view, with its documented columns: what scripts
    // written by that era's tools test before they drop or create a table.
    return {sysname("name"),
            col("id", SqlType::Int),
            col("xtype", SqlType::NVarChar, 2),
            col("uid", SqlType::SmallInt, 0, true),
            col("info", SqlType::SmallInt, 0, true),
            col("status", SqlType::Int, 0, true),
            col("base_schema_ver", SqlType::Int, 0, true),
            col("replinfo", SqlType::Int, 0, true),
            col("parent_obj", SqlType::Int),
            col("crdate", SqlType::DateTime),
            col("ftcatid", SqlType::SmallInt, 0, true),
            col("schema_ver", SqlType::Int, 0, true),
            col("stats_schema_ver", SqlType::Int, 0, true),
            col("type", SqlType::NVarChar, 2, true),
            col("userstat", SqlType::SmallInt, 0, true),
            col("sysstat", SqlType::SmallInt, 0, true),
            col("indexdel", SqlType::SmallInt, 0, true),
            col("refdate", SqlType::DateTime),
            col("version", SqlType::Int, 0, true),
            col("deltrig", SqlType::Int, 0, true),
            col("instrig", SqlType::Int, 0, true),
            col("updtrig", SqlType::Int, 0, true),
            col("seltrig", SqlType::Int, 0, true),
            col("category", SqlType::Int, 0, true),
            col("cache", SqlType::SmallInt, 0, true)};
}

void sysobjectsRows(Relation& r, const storage::Database& db)
{
    const auto object = [&](const std::string& objectName, int64_t id, const char* type,
                            int64_t parent, int64_t schemaId, const DateTimeValue& created,
                            int64_t userstat, int64_t sysstat) {
        r.rows.push_back({text(objectName), num(id), text(type),     num(schemaId), num(0),
                          num(0),           num(0),  num(0),         num(parent),   Value{created},
                          num(0),           num(0),  num(0),         text(type),    num(userstat),
                          num(sysstat),     num(0),  Value{created}, num(0),        num(0),
                          num(0),           num(0),  num(0),         num(0),        num(0)});
    };
    for (const auto& t : db.tables) {
        object(t.name, t.objectId, "U ", 0, t.schemaId, t.createDate, 1, 3);
        for (const auto& ix : t.indexes)
            if (ix.primaryKey || ix.uniqueConstraint)
                object(ix.name, t.objectId + ix.indexId, ix.primaryKey ? "PK" : "UQ", t.objectId,
                       t.schemaId, t.createDate, 0, 15);
    }
}

} // namespace sandbox::exec
