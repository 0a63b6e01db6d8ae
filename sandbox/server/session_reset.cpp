// RESETCONNECTION, as connection pools send it on the first request of a reused connection.
#include "server/connection.h"

#include "protocol/message_reader.h"
#include "protocol/tds_version.h"

namespace sandbox {

void Connection::resetIfAsked(const tds::ClientMessage& message)
{
    const bool reset = message.firstStatus & tds::StatusResetConnection;
    // RESETCONNECTIONSKIPTRAN exists from TDS 7.3 on; before it the bit means nothing.
    const bool skipTran =
        (message.firstStatus & tds::StatusResetConnectionSkipTran) && m_tdsVersion >= tds::Tds73A;
    if (reset && skipTran)
        throw tds::ProtocolError("RESETCONNECTION and RESETCONNECTIONSKIPTRAN together");
    if (!reset && !skipTran)
        return;
    // The engine keeps no transaction state (every statement commits on its own), so the two
    // differ in nothing else here.
    m_context.engine.resetSession(m_session, m_loginDatabase);
    m_resetPending = true;
}

void Connection::acknowledgeResetIn(TdsResultSink& sink)
{
    if (!m_resetPending)
        return;
    sink.acknowledgeReset();
    m_resetPending = false;
}

} // namespace sandbox
