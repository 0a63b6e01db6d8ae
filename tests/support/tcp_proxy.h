#pragma once
// A TCP relay on loopback between a client and a server port, for what the server itself cannot
// show or make: it keeps every byte it relays in each direction (what a listener on the network
// would see), and can make the server's answers trickle to the client one byte per interval.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {

class TcpProxy
{
public:
    // serverByteInterval zero: relayed at once.
    explicit TcpProxy(int targetPort,
                      std::chrono::milliseconds serverByteInterval = std::chrono::milliseconds(0));
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    int port() const { return m_port; }
    // Everything relayed so far, of every connection, in arrival order.
    std::string fromClients() const;
    std::string fromServer() const;

private:
    void acceptLoop();
    void relay(int client);
    void record(std::string& into, const char* data, size_t size);

    int m_targetPort;
    std::chrono::milliseconds m_interval;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_relays; // touched by the acceptor only until it is joined
    mutable std::mutex m_mutex;
    std::string m_fromClients;
    std::string m_fromServer;
};

// Bytes as a listener would look for them in a capture.
std::string utf16le(const std::string& ascii);
// A LOGIN7 password as it travels when not encrypted: UTF-16LE, each byte's nibbles swapped,
// then XOR 0xA5.
std::string obfuscatedPassword(const std::string& ascii);

} // namespace corvane::testing
