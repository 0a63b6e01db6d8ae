#pragma once
// One JSON line per batch, appended with a single write() to a file opened O_APPEND, so that
// several sandboxes (and the env-var copy) may share one file without torn lines.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

struct StatementRecord
{
    std::chrono::system_clock::time_point received;
    int spid = 0;
    std::string login;
    std::string app;
    std::string database;
    std::string text;
    std::string outcome; // ok, error, cancelled
    std::optional<int> error;
    double milliseconds = 0;
};

std::string jsonEscape(const std::string& utf8);
std::string formatStatementRecord(const StatementRecord& record);

class StatementLog
{
public:
    StatementLog() = default;
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // Throws std::runtime_error when the file cannot be opened.
    void addFile(const std::filesystem::path& file);
    bool enabled() const { return !m_fds.empty(); }
    void write(const StatementRecord& record);

private:
    std::vector<int> m_fds;
};

} // namespace sandbox
