#pragma once
// Owning handles for the OpenSSL objects the sandbox makes: each is freed exactly once.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace sandbox::tls {

template <typename T, void (*Free)(T*)> struct OpenSslFree
{
    void operator()(T* p) const
    {
        if (p)
            Free(p);
    }
};

using SslCtxPtr = std::unique_ptr<SSL_CTX, OpenSslFree<SSL_CTX, SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, OpenSslFree<SSL, SSL_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, OpenSslFree<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, OpenSslFree<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, OpenSslFree<BIO, BIO_free_all>>;

// OpenSSL's most recent error on this thread as text (empties its queue), or `fallback`.
std::string lastOpenSslError(const std::string& fallback);

} // namespace sandbox::tls
