#include "core/backup/backup_account_set.h"

#include "core/outcome/path_check.h"

#include "core/backup/backup_decisions.h"
#include "core/backup/backup_texts.h"
#include "core/backup/new_backup_set.h"
#include "core/backuplog/backup_log_store.h"
#include "core/server/server_error.h"
#include "core/session/server_session.h"
#include "core/text/trim_spaces.h"

#include <algorithm>

namespace corvane {
namespace {

constexpr int cannotOpenBackupDevice = 3201;

// The file's sets before the backup; nothing when the file is not there yet. std::nullopt when
// the file could not be read for another reason: then the newest set after is taken as ours.
std::optional<std::vector<BackupSetHeader>> setsBefore(ManagementServer& server,
                                                       const ServerPath& file, std::stop_token stop)
{
    try {
        // A stop here leaves the backup below to fail at once: nothing is written.
        const ManagementServer::CancelOnStop cancel(server, stop);
        return server.backups().restoreHeaderOnly(file);
    } catch (const ServerError& error) {
        if (error.number() == cannotOpenBackupDevice)
            return std::vector<BackupSetHeader>{};
        return std::nullopt;
    }
}

Error noSetError(const BackupRequest& request)
{
    return Error{
        QStringLiteral("备份文件 %1 中找不到数据库 %2 新写入的备份集 (可能有其他备份同时写入"
                       "这个文件), 没有写入备份日志")
            .arg(request.backupFile().text(), request.databaseName),
        0};
}

// The backup's answer was lost with the connection and no new set showed in the file while it
// was looked for: it may have been written, may still be running, or may never have run.
Error unknownResultError(const BackupRequest& request, const Error& lost, bool reconnected)
{
    const QString looked =
        reconnected
            ? QStringLiteral("重新连接后在备份文件 %1 中没有找到数据库 %2 新写入的备份集 "
                             "(备份可能仍在服务器上进行)")
                  .arg(request.backupFile().text(), request.databaseName)
            : QStringLiteral("无法重新连接服务器查看备份文件 %1").arg(request.backupFile().text());
    return Error{QStringLiteral("与服务器的连接在备份时中断, 备份是否完成未知: ") + looked +
                     QStringLiteral(", 没有写入备份日志。请查看备份文件的内容。\r\n") +
                     lost.description,
                 lost.number};
}

BackupOutcome failedAfterBackup(BackupOutcome result, Error error)
{
    result.outcome = Outcome::failure(std::move(error), true);
    return result;
}

BackupOutcome endedWith(Outcome outcome)
{
    BackupOutcome result;
    result.outcome = std::move(outcome);
    return result;
}

} // namespace

ServerPath BackupRequest::backupFile() const
{
    return folder.spacesTrimmed().followedBy(trimSpaces(fileName));
}

std::optional<Outcome> checkBackupRequest(const BackupRequest& request)
{
    if (trimSpaces(request.accountSetName).isEmpty())
        return Outcome::refusedWith(Refusal::AccountSetNotChosen, texts::chooseAccountSetToBackUp);
    if (request.folder.spacesTrimmed().isEmpty())
        return Outcome::refusedWith(Refusal::BackupFolderEmpty, texts::chooseBackupFolder);
    if (trimSpaces(request.fileName).isEmpty())
        return Outcome::refusedWith(Refusal::BackupFileNameEmpty, texts::enterBackupFileName);
    if (auto refused = refuseNulInPath(request.folder.text(), Refusal::BackupFolderHoldsNul,
                                       QStringLiteral("存放路径")))
        return refused;
    return refuseNulInPath(request.fileName, Refusal::BackupFileNameHoldsNul,
                           QStringLiteral("文件名"));
}

BackupOutcome backupAccountSet(ServerSession& session, const BackupRequest& request,
                               const BackupLogStore& log, BackupDecisions& decisions,
                               ProgressSink* progress, const Clock& clock, std::stop_token stop)
{
    if (std::optional<Outcome> refusal = checkBackupRequest(request))
        return endedWith(std::move(*refusal));
    // An unusable log is found before the server's work, while the person can still decide.
    if (const Outcome logCheck = log.checkCanTakeRows(); logCheck.error) {
        if (!decisions.backUpWithUnusableLog(*logCheck.error))
            return endedWith(Outcome::refusedWith(Refusal::Declined, {}));
    }
    // Every server command works on a fresh connection: the dialog's command checked the
    // connection when it opened the dialog, and each backup from the open dialog makes a fresh one
    // again. A failure is told and the backup goes on; it then fails on the server.
    if (request.checkConnection && !session.checkConnection())
        decisions.connectionCheckFailed(session.serverName());
    return backUpAndLog(session, request, log, progress, clock, stop);
}

BackupOutcome backUpAndLog(ServerSession& session, const BackupRequest& request,
                           const BackupLogStore& log, ProgressSink* progress, const Clock& clock,
                           std::stop_token stop)
{
    if (std::optional<Outcome> refusal = checkBackupRequest(request))
        return endedWith(std::move(*refusal));
    BackupOutcome result;
    const ServerPath backupFile = request.backupFile();
    result.entry.filePath = backupFile.text(); // the log keeps the text
    result.entry.accountSetName = request.accountSetName;
    result.entry.databaseName = request.databaseName;
    result.entry.operatorName = session.loginName();

    ManagementServer* server = session.server();
    if (!server) {
        result.outcome = Outcome::failure(Error{QStringLiteral("没有服务器连接"), 0});
        return result;
    }
    if (stop.stop_requested()) {
        result.outcome = Outcome::stoppedBeforeEnd();
        return result;
    }

    const std::optional<std::vector<BackupSetHeader>> before =
        setsBefore(*server, backupFile, stop);
    std::optional<std::vector<BackupSetHeader>> setsAfterLostAnswer;
    try {
        const ManagementServer::CancelOnStop cancel(*server, stop);
        result.outcome.messages = server->backups().backupDatabase(
            request.databaseName, backupFile, progress,
            {.checksum = session.settings().backupChecksum, .copyOnly = request.copyOnly});
    } catch (const ServerError& error) {
        if (stop.stop_requested() || server->isConnected()) {
            result.outcome = stop.stop_requested() ? Outcome::stoppedBeforeEnd()
                                                   : Outcome::failure(error.error());
            return result;
        }
        // The connection broke before the answer: the set may be in the file all the same.
        result.answerLost = true;
        SetAfterLostAnswer look = lookForSetAfterLostAnswer(
            session, backupFile, before, request.databaseName, request.lostAnswerWait, stop);
        server = session.server(); // a new connection is a new server object
        if (look.position == 0) {
            result.madeUnknown = true;
            result.outcome =
                Outcome::failure(unknownResultError(request, error.error(), look.reconnected));
            return result;
        }
        setsAfterLostAnswer = std::move(look.after);
    }

    // From here the set is in the file: no stop, so that the log names it.
    std::vector<BackupSetHeader> sets;
    if (setsAfterLostAnswer) {
        sets = std::move(*setsAfterLostAnswer);
    } else {
        try {
            sets = server->backups().restoreHeaderOnly(backupFile);
        } catch (const ServerError& error) {
            return failedAfterBackup(std::move(result), error.error());
        }
    }
    result.entry.position = newSetOf(before, sets, request.databaseName);
    if (result.entry.position == 0)
        return failedAfterBackup(std::move(result), noSetError(request));

    result.entry.setDateTime(clock ? clock() : QDateTime::currentDateTime());
    if (Outcome logged = log.appendBackupLogEntry(result.entry, &result.entry.id); logged.error)
        return failedAfterBackup(std::move(result), std::move(*logged.error));
    result.outcome.kind = OutcomeKind::Succeeded;
    result.outcome.message = backupSucceededText(request.accountSetName);
    if (!request.verify)
        return result;

    BackupVerification verification;
    const auto ours = std::find_if(sets.begin(), sets.end(), [&](const BackupSetHeader& set) {
        return set.position == result.entry.position;
    });
    verification.withChecksums = ours != sets.end() && ours->hasBackupChecksums;
    try {
        const ManagementServer::CancelOnStop cancel(*server, stop);
        server->backups().restoreVerifyOnly(backupFile, result.entry.position,
                                            verification.withChecksums);
        verification.verified = true;
    } catch (const ServerError& error) {
        verification.failure =
            stop.stop_requested() ? QStringLiteral("校验已中止") : errorText(error.error());
    }
    result.verification = verification;
    if (verification.verified) {
        result.outcome.message = backupVerifiedText(request.accountSetName, verification);
        return result;
    }
    return failedAfterBackup(
        std::move(result),
        Error{backupNotVerifiedText(request.accountSetName, verification.failure), 0});
}

QString backupVerifiedText(const QString& accountSetName, const BackupVerification& verification)
{
    return backupSucceededText(accountSetName) + QStringLiteral("\r\n") +
           (verification.withChecksums
                ? QStringLiteral("备份文件已校验: 备份集完整可读, 校验和无误。")
                : QStringLiteral("备份文件已校验: 备份集完整可读 (这个备份集不带校验和, "
                                 "校验时没有核对校验和)。"));
}

QString backupNotVerifiedText(const QString& accountSetName, const QString& reason)
{
    return QStringLiteral("账套 ") + accountSetName +
           QStringLiteral(" 已备份并记入备份日志, 但备份文件没有通过校验:\r\n") + reason;
}

QString backupSucceededText(const QString& accountSetName)
{
    return QStringLiteral("备份账套 ") + accountSetName + QStringLiteral(" 成功!");
}

} // namespace corvane
