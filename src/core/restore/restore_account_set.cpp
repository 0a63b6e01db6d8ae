#include "core/restore/restore_account_set.h"

#include "core/outcome/path_check.h"

#include "core/accountsets/database_lookup.h"
#include "core/backup/backup_contents.h"
#include "core/registry/account_set_registry.h"
#include "core/restore/restore_relocation.h"
#include "core/session/server_session.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"

#include <QFileInfo>

namespace corvane {

namespace {

constexpr int lastSystemDatabaseId = 4; // master, tempdb, model, msdb
constexpr int exclusiveAccessRefused = 3101;

// After a restore between SINGLE_USER and MULTI_USER failed, the database must not stay
// single-user: its next client would take the one place.
void ensureMultiUser(ServerSession& session, const QString& database)
{
    const Error first = session.lastFailure();
    if (!session.server()->isConnected() && !session.checkConnection()) {
        session.setLastFailure(first);
        return;
    }
    try {
        const QString access = session.server()->databases().userAccess(database);
        if (!access.isEmpty() && access != QStringLiteral("MULTI_USER"))
            session.server()->databases().setMultiUser(database);
    } catch (const ServerError&) {
        // The restore's own failure is what the operator hears about.
    }
    session.setLastFailure(first);
}

std::optional<Outcome> otherDatabaseRefusal(const BackupSetHeader& set,
                                            const QString& requiredDatabase)
{
    if (requiredDatabase.isEmpty() ||
        set.databaseName.compare(requiredDatabase, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return Outcome::refusedWith(Refusal::OtherDatabase, texts::backupSetOfOtherDatabase(
                                                            set.databaseName, requiredDatabase));
}

} // namespace

bool isOrdinaryFileOnThisMachine(const QString& localPath)
{
    if (localPath.isEmpty())
        return false;
    const QFileInfo info(localPath);
    return info.exists() && info.isFile() && !info.isHidden();
}

BackupSetCheck checkBackupSet(ServerSession& session, const ServerPath& backupFile,
                              BackupSetNumber set, std::stop_token stop)
{
    BackupSetCheck check;
    const int wanted = set.value();
    try {
        const ManagementServer::CancelOnStop cancel(*session.server(), stop);
        for (const BackupSetHeader& set :
             session.server()->backups().restoreHeaderOnly(backupFile)) {
            if (set.position == wanted) {
                check.set = set;
                return check;
            }
        }
        check.outcome = Outcome::refusedWith(Refusal::BackupSetMissing,
                                             texts::backupSetMissing(backupFile.text(), wanted));
    } catch (const ServerError& error) {
        check.outcome = stop.stop_requested()
                            ? Outcome::stoppedBeforeEnd()
                            : Outcome::failure(readableError(error.error(), backupFile));
    }
    return check;
}

RestoreOverCheck checkRestoreOver(ServerSession& session, const RestoreOverRequest& request,
                                  std::stop_token stop)
{
    RestoreOverCheck check;
    // The server reads the file on its own machine; the log page looks on this one on purpose.
    if (request.fileOnThisMachine &&
        !isOrdinaryFileOnThisMachine(request.backupFile.sameFileOnThisMachine())) {
        check.outcome =
            Outcome::refusedWith(Refusal::BackupFileNotOnThisMachine,
                                 texts::backupFileNotOnThisMachine(request.backupFile.text()));
        return check;
    }
    if (trimSpaces(request.databaseName).isEmpty()) {
        check.outcome =
            Outcome::refusedWith(Refusal::AccountSetNotChosen, texts::chooseAccountSetToRestore);
        return check;
    }
    if (request.backupFile.spacesTrimmed().isEmpty()) {
        check.outcome = Outcome::refusedWith(Refusal::BackupFileEmpty, texts::chooseBackupFile);
        return check;
    }
    if (auto refused = refuseNulInPath(request.backupFile.text(), Refusal::BackupFileHoldsNul,
                                       QStringLiteral("备份文件"))) {
        check.outcome = std::move(*refused);
        return check;
    }
    try {
        ManagementServer* server = session.server();
        const std::optional<QString> spelled = server->catalog().findDatabase(request.databaseName);
        if (!spelled) {
            check.outcome = Outcome::refusedWith(
                Refusal::TargetMissing, texts::restoreTargetMissing(request.accountSetName));
            return check;
        }
        check.database = *spelled;
        const std::optional<int> id = server->catalog().databaseId(check.database);
        if (id && *id <= lastSystemDatabaseId) {
            check.outcome = Outcome::refusedWith(Refusal::SystemDatabase,
                                                 texts::systemDatabaseNotATarget(check.database));
            return check;
        }
    } catch (const ServerError& error) {
        check.outcome = Outcome::failure(error.error());
        return check;
    }
    BackupSetCheck set = checkBackupSet(session, request.backupFile, request.setNumber, stop);
    check.outcome = std::move(set.outcome);
    check.set = std::move(set.set);
    if (!check.outcome.succeeded())
        return check;
    if (std::optional<Outcome> refused =
            otherDatabaseRefusal(check.set, request.requiredDatabase)) {
        check.outcome = std::move(*refused);
        return check;
    }
    check.otherDatabase = check.set.databaseName.compare(check.database, Qt::CaseInsensitive) != 0;
    return check;
}

RestoreOverOutcome runRestoreOver(ServerSession& session, const RestoreOverCheck& check,
                                  const RestoreOverRequest& request, ProgressSink* progress,
                                  std::stop_token stop)
{
    RestoreOverOutcome result;
    bool sent = false;
    QString serverClock;
    RestoreRequest restore;
    try {
        ManagementServer* server = session.server();
        restore.database = check.database;
        restore.backupFile = request.backupFile;
        restore.fileNumber = check.set.position;
        restore.replace = true;
        restore.closeOtherConnections = request.closeOtherConnections;
        {
            // Only these reads may end half-way on a stop; the restore itself never does.
            const ManagementServer::CancelOnStop cancel(*server, stop);
            // Without MOVE the server would put the files where the backup's database had them.
            const std::vector<BackupFileEntry> backupFiles =
                server->backups().restoreFileListOnly(request.backupFile, restore.fileNumber);
            const std::vector<DatabaseFile> targetFiles =
                server->databases().databaseFiles(check.database);
            restore.relocations = relocateOntoTarget(check.database, backupFiles, targetFiles);
        }
        // A restore over a database is never ended half-way: the last chance to stop is here.
        if (stop.stop_requested()) {
            result.outcome = Outcome::stoppedBeforeEnd();
            return result;
        }
        // The server's own clock: after a lost answer its history is read from here on.
        serverClock = server->restoreHistory().serverClock();
        sent = true;
        ServerMessages messages = server->backups().restoreDatabase(restore, progress);
        result.relocations = restore.relocations;
        result.outcome = Outcome::success(texts::restoredOverAccountSet(request.accountSetName));
        result.outcome.messages = std::move(messages);
        result.restored = RestoreVerdict::Restored;
    } catch (const ServerError& error) {
        result.outcome = !sent && stop.stop_requested() ? Outcome::stoppedBeforeEnd()
                                                        : Outcome::failure(error.error());
        if (sent && request.closeOtherConnections)
            ensureMultiUser(session, check.database);
        if (sent) {
            const RestoreFinding finding =
                lookAfterFailedRestore(session, check.database, serverClock, error.error());
            result.restored = finding.verdict;
            result.found = finding.found;
            if (finding.verdict == RestoreVerdict::Restored) {
                result.outcome =
                    Outcome::success(texts::restoredOverAccountSet(request.accountSetName));
                result.relocations = restore.relocations;
                return result;
            }
            if (finding.verdict == RestoreVerdict::Unknown)
                result.outcome.serverChanged = true; // it may have been replaced
        }
        result.relocations.clear();
    }
    return result;
}

bool isDatabaseInUse(const Outcome& outcome)
{
    return outcome.failed() && outcome.error && outcome.error->number == exclusiveAccessRefused;
}

SessionsInTheWay sessionsInTheWay(ServerSession& session, const QString& database)
{
    SessionsInTheWay found;
    try {
        found.sessions = session.server()->databases().databaseSessions(database);
        found.allVisible = session.server()->databases().canViewServerState();
    } catch (const ServerError& error) {
        found.listing = Outcome::failure(error.error());
    }
    return found;
}

QStringList sessionsInTheWayLines(const SessionsInTheWay& found)
{
    if (found.listing.failed())
        return {QStringLiteral("无法列出连接: ") + errorText(found.listing)};
    if (found.sessions.empty())
        return {found.allVisible
                    ? QStringLiteral("现在已经没有其他连接 (它们可能刚刚断开), 可以直接再试。")
                    : QStringLiteral("看不到是哪些连接 (当前登录名没有 VIEW SERVER STATE 权限)。")};
    QStringList lines;
    for (const DatabaseSession& s : found.sessions)
        lines.append(
            QStringLiteral("会话 %1: 主机 %2, 程序 %3, 登录名 %4")
                .arg(QString::number(s.sessionId), s.hostName, s.programName, s.loginName));
    return lines;
}

std::optional<Outcome> checkRestoreAsNewInput(const RestoreAsNewRequest& request)
{
    if (trimSpaces(request.accountSetName).isEmpty())
        return Outcome::refusedWith(Refusal::AccountSetNameEmpty, texts::enterNewAccountSetName);
    if (trimSpaces(request.databaseName).isEmpty())
        return Outcome::refusedWith(Refusal::DatabaseNameEmpty, texts::enterNewDatabaseName);
    // As in checkRestoreOver: this machine's disk on purpose.
    if (request.fileOnThisMachine &&
        !isOrdinaryFileOnThisMachine(request.backupFile.sameFileOnThisMachine()))
        return Outcome::refusedWith(Refusal::BackupFileNotOnThisMachine,
                                    texts::backupFileNotOnThisMachine(request.backupFile.text()));
    if (request.backupFile.spacesTrimmed().isEmpty())
        return Outcome::refusedWith(Refusal::BackupFileEmpty, texts::chooseBackupFile);
    return refuseNulInPath(request.backupFile.text(), Refusal::BackupFileHoldsNul,
                           QStringLiteral("备份文件"));
}

BackupSetCheck checkRestoreAsNew(ServerSession& session, const RestoreAsNewRequest& request,
                                 std::stop_token stop)
{
    BackupSetCheck check;
    if (std::optional<Outcome> refused = checkRestoreAsNewInput(request)) {
        check.outcome = std::move(*refused);
        return check;
    }
    const QString name = trimSpaces(request.databaseName);
    try {
        if (serverHasDatabase(session, name)) {
            check.outcome =
                Outcome::refusedWith(Refusal::DatabaseExists, texts::newDatabaseNameTaken(name));
            return check;
        }
    } catch (const ServerError& error) {
        check.outcome = Outcome::failure(error.error());
        return check;
    }
    check = checkBackupSet(session, request.backupFile, request.setNumber, stop);
    if (check.outcome.succeeded()) {
        if (std::optional<Outcome> refused =
                otherDatabaseRefusal(check.set, request.requiredDatabase))
            check.outcome = std::move(*refused);
    }
    return check;
}

Outcome runRestoreAsNew(ServerSession& session, const RestoreAsNewRequest& request,
                        ProgressSink* progress, std::stop_token stop)
{
    if (std::optional<Outcome> refused = checkRestoreAsNewInput(request))
        return *refused;
    const QString databaseName = trimSpaces(request.databaseName);
    return restoreAsNewAndRegister(session, databaseName, trimSpaces(request.accountSetName),
                                   request.backupFile, request.setNumber.value(),
                                   request.dataFolder, texts::newDatabaseNameTaken(databaseName),
                                   progress, stop, NewDatabaseFiles::FromBackupSet);
}

} // namespace corvane
