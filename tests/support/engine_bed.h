#pragma once
// The in-process engine bed of the sandbox's engine and maintenance tests: a sandbox Engine on a
// temporary instance directory, sessions, and a sink that records everything the engine sends.

#include "engine/api/engine_api.h"
#include "engine/api/faults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sandbox::testing {

struct Done
{
    uint16_t status = 0;
    uint64_t rowCount = 0;
    uint16_t curCmd = 0;
};

struct ResultSet
{
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;

    int columnIndex(const std::string& name) const;                // -1 when absent
    std::string text(size_t row, const std::string& column) const; // value as text, "NULL"
    int64_t integer(size_t row, const std::string& column) const;
};

// What one batch sent back, in order.
struct Recorded
{
    enum class Event
    {
        Message,
        Result,
        Done,
        Flush
    };

    BatchOutcome outcome;
    std::vector<Message> messages;
    std::vector<ResultSet> results;
    std::vector<Done> dones;
    std::vector<Event> events;
    std::vector<std::pair<std::string, std::string>> databaseChanges; // (old, new)
    bool dropped = false; // the engine asked for the connection to be dropped

    std::vector<int> numbers() const;    // every message number in order
    std::vector<int32_t> errors() const; // the error numbers (severity > 10) in order
    const Message* find(int number) const;
    const Message* firstError() const;
    int count(int number) const;
    // Ran to its end without an error and kept its connection.
    bool ok() const
    {
        return !dropped && outcome.kind == BatchOutcome::Ok && !outcome.firstError && !firstError();
    }
    std::string describe() const; // every message, for failure output

    const ResultSet& result(size_t i = 0) const;
    // The only value of a one-row, one-column result.
    Value scalar(size_t resultIndex = 0) const;
};

class RecordingSink : public ResultSink
{
public:
    RecordingSink() : m_out(m_own) {}
    explicit RecordingSink(Recorded& out) : m_out(out) {}

    void message(const Message& m) override;
    void beginResult(const std::vector<Column>& columns) override;
    void row(const std::vector<Value>& values) override;
    void done(uint16_t status, uint64_t rowCount, uint16_t curCmd, bool inProc) override;
    void databaseChanged(const std::string& oldDatabase, const std::string& newDatabase) override;
    void flush() override;
    bool cancelled() const override { return m_cancelled.load(); }

    // The client's attention; may come from another thread.
    void cancel() { m_cancelled = true; }
    // Called after each message (e.g. to cancel after the first progress message).
    std::function<void(const Message&, RecordingSink&)> onMessage;

    const Recorded& recorded() const { return m_out; }

private:
    Recorded m_own;
    Recorded& m_out;
    std::mutex m_mutex;
    std::atomic<bool> m_cancelled{false};
};

class EngineBed
{
public:
    EngineBed();
    ~EngineBed();
    EngineBed(const EngineBed&) = delete;
    EngineBed& operator=(const EngineBed&) = delete;

    const std::filesystem::path& root() const { return m_root; }       // scratch space for files
    const std::filesystem::path& dataDir() const { return m_dataDir; } // the instance directory
    Engine& engine() { return *m_engine; }
    FaultRegistry& faults() { return m_faults; }

    // The logins the bed's server has besides sa, which CREATE USER maps users to (sessions
    // are not checked against them).
    static std::vector<std::string> logins()
    {
        return {"clerk", "cashier", "auditor", "second", "admin2", "sandbox_control"};
    }
    // Sessions of the caller's own: sa, a login that is not sysadmin, the control login.
    static SessionContext adminSession(int spid = 51);
    static SessionContext userSession(int spid = 60);
    static SessionContext controlSession(int spid = 70);

    // The bed's own sessions: sa (spid 51), the control login (52), and any number of others
    // (53, 54, ...), which live as long as the bed.
    SessionContext& sa() { return m_sa; }
    SessionContext& control() { return m_control; }
    SessionContext& newSession(const std::string& login, bool sysadmin);

    // A dropped connection is recorded, not thrown.
    Recorded run(const std::string& sql) { return run(m_sa, sql); }
    Recorded run(SessionContext& session, const std::string& sql,
                 const std::function<void(RecordingSink&)>& setUp = {});
    // Runs and fails the test (with every message) unless the batch succeeded.
    Recorded runOk(const std::string& sql) { return runOk(m_sa, sql); }
    Recorded runOk(SessionContext& session, const std::string& sql);

    // Closes the engine; reopen() closes it too and opens a new one on the same directory.
    void close();
    void reopen();

private:
    void open();

    std::filesystem::path m_root;
    std::filesystem::path m_dataDir;
    FaultRegistry m_faults;
    std::unique_ptr<Engine> m_engine;
    SessionContext m_sa;
    SessionContext m_control;
    std::vector<std::unique_ptr<SessionContext>> m_sessions;
    int m_nextSpid = 53;
};

// A gtest fixture that is an engine bed.
class EngineFixture : public ::testing::Test, public EngineBed
{
};

// The value as text (integers too), as an integer, or whether it is NULL; a value of another
// kind fails the test.
std::string textOf(const Value& v);
int64_t intOf(const Value& v);
bool isNull(const Value& v);

// N'...' with ' doubled, and [name] with ] doubled.
std::string literal(const std::string& text);
std::string bracket(const std::string& name);

} // namespace sandbox::testing
