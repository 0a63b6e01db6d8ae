#pragma once
// The command line of corvane-sandbox.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

struct ServerOptions
{
    enum class Tls
    {
        SelfSigned, // a certificate made at start (or the one of --tls-cert)
        Off,        // no TLS offered: ENCRYPT_NOT_SUP
    };

    std::filesystem::path dataDir;
    int port = 1433;
    std::string saPassword;
    std::string serverName = "SANDBOX";
    std::filesystem::path statementLog;
    std::optional<int> ssrpPort;
    std::vector<std::string> ssrpExtra;
    std::filesystem::path loginsFile;
    std::optional<std::string> controlPassword;
    std::filesystem::path initScript;
    Tls tls = Tls::SelfSigned;
    std::filesystem::path tlsCertificate; // with tlsKey, instead of a self-signed one
    std::filesystem::path tlsKey;
    bool forceEncryption = false;
    bool simulatedDelays = true; // --simulated-delays on|off
};

struct ParsedCommandLine
{
    std::optional<ServerOptions> options; // nullopt: print usage or error and exit
    std::string error;                    // empty with no options: --help was asked for
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

// The --help text.
std::string usageText();

} // namespace sandbox
