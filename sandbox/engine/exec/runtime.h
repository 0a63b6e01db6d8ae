#pragma once
// Per-statement runtime shared by the statement executors.

#include "engine/exec/evaluator.h"
#include "engine/exec/exec_context.h"
#include "engine/exec/temp_tables.h"
#include "engine/runtime/session_options.h"

#include <optional>
#include <set>
#include <string>

namespace sandbox::exec {

// What the engine remembers per session between batches.
struct SessionState
{
    SessionOptions options;      // SET ...: all of them, so a reset is one assignment
    SessionOptions loginOptions; // what the login started with
    std::optional<int64_t> lastIdentity;
    uint64_t lastRowCount = 0;
    std::string identityInsertTable; // "db.schema.table" with IDENTITY_INSERT ON, lower case
    TempTables temps;                // its #tables and the ##tables it created
};

// RESETCONNECTION: back to what the session's login started with (session_state.cpp). Every
// per-session setting belongs here; the caller drops the temporary tables first.
void resetToLoginState(SessionState& state);
// The end of a procedure or sp_executesql call: its SET options go back to what they were when
// it began, as SQL Server restores them; @@IDENTITY, @@ROWCOUNT and the #tables are not SET
// options and stay as the call left them.
void restoreSetOptions(SessionState& state, const SessionState& before);

struct Runtime;
// EXISTS (subquery): whether the query returns a row (control_flow.cpp).
bool subqueryHasRows(Runtime& rt, const sql::SelectStatement& select);

struct Runtime
{
    ExecContext& ctx;
    SessionState& state;
    RequestRegistry& requests;
    std::string serverName;
    // The batch's variables and parameters (variables.h); assignments change them.
    ParameterBindings* parameters = nullptr;

    EvalEnv env() const
    {
        EvalEnv env{ctx.session(),      ctx.instance(), serverName,  state.lastIdentity,
                    state.lastRowCount, parameters,     &state.temps};
        env.options = &state.options;
        auto* self = const_cast<Runtime*>(this);
        env.exists = [self](const sql::SelectStatement& s) { return subqueryHasRows(*self, s); };
        return env;
    }
};

// A FROM source: its columns (qualified by alias or table name) and a copy of its rows.
struct Relation
{
    std::string qualifier;
    std::vector<Column> columns;
    std::vector<storage::Row> rows;
};

struct ResolvedTable
{
    storage::Database* database = nullptr;
    storage::Table* table = nullptr;
    std::string schemaName;
    std::string fullName() const; // db.schema.table as SQL Server prints it in 515
};

// The database a name refers to (empty = the session's); nullptr when missing.
storage::Database* databaseFor(Runtime& rt, const std::string& name);
// A user table by one- to three-part name; throws 208 (with the name as written) when missing.
ResolvedTable resolveUserTable(Runtime& rt, const sql::ObjectName& name);
// A user table or a catalog view, with all its rows.
Relation loadRelation(Runtime& rt, const sql::TableRef& ref);
// A table-valued function's rows for these argument values: sys.dm_os_volume_stats(database_id,
// file_id) (volume_stats.cpp); 208 for any other name. NULL arguments give its columns and no row.
Relation callTableFunction(Runtime& rt, const sql::TableRef& ref, const std::vector<Datum>& args);
Relation volumeStats(Runtime& rt, const sql::TableRef& ref, const std::vector<Datum>& args);
// Catalog views (sys.*, INFORMATION_SCHEMA.*); nullopt when `name` is none of them.
std::optional<Relation> catalogView(Runtime& rt, storage::Database& db, const std::string& schema,
                                    const std::string& name);

// sys.dm_exec_connections (connection_views.cpp): VIEW SERVER STATE (sysadmin here), else 297.
Relation connectionsView(Runtime& rt);

// Throws 927/942 when the database cannot be read now (restoring, offline).
void requireOnline(const storage::Database& db);

} // namespace sandbox::exec
