#include "core/sequences/create_account_set.h"

#include "core/registry/account_set_registry.h"
#include "core/sequences/account_set_texts.h"
#include "core/sequences/database_lookup.h"
#include "core/server/blocking_runner.h"
#include "core/session/server_session.h"

#include <QFileInfo>

namespace corvane {

SequenceOutcome createAccountSet(ServerSession& session, const CreateAccountSetRequest& request,
                                 ProgressSink* progress)
{
    const QString accountSetName = request.accountSetName.trimmed();
    const QString databaseName = request.databaseName.trimmed();
    if (accountSetName.isEmpty())
        return SequenceOutcome::refusedWith(Refusal::AccountSetNameEmpty,
                                            texts::enterAccountSetName);
    if (databaseName.isEmpty())
        return SequenceOutcome::refusedWith(Refusal::DatabaseNameEmpty, texts::enterDatabaseName);
    // The server opens the template itself; this only catches a program directory
    // without it.
    if (!QFileInfo(request.templateFile).isFile())
        return SequenceOutcome::refusedWith(Refusal::TemplateMissing,
                                            texts::templateMissing(templateRelativeName()));

    return restoreAsNewAndRegister(session, databaseName, accountSetName, request.templateFile, 1,
                                   request.dataFolder, texts::databaseAlreadyExists(databaseName),
                                   progress);
}

} // namespace corvane
