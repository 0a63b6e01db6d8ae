// ALTER DATABASE x SET ...: the database's state (OFFLINE / ONLINE), who may enter it
// (SINGLE_USER / RESTRICTED_USER / MULTI_USER) and its recovery model, with the termination
// clause deciding what happens to the other sessions in it.
#include "engine/exec/messages.h"
#include "engine/exec/statements.h"
#include "engine/util/text.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace sandbox::exec {

namespace {
using Termination = sql::AlterDatabaseStatement::Termination;
using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(Runtime& rt, const SqlError& cause)
{
    rt.ctx.sendError(cause);
    throw messages::alterDatabaseFailed();
}

// The sessions an option change must remove from the database: every other one, or for
// RESTRICTED_USER only those that may not stay (sysadmin may).
std::vector<int> sessionsToRemove(Runtime& rt, const std::string& database, bool restricted)
{
    const auto& sessions = rt.ctx.sessions();
    std::vector<int> out;
    const auto all = sessions.snapshot();
    for (const int spid : sessions.othersIn(database, rt.ctx.session().spid)) {
        bool qualified = false;
        for (const auto& s : all)
            if (s.spid == spid)
                qualified = s.sysadmin;
        if (!restricted || !qualified)
            out.push_back(spid);
    }
    return out;
}

// Waits for, or ends, the sessions that must leave `database`, as the termination clause says.
// False when the client cancelled while waiting. Releases the lock while it waits: look the
// database up again afterwards.
bool removeOtherSessions(Runtime& rt, const sql::AlterDatabaseStatement& s,
                         const std::string& database, bool restricted)
{
    auto& sessions = rt.ctx.sessions();
    if (sessionsToRemove(rt, database, restricted).empty())
        return true;
    if (s.termination == Termination::NoWait)
        fail(rt, messages::stateChangeWhileInUse(database));
    if (s.termination != Termination::RollbackImmediate) {
        // Without ROLLBACK the statement waits for them, bounded by SET LOCK_TIMEOUT; ROLLBACK
        // AFTER n waits n seconds and then ends them.
        const bool forEver =
            s.termination == Termination::Wait && rt.state.options.lockTimeoutMs < 0;
        const auto limit =
            s.termination == Termination::RollbackAfter
                ? std::chrono::milliseconds(int64_t(s.rollbackAfterSeconds) * 1000)
                : std::chrono::milliseconds(std::max<int64_t>(0, rt.state.options.lockTimeoutMs));
        const auto until = Clock::now() + limit;
        rt.ctx.request().setStatus("suspended");
        while (!sessionsToRemove(rt, database, restricted).empty() &&
               (forEver || Clock::now() < until)) {
            if (!rt.ctx.sleepUnlocked(std::chrono::milliseconds(20)))
                return false;
        }
        rt.ctx.request().setStatus("running");
        if (s.termination == Termination::Wait &&
            !sessionsToRemove(rt, database, restricted).empty())
            fail(rt, messages::alterDatabaseLockTimeout(database));
    }
    // As SQL Server does after rolling their work back: their connections are closed.
    for (const int spid : sessionsToRemove(rt, database, restricted))
        sessions.end(spid);
    return true;
}

std::optional<storage::RecoveryModel> recoveryModelNamed(const std::string& word)
{
    if (word == "FULL")
        return storage::RecoveryModel::Full;
    if (word == "SIMPLE")
        return storage::RecoveryModel::Simple;
    if (word == "BULK_LOGGED")
        return storage::RecoveryModel::BulkLogged;
    return std::nullopt;
}
} // namespace

void executeAlterDatabase(Runtime& rt, const sql::AlterDatabaseStatement& s)
{
    auto* db = rt.ctx.instance().find(s.name);
    if (!db || !rt.ctx.session().sysadmin)
        throw messages::alterDatabasePermission(s.name);
    const std::string name = db->name;
    const std::vector<std::string>& w = s.words;
    const std::string option = w.empty() ? std::string() : w.front();

    if (option == "SINGLE_USER" || option == "RESTRICTED_USER" || option == "MULTI_USER" ||
        option == "OFFLINE") {
        // A single-user database another session holds cannot be changed without ending it.
        if (db->userAccess == storage::UserAccess::Single &&
            s.termination != Termination::RollbackImmediate && rt.ctx.inUseByOtherSessions(name))
            fail(rt, messages::singleUserOccupied(name));
        if (option != "MULTI_USER" || db->userAccess == storage::UserAccess::Single) {
            if (!removeOtherSessions(rt, s, name, option == "RESTRICTED_USER"))
                return;
            db = rt.ctx.instance().find(name);
            if (!db)
                throw errors::databaseMissing(name);
        }
        if (option == "OFFLINE")
            db->state = storage::DatabaseState::Offline;
        else
            db->userAccess = option == "SINGLE_USER"       ? storage::UserAccess::Single
                             : option == "RESTRICTED_USER" ? storage::UserAccess::Restricted
                                                           : storage::UserAccess::Multi;
    } else if (option == "ONLINE") {
        if (db->state == storage::DatabaseState::Offline)
            db->state = storage::DatabaseState::Online;
    } else if (option == "RECOVERY" && w.size() == 2 && recoveryModelNamed(w[1])) {
        const storage::RecoveryModel model = *recoveryModelNamed(w[1]);
        if (db->databaseId == 2)
            fail(rt, messages::optionNotAllowed("RECOVERY", "tempdb"));
        // Leaving SIMPLE starts no log chain: BACKUP LOG needs a full backup first.
        if (db->recoveryModel == storage::RecoveryModel::Simple &&
            model != storage::RecoveryModel::Simple)
            db->logChainStarted = false;
        db->recoveryModel = model;
    }
    rt.ctx.instance().saveSettings(*db); // OFFLINE is written as a clean snapshot
}

} // namespace sandbox::exec
