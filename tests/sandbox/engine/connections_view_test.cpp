// sys.dm_exec_connections from the engine's side: SQL Server's column types, one row per
// session that came over the network with the facts the server gave it, none for sessions
// without a connection, and 297 without VIEW SERVER STATE.
#include "engine_bed.h"

namespace sandbox::testing {
namespace {

class ConnectionsView : public EngineFixture
{
};

TEST_F(ConnectionsView, ColumnsRowsAndPermission)
{
    // The bed's own sessions have no connection: no rows, but the columns all the same.
    const Recorded empty = runOk("SELECT * FROM sys.dm_exec_connections");
    const ResultSet& none = empty.result();
    EXPECT_TRUE(none.rows.empty());
    struct Expected
    {
        const char* name;
        SqlType type;
        int maxLength;
        bool nullable;
    } columns[] = {
        {"session_id", SqlType::Int, 0, true},
        {"most_recent_session_id", SqlType::Int, 0, true},
        {"connect_time", SqlType::DateTime, 0, false},
        {"net_transport", SqlType::NVarChar, 40, false},
        {"protocol_type", SqlType::NVarChar, 40, true},
        {"protocol_version", SqlType::Int, 0, true},
        {"endpoint_id", SqlType::Int, 0, true},
        {"encrypt_option", SqlType::NVarChar, 40, false},
        {"auth_scheme", SqlType::NVarChar, 40, false},
        {"node_affinity", SqlType::SmallInt, 0, false},
        {"net_packet_size", SqlType::Int, 0, true},
        {"client_net_address", SqlType::NVarChar, 48, true},
        {"client_tcp_port", SqlType::Int, 0, true},
        {"local_net_address", SqlType::NVarChar, 48, true},
        {"local_tcp_port", SqlType::Int, 0, true},
    };
    ASSERT_EQ(none.columns.size(), std::size(columns));
    for (size_t i = 0; i < std::size(columns); ++i) {
        EXPECT_EQ(none.columns[i].name, columns[i].name);
        EXPECT_EQ(none.columns[i].type, columns[i].type) << columns[i].name;
        EXPECT_EQ(none.columns[i].maxLength, columns[i].maxLength) << columns[i].name;
        EXPECT_EQ(none.columns[i].nullable, columns[i].nullable) << columns[i].name;
    }

    SessionContext& remote = newSession("clerk", false);
    ConnectionFacts facts;
    facts.connectTime = std::chrono::system_clock::now();
    facts.protocolVersion = 0x73000003;
    facts.encrypted = true;
    facts.packetSize = 8192;
    facts.clientAddress = "127.0.0.1";
    facts.clientPort = 40000;
    facts.localAddress = "127.0.0.1";
    facts.localPort = 1433;
    remote.connection = facts;
    engine().sessionOpened(remote);
    const Recorded one = runOk("SELECT session_id, protocol_version, encrypt_option, "
                               "net_packet_size, client_tcp_port, local_tcp_port, net_transport "
                               "FROM sys.dm_exec_connections");
    const ResultSet& r = one.result();
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.integer(0, "session_id"), remote.spid);
    EXPECT_EQ(r.integer(0, "protocol_version"), 0x73000003);
    EXPECT_EQ(r.text(0, "encrypt_option"), "TRUE");
    EXPECT_EQ(r.integer(0, "net_packet_size"), 8192);
    EXPECT_EQ(r.integer(0, "client_tcp_port"), 40000);
    EXPECT_EQ(r.integer(0, "local_tcp_port"), 1433);
    EXPECT_EQ(r.text(0, "net_transport"), "TCP");

    const Recorded refused = run(remote, "SELECT session_id FROM sys.dm_exec_connections");
    EXPECT_EQ(refused.errors(), std::vector<int32_t>{297});

    engine().sessionClosed(remote.spid);
    EXPECT_TRUE(runOk("SELECT * FROM sys.dm_exec_connections").result().rows.empty());
}

} // namespace
} // namespace sandbox::testing
