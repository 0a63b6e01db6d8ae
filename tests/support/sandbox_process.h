#pragma once
// Starts corvane-sandbox as a child process on a free loopback port for one test.
// Passwords go to the sandbox in a logins file (mode 0600), never on its command line.
// The sandbox ends when the thread that started it ends (so a crashed test leaves none
// behind): construct and start() it on the test's main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace corvane::testing {

struct SandboxLogin
{
    std::string name, password;
    bool sysadmin = false;
};

struct SandboxOptions
{
    std::string saPassword = "Sandbox#Pwd1";
    std::string serverName = "SANDBOX";
    std::string controlPassword = "Control#Pwd1"; // empty: no control login
    std::filesystem::path dataDir; // empty: a fresh temporary directory, removed at the end
    bool ssrp = false;             // also answer SSRP on a free UDP port
    std::vector<std::string> ssrpExtra;
    std::vector<SandboxLogin> logins;
    std::vector<std::string> extraArguments; // further options of corvane-sandbox, as given
};

class SandboxProcess
{
public:
    // Starts the sandbox and waits for it to listen; throws std::runtime_error on failure.
    explicit SandboxProcess(SandboxOptions options = {});
    ~SandboxProcess(); // SIGTERM, wait, remove the temporary directory
    SandboxProcess(const SandboxProcess&) = delete;
    SandboxProcess& operator=(const SandboxProcess&) = delete;

    int port() const { return m_port; }
    int ssrpPort() const { return m_ssrpPort; }
    const std::filesystem::path& dataDir() const { return m_dataDir; }
    const std::filesystem::path& statementLogPath() const { return m_statementLog; }
    std::string serverAddress() const; // "127.0.0.1,PORT"
    // FreeTDS DSN-less, driver by library path, Encryption=off, TDS_Version=7.4,
    // ClientCharset=UTF-8, APP=corvane-test; ends with ';'.
    std::string connectionString(const std::string& login, const std::string& password,
                                 const std::string& database = "master") const;
    // Runs sql as sandbox_control (SANDBOX fault statements); throws std::runtime_error when it
    // fails.
    void runControl(const std::string& sql);

    // SIGTERM and wait (exit code kept in lastExitCode()).
    void stop();
    // Starts again on the same data directory, on the same port if it is still free.
    void start();
    bool running() const { return m_pid > 0; }
    std::optional<int> lastExitCode() const { return m_exitCode; }
    // The process id while running (for tests that send signals themselves).
    pid_t pid() const { return m_pid; }

    struct LogEntry
    {
        std::string text, app, login, database, outcome;
        std::optional<int> error;
        int spid = 0;
        double ms = 0;
    };
    std::vector<LogEntry> statementLog() const;
    // How many logged statements begin with `prefix` (exact letters, as sent).
    int countStatementsStartingWith(std::string_view prefix) const;
    // How the last logged statement containing `text` ended ("ok", "error", "cancelled", ...);
    // empty when none was logged. A stop test asks it to show the stop hit the statement while
    // it ran, not before it was sent.
    std::string outcomeOfLastStatementContaining(std::string_view text) const;
    const SandboxOptions& options() const { return m_options; }

private:
    void writeLoginsFile() const;
    bool launch(int port, int ssrpPort);

    SandboxOptions m_options;
    std::filesystem::path m_tempDir; // owned, removed at the end (empty when dataDir was given)
    std::filesystem::path m_dataDir;
    std::filesystem::path m_statementLog;
    std::filesystem::path m_loginsFile;
    pid_t m_pid = -1;
    int m_port = 0;
    int m_ssrpPort = 0;
    std::optional<int> m_exitCode;
};

// The FreeTDS ODBC driver library the build found (CORVANE_DEFAULT_ODBC_DRIVER).
std::string freetdsDriverPath();
// The corvane-sandbox executable of this build.
std::string sandboxExecutablePath();

} // namespace corvane::testing
