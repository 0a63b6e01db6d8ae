#pragma once
// A minimal ODBC client for tests: narrow API with ClientCharset=UTF-8, RAII handles.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

struct TestDiag
{
    std::string sqlState;
    int native = 0;
    std::string text;
};

struct TestResultSet
{
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

struct TestResult
{
    // The first result set (empty when the batch returned none).
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
    // Every diag record of every step, in order.
    std::vector<TestDiag> messages;
    // False when any step returned SQL_ERROR.
    bool ok = true;
    // All result sets in order.
    std::vector<TestResultSet> resultSets;

    // True when some message has this native number.
    bool hasMessage(int native) const;
    // True when some message has this native number and every one that has it reads `text`
    // (the driver's prefix included).
    bool hasMessage(int native, const std::string& text) const;
    // Every message as "SQLSTATE native text", one a line: for failure output.
    std::string describe() const;
};

// A value bound with SQLBindParameter, always as SQL_C_CHAR text; the driver converts it to
// sqlType (an ODBC SQL_* type code) before it goes to the server.
struct TestParameter
{
    int sqlType = 0;
    std::optional<std::string> value; // nullopt: NULL
    unsigned long columnSize = 0;     // 0: the text's length (at least 1)
    short decimalDigits = 0;
    bool output = false; // SQL_PARAM_INPUT_OUTPUT
    // After the call: an output parameter's value as text (nullopt for NULL).
    std::optional<std::string> returned;
};

class TestConnection
{
public:
    // Connects at once; loginTimeoutSeconds becomes SQL_ATTR_LOGIN_TIMEOUT.
    explicit TestConnection(const std::string& connectionString, int loginTimeoutSeconds = 15);
    ~TestConnection();
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    // Runs sql with SQLExecDirect, fetches every row of every result set (values as UTF-8
    // text, NULL as nullopt) and drains SQLMoreResults to the end, collecting all diags.
    TestResult execute(const std::string& sql);
    // The same with bound parameters: SQLExecDirect when executions is 0 (FreeTDS sends
    // sp_executesql), otherwise SQLPrepare once and SQLExecute that many times (sp_prepexec, then
    // sp_execute; freeing the statement sends sp_unprepare). Results of all executions are
    // collected in order.
    TestResult executeWithParameters(const std::string& sql, std::vector<TestParameter>& parameters,
                                     int executions = 0);
    // SQLCancel on the statement execute() is running; safe from another thread.
    void cancel();
    // SQL_ATTR_QUERY_TIMEOUT for the following execute() calls (0 = none).
    void setQueryTimeout(int seconds) { m_queryTimeout = seconds; }

    bool connected() const { return m_connected; }
    std::vector<TestDiag> connectErrors() const { return m_connectErrors; }

private:
    void* m_env = nullptr;
    void* m_dbc = nullptr;
    std::atomic<void*> m_runningStatement{nullptr};
    bool m_connected = false;
    int m_queryTimeout = 0;
    std::vector<TestDiag> m_connectErrors;
};

} // namespace corvane::testing
