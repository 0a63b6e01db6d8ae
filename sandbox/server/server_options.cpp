#include "server/server_options.h"

#include <charconv>

namespace sandbox {
namespace {

std::optional<int> parsePort(const std::string& text)
{
    int value = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535)
        return std::nullopt;
    return value;
}

} // namespace

std::string usageText()
{
    return R"(corvane-sandbox: a stand-in for SQL Server that speaks TDS on 127.0.0.1.

Usage: corvane-sandbox --data DIR [options]

  --data DIR              instance directory; created with master/model/msdb/tempdb when new
  --port N                TCP port on 127.0.0.1 (default 1433, 0 picks a free one).
                          When ready, prints "listening 127.0.0.1:PORT" on stdout.
  --sa-password TEXT      password of the login sa (sysadmin); default empty
  --logins FILE           further logins, one per line: name<TAB>password<TAB>ROLE with ROLE
                          sysadmin, user or control (a control login, like sandbox_control);
                          a line for sa replaces --sa-password, which keeps passwords off
                          the command line (empty lines and lines starting with # are skipped)
  --control-password TEXT enables the test-only login sandbox_control, the only one that may
                          run SANDBOX fault statements; without it there is no such login
  --server-name NAME      what @@SERVERNAME returns and SSRP announces (default SANDBOX);
                          HOST\INST announces host HOST, instance INST
  --statement-log FILE    appends one JSON line per batch: time, spid, login, app, database,
                          text, outcome (ok|error|cancelled), error, ms. The environment
                          variable CORVANE_SANDBOX_STATEMENT_LOG names a further copy.
  --ssrp-port N           answers SQL Server Resolution Protocol requests on UDP 127.0.0.1:N
                          (0 picks a free port, printed as "ssrp 127.0.0.1:PORT" before
                          the listening line)
  --ssrp-extra NAME       one more server name in enumeration answers (repeatable),
                          announced with the same TCP port
  --init-script FILE      runs FILE as sa before listening (batches separated by GO lines)
  --tls self-signed|off   self-signed (default): TLS as SQL Server offers it, with a
                          certificate made at start (EC P-256, CN = this host's name); the
                          login is encrypted for every client that can encrypt. off: no TLS
                          offered (ENCRYPT_NOT_SUP), every login in clear
  --tls-cert FILE         PEM certificate (chain) to offer instead of a self-signed one;
  --tls-key FILE          and its PEM private key (both or neither)
  --force-encryption on|off
                          on: every session encrypted as a whole, and a client that cannot
                          encrypt is refused (answered ENCRYPT_REQ, then disconnected);
                          default off
  --simulated-delays on|off
                          on (the default): BACKUP, RESTORE, DBCC and index rebuilds take
                          made-up time that grows with the database, so progress can be
                          watched; off: only their work (progress messages still go out,
                          SANDBOX DELAY still waits)
  --help                  this text

SIGTERM or SIGINT stops the server: running batches are cancelled, data is written, exit 0.
)";
}

ParsedCommandLine parseCommandLine(int argc, const char* const* argv)
{
    ServerOptions o;
    ParsedCommandLine result;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return result;
        if (i + 1 >= argc) {
            result.error = "missing value after " + arg;
            return result;
        }
        const std::string value = argv[++i];
        if (arg == "--data") {
            o.dataDir = value;
        } else if (arg == "--port" || arg == "--ssrp-port") {
            const auto port = parsePort(value);
            if (!port) {
                result.error = "bad port number for " + arg + ": " + value;
                return result;
            }
            if (arg == "--port")
                o.port = *port;
            else
                o.ssrpPort = *port;
        } else if (arg == "--sa-password") {
            o.saPassword = value;
        } else if (arg == "--server-name") {
            o.serverName = value;
        } else if (arg == "--statement-log") {
            o.statementLog = value;
        } else if (arg == "--ssrp-extra") {
            o.ssrpExtra.push_back(value);
        } else if (arg == "--logins") {
            o.loginsFile = value;
        } else if (arg == "--control-password") {
            o.controlPassword = value;
        } else if (arg == "--init-script") {
            o.initScript = value;
        } else if (arg == "--tls") {
            if (value != "self-signed" && value != "off") {
                result.error = "--tls takes self-signed or off, not " + value;
                return result;
            }
            o.tls = value == "off" ? ServerOptions::Tls::Off : ServerOptions::Tls::SelfSigned;
        } else if (arg == "--tls-cert") {
            o.tlsCertificate = value;
        } else if (arg == "--tls-key") {
            o.tlsKey = value;
        } else if (arg == "--force-encryption") {
            if (value != "on" && value != "off") {
                result.error = "--force-encryption takes on or off, not " + value;
                return result;
            }
            o.forceEncryption = value == "on";
        } else if (arg == "--simulated-delays") {
            if (value != "on" && value != "off") {
                result.error = "--simulated-delays takes on or off, not " + value;
                return result;
            }
            o.simulatedDelays = value == "on";
        } else {
            result.error = "unknown option " + arg;
            return result;
        }
    }
    if (o.dataDir.empty()) {
        result.error = "--data DIR is required";
        return result;
    }
    if (o.tlsCertificate.empty() != o.tlsKey.empty()) {
        result.error = "--tls-cert and --tls-key go together";
        return result;
    }
    if (o.tls == ServerOptions::Tls::Off && (!o.tlsCertificate.empty() || o.forceEncryption)) {
        result.error = "--tls off offers no TLS: it takes neither --tls-cert nor "
                       "--force-encryption on";
        return result;
    }
    if (o.serverName.empty()) {
        result.error = "--server-name must not be empty";
        return result;
    }
    result.options = std::move(o);
    return result;
}

} // namespace sandbox
