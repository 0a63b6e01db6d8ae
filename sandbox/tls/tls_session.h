#pragma once
// One server-side TLS session over memory BIOs: the caller moves the ciphertext between them and
// the network, so the same session works whether its records travel inside TDS PRELOGIN packets
// (the handshake) or directly on the socket (afterwards). Not thread-safe: callers serialise.

#include "tls/openssl_handles.h"
#include "tls/tls_context.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sandbox::tls {

class TlsSession
{
public:
    explicit TlsSession(const TlsContext& context);

    // Ciphertext that arrived from the client.
    void putIncoming(const uint8_t* data, size_t size);
    // Ciphertext to send to the client, taken out of the session.
    std::vector<uint8_t> takeOutgoing();

    enum class Step
    {
        Done,     // the handshake is complete (send what takeOutgoing() holds first)
        NeedMore, // send what takeOutgoing() holds, then put the client's next records
        Failed,   // see error()
    };
    Step handshake();

    // Encrypts plain text into outgoing records; false (see error()) when the session failed.
    bool write(const uint8_t* data, size_t size);
    // Decrypts what came in and appends it to plain. False when the client sent a bad record,
    // a fatal alert or close_notify (see error()); records not yet whole stay for later.
    bool read(std::vector<uint8_t>& plain);

    const std::string& error() const { return m_error; }
    // "TLSv1.2" once the handshake is done.
    std::string protocolVersion() const;

private:
    SslPtr m_ssl;
    BIO* m_in = nullptr;  // owned by m_ssl
    BIO* m_out = nullptr; // owned by m_ssl
    std::string m_error;
};

} // namespace sandbox::tls
