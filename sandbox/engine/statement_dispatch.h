#pragma once
// The batch runner's pieces that the nested runner of EXEC sp_executesql shares with it.

#include "engine/exec/runtime.h"
#include "engine/sql/ast.h"

namespace sandbox::batch {

// Runs one statement (statement_dispatch.cpp); throws SqlError as the executors do.
void dispatch(exec::Runtime& rt, const sql::StatementNode& node);
// The TDS command code its DONE carries (0xC1 SELECT, ...).
uint16_t curCmdOf(const sql::StatementNode& node);
// The command sys.dm_exec_requests shows for it.
std::string commandName(const sql::StatementNode& node);
// BACKUP, RESTORE, DBCC SHRINKDATABASE and CHECKDB: they report progress in steps, and a
// SANDBOX DELAY or DROP NEXT acts on those steps rather than before the statement.
bool hasProgressSteps(const sql::StatementNode& node);

// What running one statement under its ExecContext came to.
struct StatementRun
{
    const sql::Block* branch = nullptr; // the block IF or BEGIN ... END chose, run after it
    bool controlsFlow = false;          // IF or BEGIN ... END: no DONE of its own unless it fails
    bool failed = false;                // its error has gone to the client
    bool abortBatch = false;            // and that error ends the batch
};
// Dispatches the statement, or chooses the block IF or BEGIN ... END runs; a SqlError goes to
// the client as the statement's error. Other exceptions pass through.
StatementRun runBody(exec::Runtime& rt, const sql::Statement& statement);
// After it ran: sets @@ROWCOUNT and returns its DONE status (`status` plus the error or count
// bits), with the row count to send in `rows`.
uint16_t finishStatement(exec::Runtime& rt, const sql::Statement& statement,
                         const StatementRun& run, uint16_t status, uint64_t& rows);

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
