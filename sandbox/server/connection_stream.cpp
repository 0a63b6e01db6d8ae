#include "server/connection_stream.h"

#include "protocol/packet.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sandbox {
namespace {

constexpr size_t RecordHeaderSize = 5;
// RFC 5246 6.2.3: a ciphertext fragment is at most 2^14 + 2048 bytes.
constexpr size_t MaxRecordBody = 16384 + 2048;
// Handshake packets go out in the default packet size: nothing else is agreed yet.
constexpr size_t HandshakePacketSize = tds::DefaultPacketSize;

} // namespace

int ConnectionStream::readSocket(uint8_t* out, size_t size)
{
    switch (tds::readExactly(m_socket, out, size)) {
    case tds::ReadEnd::Full:
        return 1;
    case tds::ReadEnd::Closed:
        return 0;
    case tds::ReadEnd::ClosedInside:
        errno = ECONNRESET; // closed inside: the caller must not take it for an end
        return -1;
    case tds::ReadEnd::Failed:
        break;
    }
    return -1;
}

bool ConnectionStream::sendHandshakePackets(const std::vector<uint8_t>& records)
{
    const size_t body = HandshakePacketSize - tds::HeaderSize;
    uint8_t packetId = 1;
    for (size_t at = 0; at < records.size(); at += body) {
        const size_t size = std::min(body, records.size() - at);
        const bool last = at + size == records.size();
        const size_t length = size + tds::HeaderSize;
        std::vector<uint8_t> packet{tds::PreLogin,
                                    last ? tds::StatusEndOfMessage : tds::StatusNormal,
                                    static_cast<uint8_t>(length >> 8),
                                    static_cast<uint8_t>(length & 0xFF),
                                    0,
                                    0,
                                    packetId++,
                                    0};
        packet.insert(packet.end(), records.begin() + static_cast<std::ptrdiff_t>(at),
                      records.begin() + static_cast<std::ptrdiff_t>(at + size));
        if (!m_socket.write(packet.data(), packet.size()))
            return false;
    }
    return true;
}

bool ConnectionStream::handshake(const tls::TlsContext& context)
{
    m_tls = std::make_unique<tls::TlsSession>(context);
    for (;;) {
        uint8_t header[tds::HeaderSize];
        if (readSocket(header, sizeof header) != 1) {
            m_error = "the client left during the TLS handshake";
            return false;
        }
        const size_t length = (size_t{header[2]} << 8) | header[3];
        if (header[0] != tds::PreLogin || length < tds::HeaderSize) {
            m_error = "a TLS handshake packet that is no PRELOGIN packet";
            return false;
        }
        std::vector<uint8_t> body(length - tds::HeaderSize);
        if (!body.empty() && readSocket(body.data(), body.size()) != 1) {
            m_error = "the client left during the TLS handshake";
            return false;
        }
        m_tls->putIncoming(body.data(), body.size());
        const tls::TlsSession::Step step = m_tls->handshake();
        const std::vector<uint8_t> out = m_tls->takeOutgoing();
        // A failed handshake still sends its alert, so the client learns why.
        if (!out.empty() && !sendHandshakePackets(out)) {
            m_error = "the client left during the TLS handshake";
            return false;
        }
        if (step == tls::TlsSession::Step::Done)
            return true;
        if (step == tls::TlsSession::Step::Failed) {
            m_error = m_tls->error();
            return false;
        }
    }
}

int ConnectionStream::readRecord()
{
    uint8_t record[RecordHeaderSize + MaxRecordBody];
    const int headerRead = readSocket(record, RecordHeaderSize);
    if (headerRead != 1)
        return headerRead;
    const size_t length = (size_t{record[3]} << 8) | record[4];
    if (length > MaxRecordBody) {
        errno = EPROTO;
        return -1;
    }
    if (length > 0 && readSocket(record + RecordHeaderSize, length) != 1)
        return -1;
    std::lock_guard lock(m_tlsMutex);
    m_tls->putIncoming(record, RecordHeaderSize + length);
    // What the session answers itself (an alert) leaves with the next write, in order.
    if (!m_tls->read(m_plain))
        return m_plain.size() > m_plainAt ? 1 : 0;
    return 1;
}

ssize_t ConnectionStream::read(uint8_t* out, size_t size)
{
    if (!m_encrypted)
        return m_socket.read(out, size);
    while (m_plainAt == m_plain.size()) {
        m_plain.clear();
        m_plainAt = 0;
        const int result = readRecord();
        if (result <= 0)
            return result;
    }
    const size_t n = std::min(size, m_plain.size() - m_plainAt);
    std::memcpy(out, m_plain.data() + m_plainAt, n);
    m_plainAt += n;
    return static_cast<ssize_t>(n);
}

bool ConnectionStream::write(const uint8_t* data, size_t size)
{
    if (!m_encrypted)
        return m_socket.write(data, size);
    std::lock_guard order(m_writeMutex);
    std::vector<uint8_t> records;
    {
        std::lock_guard lock(m_tlsMutex);
        if (!m_tls->write(data, size))
            return false;
        records = m_tls->takeOutgoing();
    }
    return m_socket.write(records.data(), records.size());
}

} // namespace sandbox
