#include "cli/terminal.h"

#include "cli/cli_output.h"

#include <QByteArray>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#else
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace corvane::cli {

#ifdef _WIN32

bool standardInputIsTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}
bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

bool standardOutputIsTerminal()
{
    return _isatty(_fileno(stdout)) != 0;
}

std::optional<QString> readHiddenLine(const QString& prompt)
{
    if (!standardInputIsTerminal())
        return std::nullopt;
    std::fputws(reinterpret_cast<const wchar_t*>(prompt.utf16()), stderr);
    std::wstring typed;
    for (wint_t c = _getwch(); c != L'\r' && c != L'\n'; c = _getwch()) {
        if (c == 3) // Ctrl-C
            return std::nullopt;
        if (c == 8) {
            if (!typed.empty())
                typed.pop_back();
        } else {
            typed.push_back(static_cast<wchar_t>(c));
        }
    }
    std::fputws(L"\n", stderr);
    return QString::fromStdWString(typed);
}

#else

bool standardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}
bool standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

bool standardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

namespace {

int g_terminal = -1;
termios g_saved{};
struct sigaction g_previousInterrupt
{
};
struct sigaction g_previousTerminate
{
};

void restoreEcho()
{
    if (g_terminal >= 0)
        tcsetattr(g_terminal, TCSAFLUSH, &g_saved);
}

extern "C" void restoreEchoAndDie(int signalNumber)
{
    restoreEcho();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Echo off for the lifetime of the object.
class EchoOff
{
public:
    explicit EchoOff(int fd)
    {
        if (tcgetattr(fd, &g_saved) != 0)
            return;
        g_terminal = fd;
        struct sigaction action
        {
        };
        action.sa_handler = restoreEchoAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &g_previousInterrupt);
        sigaction(SIGTERM, &action, &g_previousTerminate);
        termios hidden = g_saved;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        hidden.c_lflag |= ECHONL;
        m_active = tcsetattr(fd, TCSAFLUSH, &hidden) == 0;
    }
    ~EchoOff()
    {
        if (g_terminal < 0)
            return;
        restoreEcho();
        sigaction(SIGINT, &g_previousInterrupt, nullptr);
        sigaction(SIGTERM, &g_previousTerminate, nullptr);
        g_terminal = -1;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool active() const { return m_active; }

private:
    bool m_active = false;
};

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<QString> readHiddenLine(const QString& prompt)
{
    const FileDescriptor terminal(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (terminal.get() < 0)
        return std::nullopt;
    const QByteArray promptBytes = CliOutput::shown(prompt).toUtf8();
    if (write(terminal.get(), promptBytes.constData(), static_cast<size_t>(promptBytes.size())) < 0)
        return std::nullopt;
    QByteArray typed;
    {
        const EchoOff echoOff(terminal.get());
        if (!echoOff.active())
            return std::nullopt;
        char c = 0;
        while (read(terminal.get(), &c, 1) == 1 && c != '\n')
            typed.append(c);
    }
    if (typed.endsWith('\r'))
        typed.chop(1);
    QString password = QString::fromUtf8(typed);
    typed.fill('\0');
    return password;
}

#endif

QString askOnTerminal(const QString& question)
{
    const QByteArray bytes = CliOutput::shown(question).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    std::string answer;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        answer.push_back(static_cast<char>(c));
    return QString::fromUtf8(answer.data(), static_cast<qsizetype>(answer.size())).trimmed();
}

} // namespace corvane::cli
