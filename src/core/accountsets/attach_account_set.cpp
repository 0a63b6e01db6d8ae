#include "core/accountsets/attach_account_set.h"

#include "core/outcome/path_check.h"

#include "core/accountsets/after_failure.h"
#include "core/accountsets/database_lookup.h"
#include "core/registry/account_set_registry.h"
#include "core/registry/registry_table.h"
#include "core/session/server_session.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"

namespace corvane {

namespace {

// One attach of the click: checks, header, attach, registration.
AttachOutcome attachOnce(ServerSession& session, const AttachAccountSetRequest& request,
                         const Clock& clock, ProgressSink* progress, std::stop_token stop)
{
    AttachOutcome result;
    const ServerPath dataFile = request.dataFile.spacesTrimmed();
    const ServerPath logFile = request.logFile.spacesTrimmed();
    const QString accountSetName = trimSpaces(request.accountSetName);
    const QString databaseName = trimSpaces(request.databaseName);
    const auto refuse = [&](Refusal reason, const QString& text) {
        result.outcome = Outcome::refusedWith(reason, text);
        return result;
    };
    if (dataFile.isEmpty())
        return refuse(Refusal::DataFileEmpty, texts::chooseDataFile);
    if (logFile.isEmpty())
        return refuse(Refusal::LogFileEmpty, texts::chooseLogFile);
    if (auto refused = refuseNulInPath(dataFile.text(), Refusal::DataFileHoldsNul,
                                       QStringLiteral("数据文件"))) {
        result.outcome = std::move(*refused);
        return result;
    }
    if (auto refused =
            refuseNulInPath(logFile.text(), Refusal::LogFileHoldsNul, QStringLiteral("日志文件"))) {
        result.outcome = std::move(*refused);
        return result;
    }
    if (accountSetName.isEmpty())
        return refuse(Refusal::AccountSetNameEmpty, texts::enterAccountSetName);
    if (databaseName.isEmpty())
        return refuse(Refusal::DatabaseNameEmpty, texts::enterDatabaseName);

    QString header; // empty while the failure can only be the database listing
    bool attached = false;
    bool sent = false;
    try {
        if (serverHasDatabase(session, databaseName))
            return refuse(Refusal::DatabaseExists, texts::databaseAlreadyExists(databaseName));
        if (!registryCanTakeRows(session))
            return refuse(Refusal::RegistryScriptMissing, texts::registryScriptMissing);
        header = attachLogHeader(session.serverName(), databaseName, clock());
        if (stop.stop_requested()) {
            result.outcome = Outcome::stoppedBeforeEnd();
            return result;
        }
        sent = true;
        ManagementServer* server = session.server();
        const QString attachText =
            request.rebuildLog
                ? server->databases().attachDatabaseRebuildingLog(databaseName, dataFile, progress)
                : server->databases().attachDatabase(databaseName, dataFile, logFile, progress);
        attached = true;
        registerAccountSet(session, databaseName, accountSetName);
        const QString success = texts::attachSucceeded(databaseName);
        result.outcome = Outcome::success(success);
        result.executionLog =
            success + texts::crLf + attachText + texts::crLf + texts::crLf + header;
    } catch (const ServerError& error) {
        const QString success = texts::attachSucceeded(databaseName);
        result.outcome = sent ? outcomeAfterFailure(session, databaseName, error, attached, success)
                              : Outcome::failure(error.error());
        if (result.outcome.succeeded()) {
            // The answer was lost, the work was done: the log says what the server has now.
            result.executionLog = success + texts::crLf + texts::crLf + header;
        } else {
            result.outcome.message = texts::attachFailed(request.databaseName);
            result.executionLog = serverAnswerLines(error.error());
            if (result.outcome.serverChanged)
                result.executionLog += texts::madeNotRegistered(databaseName) + texts::crLf;
            result.executionLog += header;
            result.logFileUnopenable = !attached && !request.rebuildLog &&
                                       !result.outcome.serverChanged &&
                                       serverCouldNotOpen(error.error(), logFile) &&
                                       !serverCouldNotOpen(error.error(), dataFile);
        }
    }
    result.logReplaced = true;
    return result;
}

} // namespace

AttachOutcome attachAccountSet(ServerSession& session, const AttachAccountSetRequest& request,
                               AttachDecisions& decisions, const Clock& clock,
                               ProgressSink* progress, std::stop_token stop)
{
    AttachOutcome first = attachOnce(session, request, clock, progress, stop);
    if (!first.outcome.failed() || !first.logFileUnopenable)
        return first;
    if (!decisions.rebuildLog(request.logFile.spacesTrimmed(), first))
        return first;
    AttachAccountSetRequest dataFileAlone = request;
    dataFileAlone.rebuildLog = true;
    return attachOnce(session, dataFileAlone, clock, progress, stop);
}

} // namespace corvane
