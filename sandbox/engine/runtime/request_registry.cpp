#include "engine/runtime/request_registry.h"

#include "engine/storage/database.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace sandbox {

namespace {
int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

RequestRegistry::Handle::Handle(Handle&& other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr)), m_key(other.m_key)
{
}

RequestRegistry::Handle& RequestRegistry::Handle::operator=(Handle&& other) noexcept
{
    if (this != &other) {
        this->~Handle();
        m_registry = std::exchange(other.m_registry, nullptr);
        m_key = other.m_key;
    }
    return *this;
}

RequestRegistry::Handle::~Handle()
{
    if (!m_registry)
        return;
    std::lock_guard lock(m_registry->m_mutex);
    m_registry->m_requests.erase(m_key);
    m_registry = nullptr;
}

void RequestRegistry::Handle::setPercentComplete(float percent)
{
    if (!m_registry)
        return;
    std::lock_guard lock(m_registry->m_mutex);
    m_registry->m_requests[m_key].percentComplete = std::clamp(percent, 0.0f, 100.0f);
}

void RequestRegistry::Handle::setCommand(const std::string& command)
{
    if (!m_registry)
        return;
    std::lock_guard lock(m_registry->m_mutex);
    m_registry->m_requests[m_key].command = command;
}

void RequestRegistry::Handle::setStatus(const std::string& status)
{
    if (!m_registry)
        return;
    std::lock_guard lock(m_registry->m_mutex);
    m_registry->m_requests[m_key].status = status;
}

RequestRegistry::Handle RequestRegistry::begin(int sessionId, const std::string& command,
                                               int databaseId)
{
    std::lock_guard lock(m_mutex);
    const uint64_t key = m_nextKey++;
    Request request;
    request.sessionId = sessionId;
    request.requestId = 0;
    request.command = command;
    request.databaseId = databaseId;
    request.startTime = storage::currentDateTime();
    request.startedMs = steadyMs();
    m_requests[key] = request;
    return Handle(this, key);
}

std::vector<RequestRegistry::Request> RequestRegistry::snapshot() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Request> out;
    for (const auto& [key, request] : m_requests)
        out.push_back(request);
    std::stable_sort(out.begin(), out.end(),
                     [](const Request& a, const Request& b) { return a.sessionId < b.sessionId; });
    return out;
}

int64_t RequestRegistry::elapsedMs(const Request& request) const
{
    return steadyMs() - request.startedMs;
}

} // namespace sandbox
