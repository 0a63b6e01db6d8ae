#pragma once
// A temporary instance directory, an Engine on it, and a sink that records what the engine sends.

#include "engine/api/engine_api.h"
#include "engine/api/faults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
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
};

class RecordingSink : public ResultSink
{
public:
    void message(const Message& m) override { messages.push_back(m); }
    void beginResult(const std::vector<Column>& columns) override
    {
        results.push_back({columns, {}});
    }
    void row(const std::vector<Value>& values) override { results.back().rows.push_back(values); }
    void done(uint16_t status, uint64_t rowCount, uint16_t curCmd, bool) override
    {
        dones.push_back({status, rowCount, curCmd});
    }
    void databaseChanged(const std::string& oldDatabase, const std::string& newDatabase) override
    {
        databaseChanges.emplace_back(oldDatabase, newDatabase);
    }
    void flush() override { ++flushes; }
    bool cancelled() const override { return cancelFlag.load(); }

    std::vector<Message> messages;
    std::vector<ResultSet> results;
    std::vector<Done> dones;
    std::vector<std::pair<std::string, std::string>> databaseChanges;
    int flushes = 0;
    std::atomic<bool> cancelFlag{false};

    // Error numbers (severity > 10) in the order sent.
    std::vector<int32_t> errorNumbers() const;
    const Message* firstError() const;
};

struct BatchRun
{
    BatchOutcome outcome;
    std::shared_ptr<RecordingSink> sink;

    const ResultSet& result(size_t i = 0) const;
    std::vector<int32_t> errors() const { return sink->errorNumbers(); }
    // The only value of a one-row, one-column result.
    Value scalar(size_t resultIndex = 0) const;
};

class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Closes the engine and opens a new one on the same directory.
    void reopen();

    SessionContext adminSession(int spid = 51);
    SessionContext userSession(int spid = 60);
    SessionContext controlSession(int spid = 70);

    BatchRun run(const std::string& sql) { return run(m_admin, sql); }
    BatchRun run(SessionContext& session, const std::string& sql);
    // Runs and fails the test if any error came back.
    BatchRun ok(const std::string& sql) { return ok(m_admin, sql); }
    BatchRun ok(SessionContext& session, const std::string& sql);

    std::filesystem::path m_dir;
    FaultRegistry m_faults;
    std::unique_ptr<Engine> m_engine;
    SessionContext m_admin;
};

std::string textOf(const Value& v);
int64_t intOf(const Value& v);
bool isNull(const Value& v);

} // namespace sandbox::testing
