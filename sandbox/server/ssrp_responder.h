#pragma once
// Answers SQL Server Resolution Protocol datagrams on UDP 127.0.0.1.

#include "protocol/ssrp.h"

#include <thread>
#include <vector>

namespace sandbox {

class SsrpResponder
{
public:
    explicit SsrpResponder(std::vector<ssrp::Instance> instances);
    ~SsrpResponder();
    SsrpResponder(const SsrpResponder&) = delete;
    SsrpResponder& operator=(const SsrpResponder&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port); throws std::runtime_error on failure.
    void bind(int port);
    int port() const { return m_port; }
    void start();
    void stop();

private:
    void serve();

    std::vector<ssrp::Instance> m_instances;
    int m_fd = -1;
    int m_port = 0;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace sandbox
