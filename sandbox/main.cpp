// corvane-sandbox: a stand-in for SQL Server on 127.0.0.1 for tests and the demo.
//
//   corvane-sandbox --data DIR [--port N] [--sa-password TEXT] [--server-name NAME]
//                   [--statement-log FILE] [--ssrp-port N] [--ssrp-extra NAME]...
//                   [--logins FILE] [--control-password TEXT] [--init-script FILE]
//
// It speaks TDS 7.4 as FreeTDS's ODBC driver and tsql expect it (no encryption), runs SQL
// batches through the engine in engine/, and prints "listening 127.0.0.1:PORT" once ready.
// --logins lines are name<TAB>password<TAB>sysadmin|user|control; a line for sa replaces
// --sa-password, so passwords can stay off the command line. The control login (via
// --control-password or a "control" line) is the only one allowed to run SANDBOX fault
// statements. SIGTERM/SIGINT cancel running batches, write all data and exit 0.
// `corvane-sandbox --help` prints the full option list (server/server_options.cpp).
#include "engine/api/engine_api.h"
#include "server/sandbox_app.h"

int main(int argc, char** argv)
{
    return sandbox::sandboxMain(
        argc, argv, [](const sandbox::EngineOptions& options, sandbox::FaultRegistry& faults) {
            return sandbox::Engine::open(options, faults);
        });
}
