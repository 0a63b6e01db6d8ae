#pragma once
// Accepts TCP connections on 127.0.0.1 and serves each on its own thread.

#include "server/server_context.h"

#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace sandbox {

class Connection;

class TcpServer
{
public:
    explicit TcpServer(ServerContext& context);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port); throws std::runtime_error on failure.
    void listen(int port);
    int port() const { return m_port; }
    void start();
    // Stops accepting, cancels running batches, waits for connections to end (forcing them
    // closed after graceMs).
    void stop(int graceMs);

private:
    struct Worker
    {
        std::unique_ptr<Connection> connection;
        std::thread thread;
        bool finished = false;
    };

    void acceptLoop();
    void reapFinished();

    ServerContext& m_context;
    int m_listenFd = -1;
    int m_port = 0;
    int m_nextSpid = 51;
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::list<Worker> m_workers;
};

} // namespace sandbox
