// EXEC sp_executesql inside a batch: the statement text and its parameter declarations are
// values of the calling batch (literals or its variables); the text runs as a batch of its own,
// with its own variables and #tables, under the lock the EXEC statement holds.
#include "engine/statement_dispatch.h"

#include "engine/exec/call_scope.h"
#include "engine/exec/control_flow.h"
#include "engine/exec/parameters.h"
#include "engine/exec/variables.h"
#include "engine/sql/parser.h"
#include "engine/util/text.h"

namespace sandbox::batch {

namespace {

SqlError notUnicode(const std::string& parameter)
{
    return SqlError(214, 16, 2,
                    "Procedure expects parameter '" + parameter +
                        "' of type 'ntext/nchar/nvarchar'.");
}

// The text of the first two arguments: Unicode text, or NULL for @params.
std::string textArgument(exec::Evaluator& ev, const sql::ExecArgument& argument,
                         const std::string& parameter)
{
    const sql::Expr& e = *argument.value;
    // A NULL of no type: no text (no declarations).
    if (e.kind == sql::Expr::Kind::Literal && std::holds_alternative<std::monostate>(e.literal))
        return {};
    const Column type = ev.typeOf(e);
    const bool literalNotUnicode = e.kind == sql::Expr::Kind::Literal && !e.literalUnicode;
    if (type.type != SqlType::NVarChar || literalNotUnicode)
        throw notUnicode(parameter);
    const exec::Datum d = ev.eval(e, nullptr);
    return d.isNull() ? std::string() : exec::toText(d);
}

enum class Flow
{
    Next,
    Abort,
    Cancelled
};

// Runs the inner batch's statements, and those IF or BEGIN ... END choose, each with its
// DONEINPROC (IF and BEGIN ... END only when they fail).
Flow runStatements(exec::Runtime& outer, const std::vector<sql::Statement>& statements,
                   exec::ParameterBindings& variables)
{
    ExecContext& octx = outer.ctx;
    for (const sql::Statement& statement : statements) {
        if (octx.cancelled()) {
            octx.batch().cancelled = true;
            return Flow::Cancelled;
        }
        ExecContext ctx(octx, statement.text, statement.line);
        ctx.setLockTimeoutMs(outer.state.options.lockTimeoutMs);
        exec::Runtime rt{ctx, outer.state, outer.requests, outer.serverName, &variables};
        const exec::DateOrderScope dateOrder(outer.state.options.dateFormat);
        const batch::StatementRun ran = runBody(rt, statement);
        if (octx.batch().cancelled)
            return Flow::Cancelled;
        uint64_t rows = 0;
        const uint16_t status = finishStatement(rt, statement, ran, DoneMore, rows);
        if (ran.failed || !ran.controlsFlow)
            ctx.sink().done(status, rows, curCmdOf(statement.node), true);
        if (ran.abortBatch)
            return Flow::Abort;
        if (ran.branch) {
            if (const Flow f = runStatements(outer, ran.branch->statements, variables);
                f != Flow::Next)
                return f;
        }
    }
    return Flow::Next;
}

} // namespace

void restoreDatabase(SessionContext& session, ResultSink& sink, SessionRegistry& sessions,
                     storage::Instance& instance, const std::string& before)
{
    if (text::equalsIgnoreCase(session.database, before) || !instance.find(before))
        return;
    const std::string inside = session.database;
    session.database = before;
    sessions.setDatabase(session.spid, before);
    sink.databaseChanged(inside, before);
}

bool isExecuteSql(const sql::ObjectName& procedure)
{
    return text::equalsIgnoreCase(procedure.name, "sp_executesql") &&
           (procedure.schema.empty() || text::equalsIgnoreCase(procedure.schema, "sys") ||
            text::equalsIgnoreCase(procedure.schema, "dbo"));
}

void executeDynamicSql(exec::Runtime& rt, const sql::ExecStatement& s)
{
    const exec::EvalEnv env = rt.env();
    exec::Scope none;
    exec::Evaluator ev(env, none);
    // The statement and the declarations are the first two arguments, whatever their names.
    if (s.arguments.empty() && !s.dynamicText)
        throw SqlError(201, 16, 4,
                       "Procedure or function 'sp_executesql' expects parameter '@statement', "
                       "which was not supplied.");
    ParameterisedBatch call;
    if (s.dynamicText) {
        // EXEC (text): any character string.
        const Column type = ev.typeOf(*s.dynamicText);
        if (type.type != SqlType::NVarChar)
            throw errors::syntaxNear(s.dynamicText->sourceText);
        const exec::Datum d = ev.eval(*s.dynamicText, nullptr);
        call.text = d.isNull() ? std::string() : exec::toText(d);
    } else {
        call.text = textArgument(ev, s.arguments[0], "@statement");
    }
    if (s.arguments.size() >= 2)
        call.declarations = textArgument(ev, s.arguments[1], "@params");
    std::vector<const sql::ExecArgument*> outputs;
    for (size_t i = 2; i < s.arguments.size(); ++i) {
        const sql::ExecArgument& a = s.arguments[i];
        const Column type = ev.typeOf(*a.value);
        const exec::Datum d = ev.eval(*a.value, nullptr);
        Column declared = type;
        declared.scale = d.scale;
        call.values.push_back(ParameterValue{a.name, declared, d.value, a.output});
        if (a.output && a.value->kind != sql::Expr::Kind::Variable)
            throw SqlError(179, 15, 1,
                           "Cannot use the OUTPUT option when passing a constant to a stored "
                           "procedure.");
        outputs.push_back(&a);
    }
    exec::ParameterBindings parameters = exec::bindParameters(call);

    std::vector<std::string> predeclared;
    for (const auto& p : parameters.entries)
        predeclared.push_back(p.name);
    sql::ParseResult parsed =
        sql::parseBatch(call.text, predeclared, rt.state.options.quotedIdentifier);
    const auto ended = [&](int32_t status) {
        if (s.dynamicText)
            return;
        rt.ctx.sink().returnStatus(status);
        if (!s.returnVariable.empty())
            exec::assignVariable(rt, s.returnVariable, exec::intDatum(status));
    };
    if (!parsed.errors.empty()) {
        for (const auto& e : parsed.errors)
            rt.ctx.sendError(e);
        ended(1);
        return;
    }
    exec::ParameterBindings variables = exec::batchVariables(&parameters, parsed.variables);

    const exec::CallScope scope(rt.ctx.instance(), rt.ctx.sessions(), rt.ctx.session().spid,
                                rt.state, true);
    const auto firstError = rt.ctx.batch().firstError;
    rt.ctx.batch().firstError.reset();
    const std::string database = rt.ctx.session().database;
    const bool ran = runStatements(rt, parsed.statements, variables) != Flow::Cancelled;
    restoreDatabase(rt.ctx.session(), rt.ctx.sink(), rt.ctx.sessions(), rt.ctx.instance(),
                    database);
    if (!ran)
        return;
    const bool failed = rt.ctx.batch().firstError.has_value();
    if (firstError)
        rt.ctx.batch().firstError = firstError;
    ended(failed ? 1 : 0);

    // OUTPUT arguments take the final values of the parameters they were passed to.
    const auto values = exec::outputValues(variables, call);
    for (size_t i = 0; i < values.size(); ++i) {
        if (!values[i] || !outputs[i]->output)
            continue;
        exec::Datum d;
        d.value = values[i]->value;
        d.type = values[i]->type.type;
        d.scale = values[i]->type.scale;
        exec::assignVariable(rt, outputs[i]->value->op, d);
    }
}

} // namespace sandbox::batch
