#include "server/tcp_server.h"

#include "server/connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace sandbox {

TcpServer::TcpServer(ServerContext& context) : m_context(context) {}

TcpServer::~TcpServer()
{
    stop(0);
}

void TcpServer::listen(int port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        throw std::runtime_error("cannot create a TCP socket");
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(port));
    if (::listen(m_listenFd, 128) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
}

void TcpServer::start()
{
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

void TcpServer::acceptLoop()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                if (errno == EMFILE || errno == ENFILE)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return; // the listening socket was shut down
        }
        if (m_context.stopping() || m_context.faults.refusingConnections()) {
            ::close(fd);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        reapFinished();
        std::lock_guard lock(m_mutex);
        const int spid = m_nextSpid;
        m_nextSpid = m_nextSpid >= 32000 ? 51 : m_nextSpid + 1;
        m_workers.emplace_back();
        Worker& worker = m_workers.back();
        worker.connection = std::make_unique<Connection>(fd, spid, m_context);
        worker.thread = std::thread([this, &worker] {
            worker.connection->run();
            std::lock_guard lock(m_mutex);
            worker.finished = true;
        });
    }
}

void TcpServer::reapFinished()
{
    std::list<Worker> done;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            auto next = std::next(it);
            if (it->finished)
                done.splice(done.end(), m_workers, it);
            it = next;
        }
    }
    for (Worker& w : done)
        w.thread.join();
}

void TcpServer::stop(int graceMs)
{
    if (m_listenFd >= 0) {
        ::shutdown(m_listenFd, SHUT_RDWR);
        if (m_acceptThread.joinable())
            m_acceptThread.join();
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    {
        std::lock_guard lock(m_mutex);
        for (Worker& w : m_workers)
            w.connection->requestStop();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    bool forced = false;
    for (;;) {
        reapFinished();
        {
            std::lock_guard lock(m_mutex);
            if (m_workers.empty())
                return;
            if (!forced && std::chrono::steady_clock::now() >= deadline) {
                // Every socket is shut down, so each thread ends soon.
                for (Worker& w : m_workers)
                    w.connection->abort();
                forced = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace sandbox
