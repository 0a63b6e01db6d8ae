// corvane-make-template: builds the account-set template backup at build time. Opens a sandbox
// engine on a temporary instance directory (in-process, no network), creates the database
// [quvex] with the logical files quvex_Data and quvex_Log, runs the schema script in it and backs
// it up to the output path, so the file holds exactly one backup set.
//
//   corvane-make-template --script quvex_schema.sql --output build/bin/data/quvex

#include "engine/api/engine_api.h"
#include "engine/api/faults.h"
#include "engine/util/text.h"
#include "server/script_runner.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path uniqueTempDir()
{
    std::random_device random;
    const fs::path dir =
        fs::temp_directory_path() /
        ("corvane-make-template-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    fs::create_directories(dir);
    return dir;
}

// Removes the temporary instance on every way out.
struct TempDirGuard
{
    fs::path dir;
    ~TempDirGuard()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

int usage()
{
    std::cerr << "usage: corvane-make-template --script FILE --output FILE\n";
    return 2;
}

bool run(sandbox::Engine& engine, sandbox::SessionContext& session, const std::string& sql,
         const char* step)
{
    std::string error;
    if (sandbox::tools::runScript(engine, session, sql, error))
        return true;
    std::cerr << "corvane-make-template: " << step << " failed:\n" << error;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path script, output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--script" && i + 1 < argc)
            script = argv[++i];
        else if (arg == "--output" && i + 1 < argc)
            output = argv[++i];
        else
            return usage();
    }
    if (script.empty() || output.empty())
        return usage();
    output = fs::absolute(output);

    try {
        TempDirGuard temp{uniqueTempDir()};
        sandbox::FaultRegistry faults;
        sandbox::EngineOptions options;
        options.dataDir = temp.dir / "data";
        auto engine = sandbox::Engine::open(options, faults);

        sandbox::SessionContext session;
        session.spid = 51;
        session.login = "sa";
        session.sysadmin = true;
        session.app = "corvane-make-template";

        const std::string create =
            "CREATE DATABASE [quvex] ON (NAME = N'quvex_Data', FILENAME = " +
            sandbox::text::unicodeLiteral((temp.dir / "quvex.mdf").string()) +
            ") LOG ON (NAME = N'quvex_Log', FILENAME = " +
            sandbox::text::unicodeLiteral((temp.dir / "quvex_log.ldf").string()) + ")";
        if (!run(*engine, session, create, "creating the database") ||
            !run(*engine, session, "USE [quvex]", "switching to the database"))
            return 1;
        std::string error;
        if (!sandbox::runScriptFile(*engine, session, script, error)) {
            std::cerr << "corvane-make-template: " << script.string() << ":\n" << error;
            return 1;
        }

        fs::create_directories(output.parent_path());
        std::error_code ec;
        fs::remove(output, ec);
        const std::string backup = "USE [master]\nGO\nBACKUP DATABASE [quvex] TO DISK = " +
                                   sandbox::text::unicodeLiteral(output.string()) +
                                   " WITH INIT, FORMAT, NAME = N'quvex template'";
        if (!run(*engine, session, backup, "backing up the database"))
            return 1;
        engine.reset();
    } catch (const std::exception& e) {
        std::cerr << "corvane-make-template: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
