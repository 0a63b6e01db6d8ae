#pragma once
// The batch runner's pieces that the nested runner of EXEC sp_executesql shares with it.

#include "engine/exec/runtime.h"
#include "engine/sql/ast.h"

namespace sandbox::batch {

// Runs one statement (engine.cpp); throws SqlError as the executors do.
void dispatch(exec::Runtime& rt, const sql::StatementNode& node);
// The TDS command code its DONE carries (0xC1 SELECT, ...).
uint16_t curCmdOf(const sql::StatementNode& node);

// sp_executesql, by any of its spellings ([sys].[sp_executesql], master..sp_executesql).
bool isExecuteSql(const sql::ObjectName& procedure);
// EXEC sp_executesql N'stmt' [, N'@p type [OUTPUT], ...' [, values...]] inside a batch: its
// own scope of variables and #tables, DONEINPROC per statement, RETURNSTATUS, then the OUTPUT
// arguments' variables take the final values (dynamic_sql.cpp). EXEC (text) alike, with no
// parameters and no return status (it calls no procedure).
void executeDynamicSql(exec::Runtime& rt, const sql::ExecStatement& s);
// A USE inside such a call lasts until it ends: then the caller's database is the session's
// again (ENVCHANGE back to it). Under the instance lock.
void restoreDatabase(SessionContext& session, ResultSink& sink, SessionRegistry& sessions,
                     storage::Instance& instance, const std::string& before);

} // namespace sandbox::batch
