#pragma once
// What every connection shares: the engine, the fault registry, logins, the statement log, the
// TLS certificate and the server-wide stop signal.

#include "engine/api/engine_api.h"
#include "engine/api/faults.h"
#include "server/login_table.h"
#include "server/statement_log.h"
#include "tls/tls_context.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace sandbox {

// How the server offers TLS.
struct EncryptionSettings
{
    const tls::TlsContext* certificate = nullptr; // none: ENCRYPT_NOT_SUP to every client
    bool force = false;                           // the whole session, or no connection
};

class ServerContext
{
public:
    ServerContext(Engine& engine, FaultRegistry& faults, const LoginTable& logins,
                  StatementLog& statementLog, std::string serverName,
                  EncryptionSettings encryption = {})
        : engine(engine), faults(faults), logins(logins), statementLog(statementLog),
          serverName(std::move(serverName)), encryption(encryption)
    {
    }

    Engine& engine;
    FaultRegistry& faults;
    const LoginTable& logins;
    StatementLog& statementLog;
    const std::string serverName;
    const EncryptionSettings encryption;

    bool stopping() const { return m_stopping.load(); }
    void requestStop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
    }
    // Sleeps up to ms; returns early (false) when the server stops.
    bool sleepFor(int ms)
    {
        std::unique_lock lock(m_mutex);
        return !m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                                [this] { return m_stopping.load(); });
    }

private:
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

} // namespace sandbox
