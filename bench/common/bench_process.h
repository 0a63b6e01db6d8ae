#pragma once
// One whole process for a benchmark: text on its standard input, its standard output to
// /dev/null, its standard error kept; wall time from spawn to exit. Loopback programs only.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::bench {

struct ProcessRun
{
    double ms = -1;
    bool ok = false; // exit status 0
    std::string err; // its standard error
};

inline ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& input = {},
                             const char* standardOutput = "/dev/null")
{
    int in[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return {};
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, standardOutput, O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(err[1]);
    ProcessRun run;
    if (spawned != 0) {
        close(in[1]);
        close(err[0]);
        return run;
    }
    // Small inputs only (a few statements): they fit the pipe, so the write cannot block on a
    // program that reads its standard error's reader first.
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0)
        std::perror("write");
    close(in[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
        run.err.append(buffer, static_cast<size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                 .count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// For paired(): the wall time, negative (and its standard error shown) when it failed.
inline double timedProcess(const std::vector<std::string>& argv, const std::string& input = {})
{
    const ProcessRun run = runProcess(argv, input);
    if (!run.ok) {
        std::fprintf(stderr, "%s failed: %s\n", argv.front().c_str(), run.err.c_str());
        return -1;
    }
    return run.ms;
}

// Whether corvane-sandbox takes --simulated-delays (its --help names it): benchmarks turn the
// made-up time off where they can.
inline bool sandboxHasDelaySwitch(const std::string& sandboxExecutable)
{
    const std::string command = "'" + sandboxExecutable + "' --help 2>&1";
    FILE* help = popen(command.c_str(), "r");
    if (help == nullptr)
        return false;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, help)) > 0;)
        text.append(buffer, n);
    pclose(help);
    return text.find("--simulated-delays") != std::string::npos;
}

} // namespace corvane::bench
