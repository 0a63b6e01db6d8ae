// RPC on the wire beyond the basics: the system procedures' own parameters by position
// whatever the client names them, output parameters assigned by the statement, the DONEINPROC
// of each statement, and RESETCONNECTION on a request's first packet.
#include "raw_exchange.h"
#include "raw_tds_client.h"
#include "sandbox_process.h"
#include "tds_codes.h"

#include <gtest/gtest.h>

using namespace corvane::testing;
using namespace corvane::testing::tds;

namespace {

class SandboxRpcScope : public ::testing::Test
{
protected:
    void SetUp() override { s = login(); }

    std::unique_ptr<RawSocket> login(uint32_t tdsVersion = Tds74)
    {
        auto socket = std::make_unique<RawSocket>(sandbox.port());
        EXPECT_TRUE(socket->send(tdsMessage(0x12, preloginPayload())));
        EXPECT_TRUE(socket->receiveMessage(5000));
        EXPECT_TRUE(socket->send(tdsMessage(
            0x10, login7Payload("sa", sandbox.options().saPassword, "", "raw-test", tdsVersion))));
        const auto answer = socket->receiveMessage(5000);
        EXPECT_TRUE(answer && containsToken(*answer, 0xAD));
        m_tdsVersion = tdsVersion;
        return socket;
    }

    // One request in one packet with this status (end-of-message added).
    std::vector<RawToken> request(uint8_t type, const Bytes& payload, uint8_t status = 0)
    {
        return exchange(*s, tdsPacket(type, static_cast<uint8_t>(status | EndOfMessage), payload),
                        m_tdsVersion);
    }
    std::vector<RawToken> batch(const std::string& sql, uint8_t status = 0)
    {
        return request(SqlBatch, sqlBatchPayload(sql, m_tdsVersion >= 0x72000000), status);
    }
    std::vector<RawToken> call(const Bytes& rpc, uint8_t status = 0)
    {
        return request(Rpc, rpcPayload({rpc}), status);
    }

    SandboxProcess sandbox;
    std::unique_ptr<RawSocket> s;
    uint32_t m_tdsVersion = Tds74;
};

} // namespace

TEST_F(SandboxRpcScope, SystemProcedureParametersAreTakenByPosition)
{
    struct Case
    {
        const char* name;
        std::string statementName;
        std::string paramsName;
    } cases[] = {
        {"@statement / @params", "@statement", "@params"},
        {"@stmt / @params", "@stmt", "@params"},
        {"no names", "", ""},
        {"other names", "@x", "@y"},
    };
    for (const Case& k : cases) {
        const auto tokens =
            call(rpcCall("sp_executesql", 0,
                         {rpcText("SELECT @a + 1", k.statementName),
                          rpcText("@a int", k.paramsName), rpcInteger(41, false, "@a")}));
        const auto rows = tokensOfType(tokens, TokenRow);
        ASSERT_EQ(rows.size(), 1u) << k.name;
        EXPECT_EQ(rows[0]->values.at(0), "42") << k.name;
        EXPECT_TRUE(tokensOfType(tokens, TokenError).empty()) << k.name;
    }

    // The prepared-statement procedures alike: handle, declarations, text; then the handle.
    for (const std::string handleName : {"@handle", "@h", ""}) {
        const auto prepared = call(
            rpcCall("", 13,
                    {rpcInteger(std::nullopt, true, handleName),
                     rpcText("@n int", handleName.empty() ? "" : "@whatever"),
                     rpcText("SELECT @n * 2", handleName.empty() ? "" : "@s"), rpcInteger(4)}));
        ASSERT_EQ(tokensOfType(prepared, TokenRow).size(), 1u) << handleName;
        EXPECT_EQ(tokensOfType(prepared, TokenRow)[0]->values.at(0), "8") << handleName;
        const auto handles = tokensOfType(prepared, TokenReturnValue);
        ASSERT_EQ(handles.size(), 1u) << handleName;
        const int handle = std::stoi(handles[0]->values.at(0).value_or("0"));
        const auto executed =
            call(rpcCall("", 12, {rpcInteger(handle, false, handleName), rpcInteger(5)}));
        ASSERT_EQ(tokensOfType(executed, TokenRow).size(), 1u) << handleName;
        EXPECT_EQ(tokensOfType(executed, TokenRow)[0]->values.at(0), "10") << handleName;
        const auto unprepared = call(rpcCall("", 15, {rpcInteger(handle, false, handleName)}));
        EXPECT_TRUE(tokensOfType(unprepared, TokenError).empty()) << handleName;
    }
}

TEST_F(SandboxRpcScope, WrongTypeOfSystemParameterIs214)
{
    struct Case
    {
        const char* name;
        Bytes rpc;
        std::string text;
    } cases[] = {
        {"statement as int", rpcCall("", 10, {rpcInteger(1, false, "@stmt")}),
         "Procedure expects parameter '@statement' of type 'ntext/nchar/nvarchar'."},
        {"params as int", rpcCall("", 10, {rpcText("SELECT 1"), rpcInteger(1, false, "@params")}),
         "Procedure expects parameter '@params' of type 'ntext/nchar/nvarchar'."},
        {"prepexec text as int",
         rpcCall("", 13, {rpcInteger(std::nullopt, true), rpcText("@a int"), rpcInteger(1)}),
         "Procedure expects parameter '@stmt' of type 'ntext/nchar/nvarchar'."},
    };
    for (const Case& k : cases) {
        const auto tokens = call(k.rpc);
        const auto errors = tokensOfType(tokens, TokenError);
        ASSERT_EQ(errors.size(), 1u) << k.name;
        EXPECT_EQ(errors[0]->number, 214) << k.name;
        EXPECT_EQ(errors[0]->text, k.text) << k.name;
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().type, TokenDoneProc) << k.name;
        EXPECT_EQ(tokens.back().status & DoneError, DoneError) << k.name;
    }
}

TEST_F(SandboxRpcScope, OutputParametersComeBackWithTheValueTheStatementGaveThem)
{
    struct Case
    {
        const char* name;
        std::string statement;
        std::optional<std::string> expected;
    } cases[] = {
        {"SET", "SET @o = @i * 2", "42"},
        {"SELECT assignment", "SELECT @o = @i + 21", "42"},
        {"compound SET", "SET @o = 40 SET @o += 2", "42"},
        {"not assigned: the value sent", "SELECT 1", std::nullopt},
        {"through a local variable", "DECLARE @t int = @i SET @o = @t * 2", "42"},
    };
    for (const Case& k : cases) {
        const auto tokens =
            call(rpcCall("", 10,
                         {rpcText(k.statement), rpcText("@i int, @o int OUTPUT"),
                          rpcInteger(21, false, "@i"), rpcInteger(std::nullopt, true, "@o")}));
        EXPECT_TRUE(tokensOfType(tokens, TokenError).empty()) << k.name;
        const auto values = tokensOfType(tokens, TokenReturnValue);
        ASSERT_EQ(values.size(), 1u) << k.name << ": only the parameter sent by reference";
        EXPECT_EQ(values[0]->text, "@o") << k.name;
        EXPECT_EQ(values[0]->ordinal, 3) << k.name;
        EXPECT_EQ(values[0]->values.at(0), k.expected) << k.name;
        // RETURNSTATUS, then the RETURNVALUEs, then DONEPROC, at the end.
        ASSERT_GE(tokens.size(), 3u);
        EXPECT_EQ(tokens[tokens.size() - 3].type, TokenReturnStatus) << k.name;
        EXPECT_EQ(tokens[tokens.size() - 2].type, TokenReturnValue) << k.name;
        EXPECT_EQ(tokens.back().type, TokenDoneProc) << k.name;
    }
    // Declared OUTPUT but sent by value: nothing comes back.
    const auto byValue = call(rpcCall(
        "", 10, {rpcText("SET @o = 1"), rpcText("@o int OUTPUT"), rpcInteger(5, false, "@o")}));
    EXPECT_TRUE(tokensOfType(byValue, TokenReturnValue).empty());
}

TEST_F(SandboxRpcScope, EachStatementEndsWithItsDoneInProc)
{
    const auto tokens =
        call(rpcCall("", 10,
                     {rpcText("SELECT 1 AS a SET @o = 2 SELECT @o = 3 SELECT CAST(N'x' AS int)"),
                      rpcText("@o int OUTPUT"), rpcInteger(std::nullopt, true, "@o")}));
    const auto dones = tokensOfType(tokens, TokenDoneInProc);
    ASSERT_EQ(dones.size(), 4u);
    EXPECT_EQ(dones[0]->status & (DoneCount | DoneError), DoneCount) << "SELECT: its count";
    EXPECT_EQ(dones[0]->rowCount, 1u);
    EXPECT_EQ(dones[1]->status & (DoneCount | DoneError), 0) << "SET @o: no count";
    EXPECT_EQ(dones[2]->status & (DoneCount | DoneError), DoneCount) << "SELECT @o =: a count";
    EXPECT_EQ(dones[2]->rowCount, 1u);
    EXPECT_EQ(dones[3]->status & DoneError, DoneError) << "a failed statement";
    const auto values = tokensOfType(tokens, TokenReturnValue);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0]->values.at(0), "3") << "the value before the failure stays";
}

TEST_F(SandboxRpcScope, ResetConnectionBringsBackTheLoginState)
{
    ASSERT_TRUE(
        tokensOfType(batch("USE tempdb SET NOCOUNT ON CREATE TABLE #kept (a int NULL)"), TokenError)
            .empty());
    const std::string probe = "SELECT DB_NAME() AS db, OBJECT_ID(N'tempdb..#kept') AS t";
    for (const uint8_t bit : {ResetConnection, ResetConnectionSkipTran}) {
        const auto tokens = batch(probe, bit);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.front().type, TokenEnvChange) << "the answer opens with the ack";
        EXPECT_EQ(tokens.front().status, 18) << "ENVCHANGE 18";
        const auto rows = tokensOfType(tokens, TokenRow);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->values.at(0), "master") << "the login's database";
        EXPECT_EQ(rows[0]->values.at(1), std::nullopt) << "temporary tables dropped";
        EXPECT_EQ(tokens.back().status & DoneCount, DoneCount) << "NOCOUNT is off again";
        ASSERT_TRUE(tokensOfType(batch("USE tempdb SET NOCOUNT ON CREATE TABLE #kept (a int NULL)"),
                                 TokenError)
                        .empty());
    }
    // Without the bit nothing is reset, and no acknowledgement.
    const auto plain = batch(probe);
    EXPECT_TRUE(tokensOfType(plain, TokenEnvChange).empty());
    ASSERT_EQ(tokensOfType(plain, TokenRow).size(), 1u);
    EXPECT_EQ(tokensOfType(plain, TokenRow)[0]->values.at(0), "tempdb");
    EXPECT_TRUE(tokensOfType(plain, TokenRow)[0]->values.at(1).has_value());

    // On an RPC request alike.
    const auto rpc = call(rpcCall("", 10, {rpcText(probe)}), ResetConnection);
    ASSERT_FALSE(rpc.empty());
    EXPECT_EQ(rpc.front().type, TokenEnvChange);
    ASSERT_EQ(tokensOfType(rpc, TokenRow).size(), 1u);
    EXPECT_EQ(tokensOfType(rpc, TokenRow)[0]->values.at(0), "master");
}

TEST_F(SandboxRpcScope, ResetConnectionOnATransactionManagerRequest)
{
    ASSERT_TRUE(tokensOfType(batch("USE tempdb"), TokenError).empty());
    // TM_BEGIN_XACT: refused (no transactions here), but the reset is done and acknowledged.
    const Bytes beginTransaction{0x16, 0, 0, 0, 0x12, 0, 0, 0, 0x02, 0, 0, 0, 0, 0,
                                 0,    0, 0, 0, 0,    0, 1, 0, 0,    0, 5, 0, 0};
    const auto tokens = request(0x0E, beginTransaction, ResetConnection);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.front().type, TokenEnvChange);
    EXPECT_EQ(tokens.front().status, 18);
    ASSERT_EQ(tokensOfType(batch("SELECT DB_NAME()"), TokenRow).size(), 1u);
    EXPECT_EQ(tokensOfType(batch("SELECT DB_NAME()"), TokenRow)[0]->values.at(0), "master");
}

TEST_F(SandboxRpcScope, ResetBitOnALaterPacketOrBothBitsAreNotAReset)
{
    ASSERT_TRUE(tokensOfType(batch("USE tempdb"), TokenError).empty());
    // The reset is read from the first packet only.
    const Bytes payload = sqlBatchPayload("SELECT DB_NAME()");
    const size_t half = payload.size() / 2;
    ASSERT_TRUE(s->send(tdsPacket(SqlBatch, 0, Bytes(payload.begin(), payload.begin() + half))));
    ASSERT_TRUE(s->send(tdsPacket(SqlBatch, EndOfMessage | ResetConnection,
                                  Bytes(payload.begin() + half, payload.end()))));
    const auto reply = s->receiveMessage(10000);
    ASSERT_TRUE(reply);
    bool complete = false;
    const auto tokens = decodeTokens(*reply, Tds74, complete);
    EXPECT_TRUE(tokensOfType(tokens, TokenEnvChange).empty());
    ASSERT_EQ(tokensOfType(tokens, TokenRow).size(), 1u);
    EXPECT_EQ(tokensOfType(tokens, TokenRow)[0]->values.at(0), "tempdb");

    // Both bits at once: a protocol error, the connection ends.
    ASSERT_TRUE(
        s->send(tdsPacket(SqlBatch, EndOfMessage | ResetConnection | ResetConnectionSkipTran,
                          sqlBatchPayload("SELECT 1"))));
    EXPECT_TRUE(s->closedByPeer(5000));
}

TEST_F(SandboxRpcScope, ResetConnectionSkipTranMeansNothingBeforeTds73)
{
    s = login(0x72090002);
    ASSERT_TRUE(tokensOfType(batch("USE tempdb"), TokenError).empty());
    const auto tokens = batch("SELECT DB_NAME()", ResetConnectionSkipTran);
    EXPECT_TRUE(tokensOfType(tokens, TokenEnvChange).empty());
    ASSERT_EQ(tokensOfType(tokens, TokenRow).size(), 1u);
    EXPECT_EQ(tokensOfType(tokens, TokenRow)[0]->values.at(0), "tempdb");
    const auto reset = batch("SELECT DB_NAME()", ResetConnection);
    ASSERT_EQ(tokensOfType(reset, TokenRow).size(), 1u);
    EXPECT_EQ(tokensOfType(reset, TokenRow)[0]->values.at(0), "master");
}

TEST_F(SandboxRpcScope, SetOptionsChangedInsideACallGoBackWhenItEnds)
{
    const auto countOfLastDone = [](const std::vector<RawToken>& tokens) {
        return !tokens.empty() && (tokens.back().status & DoneCount) == DoneCount;
    };
    // Inside the call NOCOUNT holds; after it, it is off again.
    const auto nested = batch("EXEC sp_executesql N'SET NOCOUNT ON SELECT 1' SELECT 2");
    const auto inProc = tokensOfType(nested, TokenDoneInProc);
    ASSERT_EQ(inProc.size(), 2u);
    EXPECT_EQ(inProc[1]->status & DoneCount, 0) << "the call's SELECT under its NOCOUNT";
    EXPECT_TRUE(countOfLastDone(nested)) << "the caller's SELECT counts again";

    const auto rpc = call(rpcCall("", 10, {rpcText("SET NOCOUNT ON SELECT 1")}));
    ASSERT_EQ(tokensOfType(rpc, TokenDoneInProc).size(), 2u);
    EXPECT_EQ(tokensOfType(rpc, TokenDoneInProc)[1]->status & DoneCount, 0);
    EXPECT_TRUE(countOfLastDone(batch("SELECT 1"))) << "an RPC call is a scope as well";

    // A batch's own SET lasts for the session.
    batch("SET NOCOUNT ON");
    EXPECT_FALSE(countOfLastDone(batch("SELECT 1")));
}

TEST_F(SandboxRpcScope, ExecuteSqlInABatchAnswersAsAProcedureCall)
{
    const auto tokens = batch("EXEC sp_executesql N'SELECT 1 AS a SELECT 2 AS b'");
    std::vector<uint8_t> types;
    for (const RawToken& t : tokens) {
        if (t.type != 0x81) // COLMETADATA
            types.push_back(t.type);
    }
    const std::vector<uint8_t> expected{TokenRow,        TokenDoneInProc,   TokenRow,
                                        TokenDoneInProc, TokenReturnStatus, TokenDoneProc};
    EXPECT_EQ(types, expected);
    const auto status = tokensOfType(tokens, TokenReturnStatus);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0]->rowCount, 0u);

    const auto failed = batch("EXEC sp_executesql N'SELECT CAST(N''x'' AS int)'");
    const auto failedStatus = tokensOfType(failed, TokenReturnStatus);
    ASSERT_EQ(failedStatus.size(), 1u);
    EXPECT_NE(failedStatus[0]->rowCount, 0u) << "a failed call returns a status other than 0";
    ASSERT_FALSE(tokensOfType(failed, TokenDoneInProc).empty());
    EXPECT_EQ(tokensOfType(failed, TokenDoneInProc)[0]->status & DoneError, DoneError);
}

TEST_F(SandboxRpcScope, UseInsideACallLastsUntilItEnds)
{
    const auto databases = [](const std::vector<RawToken>& tokens) {
        std::vector<std::optional<std::string>> out;
        for (const RawToken* row : tokensOfType(tokens, TokenRow))
            out.push_back(row->values.at(0));
        return out;
    };
    const std::vector<std::optional<std::string>> inThenBack{"tempdb", "master"};
    EXPECT_EQ(databases(batch("EXEC sp_executesql N'USE tempdb SELECT DB_NAME()' "
                              "SELECT DB_NAME()")),
              inThenBack);

    const auto rpc = call(rpcCall("", 10, {rpcText("USE tempdb SELECT DB_NAME()")}));
    EXPECT_EQ(databases(rpc), std::vector<std::optional<std::string>>{"tempdb"});
    // The client is told both ways: into tempdb, and back when the call ends.
    EXPECT_EQ(tokensOfType(rpc, TokenEnvChange).size(), 2u);
    EXPECT_EQ(databases(batch("SELECT DB_NAME()")),
              std::vector<std::optional<std::string>>{"master"});

    // A batch's own USE lasts.
    batch("USE tempdb");
    EXPECT_EQ(databases(batch("SELECT DB_NAME()")),
              std::vector<std::optional<std::string>>{"tempdb"});
}
