#pragma once
// Runs a T-SQL script file as sa before the server listens (e.g. a demo's seed data).

#include "engine/engine_api.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sandbox {

// Splits script text into batches at lines that hold only GO (any case).
std::vector<std::string> splitBatches(const std::string& script);

// Returns false (after printing the errors to stderr) when a batch failed.
bool runInitScript(Engine& engine, const std::filesystem::path& file);

} // namespace sandbox
