// Engine::open and the batch runner: parse the whole batch, then run statement by statement,
// applying SANDBOX faults, holding the instance lock while a statement runs.
#include "engine/api/engine_api.h"

#include <cstdio>

#include "engine/api/faults.h"
#include "engine/exec/call_scope.h"
#include "engine/exec/control_flow.h"
#include "engine/exec/exec_context.h"
#include "engine/exec/parameters.h"
#include "engine/exec/runtime.h"
#include "engine/exec/statements.h"
#include "engine/exec/variables.h"
#include "engine/maintenance/maintenance.h"
#include "engine/maintenance/messages.h"
#include "engine/runtime/backup_locks.h"
#include "engine/runtime/request_registry.h"
#include "engine/runtime/sessions.h"
#include "engine/sql/parser.h"
#include "engine/statement_dispatch.h"
#include "engine/storage/instance.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace sandbox {

namespace {
using batch::commandName;
using batch::curCmdOf;
using batch::hasProgressSteps;

// An error found before any statement ran (parsing, binding the parameters): on the line it
// names, or the first.
void sendBeforeRunning(ResultSink& sink, const SqlError& e)
{
    Message m;
    m.number = e.number();
    m.severity = e.severity();
    m.state = e.state();
    m.text = e.text();
    m.line = e.line() > 0 ? e.line() : 1;
    sink.message(m);
}

// Sleeps without any lock, polling the client's attention. False when cancelled.
bool sleepPolling(ResultSink& sink, int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        if (sink.cancelled())
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - std::chrono::steady_clock::now(), std::chrono::milliseconds(10)));
    }
    return !sink.cancelled();
}

class EngineImpl final : public Engine
{
public:
    EngineImpl(EngineOptions options, FaultRegistry& faults,
               std::unique_ptr<storage::Instance> instance)
        : m_options(std::move(options)), m_faults(faults), m_instance(std::move(instance))
    {
    }

    BatchOutcome executeBatch(SessionContext& session, const std::string& sqlUtf8,
                              ResultSink& sink) override
    {
        return run(session, sqlUtf8, nullptr, sink);
    }
    BatchOutcome executeParameterised(SessionContext& session, const ParameterisedBatch& batch,
                                      std::vector<std::optional<ParameterValue>>& outputs,
                                      ResultSink& sink) override;
    void sessionOpened(const SessionContext& session) override
    {
        m_sessions.open(session);
        stateOf(session);
    }
    void sessionClosed(int spid) override
    {
        m_sessions.close(spid);
        {
            // Its #tables go, and the ##tables it made: no statement runs without the instance
            // lock, so none is using them now. Only the session's own thread changes its list.
            exec::SessionState* state = nullptr;
            {
                std::lock_guard lock(m_stateMutex);
                if (auto it = m_states.find(spid); it != m_states.end())
                    state = &it->second;
            }
            if (state && exec::hasTempTables(state->temps, 0)) {
                std::lock_guard lock(m_instance->mutex());
                exec::dropTempTables(*m_instance, state->temps, 0);
            }
        }
        std::lock_guard lock(m_stateMutex);
        m_states.erase(spid);
    }
    void resetSession(SessionContext& session, const std::string& loginDatabase) override;
    void flushAll() override
    {
        std::lock_guard lock(m_instance->mutex());
        m_instance->saveAll();
    }

private:
    // parameters: a parameterised batch's, which take the values they have at its end.
    BatchOutcome run(SessionContext& session, const std::string& sqlUtf8,
                     exec::ParameterBindings* parameters, ResultSink& sink);
    exec::SessionState& stateOf(const SessionContext& session)
    {
        std::lock_guard lock(m_stateMutex);
        auto [it, added] = m_states.try_emplace(session.spid); // std::map: references stay valid
        if (added) {
            it->second.loginOptions = SessionOptions::atLogin(session);
            it->second.options = it->second.loginOptions;
            m_sessions.setOptions(session.spid, it->second.options);
        }
        return it->second;
    }

    void faultsAfterRunning(ExecContext& ctx, const sql::Statement& statement);

    // What the statements of one batch share while it runs.
    struct Run
    {
        SessionContext& session;
        exec::SessionState& state;
        exec::ParameterBindings* variables; // the batch's, its parameters first
        ResultSink& sink;
        BatchState& batch;
        bool doneSent = false;
    };
    bool runStatements(Run& run, const std::vector<sql::Statement>& statements, bool moreAfter);
    bool runStatement(Run& run, const sql::Statement& statement, bool more);

    EngineOptions m_options;
    FaultRegistry& m_faults;
    // The data, and beside it what is running on it now.
    std::unique_ptr<storage::Instance> m_instance;
    SessionRegistry m_sessions; // its own lock: sessions end without the instance lock
    BackupLocks m_backupLocks;  // under the instance lock
    RequestRegistry m_requests;
    std::mutex m_stateMutex;
    std::map<int, exec::SessionState> m_states;
};

// A stepped statement that ended before its first step (an early error) still gets its
// delay and drop; a lost answer comes after the statement's effects, before its reply.
void EngineImpl::faultsAfterRunning(ExecContext& ctx, const sql::Statement& statement)
{
    if (hasProgressSteps(statement.node)) {
        if (!ctx.delaySpread()) {
            const int delay = m_faults.delayFor(statement.text);
            if (delay > 0 && !ctx.sleepUnlocked(std::chrono::milliseconds(delay)))
                return;
        }
        if (!ctx.dropChecked())
            ctx.takeDrop();
    }
    if (m_faults.takeLostAnswer(statement.text))
        throw DropConnection{};
}

BatchOutcome EngineImpl::executeParameterised(SessionContext& session,
                                              const ParameterisedBatch& batch,
                                              std::vector<std::optional<ParameterValue>>& outputs,
                                              ResultSink& sink)
{
    outputs.assign(batch.values.size(), std::nullopt);
    exec::ParameterBindings bindings;
    try {
        bindings = exec::bindParameters(batch);
    } catch (const SqlError& e) {
        sendBeforeRunning(sink, e);
        sink.done(DoneError, 0);
        return {BatchOutcome::Error, e.number()};
    }
    // SET options changed inside sp_executesql are restored when it returns, as documented.
    const exec::CallScope scope(*m_instance, m_sessions, session.spid, stateOf(session), false);
    const std::string database = session.database;
    const BatchOutcome outcome = run(session, batch.text, &bindings, sink);
    if (outcome.kind != BatchOutcome::Cancelled) {
        std::lock_guard lock(m_instance->mutex());
        batch::restoreDatabase(session, sink, m_sessions, *m_instance, database);
    }
    outputs = exec::outputValues(bindings, batch);
    return outcome;
}

void EngineImpl::resetSession(SessionContext& session, const std::string& loginDatabase)
{
    std::lock_guard lock(m_instance->mutex());
    exec::SessionState& state = stateOf(session);
    exec::dropTempTables(*m_instance, state.temps, 0);
    exec::resetToLoginState(state);
    m_sessions.setOptions(session.spid, state.options);
    if (const auto* db = m_instance->find(loginDatabase)) {
        session.database = db->name;
        m_sessions.setDatabase(session.spid, db->name);
    }
}

BatchOutcome EngineImpl::run(SessionContext& session, const std::string& sqlUtf8,
                             exec::ParameterBindings* parameters, ResultSink& sink)
{
    m_sessions.open(session);
    exec::SessionState& state = stateOf(session);
    // Whatever way the batch ends (a dropped connection included), what it changed reaches disk.
    struct FlushAtEnd
    {
        storage::Instance& instance;
        ~FlushAtEnd()
        {
            try {
                std::lock_guard lock(instance.mutex());
                instance.flushDirty();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "corvane-sandbox: cannot write database files: %s\n",
                             e.what());
            }
        }
    } flushAtEnd{*m_instance};
    BatchOutcome outcome;
    std::vector<std::string> predeclared;
    if (parameters) {
        for (const auto& p : parameters->entries)
            predeclared.push_back(p.name);
    }
    sql::ParseResult parsed = sql::parseBatch(sqlUtf8, predeclared, state.options.quotedIdentifier);
    exec::ParameterBindings variables;
    if (parsed.errors.empty()) {
        try {
            variables = exec::batchVariables(parameters, parsed.variables);
        } catch (const SqlError& e) {
            parsed.errors.push_back(e);
        }
    }
    // The parameters take the values the batch left in them, however it ends.
    struct CopyBack
    {
        exec::ParameterBindings* parameters;
        const exec::ParameterBindings& variables;
        ~CopyBack()
        {
            if (!parameters || variables.entries.size() < parameters->entries.size())
                return;
            for (size_t i = 0; i < parameters->entries.size(); ++i)
                parameters->entries[i].value = variables.entries[i].value;
        }
    } copyBack{parameters, variables};
    if (!parsed.errors.empty()) {
        for (const auto& e : parsed.errors)
            sendBeforeRunning(sink, e);
        sink.done(DoneError, 0);
        outcome.kind = BatchOutcome::Error;
        outcome.firstError = parsed.errors.front().number();
        return outcome;
    }
    if (parsed.statements.empty()) {
        sink.done(DoneFinal, 0);
        return outcome;
    }
    BatchState batch;
    Run scope{session, state, &variables, sink, batch};
    runStatements(scope, parsed.statements, false);
    // Every batch gets a DONE, even one whose IF ran nothing.
    if (!scope.doneSent && !batch.cancelled)
        sink.done(DoneFinal, 0);
    if (batch.cancelled)
        outcome.kind = BatchOutcome::Cancelled;
    else if (batch.firstError)
        outcome.kind = BatchOutcome::Error;
    outcome.firstError = batch.firstError;
    return outcome;
}
// The statements of a batch or block, in order; false when the batch stops.
bool EngineImpl::runStatements(Run& run, const std::vector<sql::Statement>& statements,
                               bool moreAfter)
{
    for (size_t i = 0; i < statements.size(); ++i)
        if (!runStatement(run, statements[i], i + 1 < statements.size() || moreAfter))
            return false;
    return true;
}

bool EngineImpl::runStatement(Run& run, const sql::Statement& statement, bool more)
{
    if (run.sink.cancelled()) {
        run.batch.cancelled = true;
        return false;
    }
    // Ended by another session (ALTER DATABASE ... WITH ROLLBACK IMMEDIATE): stop here.
    if (m_sessions.ended(run.session.spid))
        throw DropConnection{};
    const uint16_t curCmd = curCmdOf(statement.node);
    // SANDBOX statements are never themselves the target of a fault.
    if (!std::holds_alternative<sql::SandboxStatement>(statement.node)) {
        if (auto rule = m_faults.takeFailure(statement.text)) {
            Message m;
            m.number = rule->number;
            m.severity = rule->severity;
            m.state = 1;
            m.text = rule->text;
            m.line = statement.line;
            run.sink.message(m);
            if (rule->severity > 10 && !run.batch.firstError)
                run.batch.firstError = rule->number;
            if (rule->severity >= 20) {
                // Fatal severities end the connection, as on a real server.
                run.sink.flush();
                throw DropConnection{};
            }
            run.sink.done(static_cast<uint16_t>((more ? DoneMore : 0) |
                                                (rule->severity > 10 ? DoneError : 0)),
                          0, curCmd);
            run.doneSent = true;
            return true;
        }
        // Statements with progress spread a SANDBOX DELAY over their steps
        // (maintenance/progress.h), so percent_complete is visible for all of it.
        if (const int delay =
                hasProgressSteps(statement.node) ? 0 : m_faults.delayFor(statement.text);
            delay > 0) {
            if (!sleepPolling(run.sink, delay)) {
                run.batch.cancelled = true;
                return false;
            }
        }
        if (!hasProgressSteps(statement.node) && m_faults.takeDrop(statement.text))
            throw DropConnection{};
    }
    // The statements IF or BEGIN ... END chose run after this one has let its lock and request
    // go.
    const sql::Block* branch = nullptr;
    {
        std::unique_lock lock(m_instance->mutex());
        const auto* db = m_instance->find(run.session.database);
        RequestRegistry::Handle request = m_requests.begin(
            run.session.spid, commandName(statement.node), db ? db->databaseId : 1);
        ExecContext ctx(run.session, run.sink, *m_instance, m_sessions, m_backupLocks, m_faults,
                        request, lock, run.batch, statement.text, statement.line);
        ctx.setServerName(m_options.serverName);
        ctx.setSimulatedDelays(m_options.simulatedDelays);
        exec::Runtime rt{ctx, run.state, m_requests, m_options.serverName, run.variables};
        const exec::DateOrderScope dateOrder(run.state.options.dateFormat);
        ctx.setLockTimeoutMs(run.state.options.lockTimeoutMs);
        batch::StatementRun ran;
        try {
            ran = batch::runBody(rt, statement);
        } catch (const DropConnection&) {
            throw;
        } catch (const std::exception& e) {
            ctx.sendError(
                SqlError(50000, 16, 1, std::string("Internal sandbox error: ") + e.what()));
            ran.failed = true;
        }
        if (!run.batch.cancelled && !std::holds_alternative<sql::SandboxStatement>(statement.node))
            faultsAfterRunning(ctx, statement);
        if (run.batch.cancelled)
            return false;
        uint64_t rows = 0;
        const uint16_t status = batch::finishStatement(
            rt, statement, ran, (more && !ran.abortBatch) ? DoneMore : DoneFinal, rows);
        branch = ran.branch;
        // IF and BEGIN ... END end with the statements they ran, not a DONE of their own;
        // EXEC sp_executesql with a DONEPROC.
        const auto* exec = std::get_if<sql::ExecStatement>(&statement.node);
        if (ran.failed || !ran.controlsFlow) {
            if (exec && !exec->dynamicText && batch::isExecuteSql(exec->procedure))
                run.sink.procedureDone(status);
            else
                run.sink.done(status, rows, curCmd);
            run.doneSent = true;
        }
        if (ran.abortBatch)
            return false;
    }
    return branch ? runStatements(run, branch->statements, more) : true;
}

} // namespace

std::unique_ptr<Engine> Engine::open(const EngineOptions& options, FaultRegistry& faults)
{
    auto instance = storage::Instance::open(options.dataDir);
    instance->setLogins(options.logins);
    return std::make_unique<EngineImpl>(options, faults, std::move(instance));
}

} // namespace sandbox
