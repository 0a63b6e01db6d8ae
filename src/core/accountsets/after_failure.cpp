#include "core/accountsets/after_failure.h"

#include "core/registry/account_set_registry.h"
#include "core/registry/registry_table.h"
#include "core/server/server_error.h"
#include "core/session/server_session.h"

namespace corvane {

MadeState lookAgain(ServerSession& session, const QString& databaseName)
{
    if (!session.checkConnection())
        return MadeState::Unknown;
    try {
        if (!session.server()->catalog().findDatabase(databaseName))
            return MadeState::NotMade;
        return isRegistered(session, databaseName) ? MadeState::MadeAndRegistered
                                                   : MadeState::MadeNotRegistered;
    } catch (const ServerError&) {
        return MadeState::Unknown;
    }
}

Outcome outcomeAfterFailure(ServerSession& session, const QString& databaseName,
                            const ServerError& error, bool madeAnswered, const QString& successText)
{
    // The session's LastError is the first failure, not what the second look ran into.
    const Error first = session.lastFailure();
    const MadeState state = lookAgain(session, databaseName);
    session.setLastFailure(first);
    switch (state) {
    case MadeState::MadeAndRegistered:
        return Outcome::success(successText);
    case MadeState::MadeNotRegistered:
        return Outcome::failure(error.error(), true);
    case MadeState::NotMade:
        return Outcome::failure(error.error(), false);
    case MadeState::Unknown:
        break;
    }
    return Outcome::failure(error.error(), madeAnswered);
}

} // namespace corvane
