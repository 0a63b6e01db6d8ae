#include "server/rpc_handler.h"

#include "engine/util/text.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace sandbox {
namespace {

constexpr uint8_t WireNVarChar = 0xE7;
constexpr uint8_t WireNChar = 0xEF;
constexpr uint8_t WireNText = 0x63;

// A call that fails before anything runs: the error, then its DONEPROC.
struct CallRefused
{
    Message message;
};

CallRefused refused(int32_t number, std::string text)
{
    Message m;
    m.number = number;
    m.severity = 16;
    m.state = 1;
    m.text = std::move(text);
    return {m};
}

const char* procedureName(uint16_t id)
{
    switch (id) {
    case 1:
        return "sp_cursor";
    case 2:
        return "sp_cursoropen";
    case 3:
        return "sp_cursorprepare";
    case 4:
        return "sp_cursorexecute";
    case 5:
        return "sp_cursorprepexec";
    case 6:
        return "sp_cursorunprepare";
    case 7:
        return "sp_cursorfetch";
    case 8:
        return "sp_cursoroption";
    case 9:
        return "sp_cursorclose";
    case tds::SpExecuteSql:
        return "sp_executesql";
    case tds::SpPrepare:
        return "sp_prepare";
    case tds::SpExecute:
        return "sp_execute";
    case tds::SpPrepExec:
        return "sp_prepexec";
    case 14:
        return "sp_prepexecrpc";
    case tds::SpUnprepare:
        return "sp_unprepare";
    default:
        return "";
    }
}

// The system procedures' own parameters come first and are taken by position, whatever name
// the client gives them (@stmt, @statement, or none), as SQL Server takes them.
const tds::RpcParameter* parameter(const std::vector<tds::RpcParameter>& parameters,
                                   size_t position)
{
    return position < parameters.size() ? &parameters[position] : nullptr;
}

// SQL text parameters must be Unicode (ntext, nchar or nvarchar), as SQL Server requires.
std::string textParameter(const tds::RpcParameter* p, const std::string& name, bool required)
{
    const bool unicode = p && (p->value.wireType == WireNVarChar ||
                               p->value.wireType == WireNChar || p->value.wireType == WireNText);
    if (p && unicode) {
        if (const auto* s = std::get_if<std::string>(&p->value.value))
            return *s;
        if (!required)
            return {};
    }
    if (!p && !required)
        return {};
    throw refused(214,
                  "Procedure expects parameter '" + name + "' of type 'ntext/nchar/nvarchar'.");
}

int32_t handleParameter(const tds::RpcParameter* p, const std::string& procedure)
{
    if (!p)
        throw refused(201, "Procedure or function '" + procedure +
                               "' expects parameter '@handle', which was not supplied.");
    if (const auto* i = std::get_if<int64_t>(&p->value.value))
        return static_cast<int32_t>(*i);
    throw refused(8179, "Could not find prepared statement with handle 0.");
}

ReturnValue handleValue(const tds::RpcParameter& p, int32_t handle)
{
    Column c;
    c.type = SqlType::Int;
    return ReturnValue{0, p.name, c, Value{int64_t{handle}}};
}

} // namespace

void RpcHandler::run(const std::vector<tds::RpcCall>& calls, TdsResultSink& sink,
                     const LogStatement& log)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        if (sink.cancelled())
            return;
        sink.beginProcedure();
        Result result;
        if (calls[i].rejected) {
            Message m;
            m.number = calls[i].rejected->number;
            m.severity = 16;
            m.text = calls[i].rejected->text;
            sink.message(m);
            result.failed = true;
            result.returnStatus = 1;
        } else {
            try {
                result = call(calls[i], sink, log);
            } catch (const CallRefused& r) {
                sink.message(r.message);
                result = Result{1, true, {}};
            }
        }
        if (sink.cancelled())
            return;
        sink.endProcedure(result.returnStatus, result.values, result.failed, i + 1 < calls.size());
    }
}

RpcHandler::Result RpcHandler::call(const tds::RpcCall& c, TdsResultSink& sink,
                                    const LogStatement& log)
{
    const uint16_t id = c.procedureId ? c.procedureId : tds::wellKnownProcedure(c.procedureName);
    const std::string name = c.procedureName.empty() ? procedureName(id) : c.procedureName;
    const auto& ps = c.parameters;
    switch (id) {
    case tds::SpExecuteSql: {
        PreparedStatement s;
        s.text = textParameter(parameter(ps, 0), "@statement", true);
        s.declarations = textParameter(parameter(ps, 1), "@params", false);
        return execute("sp_executesql", s, ps, std::min<size_t>(2, ps.size()), sink, log);
    }
    case tds::SpPrepare:
    case tds::SpPrepExec: {
        const tds::RpcParameter* handle = parameter(ps, 0);
        PreparedStatement s;
        s.declarations = textParameter(parameter(ps, 1), "@params", false);
        s.text = textParameter(parameter(ps, 2), "@stmt", true);
        const int32_t h = m_prepared.add(s);
        if (id == tds::SpPrepare) {
            Result r;
            if (handle && handle->byReference)
                r.values.push_back(handleValue(*handle, h));
            return r;
        }
        Result r = execute(name, s, ps, std::min<size_t>(3, ps.size()), sink, log);
        if (handle && handle->byReference)
            r.values.insert(r.values.begin(), handleValue(*handle, h));
        return r;
    }
    case tds::SpExecute: {
        const int32_t h = handleParameter(parameter(ps, 0), name);
        const PreparedStatement* s = m_prepared.find(h);
        if (!s)
            throw refused(8179, "Could not find prepared statement with handle " +
                                    std::to_string(h) + ".");
        const PreparedStatement copy = *s;
        return execute(name, copy, ps, std::min<size_t>(1, ps.size()), sink, log);
    }
    case tds::SpUnprepare: {
        const int32_t h = handleParameter(parameter(ps, 0), name);
        if (!m_prepared.remove(h))
            throw refused(8179, "Could not find prepared statement with handle " +
                                    std::to_string(h) + ".");
        return {};
    }
    default:
        throw refused(2812, "Could not find stored procedure '" + name + "'.");
    }
}

RpcHandler::Result RpcHandler::execute(const std::string& procedure,
                                       const PreparedStatement& statement,
                                       const std::vector<tds::RpcParameter>& parameters,
                                       size_t firstValue, TdsResultSink& sink,
                                       const LogStatement& log)
{
    ParameterisedBatch batch;
    batch.procedure = procedure;
    batch.text = statement.text;
    batch.declarations = statement.declarations;
    for (size_t i = firstValue; i < parameters.size(); ++i) {
        const tds::RpcParameter& p = parameters[i];
        batch.values.push_back(ParameterValue{p.name, p.value.type, p.value.value, p.byReference});
    }

    StatementRecord record;
    record.received = std::chrono::system_clock::now();
    record.text = statement.text;
    const auto started = std::chrono::steady_clock::now();
    const auto finishRecord = [&](const BatchOutcome& outcome) {
        record.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        if (outcome.kind == BatchOutcome::Cancelled || sink.cancelled())
            record.outcome = "cancelled";
        else
            record.outcome = outcome.kind == BatchOutcome::Error ? "error" : "ok";
        record.error = outcome.firstError ? outcome.firstError : sink.firstError();
        log(std::move(record));
    };

    std::vector<std::optional<ParameterValue>> outputs;
    BatchOutcome outcome;
    try {
        outcome = m_context.engine.executeParameterised(m_session, batch, outputs, sink);
    } catch (const DropConnection&) {
        finishRecord({BatchOutcome::Error, std::nullopt});
        throw;
    } catch (const std::exception& e) {
        Message m;
        m.number = 50000;
        m.severity = 16;
        m.text = std::string("Internal sandbox error: ") + e.what();
        sink.message(m);
        outcome.kind = BatchOutcome::Error;
    }
    finishRecord(outcome);

    Result r;
    r.failed = outcome.kind == BatchOutcome::Error;
    r.returnStatus = r.failed ? 1 : 0;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i])
            r.values.push_back(ReturnValue{static_cast<uint16_t>(firstValue + i),
                                           batch.values[i].name, outputs[i]->type,
                                           outputs[i]->value});
    }
    return r;
}

} // namespace sandbox
