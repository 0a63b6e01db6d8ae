#pragma once
// Test-only fault injection, set through SANDBOX statements of the control login.
// The engine consults it before each statement; the server consults it at login/accept.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

class FaultRegistry
{
public:
    struct FailRule
    {
        std::string
            pattern; // SQL LIKE pattern, case-insensitive, matched against the statement text
        int32_t number = 50000;
        uint8_t severity = 16;
        std::string text;
    };
    struct DelayRule
    {
        std::string pattern;
        int milliseconds = 0;
    };

    void failNext(FailRule rule);
    void delayMatching(DelayRule rule);
    void dropNext(std::string pattern);
    // The next matching statement runs to its end and its effects are stored, then the
    // connection drops before its answer goes out.
    void loseAnswerNext(std::string pattern);
    void setLoginDelay(int milliseconds);
    void refuseConnectionsFor(int milliseconds);
    // What sys.dm_os_volume_stats reports as available_bytes on every volume (and what RESTORE
    // and CREATE DATABASE then find free); nullopt reports the real figure.
    void setVolumeFreeBytes(std::optional<int64_t> bytes);
    std::optional<int64_t> volumeFreeBytes() const;
    void markDamaged(const std::string& database);
    void clearDamaged(const std::string& database);
    void clear();

    // Consumes a matching fail rule.
    std::optional<FailRule> takeFailure(const std::string& statementText);
    int delayFor(const std::string& statementText) const;
    // Consumes a matching drop rule.
    bool takeDrop(const std::string& statementText);
    // Consumes a matching lose-answer rule.
    bool takeLostAnswer(const std::string& statementText);
    int loginDelay() const;
    bool refusingConnections() const;
    bool isDamaged(const std::string& database) const;

    // SQL LIKE with % and _ , case-insensitive for ASCII letters.
    static bool like(const std::string& text, const std::string& pattern);

private:
    mutable std::mutex m_mutex;
    std::vector<FailRule> m_failures;
    std::vector<DelayRule> m_delays;
    std::vector<std::string> m_drops;
    std::vector<std::string> m_lostAnswers;
    std::vector<std::string> m_damaged;
    std::optional<int64_t> m_volumeFreeBytes;
    int m_loginDelay = 0;
    std::chrono::steady_clock::time_point m_refuseUntil{};
};

} // namespace sandbox
