// USE, SET, PRINT, EXEC and the SANDBOX control statements.
#include "engine/exec/messages.h"
#include "engine/exec/statements.h"
#include "engine/util/text.h"

namespace sandbox::exec {

void executeUse(Runtime& rt, const sql::UseStatement& s)
{
    auto* db = rt.ctx.instance().find(s.database);
    if (!db)
        throw errors::databaseMissing(s.database);
    requireOnline(*db);
    auto& session = rt.ctx.session();
    // A login enters a database as sysadmin (dbo), through its user, or as guest.
    if (!db->admits(session.login, session.sysadmin))
        throw messages::cannotAccessDatabase(session.login, db->name);
    // The first session to enter a single-user database holds its one place.
    if (db->userAccess == storage::UserAccess::Single &&
        !text::equalsIgnoreCase(session.database, db->name) &&
        rt.ctx.inUseByOtherSessions(db->name))
        throw messages::singleUserInUse(db->name);
    const std::string old = session.database;
    session.database = db->name;
    rt.ctx.sessions().setDatabase(session.spid, db->name);
    rt.ctx.sink().databaseChanged(old, db->name);
    rt.ctx.sendInfo(5701, "Changed database context to '" + db->name + "'.", 1);
}

void executeSet(Runtime& rt, const sql::SetStatement& s)
{
    if (s.options.size() == 2 && s.options[0] == "IDENTITY_INSERT") {
        // options[1] is the table as written: resolve it so the check in INSERT compares full
        // names.
        sql::ObjectName name;
        std::vector<std::string> parts;
        std::string cur;
        for (char c : s.options[1]) {
            if (c == '.') {
                parts.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(c);
            }
        }
        parts.push_back(cur);
        name.name = parts.back();
        if (parts.size() >= 2)
            name.schema = parts[parts.size() - 2];
        if (parts.size() >= 3)
            name.database = parts[parts.size() - 3];
        ResolvedTable t = resolveUserTable(rt, name);
        bool hasIdentity = false;
        for (const auto& c : t.table->columns)
            hasIdentity = hasIdentity || c.identity.has_value();
        if (!hasIdentity)
            throw messages::noIdentityProperty(t.fullName());
        rt.state.identityInsertTable =
            s.value == "ON" ? text::lowerAscii(t.fullName()) : std::string();
        return;
    }
    applySetOptions(rt, s);
}

void executePrint(Runtime& rt, const sql::PrintStatement& s)
{
    const EvalEnv env = rt.env();
    Scope empty;
    Evaluator ev(env, empty);
    ev.typeOf(*s.message);
    const Datum d = ev.eval(*s.message, nullptr);
    Message m;
    m.number = 0;
    m.state = 1;
    m.severity = 0;
    m.text = toText(d);
    m.line = rt.ctx.line();
    rt.ctx.sink().message(m);
}

void executeExec(Runtime&, const sql::ExecStatement& s)
{
    std::string name = s.procedure.name;
    if (!s.procedure.schema.empty())
        name = s.procedure.schema + "." + name;
    if (!s.procedure.database.empty())
        name = s.procedure.database + "." + (s.procedure.schema.empty() ? "" : s.procedure.schema) +
               "." + s.procedure.name;
    throw errors::procedureMissing(name);
}

void executeSandbox(Runtime& rt, const sql::SandboxStatement& s)
{
    if (!rt.ctx.session().control)
        throw errors::procedureMissing("SANDBOX");
    auto& faults = rt.ctx.faults();
    using Kind = sql::SandboxStatement::Kind;
    switch (s.kind) {
    case Kind::FailNext:
        faults.failNext({s.pattern, s.number, s.severity, s.message});
        break;
    case Kind::Delay:
        faults.delayMatching({s.pattern, s.milliseconds});
        break;
    case Kind::DropNext:
        faults.dropNext(s.pattern);
        break;
    case Kind::LoseAnswerNext:
        faults.loseAnswerNext(s.pattern);
        break;
    case Kind::LoginDelay:
        faults.setLoginDelay(s.milliseconds);
        break;
    case Kind::RefuseConnections:
        faults.refuseConnectionsFor(s.milliseconds);
        break;
    case Kind::DamageDatabase:
        faults.markDamaged(s.database);
        break;
    case Kind::VolumeFree:
        faults.setVolumeFreeBytes(s.bytes);
        break;
    case Kind::Clear:
        faults.clear();
        break;
    }
}

} // namespace sandbox::exec
