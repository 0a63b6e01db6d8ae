#include "engine/maintenance/progress.h"

#include "engine/maintenance/messages.h"

#include <algorithm>

namespace sandbox::maintenance {

SteppedProgress::SteppedProgress(ExecContext& ctx, std::optional<int> stats,
                                 std::chrono::milliseconds total)
    : m_ctx(ctx), m_stats(stats.value_or(0)), m_stepDuration(0)
{
    if (m_stats > 0) {
        m_step = std::clamp(m_stats, 1, 10);
        m_nextReport = m_stats;
    }
    if (!ctx.simulatedDelays())
        total = std::chrono::milliseconds(0);
    // A SANDBOX DELAY for this statement lengthens the run itself (the engine leaves it to us).
    total += std::chrono::milliseconds(ctx.faults().delayFor(ctx.statementText()));
    ctx.noteDelaySpread();
    m_stepDuration = total * m_step / 100;
}

bool SteppedProgress::advanceTo(int percent)
{
    percent = std::min(percent, 100);
    while (m_percent < percent) {
        if (!m_ctx.sleepUnlocked(m_stepDuration))
            return false;
        m_percent = std::min(m_percent + m_step, percent);
        m_ctx.request().setPercentComplete(static_cast<float>(m_percent));
        bool reported = false;
        // "100 percent processed." always ends the run, whatever the interval.
        if (m_stats > 0 && (m_percent >= m_nextReport || m_percent == 100)) {
            m_ctx.sendProgress(3211, messages::percentProcessed(m_percent));
            while (m_nextReport <= m_percent)
                m_nextReport += m_stats;
            reported = true;
        }
        // SANDBOX DROP NEXT breaks the connection once the statement has visibly started.
        if (!m_dropChecked && (reported || m_stats <= 0)) {
            m_dropChecked = true;
            m_ctx.takeDrop();
        }
    }
    return true;
}

std::chrono::milliseconds durationForPages(uint64_t pages)
{
    const uint64_t ms = 200 + pages / 10;
    return std::chrono::milliseconds(std::min<uint64_t>(ms, 3000));
}

} // namespace sandbox::maintenance
