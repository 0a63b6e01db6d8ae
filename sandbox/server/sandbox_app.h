#pragma once
// The whole corvane-sandbox process around an engine: logins, statement log, TCP and SSRP
// listeners, signal handling and the final flush.

#include "engine/api/engine_api.h"
#include "server/server_options.h"

#include <functional>
#include <memory>

namespace sandbox {

using EngineFactory = std::function<std::unique_ptr<Engine>(const EngineOptions&, FaultRegistry&)>;

// Command-line entry used by main().
int sandboxMain(int argc, const char* const* argv, const EngineFactory& openEngine);

} // namespace sandbox
