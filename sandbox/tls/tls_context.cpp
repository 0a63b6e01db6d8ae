#include "tls/tls_context.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace sandbox::tls {
namespace {

constexpr long SecondsPerDay = 86400;

std::string subjectOf(const X509* certificate)
{
    if (!certificate)
        return {};
    char line[512];
    X509_NAME_oneline(X509_get_subject_name(certificate), line, sizeof line);
    return line;
}

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(lastOpenSslError(what));
}

SslCtxPtr newServerContext()
{
    SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
    if (!ctx)
        fail("cannot create a TLS context");
    if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(ctx.get(), TLS1_2_VERSION) != 1)
        fail("cannot limit TLS to version 1.2");
    SSL_CTX_set_options(ctx.get(), SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION |
                                       SSL_OP_NO_COMPRESSION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_OFF);
    return ctx;
}

X509Ptr makeCertificate(EVP_PKEY* key, const std::string& commonName)
{
    X509Ptr certificate(X509_new());
    if (!certificate)
        fail("cannot create a certificate");
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        fail("cannot make a certificate serial number");
    serial[0] &= 0x7F; // positive
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet =
        number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get())) != nullptr;
    BN_free(number);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const auto* cn = reinterpret_cast<const unsigned char*>(commonName.c_str());
    if (!serialSet || X509_set_version(certificate.get(), 2) != 1 ||
        !X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -SecondsPerDay) ||
        !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 365 * SecondsPerDay) ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, cn, -1, -1, 0) != 1 ||
        X509_set_issuer_name(certificate.get(), name) != 1 ||
        X509_set_pubkey(certificate.get(), key) != 1 ||
        X509_sign(certificate.get(), key, EVP_sha256()) <= 0)
        fail("cannot make the self-signed certificate");
    return certificate;
}

} // namespace

std::string lastOpenSslError(const std::string& fallback)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return fallback;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return fallback + " (" + text + ")";
}

std::unique_ptr<TlsContext> TlsContext::selfSigned(const std::string& hostName)
{
    PkeyPtr key(EVP_EC_gen("P-256"));
    if (!key)
        fail("cannot make a key for the self-signed certificate");
    const X509Ptr certificate =
        makeCertificate(key.get(), hostName.empty() ? "localhost" : hostName);
    SslCtxPtr ctx = newServerContext();
    if (SSL_CTX_use_certificate(ctx.get(), certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1)
        fail("cannot use the self-signed certificate");
    std::string subject = subjectOf(certificate.get());
    return std::unique_ptr<TlsContext>(new TlsContext(std::move(ctx), std::move(subject)));
}

std::unique_ptr<TlsContext> TlsContext::fromFiles(const std::filesystem::path& certificate,
                                                  const std::filesystem::path& key)
{
    SslCtxPtr ctx = newServerContext();
    if (SSL_CTX_use_certificate_chain_file(ctx.get(), certificate.c_str()) != 1)
        fail("cannot read the certificate " + certificate.string());
    if (SSL_CTX_use_PrivateKey_file(ctx.get(), key.c_str(), SSL_FILETYPE_PEM) != 1)
        fail("cannot read the private key " + key.string());
    if (SSL_CTX_check_private_key(ctx.get()) != 1)
        fail("the private key " + key.string() + " does not belong to the certificate " +
             certificate.string());
    std::string subject = subjectOf(SSL_CTX_get0_certificate(ctx.get()));
    return std::unique_ptr<TlsContext>(new TlsContext(std::move(ctx), std::move(subject)));
}

} // namespace sandbox::tls
