// sys.dm_exec_connections: one row per session that came over the network, with what its
// connection is made of (the server fills SessionContext::connection at login).
#include "engine/exec/messages.h"
#include "engine/exec/runtime.h"
#include "engine/exec/view_columns.h"

namespace sandbox::exec {
namespace {

using views::col;

} // namespace

Relation connectionsView(Runtime& rt)
{
    // SQL Server asks for VIEW SERVER STATE and refuses the whole view without it.
    if (!rt.ctx.session().sysadmin)
        throw messages::serverStatePermission();
    Relation r;
    // The documented types; the two varchar(48) addresses travel as nvarchar, like every
    // varchar of the sandbox.
    r.columns = {col("session_id", SqlType::Int, 0, true),
                 col("most_recent_session_id", SqlType::Int, 0, true),
                 col("connect_time", SqlType::DateTime, 0, false),
                 col("net_transport", SqlType::NVarChar, 40, false),
                 col("protocol_type", SqlType::NVarChar, 40, true),
                 col("protocol_version", SqlType::Int, 0, true),
                 col("endpoint_id", SqlType::Int, 0, true),
                 col("encrypt_option", SqlType::NVarChar, 40, false),
                 col("auth_scheme", SqlType::NVarChar, 40, false),
                 col("node_affinity", SqlType::SmallInt, 0, false),
                 col("net_packet_size", SqlType::Int, 0, true),
                 col("client_net_address", SqlType::NVarChar, 48, true),
                 col("client_tcp_port", SqlType::Int, 0, true),
                 col("local_net_address", SqlType::NVarChar, 48, true),
                 col("local_tcp_port", SqlType::Int, 0, true)};
    for (const auto& s : rt.ctx.sessions().snapshot()) {
        if (!s.connection)
            continue;
        const ConnectionFacts& c = *s.connection;
        const Value spid = int64_t{s.spid};
        // 4: the "TSQL Default TCP" endpoint every TCP connection comes through.
        r.rows.push_back({spid, spid, Value{s.connectTime}, std::string("TCP"), std::string("TSQL"),
                          int64_t{c.protocolVersion}, int64_t{4},
                          std::string(c.encrypted ? "TRUE" : "FALSE"), std::string("SQL"),
                          int64_t{0}, int64_t{c.packetSize}, c.clientAddress, int64_t{c.clientPort},
                          c.localAddress, int64_t{c.localPort}});
    }
    return r;
}

} // namespace sandbox::exec
