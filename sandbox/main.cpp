// corvane-sandbox: a stand-in for SQL Server on loopback for tests and the demo.
// `corvane-sandbox --help` lists the options (server/server_options.cpp holds the text).
#include "engine/engine_api.h"
#include "server/sandbox_app.h"

int main(int argc, char** argv)
{
    return sandbox::sandboxMain(argc, argv, [](const sandbox::EngineOptions& options,
                                               sandbox::FaultRegistry& faults) {
        return sandbox::Engine::open(options, faults);
    });
}
