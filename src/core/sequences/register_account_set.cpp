#include "core/sequences/register_account_set.h"

#include "core/registry/account_set_registry.h"
#include "core/sequences/account_set_texts.h"

namespace corvane {

SequenceOutcome registerExistingDatabase(ServerSession& session, const QString& databaseName,
                                         const QString& accountSetName)
{
    const QString db = databaseName.trimmed();
    const QString zt = accountSetName.trimmed();
    if (zt.isEmpty())
        return SequenceOutcome::refusedWith(Refusal::AccountSetNameEmpty,
                                            texts::enterAccountSetName);
    if (db.isEmpty())
        return SequenceOutcome::refusedWith(Refusal::DatabaseNameEmpty, texts::enterDatabaseName);
    try {
        registerAccountSet(session, db, zt);
    } catch (const ServerError& error) {
        return SequenceOutcome::failure(error);
    }
    return SequenceOutcome::success({});
}

} // namespace corvane
