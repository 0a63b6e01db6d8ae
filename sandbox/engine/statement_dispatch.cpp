// What the batch runner (engine.cpp) and the nested runner of EXEC sp_executesql
// (dynamic_sql.cpp) both do with a statement: dispatch it, and judge its DONE.
#include "engine/statement_dispatch.h"

#include "engine/exec/control_flow.h"
#include "engine/exec/exec_context.h"
#include "engine/exec/statements.h"
#include "engine/exec/variables.h"
#include "engine/maintenance/maintenance.h"
#include "engine/maintenance/messages.h"

#include <chrono>

namespace sandbox {

namespace {
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

constexpr uint16_t cmdSelect = 0xC1;
constexpr uint16_t cmdInsert = 0xC3;
constexpr uint16_t cmdDelete = 0xC4;
constexpr uint16_t cmdUpdate = 0xC5;

} // namespace

namespace batch {

// The statements with progress steps: a SANDBOX DELAY lengthens their steps and DROP NEXT
// hits after the first step (maintenance/progress.h); every other statement is delayed or
// dropped before it runs.
bool hasProgressSteps(const sql::StatementNode& node)
{
    return std::holds_alternative<sql::BackupStatement>(node) ||
           std::holds_alternative<sql::RestoreStatement>(node) ||
           std::holds_alternative<sql::DbccShrinkDatabaseStatement>(node) ||
           std::holds_alternative<sql::DbccCheckDbStatement>(node);
}

std::string commandName(const sql::StatementNode& node)
{
    return std::visit(
        Overloaded{
            [](const sql::SelectStatement&) -> std::string { return "SELECT"; },
            [](const sql::InsertStatement&) -> std::string { return "INSERT"; },
            [](const sql::UpdateStatement&) -> std::string { return "UPDATE"; },
            [](const sql::DeleteStatement&) -> std::string { return "DELETE"; },
            [](const sql::CreateDatabaseStatement&) -> std::string { return "CREATE DATABASE"; },
            [](const sql::DropDatabaseStatement&) -> std::string { return "DROP DATABASE"; },
            [](const sql::AlterDatabaseStatement&) -> std::string { return "ALTER DATABASE"; },
            [](const sql::CreateSchemaStatement&) -> std::string { return "CREATE SCHEMA"; },
            [](const sql::CreateUserStatement&) -> std::string { return "CREATE USER"; },
            [](const sql::DropUserStatement&) -> std::string { return "DROP USER"; },
            [](const sql::ConnectPermissionStatement& s) -> std::string {
                return s.action == sql::ConnectPermissionStatement::Action::Grant  ? "GRANT"
                       : s.action == sql::ConnectPermissionStatement::Action::Deny ? "DENY"
                                                                                   : "REVOKE";
            },
            [](const sql::CreateTableStatement&) -> std::string { return "CREATE TABLE"; },
            [](const sql::DropTableStatement&) -> std::string { return "DROP TABLE"; },
            [](const sql::CreateIndexStatement&) -> std::string { return "CREATE INDEX"; },
            [](const sql::WaitForStatement&) -> std::string { return "WAITFOR"; },
            [](const sql::BackupStatement& s) -> std::string {
                return s.log ? "BACKUP LOG" : "BACKUP DATABASE";
            },
            [](const sql::RestoreStatement&) -> std::string { return "RESTORE DATABASE"; },
            [](const sql::RestoreInfoStatement& s) -> std::string {
                switch (s.kind) {
                case sql::RestoreInfoStatement::Kind::FileListOnly:
                    return "RESTORE FILELISTONLY";
                case sql::RestoreInfoStatement::Kind::HeaderOnly:
                    return "RESTORE HEADERONLY";
                case sql::RestoreInfoStatement::Kind::VerifyOnly:
                    return "RESTORE VERIFYONLY";
                case sql::RestoreInfoStatement::Kind::LabelOnly:
                    return "RESTORE LABELONLY";
                }
                return "RESTORE";
            },
            [](const sql::AttachDatabaseStatement&) -> std::string { return "CREATE DATABASE"; },
            [](const sql::AlterIndexStatement&) -> std::string { return "ALTER INDEX"; },
            [](const sql::DbccShrinkDatabaseStatement&) -> std::string { return "DBCC"; },
            [](const sql::DbccCheckCatalogStatement&) -> std::string { return "DBCC"; },
            [](const sql::DbccCheckDbStatement&) -> std::string { return "DBCC"; },
            [](const sql::DbccDbReindexStatement&) -> std::string { return "DBCC"; },
            [](const sql::DbccOtherStatement&) -> std::string { return "DBCC"; },
            [](const sql::CheckpointStatement&) -> std::string { return "CHECKPOINT"; },
            [](const sql::AlterTableStatement&) -> std::string { return "ALTER TABLE"; },
            [](const auto&) -> std::string { return "EXECUTE"; },
        },
        node);
}

uint16_t curCmdOf(const sql::StatementNode& node)
{
    if (std::holds_alternative<sql::SelectStatement>(node))
        return cmdSelect;
    if (std::holds_alternative<sql::InsertStatement>(node))
        return cmdInsert;
    if (std::holds_alternative<sql::UpdateStatement>(node))
        return cmdUpdate;
    if (std::holds_alternative<sql::DeleteStatement>(node))
        return cmdDelete;
    if (std::holds_alternative<sql::RestoreInfoStatement>(node) ||
        std::holds_alternative<sql::DbccShrinkDatabaseStatement>(node))
        return cmdSelect;
    return 0;
}

void dispatch(exec::Runtime& rt, const sql::StatementNode& node)
{
    ExecContext& ctx = rt.ctx;
    std::visit(
        Overloaded{
            [&](const sql::SelectStatement& s) { exec::executeSelect(rt, s); },
            [&](const sql::InsertStatement& s) { exec::executeInsert(rt, s); },
            [&](const sql::UpdateStatement& s) { exec::executeUpdate(rt, s); },
            [&](const sql::DeleteStatement& s) { exec::executeDelete(rt, s); },
            [&](const sql::CreateDatabaseStatement& s) { exec::executeCreateDatabase(rt, s); },
            [&](const sql::DropDatabaseStatement& s) { exec::executeDropDatabase(rt, s); },
            [&](const sql::AlterDatabaseStatement& s) { exec::executeAlterDatabase(rt, s); },
            [&](const sql::CreateSchemaStatement& s) { exec::executeCreateSchema(rt, s); },
            [&](const sql::CreateUserStatement& s) { exec::executeCreateUser(rt, s); },
            [&](const sql::DropUserStatement& s) { exec::executeDropUser(rt, s); },
            [&](const sql::ConnectPermissionStatement& s) {
                exec::executeConnectPermission(rt, s);
            },
            [&](const sql::CreateTableStatement& s) { exec::executeCreateTable(rt, s); },
            [&](const sql::DropTableStatement& s) { exec::executeDropTable(rt, s); },
            [&](const sql::CreateIndexStatement& s) { exec::executeCreateIndex(rt, s); },
            [&](const sql::UseStatement& s) { exec::executeUse(rt, s); },
            [&](const sql::SetStatement& s) { exec::executeSet(rt, s); },
            [&](const sql::PrintStatement& s) { exec::executePrint(rt, s); },
            [&](const sql::WaitForStatement& s) {
                ctx.sleepUnlocked(std::chrono::milliseconds(s.milliseconds));
            },
            [&](const sql::TransactionStatement&) {},
            [&](const sql::ExecStatement& s) {
                if (s.dynamicText || isExecuteSql(s.procedure))
                    executeDynamicSql(rt, s);
                else
                    exec::executeExec(rt, s);
            },
            [&](const sql::DeclareStatement& s) { exec::executeDeclare(rt, s); },
            [&](const sql::SetVariableStatement& s) { exec::executeSetVariable(rt, s); },
            [&](const sql::SandboxStatement& s) { exec::executeSandbox(rt, s); },
            [&](const sql::BackupStatement& s) { maintenance::executeBackup(s, ctx); },
            [&](const sql::RestoreStatement& s) {
                // A client that just disconnected from the database may not have been
                // noticed yet: give it a moment before RESTORE judges exclusive access.
                ctx.stillInUseByOtherSessions(s.database);
                if (!ctx.cancelled())
                    maintenance::executeRestore(s, ctx);
            },
            [&](const sql::RestoreInfoStatement& s) { maintenance::executeRestoreInfo(s, ctx); },
            [&](const sql::AttachDatabaseStatement& s) { maintenance::executeAttach(s, ctx); },
            [&](const sql::AlterIndexStatement& s) { maintenance::executeAlterIndex(s, ctx); },
            [&](const sql::DbccShrinkDatabaseStatement& s) {
                maintenance::executeShrinkDatabase(s, ctx);
            },
            [&](const sql::DbccCheckCatalogStatement& s) {
                maintenance::executeCheckCatalog(s, ctx);
            },
            [&](const sql::DbccCheckDbStatement& s) { maintenance::executeCheckDb(s, ctx); },
            [&](const sql::DbccDbReindexStatement& s) { maintenance::executeDbReindex(s, ctx); },
            [&](const sql::DbccOtherStatement& s) {
                if (s.command != "USEROPTIONS")
                    throw maintenance::messages::dbccIncorrectStatement();
                exec::executeUserOptions(rt, s.noInfoMsgs);
            },
            [&](const sql::CheckpointStatement& s) { maintenance::executeCheckpoint(s, ctx); },
            [&](const sql::IfStatement&) {}, // the batch runner runs the branch
            [&](const sql::BlockStatement&) {},
            [&](const sql::RaiserrorStatement& s) { exec::executeRaiserror(rt, s); },
            [&](const sql::ThrowStatement& s) { exec::executeThrow(rt, s); },
            [&](const sql::AlterTableStatement& s) { exec::executeAlterTable(rt, s); },
        },
        node);
}

StatementRun runBody(exec::Runtime& rt, const sql::Statement& statement)
{
    StatementRun run;
    run.controlsFlow = std::holds_alternative<sql::IfStatement>(statement.node) ||
                       std::holds_alternative<sql::BlockStatement>(statement.node);
    try {
        if (const auto* ifs = std::get_if<sql::IfStatement>(&statement.node))
            run.branch = exec::chooseBranch(rt, *ifs);
        else if (const auto* block = std::get_if<sql::BlockStatement>(&statement.node))
            run.branch = block->body.get();
        else
            dispatch(rt, statement.node);
    } catch (const SqlError& e) {
        rt.ctx.sendError(e);
        run.failed = true;
        run.abortBatch = e.abortsBatch();
    }
    return run;
}

uint16_t finishStatement(exec::Runtime& rt, const sql::Statement& statement,
                         const StatementRun& run, uint16_t status, uint64_t& rows)
{
    // SET @v = x is a simple assignment: @@ROWCOUNT 1, and no count in its DONE.
    rt.state.lastRowCount = std::holds_alternative<sql::SetVariableStatement>(statement.node)
                                ? 1
                                : rt.ctx.rowCount().value_or(0);
    rows = 0;
    if (run.failed) {
        status |= DoneError;
    } else if (rt.ctx.rowCount() && !rt.state.options.nocount) {
        status |= DoneCount;
        rows = *rt.ctx.rowCount();
    }
    return status;
}

} // namespace batch

} // namespace sandbox
