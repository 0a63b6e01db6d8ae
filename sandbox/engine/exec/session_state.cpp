#include "engine/exec/call_scope.h"
#include "engine/exec/runtime.h"
#include "engine/runtime/sessions.h"

#include <utility>

namespace sandbox::exec {

void resetToLoginState(SessionState& state)
{
    const SessionOptions login = state.loginOptions;
    state = SessionState{};
    state.options = login;
    state.loginOptions = login;
}

void restoreSetOptions(SessionState& state, const SessionState& before)
{
    TempTables temps = std::move(state.temps);
    const std::optional<int64_t> lastIdentity = state.lastIdentity;
    const uint64_t lastRowCount = state.lastRowCount;
    state = before;
    state.temps = std::move(temps);
    state.lastIdentity = lastIdentity;
    state.lastRowCount = lastRowCount;
}

} // namespace sandbox::exec

namespace sandbox::exec {

CallScope::CallScope(storage::Instance& instance, SessionRegistry& sessions, int spid,
                     SessionState& state, bool lockHeld)
    : m_instance(instance), m_sessions(sessions), m_spid(spid), m_state(state), m_before(state),
      m_lockHeld(lockHeld)
{
    ++m_state.temps.scope;
}

CallScope::~CallScope()
{
    restoreSetOptions(m_state, m_before);
    m_sessions.setOptions(m_spid, m_state.options);
    TempTables& temps = m_state.temps;
    // Most calls make none: they need not wait for the lock again.
    if (hasTempTables(temps, temps.scope)) {
        if (m_lockHeld) {
            dropTempTables(m_instance, temps, temps.scope);
        } else {
            std::lock_guard lock(m_instance.mutex());
            dropTempTables(m_instance, temps, temps.scope);
        }
    }
    --temps.scope;
}

} // namespace sandbox::exec
