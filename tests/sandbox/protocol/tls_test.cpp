// TLS as SQL Server offers it: the PRELOGIN answer to every ENCRYPTION byte in each server
// mode, what FreeTDS ODBC gets with each Encryption setting (seen from the session itself, in
// sys.dm_exec_connections, and from the network, through a relay that keeps every byte), and
// hostile bytes in the middle of a handshake.
#include "raw_tds_client.h"
#include "sandbox_process.h"
#include "tcp_proxy.h"
#include "test_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

using namespace corvane::testing;

namespace {

enum class Mode
{
    SelfSigned, // the default
    Forced,     // --force-encryption on
    Off,        // --tls off
};

const char* modeName(Mode mode)
{
    switch (mode) {
    case Mode::SelfSigned:
        return "self-signed";
    case Mode::Forced:
        return "forced";
    case Mode::Off:
        return "tls off";
    }
    return "?";
}

SandboxOptions optionsFor(Mode mode)
{
    SandboxOptions o;
    if (mode == Mode::Forced)
        o.extraArguments = {"--force-encryption", "on"};
    else if (mode == Mode::Off)
        o.extraArguments = {"--tls", "off"};
    return o;
}

// The ENCRYPTION byte of a PRELOGIN response's payload; -1 when absent.
int encryptionByte(const Bytes& payload)
{
    for (size_t at = 0; at + 5 <= payload.size() && payload[at] != 0xFF; at += 5) {
        const size_t offset = (size_t{payload[at + 1]} << 8) | payload[at + 2];
        if (payload[at] == 0x01 && offset < payload.size())
            return payload[offset];
    }
    return -1;
}

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

} // namespace

// MS-TDS 2.2.6.5: a server with a certificate encrypts at least the login of every client that
// can encrypt; forcing, it encrypts everything and closes on a client that cannot; without a
// certificate it offers nothing. A connection that goes on waits for the client (a handshake or
// LOGIN7); a refused one is closed by the server, not left to the client.
TEST(SandboxTls, PreloginAnswersEachEncryptionByteAsSqlServer)
{
    struct Expect
    {
        int answer;
        bool closes;
    };
    // Client bytes: OFF, ON, NOT_SUP, and OFF with the client-certificate bit.
    const uint8_t clientBytes[] = {0x00, 0x01, 0x02, 0x80};
    const std::map<Mode, std::vector<Expect>> table = {
        {Mode::SelfSigned, {{0x00, false}, {0x01, false}, {0x02, false}, {0x00, false}}},
        {Mode::Forced, {{0x03, false}, {0x01, false}, {0x03, true}, {0x03, false}}},
        {Mode::Off, {{0x02, false}, {0x02, false}, {0x02, false}, {0x02, false}}},
    };
    for (const auto& [mode, expected] : table) {
        SandboxProcess sandbox(optionsFor(mode));
        for (size_t i = 0; i < std::size(clientBytes); ++i) {
            const std::string what =
                std::string(modeName(mode)) + ", client byte " + std::to_string(clientBytes[i]);
            RawSocket s(sandbox.port());
            ASSERT_TRUE(s.send(tdsMessage(0x12, preloginPayload(clientBytes[i])))) << what;
            const auto reply = s.receiveMessage(5000);
            ASSERT_TRUE(reply) << what;
            EXPECT_EQ(encryptionByte(*reply), expected[i].answer) << what;
            EXPECT_EQ(s.closedByPeer(expected[i].closes ? 5000 : 300), expected[i].closes) << what;
        }
    }
}

// Each FreeTDS Encryption setting against each server mode: whether it logs on, what
// sys.dm_exec_connections says of the session, and what crossed the network readable. The
// password must never be readable, in UTF-16 or in the LOGIN7 scrambling, once the login is
// encrypted; the SQL text is readable exactly when only the login was.
TEST(SandboxTls, EachClientSettingGetsWhatSqlServerGives)
{
    struct Case
    {
        Mode mode;
        const char* encryption;
        bool connects;
        const char* encryptOption; // sys.dm_exec_connections.encrypt_option
        bool loginInClear;
        bool sqlInClear;
    } cases[] = {
        {Mode::SelfSigned, "off", true, "FALSE", true, true},
        {Mode::SelfSigned, "request", true, "FALSE", false, true},
        {Mode::SelfSigned, "require", true, "TRUE", false, false},
        {Mode::Forced, "off", false, "", false, false},
        {Mode::Forced, "request", true, "TRUE", false, false},
        {Mode::Forced, "require", true, "TRUE", false, false},
        {Mode::Off, "off", true, "FALSE", true, true},
        {Mode::Off, "request", true, "FALSE", true, true},
        {Mode::Off, "require", false, "", false, false},
    };
    std::map<Mode, std::unique_ptr<SandboxProcess>> sandboxes;
    for (const Case& c : cases) {
        auto& sandbox = sandboxes[c.mode];
        if (!sandbox)
            sandbox = std::make_unique<SandboxProcess>(optionsFor(c.mode));
        const std::string what = std::string(modeName(c.mode)) + ", Encryption=" + c.encryption;
        const std::string password = sandbox->options().saPassword;
        const std::string marker = std::string("marker-") + c.encryption;
        TcpProxy relay(sandbox->port());
        std::string connection = sandbox->connectionString("sa", password, "master", c.encryption);
        connection.replace(connection.find(sandbox->serverAddress()),
                           sandbox->serverAddress().size(),
                           "127.0.0.1," + std::to_string(relay.port()));
        TestConnection client(connection, 10);
        ASSERT_EQ(client.connected(), c.connects) << what;
        if (c.connects) {
            const TestResult r = client.execute(
                "SELECT encrypt_option, N'" + marker +
                "' AS marker FROM sys.dm_exec_connections WHERE session_id = @@SPID");
            ASSERT_TRUE(r.ok) << what << "\n" << r.describe();
            ASSERT_EQ(r.rows.size(), 1u) << what;
            EXPECT_EQ(r.rows[0][0], c.encryptOption) << what;
            EXPECT_EQ(r.rows[0][1], marker) << what;
        }
        const std::string sent = relay.fromClients();
        const std::string answered = relay.fromServer();
        EXPECT_EQ(contains(sent, obfuscatedPassword(password)), c.loginInClear) << what;
        EXPECT_FALSE(contains(sent, utf16le(password))) << what;
        EXPECT_EQ(contains(sent, utf16le(marker)), c.sqlInClear) << what;
        EXPECT_EQ(contains(answered, utf16le(marker)), c.sqlInClear) << what;
    }
}

// The view's columns for a session of this client, from SQL Server's documentation; VIEW SERVER
// STATE (sysadmin) is needed, as on SQL Server, where the view is refused with 297 without it.
TEST(SandboxTls, ConnectionsViewDescribesTheConnection)
{
    SandboxOptions options;
    options.logins = {{"clerk", "Clerk#1", false}};
    SandboxProcess sandbox(options);
    TestConnection sa(sandbox.connectionString("sa", options.saPassword, "master", "request"));
    ASSERT_TRUE(sa.connected());
    const TestResult r = sa.execute(
        "SELECT session_id, most_recent_session_id, net_transport, protocol_type, "
        "protocol_version, encrypt_option, auth_scheme, client_net_address, local_net_address, "
        "local_tcp_port, net_packet_size, @@SPID FROM sys.dm_exec_connections "
        "WHERE session_id = @@SPID");
    ASSERT_TRUE(r.ok) << r.describe();
    ASSERT_EQ(r.rows.size(), 1u);
    const auto& row = r.rows[0];
    EXPECT_EQ(row[0], row[11]);
    EXPECT_EQ(row[1], row[11]);
    EXPECT_EQ(row[2], "TCP");
    EXPECT_EQ(row[3], "TSQL");
    EXPECT_EQ(row[4], "1946157060"); // 0x74000004: TDS 7.4
    EXPECT_EQ(row[5], "FALSE");      // only the login was encrypted
    EXPECT_EQ(row[6], "SQL");
    EXPECT_EQ(row[7], "127.0.0.1");
    EXPECT_EQ(row[8], "127.0.0.1");
    EXPECT_EQ(row[9], std::to_string(sandbox.port()));
    EXPECT_EQ(row[10], "4096");

    // Every connected session is listed, and only connected ones.
    TestConnection second(sandbox.connectionString("clerk", "Clerk#1", "master", "require"));
    ASSERT_TRUE(second.connected());
    const TestResult all = sa.execute("SELECT session_id, encrypt_option, connect_time "
                                      "FROM sys.dm_exec_connections ORDER BY session_id");
    ASSERT_TRUE(all.ok) << all.describe();
    ASSERT_EQ(all.rows.size(), 2u);
    EXPECT_EQ(all.rows[1][1], "TRUE");
    EXPECT_TRUE(all.rows[1][2].has_value());

    const TestResult refused = second.execute("SELECT * FROM sys.dm_exec_connections");
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.hasMessage(297)) << refused.describe();
}

// Bytes that are no TLS where a handshake is due end that connection only.
TEST(SandboxTls, HostileHandshakeBytesCloseOnlyThatConnection)
{
    SandboxProcess sandbox;
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"LOGIN7 instead of a handshake",
         tdsMessage(0x10, login7Payload("sa", sandbox.options().saPassword))},
        {"garbage in a PRELOGIN packet", tdsMessage(0x12, Bytes(300, 0x41))},
        {"a TLS record header claiming too much", tdsMessage(0x12, {0x16, 0x03, 0x03, 0xFF, 0xFF})},
        {"a bare TLS ClientHello without the packet",
         {0x16, 0x03, 0x01, 0x00, 0x05, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        RawSocket s(sandbox.port());
        ASSERT_TRUE(s.send(tdsMessage(0x12, preloginPayload(0x00))));
        const auto reply = s.receiveMessage(5000);
        ASSERT_TRUE(reply) << c.name;
        ASSERT_EQ(encryptionByte(*reply), 0x00) << c.name;
        s.send(c.bytes);
        EXPECT_TRUE(s.closedByPeer(5000)) << c.name;
    }
    TestConnection after(
        sandbox.connectionString("sa", sandbox.options().saPassword, "master", "require"));
    ASSERT_TRUE(after.connected());
    EXPECT_TRUE(after.execute("SELECT 1").ok);
}

// A whole session in TLS carries what a clear one does: a request of many records, an answer of
// many packets, and an attention that arrives while the answer is being written.
TEST(SandboxTls, AnEncryptedSessionCarriesLargeRequestsAnswersAndCancels)
{
    SandboxProcess sandbox;
    TestConnection c(
        sandbox.connectionString("sa", sandbox.options().saPassword, "master", "require"));
    ASSERT_TRUE(c.connected());

    const std::string big(300000, 'x'); // about 600 000 bytes of UTF-16: many TLS records
    const TestResult echoed = c.execute("SELECT LEN(N'" + big + "') AS n, N'" + big + "' AS t");
    ASSERT_TRUE(echoed.ok) << echoed.describe();
    EXPECT_EQ(echoed.rows.at(0).at(0), std::to_string(big.size()));
    EXPECT_EQ(echoed.rows.at(0).at(1), big);

    std::thread canceller([&c] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        c.cancel();
    });
    const TestResult cancelled = c.execute("WAITFOR DELAY '00:00:20'");
    canceller.join();
    EXPECT_FALSE(cancelled.ok);
    const TestResult after =
        c.execute("SELECT encrypt_option FROM sys.dm_exec_connections WHERE session_id = @@SPID");
    ASSERT_TRUE(after.ok) << after.describe();
    EXPECT_EQ(after.rows.at(0).at(0), "TRUE");
}
