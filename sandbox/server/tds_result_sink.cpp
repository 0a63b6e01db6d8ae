#include "server/tds_result_sink.h"

#include "protocol/tokens.h"

namespace sandbox {

TdsResultSink::TdsResultSink(tds::PacketWriter& out, std::string serverName,
                             SessionContext& session, const std::atomic<bool>& cancelFlag,
                             uint32_t tdsVersion)
    : m_out(out), m_serverName(std::move(serverName)), m_session(session), m_cancelFlag(cancelFlag),
      m_tdsVersion(tdsVersion)
{
}

bool TdsResultSink::cancelled() const
{
    return m_cancelFlag.load() || !m_out.healthy();
}

// After a cancel the client discards everything up to the acknowledgement, so nothing more is
// encoded; what was already buffered still goes out whole, never cut inside a token.
bool TdsResultSink::ignoring() const
{
    return cancelled();
}

void TdsResultSink::send(tds::WireWriter& tokens)
{
    m_out.append(tokens.data());
}

void TdsResultSink::releaseHeldDone(bool more)
{
    if (!m_heldDone)
        return;
    tds::WireWriter w;
    uint16_t status = m_heldDone->status & ~DoneMore;
    if (more)
        status |= DoneMore;
    tds::writeDone(w, m_heldDone->token, status, m_heldDone->curCmd, m_heldDone->rowCount,
                   m_tdsVersion);
    m_heldDone.reset();
    send(w);
}

void TdsResultSink::message(const Message& m)
{
    if (m.severity > 10 && !m_firstError)
        m_firstError = m.number;
    if (ignoring())
        return;
    releaseHeldDone(true);
    tds::WireWriter w;
    tds::writeMessage(w, m, m_serverName, m_tdsVersion);
    send(w);
}

void TdsResultSink::beginResult(const std::vector<Column>& columns)
{
    if (ignoring())
        return;
    releaseHeldDone(true);
    m_columns = columns;
    tds::WireWriter w;
    tds::writeColMetadata(w, m_columns, m_tdsVersion);
    send(w);
}

void TdsResultSink::row(const std::vector<Value>& values)
{
    if (ignoring())
        return;
    tds::WireWriter w;
    tds::writeRow(w, m_columns, values, m_tdsVersion);
    send(w);
}

void TdsResultSink::done(uint16_t status, uint64_t rowCount, uint16_t curCmd, bool inProc)
{
    if (ignoring())
        return;
    releaseHeldDone(true);
    if (inProc || m_inProcedure) {
        tds::WireWriter w;
        tds::writeDone(w, tds::TokenDoneInProc, status | DoneMore, curCmd, rowCount, m_tdsVersion);
        send(w);
        return;
    }
    m_heldDone = HeldDone{status, curCmd, rowCount};
}

void TdsResultSink::databaseChanged(const std::string& oldDatabase, const std::string& newDatabase)
{
    m_session.database = newDatabase;
    if (ignoring())
        return;
    releaseHeldDone(true);
    tds::WireWriter w;
    tds::writeEnvChangeText(w, 1, newDatabase, oldDatabase);
    send(w);
}

void TdsResultSink::languageChanged(const std::string& oldLanguage, const std::string& newLanguage)
{
    if (ignoring())
        return;
    releaseHeldDone(true);
    tds::WireWriter w;
    tds::writeEnvChangeText(w, 2, newLanguage, oldLanguage);
    send(w);
}

void TdsResultSink::flush()
{
    if (ignoring())
        return;
    // A held DONE must reach the client now, or the message before it stays invisible;
    // the engine is still running, so more follows.
    releaseHeldDone(true);
    m_out.flushPartial();
}

void TdsResultSink::finish(const BatchOutcome& outcome, bool attention)
{
    tds::WireWriter w;
    if (m_heldDone) {
        releaseHeldDone(false);
    } else {
        const bool failed = outcome.kind == BatchOutcome::Error;
        tds::writeDone(w, tds::TokenDone, failed ? DoneError : DoneFinal, 0, 0, m_tdsVersion);
    }
    if (w.size() > 0)
        send(w);
    m_out.endMessage();
    if (attention)
        acknowledgeAttention();
}

void TdsResultSink::acknowledgeAttention()
{
    // A message of its own after the cut-short response, as SQL Server sends it: a client may
    // wait for exactly that.
    tds::WireWriter w;
    tds::writeDone(w, tds::TokenDone, DoneAttention, 0, 0, m_tdsVersion);
    send(w);
    m_out.endMessage();
}

} // namespace sandbox

namespace sandbox {

void TdsResultSink::endProcedure(int32_t returnStatus, const std::vector<ReturnValue>& values,
                                 bool failed, bool moreCalls)
{
    constexpr uint16_t DoneRpcInBatch = 0x0080;
    m_inProcedure = false;
    if (ignoring())
        return;
    tds::WireWriter w;
    tds::writeReturnStatus(w, returnStatus);
    for (const ReturnValue& v : values)
        tds::writeReturnValue(w, v.ordinal, v.name, v.type, v.value, m_tdsVersion);
    uint16_t status = failed ? DoneError : DoneFinal;
    if (moreCalls)
        status |= DoneMore | DoneRpcInBatch;
    m_endedProcedure = !moreCalls;
    tds::writeDone(w, tds::TokenDoneProc, status, 0, 0, m_tdsVersion);
    send(w);
}

void TdsResultSink::returnStatus(int32_t status)
{
    if (ignoring())
        return;
    releaseHeldDone(true);
    tds::WireWriter w;
    tds::writeReturnStatus(w, status);
    send(w);
}

void TdsResultSink::procedureDone(uint16_t status)
{
    if (m_inProcedure) {
        done(status, 0, 0, true);
        return;
    }
    if (ignoring())
        return;
    releaseHeldDone(true);
    m_heldDone = HeldDone{status, 0, 0, tds::TokenDoneProc};
}

void TdsResultSink::acknowledgeReset()
{
    tds::WireWriter w;
    tds::writeEnvChangeResetAck(w);
    send(w);
}

void TdsResultSink::endResponse(bool attention)
{
    if (!m_endedProcedure) {
        // Cut short inside a call: the response still ends with a DONE of its own.
        tds::WireWriter w;
        tds::writeDone(w, tds::TokenDone, DoneFinal, 0, 0, m_tdsVersion);
        send(w);
    }
    m_out.endMessage();
    if (attention)
        acknowledgeAttention();
}

} // namespace sandbox
