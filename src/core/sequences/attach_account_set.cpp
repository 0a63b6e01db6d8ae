#include "core/sequences/attach_account_set.h"

#include "core/registry/account_set_registry.h"
#include "core/sequences/account_set_texts.h"
#include "core/sequences/database_lookup.h"
#include "core/sequences/sequence_clock_text.h"
#include "core/server/blocking_runner.h"
#include "core/session/server_session.h"

namespace corvane {

QString attachLogHeader(const QString& serverName, const QString& databaseName,
                        const QDateTime& when)
{
    // Built newest line first, as the dialog always did: each line goes in front.
    QString header = QStringLiteral("当前时间:") + localDateTimeText(when) + texts::crLf;
    header = QStringLiteral("服务器:") + serverName + QStringLiteral("     绑定数据库:") +
             databaseName + texts::crLf + header;
    return texts::reportStart + texts::crLf + header;
}

AttachOutcome attachAccountSet(ServerSession& session, const AttachAccountSetRequest& request,
                               const SequenceClock& clock, ProgressSink* progress)
{
    AttachOutcome result;
    const QString dataFile = request.dataFile.trimmed();
    const QString logFile = request.logFile.trimmed();
    const QString accountSetName = request.accountSetName.trimmed();
    const QString databaseName = request.databaseName.trimmed();
    const auto refuse = [&](Refusal reason, const QString& text) {
        result.outcome = SequenceOutcome::refusedWith(reason, text);
        return result;
    };
    if (dataFile.isEmpty())
        return refuse(Refusal::DataFileEmpty, texts::chooseDataFile);
    if (logFile.isEmpty())
        return refuse(Refusal::LogFileEmpty, texts::chooseLogFile);
    if (accountSetName.isEmpty())
        return refuse(Refusal::AccountSetNameEmpty, texts::enterAccountSetName);
    if (databaseName.isEmpty())
        return refuse(Refusal::DatabaseNameEmpty, texts::enterDatabaseName);

    QString header; // empty while the failure can only be the database listing
    bool attached = false;
    try {
        if (serverHasDatabase(session, databaseName))
            return refuse(Refusal::DatabaseExists, texts::databaseAlreadyExists(databaseName));
        header = attachLogHeader(session.serverName(), databaseName, clock());
        ManagementServer* server = session.server();
        const QString attachText = runBlocking(
            [&] { return server->attachDatabase(databaseName, dataFile, logFile, progress); });
        attached = true;
        registerAccountSet(session, databaseName, accountSetName);
        const QString success = texts::attachSucceeded(databaseName);
        result.outcome = SequenceOutcome::success(success);
        result.executionLog =
            success + texts::crLf + attachText + texts::crLf + texts::crLf + header;
    } catch (const ServerError& error) {
        result.outcome = SequenceOutcome::failure(error, attached);
        result.outcome.message = texts::attachFailed(request.databaseName);
        result.executionLog = error.lastErrorText() + texts::crLf + header;
    }
    result.logReplaced = true;
    return result;
}

} // namespace corvane
