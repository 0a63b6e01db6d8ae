// Hostile bytes never bring the sandbox down: each case is sent on its own connection, and a
// normal ODBC client must still log on afterwards.
#include "raw_tds_client.h"
#include "sandbox_process.h"
#include "test_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

using namespace corvane::testing;

namespace {

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes patched(Bytes b, size_t at, std::initializer_list<uint8_t> values)
{
    for (uint8_t v : values)
        b.at(at++) = v;
    return b;
}

class SandboxHostileInput : public ::testing::Test
{
protected:
    void expectHealthy(const std::string& afterWhat)
    {
        TestConnection c(sandbox.connectionString("sa", sandbox.options().saPassword), 10);
        ASSERT_TRUE(c.connected()) << "after " << afterWhat;
        const TestResult r = c.execute("SELECT 1");
        ASSERT_TRUE(r.ok) << "after " << afterWhat;
    }

    // A raw connection that has logged on as sa.
    std::unique_ptr<RawSocket> loggedOn()
    {
        auto s = std::make_unique<RawSocket>(sandbox.port());
        s->send(tdsMessage(0x12, preloginPayload()));
        EXPECT_TRUE(s->receiveMessage(5000));
        s->send(tdsMessage(0x10, login7Payload("sa", sandbox.options().saPassword)));
        const auto reply = s->receiveMessage(5000);
        EXPECT_TRUE(reply && containsToken(*reply, 0xAD));
        return s;
    }

    SandboxProcess sandbox;
};

} // namespace

TEST_F(SandboxHostileInput, BrokenFramingBeforeLoginClosesTheConnection)
{
    const Bytes prelogin = tdsMessage(0x12, preloginPayload());
    const Bytes login =
        tdsMessage(0x10, login7Payload("sa", sandbox.options().saPassword, "master"));
    const Bytes loginPayload = login7Payload("sa", sandbox.options().saPassword);
    struct Case
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"packet length below the header size", {0x12, 0x01, 0x00, 0x04, 0, 0, 0, 0}},
        {"zero length", {0x12, 0x01, 0x00, 0x00, 0, 0, 0, 0}},
        {"PRELOGIN without terminator", tdsPacket(0x12, 0x01, {0x00, 0x00, 0x06, 0x00, 0x01})},
        {"PRELOGIN option beyond the end",
         tdsPacket(0x12, 0x01, {0x00, 0x00, 0x06, 0x00, 0x40, 0xFF})},
        {"PRELOGIN not starting with VERSION",
         tdsPacket(0x12, 0x01, {0x01, 0x00, 0x06, 0x00, 0x01, 0xFF, 0x02})},
        {"TLS ClientHello instead of PRELOGIN",
         {0x16, 0x03, 0x01, 0x00, 0x40, 0x01, 0x00, 0x00, 0x3C}},
        {"SQL batch before login", tdsMessage(0x01, sqlBatchPayload("SELECT 1"))},
        {"unknown packet type", tdsPacket(0x55, 0x01, {1, 2, 3})},
        {"type change inside a message",
         join({tdsPacket(0x12, 0x00, {0x00}), tdsPacket(0x10, 0x01, {0x00})})},
        {"LOGIN7 shorter than its fixed part",
         join({prelogin, tdsPacket(0x10, 0x01, Bytes(40, 0))})},
        {"LOGIN7 length field too large",
         join({prelogin, tdsMessage(0x10, patched(loginPayload, 0, {0xFF, 0xFF, 0x01, 0x00}))})},
        {"LOGIN7 user name outside",
         join({prelogin, tdsMessage(0x10, patched(loginPayload, 40, {0xF0, 0xFF, 0x20, 0x00}))})},
        {"LOGIN7 password outside",
         join({prelogin, tdsMessage(0x10, patched(loginPayload, 44, {0x00, 0x01, 0xFF, 0x7F}))})},
        {"LOGIN7 database outside",
         join({prelogin, tdsMessage(0x10, patched(loginPayload, 68, {0x5E, 0x00, 0xFF, 0xFF}))})},
        {"LOGIN7 offset into the fixed part",
         join({prelogin, tdsMessage(0x10, patched(loginPayload, 40, {0x02, 0x00}))})},
        {"second PRELOGIN instead of LOGIN7", join({prelogin, prelogin})},
    };
    for (const Case& c : cases) {
        RawSocket s(sandbox.port());
        s.send(c.bytes);
        EXPECT_TRUE(s.closedByPeer(3000)) << c.name;
    }
    expectHealthy("broken framing");
    (void)login;
}

TEST_F(SandboxHostileInput, TruncatedAndOversizedInputs)
{
    {
        RawSocket s(sandbox.port());
        s.send({0x12, 0x01, 0x00}); // a header cut short, then the client goes away
    }
    {
        RawSocket s(sandbox.port());
        s.send(tdsPacket(0x12, 0x01, preloginPayload()));      // fine so far
        s.send({0x10, 0x01, 0x10, 0x00, 0, 0, 1, 0, 1, 2, 3}); // a LOGIN7 packet cut short
    }
    {
        // More than 4 MiB in non-final packets: the server closes before the end.
        RawSocket s(sandbox.port());
        const Bytes chunk = tdsPacket(0x12, 0x00, Bytes(32000, 0xAB));
        bool closedEarly = false;
        for (int i = 0; i < 200 && !closedEarly; ++i)
            closedEarly = !s.send(chunk);
        EXPECT_TRUE(closedEarly || s.closedByPeer(3000));
    }
    {
        // Random bytes after a valid PRELOGIN.
        RawSocket s(sandbox.port());
        s.send(tdsMessage(0x12, preloginPayload()));
        s.receiveMessage(3000);
        std::mt19937 random(7);
        Bytes junk(300);
        for (auto& b : junk)
            b = static_cast<uint8_t>(random());
        junk[0] = 0x99;
        s.send(junk);
        EXPECT_TRUE(s.closedByPeer(3000));
    }
    expectHealthy("truncated and oversized input");
}

TEST_F(SandboxHostileInput, BadRequestsAfterLogin)
{
    {
        auto s = loggedOn();
        Bytes batch = sqlBatchPayload("SELECT 1");
        batch[0] = 0xFF; // ALL_HEADERS longer than the message
        s->send(tdsMessage(0x01, batch));
        EXPECT_TRUE(s->closedByPeer(3000)) << "ALL_HEADERS beyond the end";
    }
    {
        auto s = loggedOn();
        Bytes odd = sqlBatchPayload("SELECT 1");
        odd.push_back('x');
        s->send(tdsMessage(0x01, odd));
        EXPECT_TRUE(s->closedByPeer(3000)) << "odd text length";
    }
    {
        auto s = loggedOn();
        s->send(tdsMessage(0x10, login7Payload("sa", sandbox.options().saPassword)));
        EXPECT_TRUE(s->closedByPeer(3000)) << "a second LOGIN7";
    }
    {
        auto s = loggedOn();
        s->send(tdsPacket(0x07, 0x01, {1, 2, 3, 4}));
        EXPECT_TRUE(s->closedByPeer(3000)) << "bulk load packet";
    }
    {
        // sp_executesql without its statement is answered with an error (ending with the
        // procedure's DONEPROC) and the session goes on.
        auto s = loggedOn();
        s->send(tdsMessage(0x03, {0x16, 0, 0, 0, 0x12, 0, 0, 0, 2,    0,    0,  0, 0, 0,
                                  0,    0, 0, 0, 1,    0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 0}));
        const auto reply = s->receiveMessage(5000);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(containsToken(*reply, 0xAA)) << "an ERROR token";
        EXPECT_TRUE(containsDoneProcWithStatus(*reply, 0x0002));
        s->send(tdsMessage(0x01, sqlBatchPayload("SELECT 1")));
        const auto after = s->receiveMessage(5000);
        ASSERT_TRUE(after);
        EXPECT_EQ((*after)[0], 0x81);
    }
    {
        // ENCRYPT_REQ is no client value: taken as ENCRYPT_ON, answered ENCRYPT_ON.
        RawSocket s(sandbox.port());
        s.send(tdsMessage(0x12, preloginPayload(0x03)));
        const auto reply = s.receiveMessage(5000);
        ASSERT_TRUE(reply);
        ASSERT_GE(reply->size(), 33u);
        EXPECT_EQ((*reply)[32], 0x01);
    }
    expectHealthy("bad requests after login");
}

TEST_F(SandboxHostileInput, RandomMutationsForAFewSeconds)
{
    const Bytes session =
        join({tdsMessage(0x12, preloginPayload()),
              tdsMessage(0x10, login7Payload("sa", sandbox.options().saPassword, "master"))});
    const std::string sql = "SELECT a.name, COUNT(*) FROM sys.databases a WHERE a.name LIKE N'm%' "
                            "GROUP BY a.name ORDER BY 1; USE [tempdb]; PRINT 'x'";
    const Bytes valid = join({session, tdsMessage(0x01, sqlBatchPayload(sql))});
    // Fixed by default; CORVANE_FUZZ_SEED and CORVANE_FUZZ_MS allow longer hunts by hand.
    const char* seedText = std::getenv("CORVANE_FUZZ_SEED");
    const char* msText = std::getenv("CORVANE_FUZZ_MS");
    const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : 20261224u;
    const int ms = msText ? std::atoi(msText) : 2500;
    std::mt19937 random(seed);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < until) {
        Bytes bytes = valid;
        switch (random() % 5) {
        case 0: // flip a few bytes
            for (int k = 0, n = 1 + int(random() % 8); k < n; ++k)
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            break;
        case 1: // cut short
            bytes.resize(random() % bytes.size());
            break;
        case 2: // duplicate a slice
        {
            const size_t at = random() % bytes.size();
            const size_t n = std::min<size_t>(random() % 64, bytes.size() - at);
            bytes.insert(bytes.begin() + long(at), bytes.begin() + long(at),
                         bytes.begin() + long(at + n));
            break;
        }
        case 3: // a logged-on session sending mangled SQL text to the engine
        {
            Bytes text = sqlBatchPayload(sql);
            for (int k = 0, n = 1 + int(random() % 6); k < n; ++k) {
                const size_t at = 22 + 2 * (random() % ((text.size() - 22) / 2));
                text[at] =
                    static_cast<uint8_t>(random() % 3 ? "'[](),;%N*\"-/"[random() % 14] : random());
                text[at + 1] = random() % 4 ? 0 : static_cast<uint8_t>(random());
            }
            bytes = join({session, tdsMessage(0x01, text)});
            break;
        }
        default: // mangle a length or offset field in the fixed LOGIN7 part
        {
            const size_t loginStart = tdsMessage(0x12, preloginPayload()).size() + 8;
            const size_t at = loginStart + 36 + 2 * (random() % 26);
            bytes[at] = static_cast<uint8_t>(random());
            bytes[at + 1] = static_cast<uint8_t>(random());
            break;
        }
        }
        RawSocket s(sandbox.port());
        s.send(bytes);
        s.receive(20);
        ++rounds;
    }
    EXPECT_GT(rounds, 20);
    expectHealthy(std::to_string(rounds) + " mutated sessions, seed " + std::to_string(seed));
}
