#include "sandbox_process.h"

#include "statement_log_reader.h"
#include "test_connection.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvane::testing {
namespace {

constexpr int StartTimeoutMs = 30000;
constexpr int StopTimeoutMs = 20000;

std::filesystem::path makeTempDir()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-sandbox-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    return pattern;
}

// A connection-string value, braced when FreeTDS would otherwise misread it.
std::string odbcValue(const std::string& v)
{
    if (v.find_first_of(";{}= ") == std::string::npos && !v.empty())
        return v;
    if (v.find("};") != std::string::npos)
        throw std::invalid_argument("value cannot be expressed for FreeTDS: contains '};'");
    return "{" + v + "}";
}

} // namespace

std::string freetdsDriverPath()
{
    return CORVANE_FREETDS_DRIVER;
}

std::string sandboxExecutablePath()
{
    return CORVANE_SANDBOX_EXECUTABLE;
}

SandboxProcess::SandboxProcess(SandboxOptions options) : m_options(std::move(options))
{
    m_tempDir = makeTempDir();
    m_dataDir = m_options.dataDir.empty() ? m_tempDir / "instance" : m_options.dataDir;
    m_statementLog = m_tempDir / "statements.log";
    m_loginsFile = m_tempDir / "logins.txt";
    writeLoginsFile();
    try {
        start();
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(m_tempDir, ec);
        throw;
    }
}

SandboxProcess::~SandboxProcess()
{
    stop();
    std::error_code ec;
    std::filesystem::remove_all(m_tempDir, ec);
}

void SandboxProcess::writeLoginsFile() const
{
    const int fd = ::open(m_loginsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + m_loginsFile.string());
    std::string text = "sa\t" + m_options.saPassword + "\tsysadmin\n";
    if (!m_options.controlPassword.empty())
        text += "sandbox_control\t" + m_options.controlPassword + "\tcontrol\n";
    for (const SandboxLogin& l : m_options.logins)
        text += l.name + "\t" + l.password + (l.sysadmin ? "\tsysadmin\n" : "\tuser\n");
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok)
        throw std::runtime_error("cannot write " + m_loginsFile.string());
}

std::string SandboxProcess::serverAddress() const
{
    return "127.0.0.1," + std::to_string(m_port);
}

std::string SandboxProcess::connectionString(const std::string& login, const std::string& password,
                                             const std::string& database) const
{
    return "DRIVER={" + freetdsDriverPath() + "};SERVER=" + serverAddress() +
           ";UID=" + odbcValue(login) + ";PWD=" + odbcValue(password) +
           ";DATABASE=" + odbcValue(database) +
           ";TDS_Version=7.4;Encryption=off;ClientCharset=UTF-8;APP=corvane-test;";
}

void SandboxProcess::runControl(const std::string& sql)
{
    TestConnection control(connectionString("sandbox_control", m_options.controlPassword));
    if (!control.connected())
        throw std::runtime_error("cannot log on as sandbox_control");
    const TestResult result = control.execute(sql);
    if (!result.ok) {
        std::string text = "control statement failed: " + sql;
        for (const TestDiag& d : result.messages)
            text += "\n  " + d.sqlState + " " + std::to_string(d.native) + " " + d.text;
        throw std::runtime_error(text);
    }
}

void SandboxProcess::start()
{
    if (m_pid > 0)
        return;
    // Same ports as before when possible (a restart), otherwise free ones.
    if (m_port != 0 && launch(m_port, m_ssrpPort))
        return;
    if (!launch(0, 0))
        throw std::runtime_error("corvane-sandbox did not start (see its stderr above)");
}

bool SandboxProcess::launch(int port, int ssrpPort)
{
    std::vector<std::string> args = {
        sandboxExecutablePath(), "--data",        m_dataDir.string(),   "--port",
        std::to_string(port),    "--server-name", m_options.serverName, "--statement-log",
        m_statementLog.string(), "--logins",      m_loginsFile.string()};
    if (m_options.ssrp) {
        args.insert(args.end(), {"--ssrp-port", std::to_string(ssrpPort)});
        for (const std::string& extra : m_options.ssrpExtra)
            args.insert(args.end(), {"--ssrp-extra", extra});
    }
    args.insert(args.end(), m_options.extraArguments.begin(), m_options.extraArguments.end());
    // Everything the child needs is prepared before fork: the test may run other threads.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // A test that crashes or is killed takes its sandbox with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        // Client sockets of the test must not stay open in the server process.
        ::close_range(3, ~0U, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    m_pid = pid;

    std::string output;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    bool listening = false;
    while (!listening && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break; // the child exited
        output.append(buffer, static_cast<size_t>(n));
        size_t lineEnd;
        while ((lineEnd = output.find('\n')) != std::string::npos) {
            const std::string line = output.substr(0, lineEnd);
            output.erase(0, lineEnd + 1);
            const auto colon = line.rfind(':');
            if (line.rfind("ssrp 127.0.0.1:", 0) == 0)
                m_ssrpPort = std::atoi(line.c_str() + colon + 1);
            if (line.rfind("listening 127.0.0.1:", 0) == 0) {
                m_port = std::atoi(line.c_str() + colon + 1);
                listening = true;
            }
        }
    }
    ::close(out[0]);
    if (!listening) {
        stop();
        return false;
    }
    return true;
}

void SandboxProcess::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(StopTimeoutMs);
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_exitCode = WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::optional(-1);
    m_pid = -1;
}

std::vector<SandboxProcess::LogEntry> SandboxProcess::statementLog() const
{
    std::vector<LogEntry> entries;
    for (const auto& fields : readJsonLines(m_statementLog)) {
        auto text = [&](const char* key) {
            const auto it = fields.find(key);
            return it == fields.end() ? std::string() : it->second.text;
        };
        LogEntry e;
        e.text = text("text");
        e.app = text("app");
        e.login = text("login");
        e.database = text("database");
        e.outcome = text("outcome");
        if (const auto it = fields.find("error");
            it != fields.end() && it->second.kind == JsonScalar::Number)
            e.error = std::atoi(it->second.text.c_str());
        e.spid = std::atoi(text("spid").c_str());
        e.ms = std::atof(text("ms").c_str());
        entries.push_back(std::move(e));
    }
    return entries;
}

int SandboxProcess::countStatementsStartingWith(std::string_view prefix) const
{
    int count = 0;
    for (const LogEntry& entry : statementLog())
        count += entry.text.starts_with(prefix) ? 1 : 0;
    return count;
}

std::string SandboxProcess::outcomeOfLastStatementContaining(std::string_view text) const
{
    std::string outcome;
    for (const LogEntry& entry : statementLog())
        if (entry.text.find(text) != std::string::npos)
            outcome = entry.outcome;
    return outcome;
}

} // namespace corvane::testing
