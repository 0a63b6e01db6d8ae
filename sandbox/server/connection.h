#pragma once
// One client connection: PRELOGIN (and TLS, when agreed), LOGIN7, then requests until the
// client leaves.
// While a batch runs, a reader thread keeps reading the socket so that an attention can
// cancel it (the engine polls the sink's cancelled()).

#include "engine/api/engine_api.h"
#include "protocol/packet.h"
#include "protocol/packet_writer.h"
#include "server/connection_stream.h"
#include "server/rpc_handler.h"
#include "server/server_context.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace sandbox {

class Connection
{
public:
    Connection(int fd, int spid, ServerContext& context);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Serves the connection until it ends; closes the socket.
    void run();
    // From another thread: cancel the running batch and end after it.
    void requestStop();
    // From another thread: unblock every read and write at once.
    void abort();

private:
    struct Incoming
    {
        std::optional<tds::ClientMessage> message; // nullopt: the connection ended
    };

    bool login();
    // PRELOGIN's answer and the TLS it agrees on; false when the connection ends here.
    bool negotiateEncryption(const tds::ClientMessage& prelogin, bool& loginOnly);
    // Refused before LOGIN7: the client reads the answer, then the connection closes.
    void closeAfterAnswer();
    // Addresses and the connect time for sys.dm_exec_connections.
    void recordEndpoints();
    void sendLoginFailure(const std::vector<Message>& messages);
    void readLoop();
    Incoming nextIncoming();
    void push(Incoming incoming);
    void serveRequests();
    void handleBatch(const tds::ClientMessage& message);
    void handleRpc(const tds::ClientMessage& message);
    // RESETCONNECTION(SKIPTRAN) on a request's first packet (session_reset.cpp): the session
    // goes back to its login state before the request runs, and the answer opens with the
    // acknowledgement. Both bits at once are a protocol error.
    void resetIfAsked(const tds::ClientMessage& message);
    void acknowledgeResetIn(TdsResultSink& sink);
    // The statement log line of a request, with this session's details.
    void logStatement(StatementRecord&& record);
    void answerUnsupported(const std::string& what);
    // A request larger than the sandbox takes: an error, and the session goes on.
    void answerTooLarge(const tds::ClientMessage& message);
    // The current request is answered: returns whether the client sent an attention for it,
    // which the answer must acknowledge. Later attentions are queued as requests of their own.
    bool endRequest();
    void sendAttentionAck();
    void closeSocket();

    int m_fd;
    ServerContext& m_context;
    SessionContext m_session;
    ConnectionStream m_stream;
    tds::PacketWriter m_out;
    uint32_t m_tdsVersion = 0x74000004;
    size_t m_packetSize = tds::DefaultPacketSize;
    bool m_engineKnowsSession = false;      // sessionClosed is due at the end
    std::string m_loginDatabase = "master"; // where the login put the session
    bool m_resetPending = false;            // the next answer opens with ENVCHANGE 18
    RpcHandler m_rpc{m_context, m_session};

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Incoming> m_queue;
    bool m_requestActive = false;     // a request was read and is not answered yet
    bool m_attentionReceived = false; // the client cancelled the active request
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_loginDone{false};
};

} // namespace sandbox
