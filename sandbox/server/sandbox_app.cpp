#include "server/sandbox_app.h"

#include "engine/api/faults.h"
#include "server/login_table.h"
#include "server/script_runner.h"
#include "server/server_context.h"
#include "server/ssrp_responder.h"
#include "server/statement_log.h"
#include "server/tcp_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <pthread.h>
#include <unistd.h>

namespace sandbox {
namespace {

// How long running batches get to end after a stop signal before their sockets are closed.
constexpr int StopGraceMs = 3000;

std::string hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// Runs until SIGTERM/SIGINT; returns the process exit code. Call before starting any thread.
int runSandbox(const ServerOptions& options, const EngineFactory& openEngine)
{
    // Threads inherit the mask, so only sigwait below ever sees the stop signals.
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        LoginTable logins;
        logins.add({"sa", options.saPassword, true, false});
        if (!options.loginsFile.empty())
            logins.loadFile(options.loginsFile);
        if (options.controlPassword)
            logins.add({LoginTable::ControlLogin, *options.controlPassword, true, true});

        StatementLog statementLog;
        if (!options.statementLog.empty())
            statementLog.addFile(options.statementLog);
        if (const char* extra = std::getenv("CORVANE_SANDBOX_STATEMENT_LOG"); extra && *extra)
            statementLog.addFile(extra);

        // Before the engine opens: a certificate that cannot be used stops the start.
        std::unique_ptr<tls::TlsContext> certificate;
        if (options.tls == ServerOptions::Tls::SelfSigned)
            certificate = options.tlsCertificate.empty()
                              ? tls::TlsContext::selfSigned(hostName())
                              : tls::TlsContext::fromFiles(options.tlsCertificate, options.tlsKey);

        FaultRegistry faults;
        EngineOptions engineOptions;
        engineOptions.dataDir = options.dataDir;
        engineOptions.serverName = options.serverName;
        engineOptions.simulatedDelays = options.simulatedDelays;
        engineOptions.logins = logins.names();
        std::unique_ptr<Engine> engine = openEngine(engineOptions, faults);

        if (!options.initScript.empty()) {
            SessionContext session;
            session.spid = 1;
            session.login = "sa";
            session.sysadmin = true;
            session.app = "corvane-sandbox init script";
            std::string error;
            const bool ran = runScriptFile(*engine, session, options.initScript, error);
            engine->sessionClosed(session.spid);
            if (!ran) {
                std::cerr << "corvane-sandbox: " << options.initScript.string() << ": " << error
                          << '\n';
                engine->flushAll();
                return 1;
            }
        }

        ServerContext context(*engine, faults, logins, statementLog, options.serverName,
                              {certificate.get(), options.forceEncryption});
        TcpServer server(context);
        server.listen(options.port);

        std::unique_ptr<SsrpResponder> ssrp;
        if (options.ssrpPort) {
            std::vector<ssrp::Instance> instances{
                ssrp::instanceFromServerName(options.serverName, server.port())};
            for (const std::string& name : options.ssrpExtra)
                instances.push_back(ssrp::instanceFromServerName(name, server.port()));
            ssrp = std::make_unique<SsrpResponder>(std::move(instances));
            ssrp->bind(*options.ssrpPort);
            ssrp->start();
            std::printf("ssrp 127.0.0.1:%d\n", ssrp->port());
        }
        server.start();
        std::printf("listening 127.0.0.1:%d\n", server.port());
        std::fflush(stdout);

        int received = 0;
        sigwait(&signals, &received);

        context.requestStop();
        server.stop(StopGraceMs);
        if (ssrp)
            ssrp->stop();
        engine->flushAll();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "corvane-sandbox: " << e.what() << '\n';
        return 1;
    }
}

} // namespace

int sandboxMain(int argc, const char* const* argv, const EngineFactory& openEngine)
{
    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.options) {
        if (parsed.error.empty()) {
            std::cout << usageText();
            return 0;
        }
        std::cerr << "corvane-sandbox: " << parsed.error << "\n\n" << usageText();
        return 2;
    }
    return runSandbox(*parsed.options, openEngine);
}

} // namespace sandbox
