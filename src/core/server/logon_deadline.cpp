#include "core/server/logon_deadline.h"

#include "core/server/odbc_connection.h"
#include "core/server/server_error.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace corvane {

namespace {

// One logon on a thread of its own. SQLDriverConnect cannot be interrupted: at the deadline
// the caller goes on with an error and the attempt finishes on its thread, which frees its
// handles there.
struct LogonAttempt
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    std::unique_ptr<OdbcConnection> connection;
    std::optional<ServerError> error;
};

} // namespace

std::unique_ptr<OdbcConnection> connectWithinDeadline(QString connectionString,
                                                      int loginTimeoutSeconds, int deadlineSeconds)
{
    auto attempt = std::make_shared<LogonAttempt>();
    std::thread([attempt, connectionString, loginTimeoutSeconds]() mutable {
        auto connection = std::make_unique<OdbcConnection>();
        std::optional<ServerError> error;
        try {
            connection->connect(connectionString, loginTimeoutSeconds);
        } catch (const ServerError& e) {
            error = e;
        }
        connectionString.fill(QChar(0));
        const std::lock_guard lock(attempt->mutex);
        if (!attempt->abandoned) {
            attempt->connection = std::move(connection);
            attempt->error = std::move(error);
        }
        attempt->done = true;
        attempt->finished.notify_all();
    }).detach();
    connectionString.fill(QChar(0));

    std::unique_lock lock(attempt->mutex);
    if (!attempt->finished.wait_for(lock, std::chrono::seconds(deadlineSeconds),
                                    [&] { return attempt->done; })) {
        attempt->abandoned = true;
        throw ServerError(
            QStringLiteral("连接服务器超时: %1 秒内没有完成登录").arg(deadlineSeconds), 0,
            QStringLiteral("HYT00"));
    }
    if (attempt->error)
        throw *attempt->error;
    return std::move(attempt->connection);
}

} // namespace corvane
