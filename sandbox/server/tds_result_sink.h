#pragma once
// Encodes the engine's answers as TDS tokens on one connection.
//
// DONE_MORE is managed here rather than trusted from the engine: the last DONE of a
// statement is held back until the next token shows whether more follow, so the final DONE of
// a response never carries DONE_MORE and the others always do.

#include "engine/api/engine_api.h"
#include "protocol/packet_writer.h"
#include "protocol/tokens.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

// An output parameter's value, sent as RETURNVALUE at the end of its procedure.
struct ReturnValue
{
    uint16_t ordinal = 0; // the parameter's position in the call
    std::string name;     // as the client sent it
    Column type;
    Value value;
};

class TdsResultSink : public ResultSink
{
public:
    TdsResultSink(tds::PacketWriter& out, std::string serverName, SessionContext& session,
                  const std::atomic<bool>& cancelFlag, uint32_t tdsVersion);

    void message(const Message& m) override;
    void beginResult(const std::vector<Column>& columns) override;
    void row(const std::vector<Value>& values) override;
    void done(uint16_t status, uint64_t rowCount, uint16_t curCmd, bool inProc) override;
    void databaseChanged(const std::string& oldDatabase, const std::string& newDatabase) override;
    void languageChanged(const std::string& oldLanguage, const std::string& newLanguage) override;
    void flush() override;
    bool cancelled() const override;
    void returnStatus(int32_t status) override;
    void procedureDone(uint16_t status) override;
    // RESETCONNECTION done: ENVCHANGE 18 opens the answer to the request that asked for it.
    void acknowledgeReset();

    // Ends the response with end-of-message: the held-back DONE goes out as final (or a DONE
    // is made up from outcome). With attention the DONE(DONE_ATTN) acknowledgement follows as a
    // message of its own.
    void finish(const BatchOutcome& outcome, bool attention);

    // RPC: the statements that follow run inside a procedure, each ending with DONEINPROC.
    void beginProcedure() { m_inProcedure = true; }
    // The procedure's end: RETURNSTATUS, the output parameters, DONEPROC (DONE_MORE and
    // DONE_RPCINBATCH when another call of the same message follows).
    void endProcedure(int32_t returnStatus, const std::vector<ReturnValue>& values, bool failed,
                      bool moreCalls);
    // Ends an RPC response with end-of-message (a DONE closes one cut short); with attention
    // the acknowledgement follows as a message of its own.
    void endResponse(bool attention);

    // The first error number (severity > 10) this sink encoded.
    std::optional<int32_t> firstError() const { return m_firstError; }

private:
    struct HeldDone
    {
        uint16_t status;
        uint16_t curCmd;
        uint64_t rowCount;
        uint8_t token = tds::TokenDone;
    };

    bool ignoring() const;
    void acknowledgeAttention();
    void releaseHeldDone(bool more);
    void send(tds::WireWriter& tokens);

    tds::PacketWriter& m_out;
    std::string m_serverName;
    SessionContext& m_session;
    const std::atomic<bool>& m_cancelFlag;
    uint32_t m_tdsVersion;
    std::vector<Column> m_columns;
    std::optional<HeldDone> m_heldDone;
    std::optional<int32_t> m_firstError;
    bool m_inProcedure = false;
    bool m_endedProcedure = false; // the last call's DONEPROC went out
};

} // namespace sandbox
