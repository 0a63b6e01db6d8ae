#include "core/accountsets/create_account_set.h"

#include "core/accountsets/database_lookup.h"
#include "core/outcome/decisions.h"
#include "core/outcome/program_places.h"
#include "core/registry/account_set_registry.h"
#include "core/session/server_session.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"

#include <QFileInfo>

namespace corvane {

Outcome createAccountSet(ServerSession& session, const CreateAccountSetRequest& request,
                         Decisions& decisions, ProgressSink* progress, std::stop_token stop)
{
    // CheckConnection replaces the server object by a freshly connected one each time it runs:
    // the command checked before the dialog opened, the dialog on opening, and each click
    // checks again. Its result is not looked at beyond the tell.
    if (request.checkConnection && !session.checkConnection())
        decisions.connectionCheckFailed(session.serverName());

    const QString accountSetName = trimSpaces(request.accountSetName);
    const QString databaseName = trimSpaces(request.databaseName);
    if (accountSetName.isEmpty())
        return Outcome::refusedWith(Refusal::AccountSetNameEmpty, texts::enterAccountSetName);
    if (databaseName.isEmpty())
        return Outcome::refusedWith(Refusal::DatabaseNameEmpty, texts::enterDatabaseName);
    // The server opens the template itself; this only catches a program directory
    // without it, looked for on this machine's disk on purpose.
    if (!QFileInfo(request.templateFile.sameFileOnThisMachine()).isFile())
        return Outcome::refusedWith(Refusal::TemplateMissing,
                                    texts::templateMissing(ProgramPlaces::templateRelativeName()));

    return restoreAsNewAndRegister(session, databaseName, accountSetName, request.templateFile, 1,
                                   request.dataFolder, texts::databaseAlreadyExists(databaseName),
                                   progress, stop);
}

} // namespace corvane
