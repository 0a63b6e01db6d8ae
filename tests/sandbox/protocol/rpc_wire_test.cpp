// RPC requests on the wire, as any client may send them: procedures by name and by id, the
// prepared-statement handle as an output parameter, return status, DONEPROC, errors, and
// several calls in one message.
#include "raw_exchange.h"
#include "raw_tds_client.h"
#include "sandbox_process.h"
#include "tds_codes.h"

#include <gtest/gtest.h>

using namespace corvane::testing;
using namespace corvane::testing::tds;

namespace {

class SandboxRpcWire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s = std::make_unique<RawSocket>(sandbox.port());
        ASSERT_TRUE(s->send(tdsMessage(0x12, preloginPayload())));
        ASSERT_TRUE(s->receiveMessage(5000));
        ASSERT_TRUE(s->send(tdsMessage(0x10, login7Payload("sa", sandbox.options().saPassword))));
        const auto login = s->receiveMessage(5000);
        ASSERT_TRUE(login && containsToken(*login, 0xAD));
    }

    std::vector<RawToken> call(const std::vector<Bytes>& calls)
    {
        return exchange(*s, tdsMessage(Rpc, rpcPayload(calls)), Tds74);
    }

    SandboxProcess sandbox;
    std::unique_ptr<RawSocket> s;
};

} // namespace

TEST_F(SandboxRpcWire, ExecuteSqlByNameAndByIdAnswerTheSame)
{
    struct Case
    {
        const char* name;
        Bytes call;
    } cases[] = {
        {"by id",
         rpcCall("", 10, {rpcText("SELECT @a + 1 AS v"), rpcText("@a int"), rpcInteger(41)})},
        {"by name", rpcCall("sp_executesql", 0,
                            {rpcText("SELECT @a + 1 AS v"), rpcText("@a int"), rpcInteger(41)})},
        {"by qualified name",
         rpcCall("[sys].[SP_EXECUTESQL]", 0,
                 {rpcText("SELECT @a + 1 AS v"), rpcText("@a int"), rpcInteger(41)})},
        {"named parameters", rpcCall("", 10,
                                     {rpcText("SELECT @a + 1 AS v", "@stmt"),
                                      rpcText("@a int", "@params"), rpcInteger(41, false, "@a")})},
    };
    for (const Case& k : cases) {
        const auto tokens = call({k.call});
        const auto rows = tokensOfType(tokens, TokenRow);
        ASSERT_EQ(rows.size(), 1u) << k.name;
        EXPECT_EQ(rows[0]->values.at(0), "42") << k.name;
        // The statement ends with DONEINPROC, the procedure with RETURNSTATUS 0 and DONEPROC.
        ASSERT_EQ(tokensOfType(tokens, TokenDoneInProc).size(), 1u) << k.name;
        EXPECT_EQ(tokensOfType(tokens, TokenDoneInProc)[0]->rowCount, 1u) << k.name;
        const auto status = tokensOfType(tokens, TokenReturnStatus);
        ASSERT_EQ(status.size(), 1u) << k.name;
        EXPECT_EQ(status[0]->rowCount, 0u) << k.name;
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().type, TokenDoneProc) << k.name;
        EXPECT_EQ(tokens.back().status, 0) << k.name << ": the final DONEPROC";
    }
}

TEST_F(SandboxRpcWire, PrepareExecuteUnprepareThroughTheHandle)
{
    const auto prepared = call({rpcCall(
        "", 11, {rpcInteger(std::nullopt, true), rpcText("@n int"), rpcText("SELECT @n * 2")})});
    const auto handles = tokensOfType(prepared, TokenReturnValue);
    ASSERT_EQ(handles.size(), 1u) << "sp_prepare hands the handle back as an output parameter";
    EXPECT_EQ(handles[0]->ordinal, 0);
    ASSERT_TRUE(handles[0]->values.at(0));
    const int handle = std::stoi(*handles[0]->values.at(0));
    EXPECT_TRUE(tokensOfType(prepared, TokenRow).empty()) << "nothing runs on prepare";

    for (int n : {5, 7}) {
        const auto executed = call({rpcCall("", 12, {rpcInteger(handle), rpcInteger(n)})});
        const auto rows = tokensOfType(executed, TokenRow);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->values.at(0), std::to_string(n * 2));
    }

    const auto prepexec = call({rpcCall("", 13,
                                        {rpcInteger(std::nullopt, true), rpcText("@s nvarchar(10)"),
                                         rpcText("SELECT @s"), rpcText("hello")})});
    ASSERT_EQ(tokensOfType(prepexec, TokenRow).size(), 1u);
    EXPECT_EQ(tokensOfType(prepexec, TokenRow)[0]->values.at(0), "hello");
    const auto second = tokensOfType(prepexec, TokenReturnValue);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0]->values.at(0), std::to_string(handle)) << "a new handle";

    const auto unprepared = call({rpcCall("", 15, {rpcInteger(handle)})});
    EXPECT_TRUE(tokensOfType(unprepared, TokenError).empty());
    const auto gone = call({rpcCall("", 12, {rpcInteger(handle), rpcInteger(1)})});
    const auto errors = tokensOfType(gone, TokenError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->number, 8179);
    EXPECT_EQ(errors[0]->text,
              "Could not find prepared statement with handle " + std::to_string(handle) + ".");
    EXPECT_EQ(gone.back().type, TokenDoneProc);
    EXPECT_EQ(gone.back().status & 0x0002, 0x0002) << "DONE_ERROR";
}

TEST_F(SandboxRpcWire, RefusedCallsGetSqlServersErrors)
{
    struct Case
    {
        const char* name;
        Bytes call;
        int number;
        std::string text;
    } cases[] = {
        {"unknown procedure", rpcCall("dbo.NoSuchProc", 0, {rpcInteger(1)}), 2812,
         "Could not find stored procedure 'dbo.NoSuchProc'."},
        {"statement not Unicode", rpcCall("", 10, {rpcInteger(1)}), 214,
         "Procedure expects parameter '@statement' of type 'ntext/nchar/nvarchar'."},
        {"declared but not supplied", rpcCall("", 10, {rpcText("SELECT @a"), rpcText("@a int")}),
         8178,
         "The parameterized query '(@a int)SELECT @a' expects the parameter '@a', which was not "
         "supplied."},
        {"supplied but not declared",
         rpcCall("", 10, {rpcText("SELECT 1"), rpcText(""), rpcInteger(5, false, "@zz")}), 8145,
         "@zz is not a parameter for procedure sp_executesql."},
        {"not convertible",
         rpcCall("", 10, {rpcText("SELECT @a"), rpcText("@a int"), rpcText("abc")}), 8114,
         "Error converting data type nvarchar to int."},
        {"undeclared variable", rpcCall("", 10, {rpcText("SELECT @nope")}), 137,
         "Must declare the scalar variable \"@nope\"."},
    };
    for (const Case& k : cases) {
        const auto tokens = call({k.call});
        const auto errors = tokensOfType(tokens, TokenError);
        ASSERT_FALSE(errors.empty()) << k.name;
        EXPECT_EQ(errors[0]->number, k.number) << k.name;
        EXPECT_EQ(errors[0]->text, k.text) << k.name;
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().type, TokenDoneProc) << k.name;
    }
    const auto after = call({rpcCall("", 10, {rpcText("SELECT 1")})});
    EXPECT_EQ(tokensOfType(after, TokenRow).size(), 1u) << "the session goes on";
}

TEST_F(SandboxRpcWire, OutputParametersAndSeveralCallsInOneMessage)
{
    const auto tokens = call({
        rpcCall(
            "", 10,
            {rpcText("SELECT @x AS seen"), rpcText("@x int OUTPUT"), rpcInteger(9, true, "@x")}),
        rpcCall("", 10, {rpcText("SELECT 2 AS second")}),
    });
    const auto procs = tokensOfType(tokens, TokenDoneProc);
    ASSERT_EQ(procs.size(), 2u);
    EXPECT_EQ(procs[0]->status, 0x0081) << "DONE_MORE | DONE_RPCINBATCH on the first call";
    EXPECT_EQ(procs[1]->status, 0x0000);
    const auto values = tokensOfType(tokens, TokenReturnValue);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0]->text, "@x");
    EXPECT_EQ(values[0]->ordinal, 2);
    EXPECT_EQ(values[0]->values.at(0), "9");
    // RETURNVALUE sits after the first call's rows and RETURNSTATUS, before its DONEPROC.
    size_t valueAt = 0, firstProcAt = 0, statusAt = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].type == TokenReturnValue)
            valueAt = i;
        if (tokens[i].type == TokenReturnStatus && statusAt == 0)
            statusAt = i;
        if (tokens[i].type == TokenDoneProc && firstProcAt == 0)
            firstProcAt = i;
    }
    EXPECT_LT(statusAt, valueAt);
    EXPECT_LT(valueAt, firstProcAt);
    EXPECT_EQ(tokensOfType(tokens, TokenRow).size(), 2u);
}

TEST_F(SandboxRpcWire, StatementTextSentAsNtextAsFreeTdsDoes)
{
    // Built in place: GCC 12 at -Os warns (-Wmaybe-uninitialized) on copying a parameter whose
    // optional text was assigned member by member.
    std::vector<RawRpcParameter> parameters{rpcInteger(std::nullopt, true)};
    parameters.push_back({RawRpcParameter::Kind::NText, {}, std::nullopt, std::nullopt, false});
    parameters.push_back({RawRpcParameter::Kind::NText,
                          {},
                          std::nullopt,
                          std::string("SELECT N'ntext' AS t"),
                          false});
    const auto tokens = call({rpcCall("", 13, parameters)});
    const auto rows = tokensOfType(tokens, TokenRow);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->values.at(0), "ntext");
    EXPECT_EQ(tokensOfType(tokens, TokenReturnValue).size(), 1u);
}
