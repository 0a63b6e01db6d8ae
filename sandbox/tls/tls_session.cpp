#include "tls/tls_session.h"

#include <openssl/err.h>

#include <stdexcept>

namespace sandbox::tls {

TlsSession::TlsSession(const TlsContext& context) : m_ssl(SSL_new(context.native()))
{
    if (!m_ssl)
        throw std::runtime_error(lastOpenSslError("cannot start a TLS session"));
    m_in = BIO_new(BIO_s_mem());
    m_out = BIO_new(BIO_s_mem());
    if (!m_in || !m_out) {
        BIO_free(m_in);
        BIO_free(m_out);
        throw std::runtime_error("cannot make the TLS session's buffers");
    }
    SSL_set_bio(m_ssl.get(), m_in, m_out); // the session owns both from here
    SSL_set_accept_state(m_ssl.get());
}

void TlsSession::putIncoming(const uint8_t* data, size_t size)
{
    if (size > 0)
        BIO_write(m_in, data, static_cast<int>(size));
}

std::vector<uint8_t> TlsSession::takeOutgoing()
{
    std::vector<uint8_t> out(static_cast<size_t>(BIO_ctrl_pending(m_out)));
    if (!out.empty()) {
        const int n = BIO_read(m_out, out.data(), static_cast<int>(out.size()));
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    return out;
}

TlsSession::Step TlsSession::handshake()
{
    const int result = SSL_do_handshake(m_ssl.get());
    if (result == 1)
        return Step::Done;
    const int reason = SSL_get_error(m_ssl.get(), result);
    if (reason == SSL_ERROR_WANT_READ)
        return Step::NeedMore;
    m_error = lastOpenSslError("TLS handshake failed");
    return Step::Failed;
}

bool TlsSession::write(const uint8_t* data, size_t size)
{
    while (size > 0) {
        const int n = SSL_write(m_ssl.get(), data, static_cast<int>(size));
        if (n <= 0) {
            m_error = lastOpenSslError("TLS write failed");
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TlsSession::read(std::vector<uint8_t>& plain)
{
    uint8_t buffer[16384];
    for (;;) {
        const int n = SSL_read(m_ssl.get(), buffer, sizeof buffer);
        if (n > 0) {
            plain.insert(plain.end(), buffer, buffer + n);
            continue;
        }
        const int reason = SSL_get_error(m_ssl.get(), n);
        if (reason == SSL_ERROR_WANT_READ)
            return true;
        m_error = reason == SSL_ERROR_ZERO_RETURN ? std::string("the client closed TLS")
                                                  : lastOpenSslError("TLS read failed");
        return false;
    }
}

std::string TlsSession::protocolVersion() const
{
    return SSL_get_version(m_ssl.get());
}

} // namespace sandbox::tls
