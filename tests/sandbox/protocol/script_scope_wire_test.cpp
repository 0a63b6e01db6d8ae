// Control of flow together with a batch's variables, sp_executesql's scope, the session's SET
// options and the wire types, over the wire: a DECLARE inside IF ... BEGIN ... END, IF inside a
// call (its DONEINPROCs), RESETCONNECTION going back to the SET options of the LOGIN7, and a
// decimal(38,2) OUTPUT parameter assigned inside a branch.
#include "raw_exchange.h"
#include "raw_tds_client.h"
#include "sandbox_process.h"
#include "tds_codes.h"

#include <gtest/gtest.h>

using namespace corvane::testing;
using namespace corvane::testing::tds;

namespace {

RawRpcParameter decimal(std::optional<std::string> value, bool output = false)
{
    RawRpcParameter p;
    p.kind = RawRpcParameter::Kind::Decimal;
    p.text = std::move(value);
    p.precision = 38;
    p.scale = 2;
    p.output = output;
    return p;
}

std::vector<std::optional<std::string>> firstRow(const std::vector<RawToken>& tokens)
{
    const auto rows = tokensOfType(tokens, TokenRow);
    return rows.empty() ? std::vector<std::optional<std::string>>{} : rows[0]->values;
}

class SandboxScriptScope : public ::testing::Test
{
protected:
    void SetUp() override { login("us_english"); }

    void login(const std::string& language)
    {
        s = std::make_unique<RawSocket>(sandbox.port());
        ASSERT_TRUE(s->send(tdsMessage(0x12, preloginPayload())));
        ASSERT_TRUE(s->receiveMessage(5000));
        // optionFlags2 0x03: fODBC, as ODBC drivers log in (the ISO options on).
        ASSERT_TRUE(
            s->send(tdsMessage(0x10, login7Payload("sa", sandbox.options().saPassword, "",
                                                   "raw-test", Tds74, 4096, 0x03, language))));
        const auto answer = s->receiveMessage(5000);
        ASSERT_TRUE(answer && containsToken(*answer, 0xAD));
    }

    std::vector<RawToken> request(uint8_t type, const Bytes& payload, uint8_t status = 0)
    {
        return exchange(*s, tdsPacket(type, static_cast<uint8_t>(status | EndOfMessage), payload),
                        Tds74);
    }
    std::vector<RawToken> batch(const std::string& sql, uint8_t status = 0)
    {
        return request(SqlBatch, sqlBatchPayload(sql), status);
    }

    SandboxProcess sandbox;
    std::unique_ptr<RawSocket> s;
};

} // namespace

TEST_F(SandboxScriptScope, VariablesDeclaredInsideBlocksBelongToTheBatch)
{
    struct Case
    {
        const char* name;
        std::string sql;
        std::optional<std::string> expected;
    } cases[] = {
        {"declared and set in a branch, used after it",
         "IF 1 = 1 BEGIN DECLARE @n int = 40 SET @n = @n + 1 END SELECT @n + 1", "42"},
        {"declared in a branch that did not run: there, NULL",
         "IF 1 = 0 BEGIN DECLARE @m int = 5 END SELECT ISNULL(@m, 7)", "7"},
        {"nested blocks, ELSE",
         "DECLARE @a int = 2 IF @a = 1 SET @a = 10 ELSE BEGIN BEGIN DECLARE @b int = @a * 21 END "
         "END SELECT @b",
         "42"},
        {"a condition on a variable set in a block",
         "BEGIN DECLARE @flag int = 1 END IF @flag = 1 SELECT 42 ELSE SELECT 0", "42"},
    };
    for (const Case& k : cases) {
        const auto tokens = batch(k.sql);
        EXPECT_TRUE(tokensOfType(tokens, TokenError).empty()) << k.name;
        EXPECT_EQ(firstRow(tokens), std::vector<std::optional<std::string>>{k.expected}) << k.name;
    }
    // Used before the DECLARE in the text, even inside a block: 137 before anything runs.
    const auto early = batch("SELECT 1 IF 1 = 1 BEGIN SELECT @late DECLARE @late int END");
    ASSERT_EQ(tokensOfType(early, TokenError).size(), 1u);
    EXPECT_EQ(tokensOfType(early, TokenError)[0]->number, 137);
    EXPECT_TRUE(tokensOfType(early, TokenRow).empty());
}

TEST_F(SandboxScriptScope, IfInsideExecuteSqlEndsWithTheDoneInProcOfWhatItRan)
{
    // By RPC: IF and BEGIN ... END send no DONEINPROC of their own; the DECLARE and the SELECT
    // inside do.
    const auto rpc = request(
        Rpc, rpcPayload({rpcCall("sp_executesql", 0,
                                 {rpcText("IF @a > 0 BEGIN DECLARE @b int = @a * 2 SELECT @b END "
                                          "ELSE SELECT 0"),
                                  rpcText("@a int"), rpcInteger(21)})}));
    EXPECT_TRUE(tokensOfType(rpc, TokenError).empty());
    EXPECT_EQ(firstRow(rpc), std::vector<std::optional<std::string>>{"42"});
    const auto inProc = tokensOfType(rpc, TokenDoneInProc);
    ASSERT_EQ(inProc.size(), 2u);
    EXPECT_EQ(inProc[0]->status & DoneCount, 0) << "DECLARE: no count";
    EXPECT_EQ(inProc[1]->status & DoneCount, DoneCount) << "SELECT: its count";
    ASSERT_FALSE(rpc.empty());
    EXPECT_EQ(rpc.back().type, TokenDoneProc);

    // EXEC sp_executesql inside a batch: the nested statements run IF as well, and the OUTPUT
    // argument takes what the branch assigned.
    const auto nested = batch("DECLARE @r int EXEC sp_executesql N'IF @x = 1 BEGIN SET @y = 42 "
                              "SELECT @y END', N'@x int, @y int OUTPUT', @x = 1, @y = @r OUTPUT "
                              "SELECT @r");
    EXPECT_TRUE(tokensOfType(nested, TokenError).empty());
    const auto rows = tokensOfType(nested, TokenRow);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->values.at(0), "42");
    EXPECT_EQ(rows[1]->values.at(0), "42");
    // SET @y and SELECT @y: one DONEINPROC each; then RETURNSTATUS and DONEPROC.
    EXPECT_EQ(tokensOfType(nested, TokenDoneInProc).size(), 2u);
    ASSERT_EQ(tokensOfType(nested, TokenReturnStatus).size(), 1u);
    EXPECT_EQ(tokensOfType(nested, TokenReturnStatus)[0]->rowCount, 0u);
    EXPECT_EQ(tokensOfType(nested, TokenDoneProc).size(), 1u);
}

TEST_F(SandboxScriptScope, ResetConnectionRestoresTheSetOptionsOfTheLogin)
{
    // A login in German: the ISO options of an ODBC client, dmy, Monday first.
    login("Deutsch");
    const std::string probe =
        "SELECT @@OPTIONS, @@TEXTSIZE, @@DATEFIRST, language, date_format, ansi_nulls, text_size, "
        "quoted_identifier FROM sys.dm_exec_sessions WHERE session_id = @@SPID";
    const auto atLogin = firstRow(batch(probe));
    ASSERT_EQ(atLogin.size(), 8u);
    EXPECT_EQ(atLogin[3], "Deutsch");
    EXPECT_EQ(atLogin[4], "dmy");

    ASSERT_TRUE(tokensOfType(batch("SET ANSI_NULLS OFF SET TEXTSIZE 100 SET QUOTED_IDENTIFIER OFF "
                                   "SET LANGUAGE us_english SET DATEFORMAT ymd"),
                             TokenError)
                    .empty());
    const auto changed = firstRow(batch(probe));
    ASSERT_EQ(changed.size(), 8u);
    EXPECT_EQ(changed[3], "us_english");
    EXPECT_EQ(changed[4], "ymd");
    EXPECT_EQ(changed[6], "100");

    // Back to what the LOGIN7 asked for, not to a DB-Library session's defaults.
    EXPECT_EQ(firstRow(batch(probe, ResetConnection)), atLogin);
    EXPECT_EQ(firstRow(batch(probe)), atLogin) << "and it stays so";
}

TEST_F(SandboxScriptScope, ADecimalOutputParameterOf38DigitsComesBackAsItsType)
{
    const std::string big = "123456789012345678901234567890123456.78";
    const auto tokens = request(
        Rpc,
        rpcPayload({rpcCall(
            "sp_executesql", 0,
            {rpcText("IF @i > 0 BEGIN DECLARE @twice decimal(38,2) = @i * 2 SET @o = @twice END"),
             rpcText("@i decimal(38,2), @o decimal(38,2) OUTPUT"),
             decimal("61728394506172839450617283945061728.39"), decimal(std::nullopt, true)})}));
    EXPECT_TRUE(tokensOfType(tokens, TokenError).empty());
    const auto values = tokensOfType(tokens, TokenReturnValue);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0]->values.at(0), big);
    ASSERT_EQ(values[0]->columns.size(), 1u);
    EXPECT_EQ(values[0]->columns[0].type, 0x6A) << "DECIMALN";
    EXPECT_EQ(values[0]->columns[0].precision, 38);
    EXPECT_EQ(values[0]->columns[0].scale, 2);
}
