#include "core/server/odbc_connection.h"

#include "core/server/odbc_api.h"
#include "core/server/server_error.h"

#include <vector>

namespace corvane {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16");

std::vector<SQLWCHAR> toWide(const QString& text)
{
    std::vector<SQLWCHAR> wide(static_cast<size_t>(text.size()) + 1, 0);
    std::copy(text.utf16(), text.utf16() + text.size(), wide.begin());
    return wide;
}

QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// Appends every diagnostic record of a handle; returns how many there were.
int readDiagnostics(SQLSMALLINT type, SQLHANDLE handle, ServerMessages& out,
                    const OdbcConnection::MessageHandler& onMessage = {})
{
    int count = 0;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(static_cast<size_t>(length) + 1);
            rc = SQLGetDiagRecW(type, handle, i, state, &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        ServerMessage m;
        m.sqlState = fromWide(state, 5);
        m.number = static_cast<int>(native);
        m.text = fromWide(text.data(), qMin<qsizetype>(length, text.size() - 1));
        if (onMessage)
            onMessage(m);
        out.push_back(std::move(m));
        ++count;
    }
    return count;
}

// A time-out, or a cancel nobody asked for, leaves the connection in an unknown state. A cancel
// of our own (cancelStatements) leaves it usable.
bool isConnectionLost(const ServerMessages& messages, bool cancelledOnPurpose)
{
    for (const ServerMessage& m : messages) {
        if (m.isConnectionFailure() || m.sqlState.startsWith(QStringLiteral("HYT")) ||
            (m.sqlState == QStringLiteral("HY008") && !cancelledOnPurpose))
            return true;
    }
    return false;
}

std::optional<QString> readColumn(SQLHSTMT stmt, SQLUSMALLINT column, ServerMessages& messages)
{
    QString value;
    SQLWCHAR buffer[2048];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            readDiagnostics(SQL_HANDLE_STMT, stmt, messages);
            throw ServerError::fromMessages(messages);
        }
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        const qsizetype capacity = qsizetype(sizeof buffer / sizeof(SQLWCHAR)) - 1;
        qsizetype chars = capacity;
        if (indicator != SQL_NO_TOTAL && indicator / qsizetype(sizeof(SQLWCHAR)) < capacity)
            chars = indicator / qsizetype(sizeof(SQLWCHAR));
        value += fromWide(buffer, chars);
        if (rc == SQL_SUCCESS)
            break; // the whole value fitted; SQL_SUCCESS_WITH_INFO (01004) means more follows
    }
    return value;
}

ResultSet fetchAll(SQLHSTMT stmt, SQLSMALLINT columnCount, ServerMessages& messages, int resultSet,
                   const OdbcConnection::RowHandler& onRow)
{
    ResultSet set;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columnCount); ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLDescribeColW(stmt, c, name, 256, &nameLength, nullptr, nullptr, nullptr, nullptr);
        set.columns.append(fromWide(name, qMin<SQLSMALLINT>(nameLength, 255)));
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (rc == SQL_SUCCESS_WITH_INFO)
            readDiagnostics(SQL_HANDLE_STMT, stmt, messages);
        if (!SQL_SUCCEEDED(rc)) {
            readDiagnostics(SQL_HANDLE_STMT, stmt, messages);
            throw ServerError::fromMessages(messages);
        }
        std::vector<std::optional<QString>> row;
        row.reserve(static_cast<size_t>(columnCount));
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columnCount); ++c)
            row.push_back(readColumn(stmt, c, messages));
        if (onRow)
            onRow(resultSet, row);
        else
            set.rows.push_back(std::move(row));
    }
    return set;
}

// The statement handle, freed on every exit path; only after SQL_NO_DATA, except on errors.
struct StatementHandle
{
    SQLHSTMT handle = SQL_NULL_HSTMT;
    ~StatementHandle()
    {
        if (handle != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, handle);
    }
};

} // namespace

int ResultSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

OdbcConnection::OdbcConnection()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw ServerError(QStringLiteral("无法初始化 ODBC 环境"), 0);
    m_env = env;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        m_env = nullptr;
        throw ServerError(QStringLiteral("无法分配 ODBC 连接"), 0);
    }
    m_dbc = dbc;
}

OdbcConnection::~OdbcConnection()
{
    if (m_connected)
        SQLDisconnect(static_cast<SQLHDBC>(m_dbc));
    if (m_dbc != nullptr)
        SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc));
    if (m_env != nullptr)
        SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(m_env));
}

void OdbcConnection::connect(const QString& connectionString, int loginTimeoutSeconds)
{
    auto dbc = static_cast<SQLHDBC>(m_dbc);
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    std::vector<SQLWCHAR> in = toWide(connectionString);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, in.data(), SQL_NTS, out, 1024, &outLength,
                                           SQL_DRIVER_NOPROMPT);
    // Wipe our copy of the string: it holds the password.
    std::fill(in.begin(), in.end(), SQLWCHAR(0));
    std::fill(std::begin(out), std::end(out), SQLWCHAR(0));
    if (!SQL_SUCCEEDED(rc)) {
        ServerMessages messages;
        readDiagnostics(SQL_HANDLE_DBC, dbc, messages);
        throw ServerError::fromMessages(messages);
    }
    m_connected = true;
}

QString OdbcConnection::currentDatabase() const
{
    SQLWCHAR name[260] = {};
    SQLINTEGER length = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttrW(static_cast<SQLHDBC>(m_dbc), SQL_ATTR_CURRENT_CATALOG,
                                          name, sizeof name, &length)))
        return {};
    return fromWide(name, qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 259));
}

StatementResult OdbcConnection::execute(const QString& sql, const MessageHandler& onMessage,
                                        int queryTimeoutSeconds)
{
    return run(sql, onMessage, queryTimeoutSeconds, {});
}

StatementResult OdbcConnection::stream(const QString& sql, const RowHandler& onRow,
                                       int queryTimeoutSeconds)
{
    return run(sql, {}, queryTimeoutSeconds, onRow);
}

StatementResult OdbcConnection::run(const QString& sql, const MessageHandler& onMessage,
                                    int queryTimeoutSeconds, const RowHandler& onRow)
{
    if (!isConnected())
        throw ServerError(QStringLiteral("未连接到服务器"), 0);
    // The driver ends a text at its first NUL whatever length it is given: what reached the
    // server would be another statement than this one. The input checks refuse such paths
    // before; this keeps any other from being sent cut short.
    if (sql.contains(QChar(u'\0')))
        throw ServerError(QStringLiteral("语句中含有空字符 (NUL), 没有发送到服务器"), 0);
    StatementResult result;
    StatementHandle stmt;
    if (!SQL_SUCCEEDED(
            SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &stmt.handle))) {
        readDiagnostics(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc), result.messages);
        stmt.handle = SQL_NULL_HSTMT;
        throw ServerError::fromMessages(result.messages);
    }
    if (queryTimeoutSeconds > 0)
        SQLSetStmtAttr(stmt.handle, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeoutSeconds)), 0);
    std::vector<SQLWCHAR> text = toWide(sql);
    bool failed = false;
    beginStatement(stmt.handle);
    struct EndStatement
    {
        OdbcConnection* connection;
        ~EndStatement() { connection->endStatement(); }
    } endStatementOnExit{this};
    // The explicit length, not SQL_NTS: the text is what is sent, to its end.
    SQLRETURN rc = SQLExecDirectW(stmt.handle, text.data(), static_cast<SQLINTEGER>(sql.size()));
    // SQL_NO_DATA from the execute only says that the batch's first statement touched no
    // rows: later statements may still have results and messages to drain.
    if (rc == SQL_NO_DATA)
        rc = SQLMoreResults(stmt.handle);
    int errorsInARow = 0;
    for (;;) {
        if (rc == SQL_NO_DATA)
            break; // the end of the results
        if (rc == SQL_INVALID_HANDLE) {
            failed = true;
            break;
        }
        if (rc == SQL_SUCCESS_WITH_INFO || rc == SQL_ERROR)
            readDiagnostics(SQL_HANDLE_STMT, stmt.handle, result.messages, onMessage);
        if (rc == SQL_ERROR) {
            failed = true;
            // A lost connection answers every further call with an error: stop there.
            if (isConnectionLost(result.messages, cancelRequested()) || ++errorsInARow > 100)
                break;
        } else {
            errorsInARow = 0;
            SQLSMALLINT columns = 0;
            if (SQL_SUCCEEDED(SQLNumResultCols(stmt.handle, &columns)) && columns > 0)
                result.resultSets.push_back(fetchAll(stmt.handle, columns, result.messages,
                                                     int(result.resultSets.size()), onRow));
        }
        rc = SQLMoreResults(stmt.handle);
    }
    if (isConnectionLost(result.messages, cancelRequested())) {
        m_broken = true; // the next call fails at once instead of talking to a dead socket
        failed = true;
    }
    if (failed)
        throw ServerError::fromMessages(result.messages);
    return result;
}

void OdbcConnection::beginStatement(void* statement)
{
    const std::lock_guard lock(m_activeMutex);
    if (m_cancelled)
        throw ServerError(QStringLiteral("操作已取消"), 0, QStringLiteral("HY008"));
    m_activeStatement = statement;
}

void OdbcConnection::endStatement()
{
    const std::lock_guard lock(m_activeMutex);
    m_activeStatement = nullptr;
}

void OdbcConnection::cancelStatements()
{
    const std::lock_guard lock(m_activeMutex);
    m_cancelled = true;
    if (m_activeStatement != nullptr)
        SQLCancel(static_cast<SQLHSTMT>(m_activeStatement));
}

bool OdbcConnection::cancelRequested()
{
    const std::lock_guard lock(m_activeMutex);
    return m_cancelled;
}

void OdbcConnection::allowStatements()
{
    const std::lock_guard lock(m_activeMutex);
    m_cancelled = false;
}

} // namespace corvane
