#pragma once
// A connection's byte stream: the socket, with TLS on it once the client and the server agreed
// on encryption. The handshake travels inside TDS PRELOGIN packets (type 0x12 both ways), as
// SQL Server carries it for TDS 7.x clients; afterwards TLS records go directly on the socket,
// for the login packet only or for the whole session. TLS records are read one at a time, so
// nothing that follows the login packet in clear is ever taken for TLS.
// read() (the reader thread) and write() (the answering thread) may run at once: the TLS
// session is used under a lock, the socket outside it.

#include "protocol/byte_stream.h"
#include "tls/tls_context.h"
#include "tls/tls_session.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sandbox {

class ConnectionStream : public tds::ByteStream
{
public:
    explicit ConnectionStream(int fd) : m_socket(fd) {}

    ssize_t read(uint8_t* out, size_t size) override;
    bool write(const uint8_t* data, size_t size) override;

    // The server's side of the handshake; false when it failed or the client left (error()).
    bool handshake(const tls::TlsContext& context);
    // TLS records on the socket from now on (after the handshake), or clear again.
    void setEncrypted(bool encrypted) { m_encrypted = encrypted && m_tls != nullptr; }
    bool encrypted() const { return m_encrypted; }
    const std::string& error() const { return m_error; }

private:
    // Exactly size bytes from the socket: 1 read, 0 the peer closed before the first byte,
    // -1 closed or failed inside.
    int readSocket(uint8_t* out, size_t size);
    // One TLS record from the socket, decrypted into m_plain: as readSocket.
    int readRecord();
    bool sendHandshakePackets(const std::vector<uint8_t>& records);

    tds::SocketStream m_socket;
    std::unique_ptr<tls::TlsSession> m_tls;
    bool m_encrypted = false;
    std::mutex m_tlsMutex;        // the session
    std::mutex m_writeMutex;      // records leave in the order they were made
    std::vector<uint8_t> m_plain; // decrypted, not yet read (reader side only)
    size_t m_plainAt = 0;
    std::string m_error;
};

} // namespace sandbox
