#pragma once
// The server side of TLS as SQL Server offers it to TDS 7.x clients: one certificate and key
// for every connection, TLS 1.2 at most (1.3 comes with TDS 8 only), no session tickets and no
// resumption (after a login-only handshake the stream is clear, and a ticket sent then would
// land in it), no renegotiation, no compression.

#include "tls/openssl_handles.h"

#include <filesystem>
#include <memory>
#include <string>

namespace sandbox::tls {

class TlsContext
{
public:
    // A certificate made now, as SQL Server makes one when none is configured: an EC P-256 key,
    // subject and issuer CN=hostName, valid from yesterday for a year.
    // Throws std::runtime_error when OpenSSL fails.
    static std::unique_ptr<TlsContext> selfSigned(const std::string& hostName);
    // A PEM certificate (chain) and its PEM private key. Throws std::runtime_error naming the
    // file that cannot be read or the mismatch.
    static std::unique_ptr<TlsContext> fromFiles(const std::filesystem::path& certificate,
                                                 const std::filesystem::path& key);

    SSL_CTX* native() const { return m_ctx.get(); }
    // The certificate's subject, one line (for the start-up message and the tests).
    const std::string& subject() const { return m_subject; }

private:
    TlsContext(SslCtxPtr ctx, std::string subject)
        : m_ctx(std::move(ctx)), m_subject(std::move(subject))
    {
    }

    SslCtxPtr m_ctx;
    std::string m_subject;
};

} // namespace sandbox::tls
