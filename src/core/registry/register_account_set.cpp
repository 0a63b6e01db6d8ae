#include "core/registry/register_account_set.h"

#include "core/registry/account_set_registry.h"
#include "core/registry/registry_table.h"
#include "core/server/server_error.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"

namespace corvane {

Outcome registerExistingDatabase(ServerSession& session, const QString& databaseName,
                                 const QString& accountSetName)
{
    const QString db = trimSpaces(databaseName);
    const QString zt = trimSpaces(accountSetName);
    if (zt.isEmpty())
        return Outcome::refusedWith(Refusal::AccountSetNameEmpty, texts::enterAccountSetName);
    if (db.isEmpty())
        return Outcome::refusedWith(Refusal::DatabaseNameEmpty, texts::enterDatabaseName);
    try {
        registerAccountSet(session, db, zt);
    } catch (const ServerError& error) {
        return Outcome::failure(error.error());
    }
    return Outcome::success({});
}

} // namespace corvane
