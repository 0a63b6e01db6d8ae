#pragma once
// The running requests behind sys.dm_exec_requests. Every statement registers itself for the time
// it runs; long statements (BACKUP, RESTORE, DBCC SHRINKDATABASE) update percent_complete.
// Thread-safe: updates and snapshots may come from any session without the instance lock.

#include "engine/api/engine_api.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sandbox {

class RequestRegistry
{
public:
    struct Request
    {
        int sessionId = 0;
        int requestId = 0;
        std::string
            command; // "SELECT", "INSERT", "BACKUP DATABASE", "RESTORE DATABASE", "DBCC", ...
        int databaseId = 1;
        std::string status = "running"; // running, suspended, runnable, sleeping
        DateTimeValue startTime;
        float percentComplete = 0.0f;
        int64_t startedMs = 0; // steady clock, for total_elapsed_time
    };

    // Keeps one request registered for its lifetime.
    class Handle
    {
    public:
        Handle() = default;
        Handle(RequestRegistry* registry, uint64_t key) : m_registry(registry), m_key(key) {}
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        Handle(Handle&& other) noexcept;
        Handle& operator=(Handle&& other) noexcept;
        ~Handle();

        void setPercentComplete(float percent);
        void setCommand(const std::string& command);
        void setStatus(const std::string& status);

    private:
        RequestRegistry* m_registry = nullptr;
        uint64_t m_key = 0;
    };

    Handle begin(int sessionId, const std::string& command, int databaseId);
    std::vector<Request> snapshot() const; // ordered by session id
    int64_t elapsedMs(const Request& request) const;

private:
    friend class Handle;
    mutable std::mutex m_mutex;
    uint64_t m_nextKey = 1;
    std::map<uint64_t, Request> m_requests;
};

} // namespace sandbox
