#include "engine/api/faults.h"

#include "engine/util/text.h"

#include <algorithm>

namespace sandbox {

void FaultRegistry::failNext(FailRule rule)
{
    std::lock_guard lock(m_mutex);
    m_failures.push_back(std::move(rule));
}

void FaultRegistry::delayMatching(DelayRule rule)
{
    std::lock_guard lock(m_mutex);
    m_delays.push_back(std::move(rule));
}

void FaultRegistry::dropNext(std::string pattern)
{
    std::lock_guard lock(m_mutex);
    m_drops.push_back(std::move(pattern));
}

void FaultRegistry::loseAnswerNext(std::string pattern)
{
    std::lock_guard lock(m_mutex);
    m_lostAnswers.push_back(std::move(pattern));
}

void FaultRegistry::setLoginDelay(int milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_loginDelay = std::max(0, milliseconds);
}

void FaultRegistry::refuseConnectionsFor(int milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_refuseUntil =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
}

void FaultRegistry::setVolumeFreeBytes(std::optional<int64_t> bytes)
{
    std::lock_guard lock(m_mutex);
    m_volumeFreeBytes = bytes;
}

std::optional<int64_t> FaultRegistry::volumeFreeBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_volumeFreeBytes;
}

void FaultRegistry::markDamaged(const std::string& database)
{
    std::lock_guard lock(m_mutex);
    for (const auto& name : m_damaged)
        if (text::equalsIgnoreCase(name, database))
            return;
    m_damaged.push_back(database);
}

void FaultRegistry::clearDamaged(const std::string& database)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_damaged,
                  [&](const std::string& name) { return text::equalsIgnoreCase(name, database); });
}

void FaultRegistry::clear()
{
    std::lock_guard lock(m_mutex);
    m_failures.clear();
    m_delays.clear();
    m_drops.clear();
    m_lostAnswers.clear();
    m_damaged.clear();
    m_volumeFreeBytes.reset();
    m_loginDelay = 0;
    m_refuseUntil = {};
}

std::optional<FaultRegistry::FailRule> FaultRegistry::takeFailure(const std::string& statementText)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if (like(statementText, it->pattern)) {
            FailRule rule = *it;
            m_failures.erase(it);
            return rule;
        }
    }
    return std::nullopt;
}

int FaultRegistry::delayFor(const std::string& statementText) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& rule : m_delays)
        if (like(statementText, rule.pattern))
            return rule.milliseconds;
    return 0;
}

namespace {
bool takeMatching(std::vector<std::string>& patterns, const std::string& statementText)
{
    for (auto it = patterns.begin(); it != patterns.end(); ++it) {
        if (FaultRegistry::like(statementText, *it)) {
            patterns.erase(it);
            return true;
        }
    }
    return false;
}
} // namespace

bool FaultRegistry::takeDrop(const std::string& statementText)
{
    std::lock_guard lock(m_mutex);
    return takeMatching(m_drops, statementText);
}

bool FaultRegistry::takeLostAnswer(const std::string& statementText)
{
    std::lock_guard lock(m_mutex);
    return takeMatching(m_lostAnswers, statementText);
}

int FaultRegistry::loginDelay() const
{
    std::lock_guard lock(m_mutex);
    return m_loginDelay;
}

bool FaultRegistry::refusingConnections() const
{
    std::lock_guard lock(m_mutex);
    return std::chrono::steady_clock::now() < m_refuseUntil;
}

bool FaultRegistry::isDamaged(const std::string& database) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& name : m_damaged)
        if (text::equalsIgnoreCase(name, database))
            return true;
    return false;
}

bool FaultRegistry::like(const std::string& text, const std::string& pattern)
{
    return text::like(text, pattern);
}

} // namespace sandbox
