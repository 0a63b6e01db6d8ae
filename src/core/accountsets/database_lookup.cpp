#include "core/accountsets/database_lookup.h"

#include "core/session/server_session.h"

namespace corvane {

bool serverHasDatabase(ServerSession& session, const QString& name)
{
    return session.server()->catalog().findDatabase(name).has_value();
}

} // namespace corvane
