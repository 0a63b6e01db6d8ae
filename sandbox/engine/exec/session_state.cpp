#include "engine/exec/runtime.h"

#include <utility>

namespace sandbox::exec {

void resetToLoginState(SessionState& state)
{
    state = SessionState{};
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
