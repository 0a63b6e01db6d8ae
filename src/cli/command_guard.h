#pragma once

#include <functional>

namespace corvane::cli {

// Runs one command. An exception that escaped it still ends the run the way every failure
// does: a message on standard error, the JSON document under --json, exit status 1; never an
// abort.
int runGuarded(bool json, const std::function<int()>& command);

} // namespace corvane::cli
