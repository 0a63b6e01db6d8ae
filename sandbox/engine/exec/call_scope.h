#pragma once
// A call that is a scope of its own (sp_executesql, by RPC or EXEC, and the prepared-statement
// procedures): the #tables made inside end with it and the SET options it changed go back, as
// SQL Server ends a procedure.

#include "engine/exec/runtime.h"

namespace sandbox::exec {

class CallScope
{
public:
    // lockHeld: the caller holds the instance lock (EXEC inside a statement); otherwise the
    // scope takes it at the end, and only when it has #tables to drop. The restored options are
    // published to `sessions` (sys.dm_exec_sessions).
    CallScope(storage::Instance& instance, SessionRegistry& sessions, int spid, SessionState& state,
              bool lockHeld);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    storage::Instance& m_instance;
    SessionRegistry& m_sessions;
    int m_spid;
    SessionState& m_state;
    const SessionState m_before;
    bool m_lockHeld;
};

} // namespace sandbox::exec
