// The server's TLS session over memory buffers, against an OpenSSL client in this process that
// would take TLS 1.3 and tickets if offered: the sandbox offers neither, and after its last
// handshake flight it has nothing more to send, so a login-only session's clear stream that
// follows cannot be mixed with TLS bytes.
#include "tls/openssl_handles.h"
#include "tls/tls_context.h"
#include "tls/tls_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace sandbox::tls;

namespace {

struct Client
{
    SslCtxPtr ctx{SSL_CTX_new(TLS_client_method())};
    SslPtr ssl;
    BIO* in = nullptr;
    BIO* out = nullptr;

    Client()
    {
        SSL_CTX_set_max_proto_version(ctx.get(), TLS1_3_VERSION);
        ssl.reset(SSL_new(ctx.get()));
        in = BIO_new(BIO_s_mem());
        out = BIO_new(BIO_s_mem());
        SSL_set_bio(ssl.get(), in, out);
        SSL_set_connect_state(ssl.get());
    }
    std::vector<uint8_t> take()
    {
        std::vector<uint8_t> bytes(BIO_ctrl_pending(out));
        if (!bytes.empty())
            BIO_read(out, bytes.data(), int(bytes.size()));
        return bytes;
    }
    void put(const std::vector<uint8_t>& bytes)
    {
        if (!bytes.empty())
            BIO_write(in, bytes.data(), int(bytes.size()));
    }
};

// Runs the handshake to its end; false when either side failed.
bool handshake(Client& client, TlsSession& server)
{
    for (int round = 0; round < 10; ++round) {
        const int c = SSL_do_handshake(client.ssl.get());
        if (c != 1 && SSL_get_error(client.ssl.get(), c) != SSL_ERROR_WANT_READ)
            return false;
        const std::vector<uint8_t> toServer = client.take();
        server.putIncoming(toServer.data(), toServer.size());
        const TlsSession::Step step = server.handshake();
        if (step == TlsSession::Step::Failed)
            return false;
        client.put(server.takeOutgoing());
        if (step == TlsSession::Step::Done && c == 1)
            return true;
        if (step == TlsSession::Step::Done)
            return SSL_do_handshake(client.ssl.get()) == 1;
    }
    return false;
}

} // namespace

TEST(TlsSession, OffersTls12WithoutTicketsAndIsSilentAfterItsFinished)
{
    const auto context = TlsContext::selfSigned("sandbox-host");
    EXPECT_EQ(context->subject(), "/CN=sandbox-host");
    TlsSession server(*context);
    Client client;
    ASSERT_TRUE(handshake(client, server)) << server.error();
    EXPECT_EQ(SSL_version(client.ssl.get()), TLS1_2_VERSION);
    EXPECT_EQ(server.protocolVersion(), "TLSv1.2");
    EXPECT_FALSE(SSL_SESSION_has_ticket(SSL_get_session(client.ssl.get())));
    EXPECT_TRUE(server.takeOutgoing().empty()) << "bytes after the handshake";

    X509Ptr certificate(SSL_get1_peer_certificate(client.ssl.get()));
    ASSERT_TRUE(certificate);
    char cn[64] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate.get()), NID_commonName, cn,
                              sizeof cn);
    EXPECT_STREQ(cn, "sandbox-host");

    // Both ways once it is up.
    const std::string hello = "LOGIN7 would be here";
    ASSERT_EQ(SSL_write(client.ssl.get(), hello.data(), int(hello.size())), int(hello.size()));
    const std::vector<uint8_t> record = client.take();
    server.putIncoming(record.data(), record.size());
    std::vector<uint8_t> plain;
    ASSERT_TRUE(server.read(plain)) << server.error();
    EXPECT_EQ(std::string(plain.begin(), plain.end()), hello);
    const std::string answer = "tokens";
    ASSERT_TRUE(server.write(reinterpret_cast<const uint8_t*>(answer.data()), answer.size()));
    client.put(server.takeOutgoing());
    char got[16] = {};
    ASSERT_EQ(SSL_read(client.ssl.get(), got, sizeof got), int(answer.size()));
    EXPECT_EQ(std::string(got, answer.size()), answer);

    // Garbage where a record belongs fails the session instead of passing as text.
    const std::vector<uint8_t> garbage(64, 0x17);
    server.putIncoming(garbage.data(), garbage.size());
    EXPECT_FALSE(server.read(plain));
}

TEST(TlsContext, CertificateFilesAreCheckedAtStart)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("corvane-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "empty.pem").close();
    EXPECT_THROW(TlsContext::fromFiles(dir / "missing.pem", dir / "missing.key"),
                 std::runtime_error);
    try {
        TlsContext::fromFiles(dir / "empty.pem", dir / "empty.pem");
        ADD_FAILURE() << "an empty certificate file was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("empty.pem"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}
