#include "server/statement_log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace sandbox {

std::string jsonEscape(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size() + 2);
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch; // UTF-8 passes through (the text was produced by our own encoder)
            }
        }
    }
    return out;
}

namespace {

std::string localIsoTime(std::chrono::system_clock::time_point t)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d", buf, static_cast<int>(ms.count() % 1000));
    return out;
}

} // namespace

std::string formatStatementRecord(const StatementRecord& r)
{
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.3f", r.milliseconds);
    std::string line = "{\"time\":\"" + localIsoTime(r.received) + "\"";
    line += ",\"spid\":" + std::to_string(r.spid);
    line += ",\"login\":\"" + jsonEscape(r.login) + "\"";
    line += ",\"app\":\"" + jsonEscape(r.app) + "\"";
    line += ",\"database\":\"" + jsonEscape(r.database) + "\"";
    line += ",\"text\":\"" + jsonEscape(r.text) + "\"";
    line += ",\"outcome\":\"" + r.outcome + "\"";
    line += ",\"error\":" + (r.error ? std::to_string(*r.error) : std::string("null"));
    line += ",\"ms\":" + std::string(ms) + "}\n";
    return line;
}

StatementLog::~StatementLog()
{
    for (int fd : m_fds)
        ::close(fd);
}

void StatementLog::addFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot open statement log " + file.string());
    m_fds.push_back(fd);
}

void StatementLog::write(const StatementRecord& record)
{
    const std::string line = formatStatementRecord(record);
    for (int fd : m_fds) {
        ssize_t n;
        do {
            n = ::write(fd, line.data(), line.size());
        } while (n < 0 && errno == EINTR);
    }
}

} // namespace sandbox
