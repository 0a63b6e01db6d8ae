// The tool's logon with each Encryption setting against a sandbox offering TLS as SQL Server
// does (and one offering none, and one forcing it), watched through a relay that keeps every
// byte: what a listener on the network could read, what the tool says when it cannot log on,
// and whether it knows the login went unencrypted.
#include "tcp_proxy.h"
#include "test_bed.h"

#include "core/server/management_server.h"
#include "core/session/server_session.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

SandboxOptions sandboxWith(std::vector<std::string> arguments)
{
    SandboxOptions o;
    o.extraArguments = std::move(arguments);
    return o;
}

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// The catalog query the tool sends for its database list, as it travels (UTF-16LE).
const std::string listingText = utf16le("sys.databases");

AppSettings withEncryption(AppSettings settings, const char* encryption)
{
    settings.encryption = QString::fromLatin1(encryption);
    return settings;
}

// A sandbox started with these arguments, reached through a relay that keeps what the tool
// sends, and a session with this Encryption setting.
struct RelayedLogon
{
    RelayedLogon(std::vector<std::string> sandboxArguments, const char* encryption)
        : bed(sandboxWith(std::move(sandboxArguments))), relay(bed.sandbox().port()),
          settings(withEncryption(bed.settings(), encryption)),
          session(settings, bed.home().places())
    {
    }
    bool logOn()
    {
        return session.tryConnect(QStringLiteral("127.0.0.1,%1").arg(relay.port()),
                                  QStringLiteral("sa"), kSaPassword);
    }

    TestBed bed;
    TcpProxy relay;
    AppSettings settings;
    ServerSession session;
};

} // namespace

TEST(ToolEncryption, EachSettingEncryptsWhatItShould)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> sandboxArguments;
        const char* encryption;
        bool loginEncrypted; // what the tool reports afterwards
        bool passwordReadable;
        bool sqlReadable;
    } cases[] = {
        // The default: the login (and the password) encrypted, everything after it in clear.
        {"request, server offers TLS", {}, "request", true, false, true},
        {"require, server offers TLS", {}, "require", true, false, false},
        {"request, server forces TLS", {"--force-encryption", "on"}, "request", true, false, false},
        {"off, server offers TLS", {}, "off", false, true, true},
        {"request, server offers none", {"--tls", "off"}, "request", false, true, true},
    };
    for (const Case& c : cases) {
        RelayedLogon logon(c.sandboxArguments, c.encryption);
        ServerSession& session = logon.session;
        TcpProxy& relay = logon.relay;
        ASSERT_TRUE(logon.logOn()) << c.name << ": " << session.lastError().toStdString();
        EXPECT_TRUE(session.server()->catalog().listDatabases().contains(QStringLiteral("master")))
            << c.name;
        EXPECT_EQ(session.server()->loginEncrypted(), std::optional<bool>(c.loginEncrypted))
            << c.name;
        const std::string sent = relay.fromClients();
        const std::string password = utf8(kSaPassword);
        EXPECT_EQ(contains(sent, obfuscatedPassword(password)), c.passwordReadable) << c.name;
        EXPECT_FALSE(contains(sent, utf16le(password))) << c.name;
        EXPECT_EQ(contains(sent, listingText), c.sqlReadable) << c.name;
    }
}

// Refused logons say why in the tool's words, as SQL Server refuses them: a server without TLS
// for Encryption=require, a server forcing TLS for Encryption=off (before any password left).
TEST(ToolEncryption, RefusedLogonsSayWhy)
{
    struct Case
    {
        std::vector<std::string> sandboxArguments;
        const char* encryption;
        QString expected;
    } cases[] = {
        {{"--tls", "off"},
         "require",
         QStringLiteral("服务器不提供加密连接, 而设置要求加密 (corvane.ini 的 [Server] "
                        "Encryption=require)")},
        {{"--force-encryption", "on"},
         "off",
         QStringLiteral("服务器要求加密连接 (强制加密), 而设置不使用加密 (corvane.ini 的 "
                        "[Server] Encryption=off)")},
    };
    for (const Case& c : cases) {
        RelayedLogon logon(c.sandboxArguments, c.encryption);
        ServerSession& session = logon.session;
        TcpProxy& relay = logon.relay;
        EXPECT_FALSE(logon.logOn()) << c.encryption;
        EXPECT_TRUE(session.lastError().contains(c.expected)) << session.lastError().toStdString();
        const std::string sent = relay.fromClients();
        EXPECT_FALSE(contains(sent, obfuscatedPassword(utf8(kSaPassword)))) << c.encryption;
        // Nothing the sandbox logged came from the tool.
        for (const auto& entry : logon.bed.sandbox().statementLog())
            EXPECT_NE(entry.app, "corvane") << entry.text;
    }
}
