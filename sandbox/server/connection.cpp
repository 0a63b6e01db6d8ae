#include "server/connection.h"

#include "engine/runtime/session_options.h"
#include "engine/util/text.h"

#include "protocol/login7.h"
#include "protocol/message_reader.h"
#include "protocol/rpc_request.h"
#include "protocol/tds_version.h"
#include "protocol/tokens.h"
#include "protocol/ucs2.h"
#include "protocol/wire_reader.h"
#include "server/tds_result_sink.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace sandbox {
namespace {

// A client that says nothing during login is let go after this long.
constexpr int LoginReadTimeoutSeconds = 30;

// Thrown when the engine asked for the connection to be dropped.
struct ConnectionDropped
{
};

void setReceiveTimeout(int fd, int seconds)
{
    timeval tv{};
    tv.tv_sec = seconds;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Collects what the engine says while switching to the login's initial database.
class CaptureSink : public ResultSink
{
public:
    explicit CaptureSink(SessionContext& session) : m_session(session) {}
    void message(const Message& m) override
    {
        if (m.severity > 10)
            errors.push_back(m);
    }
    void beginResult(const std::vector<Column>&) override {}
    void row(const std::vector<Value>&) override {}
    void done(uint16_t, uint64_t, uint16_t, bool) override {}
    void databaseChanged(const std::string&, const std::string& newDatabase) override
    {
        m_session.database = newDatabase;
    }
    void flush() override {}
    bool cancelled() const override { return false; }

    std::vector<Message> errors;

private:
    SessionContext& m_session;
};

Message infoMessage(int32_t number, uint8_t state, std::string text)
{
    Message m;
    m.number = number;
    m.state = state;
    m.severity = 10;
    m.text = std::move(text);
    m.line = 0;
    return m;
}

Message errorMessage(int32_t number, uint8_t severity, std::string text)
{
    Message m;
    m.number = number;
    m.state = 1;
    m.severity = severity;
    m.text = std::move(text);
    m.line = 1;
    return m;
}

} // namespace

Connection::Connection(int fd, int spid, ServerContext& context)
    : m_fd(fd), m_context(context), m_stream(fd), m_out(m_stream)
{
    m_session.spid = spid;
    recordEndpoints();
}

Connection::~Connection()
{
    closeSocket();
}

void Connection::closeSocket()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void Connection::abort()
{
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void Connection::requestStop()
{
    m_stopRequested = true;
    m_cancel = true;
    push({std::nullopt});
    // Nothing to finish before the login completes: do not wait for the client.
    if (!m_loginDone)
        abort();
}

void Connection::run()
{
    try {
        if (login())
            serveRequests();
    } catch (const tds::ProtocolError&) {
        // A client that breaks the framing rules is simply disconnected.
    } catch (const std::exception&) {
    }
    if (m_engineKnowsSession)
        m_context.engine.sessionClosed(m_session.spid);
    std::lock_guard lock(m_mutex);
    closeSocket();
}

bool Connection::login()
{
    setReceiveTimeout(m_fd, LoginReadTimeoutSeconds);
    tds::MessageReader reader(m_stream);
    auto message = reader.next({tds::PreLogin, tds::Login7});
    if (!message)
        return false;
    if (message->type == tds::PreLogin) {
        bool loginOnly = false;
        if (!negotiateEncryption(*message, loginOnly))
            return false;
        message = reader.next({tds::Login7});
        if (!message)
            return false;
        // Login-only encryption: the client drops TLS once the login packet is sent.
        if (loginOnly)
            m_stream.setEncrypted(false);
    } else if (m_context.encryption.force) {
        // A client without PRELOGIN cannot encrypt: a forcing server has nothing to say to it.
        return false;
    }
    if (message->type != tds::Login7)
        return false;
    const tds::Login7Request request = tds::parseLogin7(message->payload);
    m_tdsVersion = tds::negotiatedTdsVersion(request.tdsVersion);
    const size_t packetSize =
        request.packetSize == 0
            ? tds::DefaultPacketSize
            : std::clamp<size_t>(request.packetSize, tds::MinPacketSize, tds::MaxPacketSize);

    if (const int delay = m_context.faults.loginDelay(); delay > 0) {
        if (!m_context.sleepFor(delay))
            return false;
    }
    m_out.setSpid(static_cast<uint16_t>(m_session.spid));

    const std::optional<LoginAccount> account =
        request.integratedSecurity
            ? std::nullopt
            : m_context.logins.authenticate(request.userName, request.password);
    m_session.connection->protocolVersion = m_tdsVersion;
    m_session.connection->packetSize = static_cast<int>(packetSize);
    m_session.connection->encrypted = m_stream.encrypted();
    const Message loginFailed =
        errorMessage(18456, 14, "Login failed for user '" + request.userName + "'.");
    if (!account) {
        sendLoginFailure({loginFailed});
        return false;
    }
    m_session.login = account->name;
    m_session.sysadmin = account->sysadmin;
    m_session.control = account->control;
    m_session.app = request.appName;
    m_session.host = request.hostName;
    m_session.isoDefaults = request.odbcOrOleDb;
    m_session.language = request.language;
    m_session.database = "master";
    // Another session's ALTER DATABASE ... WITH ROLLBACK IMMEDIATE may end this one.
    m_session.endConnection = [this] { abort(); };
    m_context.engine.sessionOpened(m_session);
    m_engineKnowsSession = true;

    // Sessions start in master; only another database needs the engine (and may fail).
    if (!request.database.empty() && !text::equalsIgnoreCase(request.database, "master")) {
        CaptureSink capture(m_session);
        BatchOutcome outcome;
        try {
            outcome = m_context.engine.executeBatch(
                m_session, "USE " + text::bracketed(request.database), capture);
        } catch (const DropConnection&) {
            return false;
        }
        if (outcome.kind != BatchOutcome::Ok || !capture.errors.empty()) {
            sendLoginFailure({errorMessage(4060, 11,
                                           "Cannot open database \"" + request.database +
                                               "\" requested by the login. The login failed."),
                              loginFailed});
            return false;
        }
    }

    m_loginDatabase = m_session.database;
    tds::WireWriter w;
    tds::writeEnvChangeText(w, 1, m_session.database, "master");
    tds::writeMessage(
        w, infoMessage(5701, 2, "Changed database context to '" + m_session.database + "'."),
        m_context.serverName, m_tdsVersion);
    tds::writeEnvChangeCollation(w);
    // The login's language when the server has it (else its default, as SQL Server falls back).
    const LanguageInfo* language = findLanguage(request.language);
    const std::string languageName(language ? language->name : defaultLanguage().name);
    tds::writeEnvChangeText(w, 2, languageName, "");
    tds::writeEnvChangeText(w, 4, std::to_string(packetSize),
                            std::to_string(tds::DefaultPacketSize));
    tds::writeMessage(w, infoMessage(5703, 1, "Changed language setting to " + languageName + "."),
                      m_context.serverName, m_tdsVersion);
    tds::writeLoginAck(w, m_tdsVersion);
    tds::writeDone(w, tds::TokenDone, DoneFinal, 0, 0, m_tdsVersion);
    m_out.append(w.data());
    m_out.endMessage();
    m_out.setPacketSize(packetSize);
    m_packetSize = packetSize;
    setReceiveTimeout(m_fd, 0);
    m_loginDone = true;
    return m_out.healthy();
}

void Connection::sendLoginFailure(const std::vector<Message>& messages)
{
    tds::WireWriter w;
    for (const Message& m : messages)
        tds::writeMessage(w, m, m_context.serverName, m_tdsVersion);
    tds::writeDone(w, tds::TokenDone, DoneError, 0, 0, m_tdsVersion);
    m_out.append(w.data());
    m_out.endMessage();
    closeAfterAnswer();
}

void Connection::closeAfterAnswer()
{
    // Let the client read the answer before the close: stop sending, wait briefly for its EOF.
    ::shutdown(m_fd, SHUT_WR);
    pollfd p{m_fd, POLLIN, 0};
    char drain[256];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until && ::poll(&p, 1, 100) >= 0) {
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) &&
            ::recv(m_fd, drain, sizeof drain, MSG_DONTWAIT) <= 0)
            break;
    }
}

void Connection::push(Incoming incoming)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(incoming));
    }
    m_arrived.notify_one();
}

Connection::Incoming Connection::nextIncoming()
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait(lock, [this] { return !m_queue.empty(); });
    Incoming next = std::move(m_queue.front());
    m_queue.pop_front();
    return next;
}

void Connection::readLoop()
{
    tds::MessageReader reader(m_stream, tds::requestSizeLimit(m_packetSize),
                              tds::MessageReader::Oversized::Drop);
    for (;;) {
        std::optional<tds::ClientMessage> message;
        try {
            message =
                reader.next({tds::SqlBatch, tds::Rpc, tds::Attention, tds::TransactionManager});
        } catch (const tds::ProtocolError&) {
            message.reset();
        }
        if (!message) {
            m_cancel = true;
            push({std::nullopt});
            return;
        }
        std::lock_guard lock(m_mutex);
        if (message->type == tds::Attention && m_requestActive) {
            m_attentionReceived = true;
            m_cancel = true;
            continue;
        }
        if (message->type != tds::Attention)
            m_requestActive = true;
        m_queue.push_back({std::move(message)});
        m_arrived.notify_one();
    }
}

void Connection::serveRequests()
{
    std::thread reader([this] { readLoop(); });
    try {
        while (!m_stopRequested) {
            Incoming incoming = nextIncoming();
            if (!incoming.message)
                break;
            const tds::ClientMessage& message = *incoming.message;
            if (message.status & tds::StatusIgnore) {
                // The client abandoned a request it had begun to send: one plain DONE.
                endRequest(); // no acknowledgement: the client sent no attention
                tds::WireWriter w;
                tds::writeDone(w, tds::TokenDone, DoneFinal, 0, 0, m_tdsVersion);
                m_out.append(w.data());
                m_out.endMessage();
                continue;
            }
            if (message.droppedBytes) {
                answerTooLarge(message);
                continue;
            }
            if (message.type == tds::SqlBatch || message.type == tds::Rpc ||
                message.type == tds::TransactionManager)
                resetIfAsked(message);
            switch (message.type) {
            case tds::SqlBatch:
                handleBatch(message);
                break;
            case tds::Attention:
                sendAttentionAck();
                break;
            case tds::Rpc:
                handleRpc(message);
                break;
            case tds::TransactionManager:
                answerUnsupported("transaction manager requests");
                break;
            default: // the reader lets no other type through
                throw tds::ProtocolError("unexpected packet type after login");
            }
            if (!m_out.healthy())
                break;
        }
    } catch (const tds::ProtocolError&) {
    } catch (const ConnectionDropped&) {
    }
    abort();
    reader.join();
}

bool Connection::endRequest()
{
    std::lock_guard lock(m_mutex);
    const bool attention = m_attentionReceived;
    m_attentionReceived = false;
    m_requestActive = false;
    m_cancel = m_stopRequested.load();
    return attention;
}

void Connection::sendAttentionAck()
{
    tds::WireWriter w;
    tds::writeDone(w, tds::TokenDone, DoneAttention, 0, 0, m_tdsVersion);
    m_out.append(w.data());
    m_out.endMessage();
}

void Connection::answerUnsupported(const std::string& what)
{
    TdsResultSink sink(m_out, m_context.serverName, m_session, m_cancel, m_tdsVersion);
    acknowledgeResetIn(sink);
    sink.message(errorMessage(50000, 16, "The sandbox does not support " + what + "."));
    const bool attention = endRequest();
    sink.finish({BatchOutcome::Error, 50000}, attention);
}

void Connection::answerTooLarge(const tds::ClientMessage& message)
{
    TdsResultSink sink(m_out, m_context.serverName, m_session, m_cancel, m_tdsVersion);
    sink.message(errorMessage(50000, 16,
                              "The request of " + std::to_string(message.droppedBytes) +
                                  " bytes is larger than the sandbox accepts (" +
                                  std::to_string(tds::requestSizeLimit(m_packetSize)) +
                                  " bytes: 65,536 network packets of " +
                                  std::to_string(m_packetSize) + " bytes)."));
    const bool attention = endRequest();
    sink.finish({BatchOutcome::Error, 50000}, attention);
}

void Connection::handleBatch(const tds::ClientMessage& message)
{
    const auto& p = message.payload;
    tds::WireReader headers(p);
    tds::skipAllHeaders(headers, m_tdsVersion);
    const size_t offset = headers.position();
    if ((p.size() - offset) % 2 != 0)
        throw tds::ProtocolError("SQL batch text of odd length");
    const std::string text = tds::ucs2leToUtf8(p.data() + offset, p.size() - offset);

    StatementRecord record;
    record.received = std::chrono::system_clock::now();
    const auto started = std::chrono::steady_clock::now();
    record.database = m_session.database;
    record.text = text;

    TdsResultSink sink(m_out, m_context.serverName, m_session, m_cancel, m_tdsVersion);
    acknowledgeResetIn(sink);
    BatchOutcome outcome;
    bool dropped = false;
    try {
        outcome = m_context.engine.executeBatch(m_session, text, sink);
    } catch (const DropConnection&) {
        dropped = true;
        outcome.kind = BatchOutcome::Error;
    } catch (const std::exception& e) {
        sink.message(errorMessage(50000, 16, std::string("Internal sandbox error: ") + e.what()));
        outcome.kind = BatchOutcome::Error;
    }

    const bool attention = endRequest();
    // Logged before the answer ends, so a client that has its result finds the line written.
    record.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (attention || outcome.kind == BatchOutcome::Cancelled)
        record.outcome = "cancelled";
    else
        record.outcome = outcome.kind == BatchOutcome::Error ? "error" : "ok";
    record.error = outcome.firstError ? outcome.firstError : sink.firstError();
    logStatement(std::move(record));

    // A batch cut short by the server's own stop ends like a dropped link, so the client does
    // not take it for complete.
    const bool stoppedByServer =
        !attention && outcome.kind == BatchOutcome::Cancelled && m_stopRequested;
    if (dropped || stoppedByServer)
        abort(); // at once: the client sees the link fail mid-statement
    else
        sink.finish(outcome, attention);
    if (dropped)
        throw ConnectionDropped{};
}

void Connection::logStatement(StatementRecord&& record)
{
    if (!m_context.statementLog.enabled())
        return;
    record.spid = m_session.spid;
    record.login = m_session.login;
    record.app = m_session.app;
    if (record.database.empty())
        record.database = m_session.database;
    m_context.statementLog.write(record);
}

void Connection::handleRpc(const tds::ClientMessage& message)
{
    const std::vector<tds::RpcCall> calls = tds::parseRpcMessage(message.payload, m_tdsVersion);
    TdsResultSink sink(m_out, m_context.serverName, m_session, m_cancel, m_tdsVersion);
    acknowledgeResetIn(sink);
    const std::string database = m_session.database;
    bool dropped = false;
    try {
        m_rpc.run(calls, sink, [&](StatementRecord&& record) {
            record.database = database;
            logStatement(std::move(record));
        });
    } catch (const DropConnection&) {
        dropped = true;
    }
    const bool attention = endRequest();
    if (dropped || (!attention && m_stopRequested)) {
        abort();
        throw ConnectionDropped{};
    }
    sink.endResponse(attention);
}

} // namespace sandbox
