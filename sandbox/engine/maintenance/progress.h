#pragma once
// The stepped progress of a long maintenance statement: it takes real time (releasing the
// instance lock while it waits), keeps sys.dm_exec_requests.percent_complete current and, with
// STATS, sends "N percent processed." (3211) live after each step that crosses the interval.

#include "engine/exec/exec_context.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace sandbox::maintenance {

class SteppedProgress
{
public:
    // stats: STATS = n (nullopt or <= 0: no 3211 messages); total: the whole run's duration, to
    // which a SANDBOX DELAY matching the statement is added (the engine does not sleep before
    // BACKUP, RESTORE DATABASE and DBCC SHRINKDATABASE, so percent_complete covers the delay).
    // Without simulated delays (ExecContext::simulatedDelays) only that delay is waited for.
    SteppedProgress(ExecContext& ctx, std::optional<int> stats, std::chrono::milliseconds total);

    // Advances to `percent`, one step at a time. Returns false when the client cancelled:
    // the caller stops at once and throws nothing. Look databases up again afterwards.
    bool advanceTo(int percent);
    int percent() const { return m_percent; }

private:
    ExecContext& m_ctx;
    int m_stats = 0;
    int m_step = 10;
    int m_nextReport = 0;
    int m_percent = 0;
    bool m_dropChecked = false;
    std::chrono::milliseconds m_stepDuration;
};

// How long a statement over `pages` 8 KB pages takes: short for a small database, longer for a
// large one, so a second connection can watch percent_complete.
std::chrono::milliseconds durationForPages(uint64_t pages);

} // namespace sandbox::maintenance
