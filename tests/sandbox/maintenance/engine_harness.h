#pragma once
// In-process harness for the maintenance statements: a fresh sandbox Engine on a temporary
// instance directory, sessions, and a sink that records everything the engine sends.

#include "engine/api/engine_api.h"
#include "engine/api/faults.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace maintenance_test {

struct Recorded
{
    struct ResultSet
    {
        std::vector<sandbox::Column> columns;
        std::vector<std::vector<sandbox::Value>> rows;
        int columnIndex(const std::string& name) const;                // -1 when absent
        std::string text(size_t row, const std::string& column) const; // value as text, "NULL"
        int64_t integer(size_t row, const std::string& column) const;
    };
    enum class Event
    {
        Message,
        Result,
        Done,
        Flush
    };

    sandbox::BatchOutcome outcome;
    std::vector<sandbox::Message> messages;
    std::vector<ResultSet> results;
    std::vector<Event> events; // in order
    std::vector<uint16_t> doneStatuses;
    bool dropped = false; // the engine asked for the connection to be dropped

    std::vector<int> numbers() const; // message numbers in order
    const sandbox::Message* find(int number) const;
    int count(int number) const;
    bool ok() const { return outcome.kind == sandbox::BatchOutcome::Ok && !outcome.firstError; }
    std::string describe() const; // every message, for failure output
};

class RecordingSink : public sandbox::ResultSink
{
public:
    explicit RecordingSink(Recorded& out) : m_out(out) {}
    void message(const sandbox::Message& m) override;
    void beginResult(const std::vector<sandbox::Column>& columns) override;
    void row(const std::vector<sandbox::Value>& values) override;
    void done(uint16_t status, uint64_t rowCount, uint16_t curCmd, bool inProc) override;
    void databaseChanged(const std::string&, const std::string&) override {}
    void flush() override;
    bool cancelled() const override { return m_cancelled.load(); }

    void cancel() { m_cancelled = true; }
    // Called after each message (e.g. to cancel after the first progress message).
    std::function<void(const sandbox::Message&, RecordingSink&)> onMessage;

private:
    Recorded& m_out;
    std::mutex m_mutex;
    std::atomic<bool> m_cancelled{false};
};

class EngineHarness
{
public:
    EngineHarness();
    ~EngineHarness();

    const std::filesystem::path& root() const { return m_root; }       // scratch space for files
    const std::filesystem::path& dataDir() const { return m_dataDir; } // the instance directory
    sandbox::Engine& engine() { return *m_engine; }
    sandbox::FaultRegistry& faults() { return m_faults; }

    // The logins the harness's server has besides sa, which CREATE USER maps users to
    // (newSession does not check its login against them).
    static std::vector<std::string> harnessLogins()
    {
        return {"clerk", "cashier", "auditor", "second", "admin2", "sandbox_control"};
    }
    // A session of its own (spid 51, 52, ...). sa is sysadmin.
    sandbox::SessionContext& sa() { return m_sa; }
    sandbox::SessionContext& newSession(const std::string& login, bool sysadmin);
    sandbox::SessionContext& control() { return m_control; }

    Recorded run(const std::string& sql) { return run(m_sa, sql); }
    Recorded run(sandbox::SessionContext& session, const std::string& sql,
                 const std::function<void(RecordingSink&)>& setUp = {});
    // Runs and fails the test (with every message) unless the batch succeeded.
    Recorded runOk(const std::string& sql);
    Recorded runOk(sandbox::SessionContext& session, const std::string& sql);

    // Closes and reopens the engine on the same instance directory.
    void reopen();

private:
    std::filesystem::path m_root;
    std::filesystem::path m_dataDir;
    sandbox::FaultRegistry m_faults;
    std::unique_ptr<sandbox::Engine> m_engine;
    sandbox::SessionContext m_sa;
    sandbox::SessionContext m_control;
    std::vector<std::unique_ptr<sandbox::SessionContext>> m_sessions;
    int m_nextSpid = 53;
};

// N'...' with ' doubled.
std::string literal(const std::string& text);
// [name] with ] doubled.
std::string bracket(const std::string& name);

} // namespace maintenance_test
