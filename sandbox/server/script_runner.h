#pragma once
// Runs a T-SQL script file against an Engine in-process, batch by batch, as SQL Server's
// command-line tools do: batches are separated by lines that hold only GO (any case, surrounding
// blanks allowed). Stops at the first batch that reports an error.

#include "engine/api/engine_api.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sandbox::tools {

// Splits script text at GO lines; empty batches are dropped. Each batch remembers the script
// line it starts on, for error reports.
struct ScriptBatch
{
    std::string text;
    int firstLine = 1;
};
std::vector<ScriptBatch> splitScript(const std::string& script);

// Runs `script` (already read) batch by batch. On failure returns false and `error` holds
// "line N: Msg X, Level Y, State Z: text" for each error message of the failing batch.
bool runScript(Engine& engine, SessionContext& session, const std::string& script,
               std::string& error);

} // namespace sandbox::tools

namespace sandbox {

// Reads and runs a script file (see tools::runScript). A file that cannot be read is an error.
bool runScriptFile(Engine& engine, SessionContext& session, const std::filesystem::path& file,
                   std::string& error);

} // namespace sandbox
