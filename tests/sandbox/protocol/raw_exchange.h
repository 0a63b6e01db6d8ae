#pragma once
// One request of a raw-client test and the tokens of its answer, with the checks every such
// test makes: an answer came, and every token of it decodes.

#include "raw_tds_client.h"

#include <gtest/gtest.h>

namespace corvane::testing {

inline std::vector<RawToken> exchange(RawSocket& socket, const Bytes& message, uint32_t tdsVersion)
{
    EXPECT_TRUE(socket.send(message));
    const auto reply = socket.receiveMessage(10000);
    EXPECT_TRUE(reply) << "an answer";
    if (!reply)
        return {};
    bool complete = false;
    auto tokens = decodeTokens(*reply, tdsVersion, complete);
    EXPECT_TRUE(complete) << "every token decodes";
    return tokens;
}

} // namespace corvane::testing
