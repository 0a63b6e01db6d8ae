#include "test_connection.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>

namespace corvane::testing {
namespace {

std::vector<TestDiag> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<TestDiag> out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[4096] = {};
        SQLSMALLINT textLength = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(handleType, handle, i, state, &native, text, sizeof text, &textLength);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        out.push_back({reinterpret_cast<char*>(state), static_cast<int>(native),
                       reinterpret_cast<char*>(text)});
    }
    return out;
}

bool failed(SQLRETURN rc)
{
    return rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA;
}

// One column value as text; nullopt for NULL.
std::optional<std::string> readValue(SQLHSTMT stmt, SQLUSMALLINT column, bool& error)
{
    std::string value;
    char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (failed(rc)) {
            error = true;
            return std::nullopt;
        }
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        if (rc == SQL_SUCCESS_WITH_INFO &&
            (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer))) {
            value.append(buffer, sizeof buffer - 1);
            continue;
        }
        value.append(buffer, static_cast<size_t>(indicator));
        break;
    }
    return value;
}

TestResultSet fetchResultSet(SQLHSTMT stmt, SQLSMALLINT columnCount, TestResult& result)
{
    TestResultSet set;
    for (SQLUSMALLINT c = 1; c <= columnCount; ++c) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt, c, name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
        set.columns.emplace_back(reinterpret_cast<char*>(name));
    }
    for (;;) {
        const SQLRETURN fetch = SQLFetch(stmt);
        if (fetch == SQL_NO_DATA)
            break;
        const auto fetchDiags = diagnostics(SQL_HANDLE_STMT, stmt);
        result.messages.insert(result.messages.end(), fetchDiags.begin(), fetchDiags.end());
        if (failed(fetch)) {
            result.ok = false;
            break;
        }
        std::vector<std::optional<std::string>> row;
        bool error = false;
        for (SQLUSMALLINT c = 1; c <= columnCount; ++c)
            row.push_back(readValue(stmt, c, error));
        if (error) {
            result.ok = false;
            const auto valueDiags = diagnostics(SQL_HANDLE_STMT, stmt);
            result.messages.insert(result.messages.end(), valueDiags.begin(), valueDiags.end());
        }
        set.rows.push_back(std::move(row));
    }
    return set;
}

// Reads every step of a statement's answer to the end: diags, result sets, SQLMoreResults.
void drain(SQLHSTMT stmt, SQLRETURN rc, TestResult& result)
{
    // Each step (result set or message group) is looked at once; the guard only stops a
    // driver that would never reach SQL_NO_DATA.
    for (int step = 0; step < 100000 && rc != SQL_NO_DATA; ++step) {
        const auto diags = diagnostics(SQL_HANDLE_STMT, stmt);
        result.messages.insert(result.messages.end(), diags.begin(), diags.end());
        if (rc == SQL_ERROR) {
            result.ok = false;
            bool linkGone = diags.empty();
            for (const TestDiag& d : diags) {
                if (d.sqlState.rfind("08", 0) == 0 || d.sqlState == "HY008" ||
                    d.sqlState == "HYT00" || d.sqlState == "HY010")
                    linkGone = true;
            }
            if (linkGone)
                break;
        } else if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
            SQLSMALLINT columnCount = 0;
            SQLNumResultCols(stmt, &columnCount);
            if (columnCount > 0)
                result.resultSets.push_back(fetchResultSet(stmt, columnCount, result));
        } else {
            result.ok = false;
            break;
        }
        rc = SQLMoreResults(stmt);
    }
}

} // namespace

std::string TestResult::describe() const
{
    std::string s;
    for (const TestDiag& d : messages)
        s += d.sqlState + " " + std::to_string(d.native) + " " + d.text + "\n";
    return s;
}

bool TestResult::hasMessage(int native) const
{
    for (const TestDiag& d : messages) {
        if (d.native == native)
            return true;
    }
    return false;
}

bool TestResult::hasMessage(int native, const std::string& text) const
{
    bool found = false;
    for (const TestDiag& d : messages) {
        if (d.native != native)
            continue;
        if (d.text != text)
            return false;
        found = true;
    }
    return found;
}

TestConnection::TestConnection(const std::string& connectionString, int loginTimeoutSeconds)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    m_env = env;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    m_dbc = dbc;
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(loginTimeoutSeconds)), 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(
        dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())),
        SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    m_connected = rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
    if (!m_connected)
        m_connectErrors = diagnostics(SQL_HANDLE_DBC, dbc);
}

TestConnection::~TestConnection()
{
    if (m_connected)
        SQLDisconnect(static_cast<SQLHDBC>(m_dbc));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc));
    SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(m_env));
}

void TestConnection::cancel()
{
    if (void* stmt = m_runningStatement.load())
        SQLCancel(static_cast<SQLHSTMT>(stmt));
}

TestResult TestConnection::execute(const std::string& sql)
{
    TestResult result;
    if (!m_connected) {
        result.ok = false;
        result.messages.push_back({"08003", 0, "not connected"});
        return result;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (failed(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &stmt))) {
        result.ok = false;
        result.messages = diagnostics(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc));
        return result;
    }
    if (m_queryTimeout > 0)
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_queryTimeout)), 0);
    m_runningStatement = stmt;
    drain(stmt,
          SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
          result);
    m_runningStatement = nullptr;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (!result.resultSets.empty()) {
        result.columns = result.resultSets.front().columns;
        result.rows = result.resultSets.front().rows;
    }
    return result;
}

TestResult TestConnection::executeWithParameters(const std::string& sql,
                                                 std::vector<TestParameter>& parameters,
                                                 int executions)
{
    TestResult result;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!m_connected ||
        failed(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &stmt))) {
        result.ok = false;
        result.messages.push_back({"08003", 0, "no statement"});
        return result;
    }
    struct Buffer
    {
        std::vector<char> bytes;
        SQLLEN indicator = 0;
    };
    std::vector<Buffer> buffers(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        TestParameter& p = parameters[i];
        Buffer& b = buffers[i];
        b.bytes.assign(std::max<size_t>(4096, p.value ? p.value->size() + 1 : 1), '\0');
        if (p.value)
            std::copy(p.value->begin(), p.value->end(), b.bytes.begin());
        b.indicator = p.value ? SQL_NTS : SQL_NULL_DATA;
        const SQLULEN size =
            p.columnSize ? p.columnSize : std::max<SQLULEN>(1, p.value ? p.value->size() : 1);
        const SQLRETURN rc =
            SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1),
                             p.output ? SQL_PARAM_INPUT_OUTPUT : SQL_PARAM_INPUT, SQL_C_CHAR,
                             static_cast<SQLSMALLINT>(p.sqlType), size, p.decimalDigits,
                             b.bytes.data(), static_cast<SQLLEN>(b.bytes.size()), &b.indicator);
        if (failed(rc)) {
            result.ok = false;
            const auto diags = diagnostics(SQL_HANDLE_STMT, stmt);
            result.messages.insert(result.messages.end(), diags.begin(), diags.end());
        }
    }
    SQLCHAR* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str()));
    m_runningStatement = stmt;
    if (result.ok && executions == 0) {
        drain(stmt, SQLExecDirect(stmt, text, SQL_NTS), result);
    } else if (result.ok) {
        SQLRETURN rc = SQLPrepare(stmt, text, SQL_NTS);
        if (failed(rc))
            drain(stmt, rc, result);
        for (int i = 0; i < executions && result.ok; ++i) {
            for (size_t k = 0; k < parameters.size(); ++k)
                buffers[k].indicator = parameters[k].value ? SQL_NTS : SQL_NULL_DATA;
            drain(stmt, SQLExecute(stmt), result);
        }
    }
    m_runningStatement = nullptr;
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (!parameters[i].output)
            continue;
        const Buffer& b = buffers[i];
        parameters[i].returned = b.indicator == SQL_NULL_DATA
                                     ? std::nullopt
                                     : std::optional<std::string>(std::string(b.bytes.data()));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (!result.resultSets.empty()) {
        result.columns = result.resultSets.front().columns;
        result.rows = result.resultSets.front().rows;
    }
    return result;
}

} // namespace corvane::testing
