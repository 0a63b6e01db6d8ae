#include "core/backup/prove_backup.h"

#include "core/outcome/path_check.h"

#include "core/backup/backup_contents.h"
#include "core/server/management_server.h"
#include "core/server/server_error.h"
#include "core/session/server_session.h"
#include "core/text/file_name_part.h"
#include "core/text/product_texts.h"
#include "core/text/server_path.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>

#include <algorithm>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace corvane {

namespace {

const QString timeFormat = QStringLiteral("yyyyMMddHHmmss");

bool processRunning(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

// The default folders, or where master's files are on servers that do not say.
DefaultFolders targetFolders(ManagementServer& server)
{
    DefaultFolders folders = server.catalog().defaultFolders();
    if (folders.data.isEmpty() || folders.log.isEmpty()) {
        for (const DatabaseFile& file :
             server.databases().databaseFiles(QStringLiteral("master"))) {
            ServerPath& folder = file.type == QLatin1Char('L') ? folders.log : folders.data;
            if (folder.isEmpty())
                folder = file.physicalName.folder();
        }
    }
    folders.data = folders.data.withTrailingSeparator();
    folders.log = folders.log.withTrailingSeparator();
    return folders;
}

std::optional<Error> spaceProblem(ManagementServer& server,
                                  const std::vector<BackupFileEntry>& files,
                                  const DefaultFolders& folders)
{
    qint64 data = 0;
    qint64 log = 0;
    for (const BackupFileEntry& file : files)
        (file.type == QLatin1Char('L') ? log : data) += file.size;
    const std::optional<VolumeSpace> dataVolume = server.catalog().volumeOfFolder(folders.data, 1);
    const std::optional<VolumeSpace> logVolume = server.catalog().volumeOfFolder(folders.log, 2);
    std::vector<std::pair<VolumeSpace, qint64>> needs;
    if (dataVolume && logVolume && dataVolume->mountPoint == logVolume->mountPoint) {
        needs.push_back({*dataVolume, data + log});
    } else {
        if (dataVolume)
            needs.push_back({*dataVolume, data});
        if (logVolume)
            needs.push_back({*logVolume, log});
    }
    for (const auto& [volume, bytes] : needs)
        if (bytes > volume.availableBytes)
            return Error{QStringLiteral("服务器的磁盘 %1 空间不够测试恢复: 需要 %2 字节, 只有 "
                                        "%3 字节可用")
                             .arg(volume.mountPoint)
                             .arg(bytes)
                             .arg(volume.availableBytes),
                         0};
    return std::nullopt;
}

ProveOutcome failed(ProveOutcome result, Error error)
{
    result.outcome = Outcome::failure(std::move(error));
    return result;
}

// After a failed DROP (or the look before it): whether the database is gone all the same, as
// when the DROP ran but its answer was lost. A lost connection is made again first; the
// session's LastError stays the first failure.
bool goneOnSecondLook(ServerSession& session, const QString& database)
{
    const Error first = session.lastFailure();
    bool gone = false;
    if (session.server()->isConnected() || session.checkConnection()) {
        try {
            gone = !session.server()->catalog().findDatabase(database).has_value();
        } catch (const ServerError&) {
            gone = false;
        }
    }
    session.setLastFailure(first);
    return gone;
}

// A DROP the server carried out leaves nothing to look for again.
void dropIfThere(ServerSession& session, ProveOutcome& result)
{
    try {
        ManagementServer& server = *session.server();
        if (server.catalog().findDatabase(result.tempDatabase))
            server.databases().dropDatabase(result.tempDatabase);
        result.dropped = true;
    } catch (const ServerError&) {
        result.dropped = goneOnSecondLook(session, result.tempDatabase);
    }
}

} // namespace

QString proveDatabaseName(const QString& host, qint64 processId, const QDateTime& now)
{
    return kProvePrefix + fileNamePart(host) + QLatin1Char('_') + QString::number(processId) +
           QLatin1Char('_') + now.toString(timeFormat);
}

ProveOutcome proveBackup(ServerSession& session, const ProveRequest& request,
                         ProgressSink* progress, std::stop_token stop)
{
    ProveOutcome result;
    if (auto refused = refuseNulInPath(request.backupFile.text(), Refusal::BackupFileHoldsNul,
                                       QStringLiteral("备份文件"))) {
        result.outcome = std::move(*refused);
        return result;
    }
    ManagementServer* server = session.server();
    if (!server)
        return failed(std::move(result), Error{QStringLiteral("没有服务器连接"), 0});

    // The chosen set, or the newest one.
    const BackupContentsReading reading = readBackupContents(
        *server, request.backupFile, request.set ? request.set->value() : 0, {}, stop);
    if (reading.outcome.failed()) {
        if (stop.stop_requested()) {
            result.outcome = Outcome::stoppedBeforeEnd();
            return result;
        }
        return failed(std::move(result), *reading.outcome.error);
    }
    const BackupSetHeader* chosen = reading.contents.set(reading.contents.position);
    if (chosen == nullptr)
        return failed(std::move(result),
                      Error{texts::backupSetMissing(request.backupFile.text(),
                                                    request.set ? request.set->value() : 0),
                            0});
    result.set = BackupSetNumber::fromStored(chosen->position);
    result.databaseName = chosen->databaseName;
    result.backupDate = chosen->backupStartDate;
    const std::vector<BackupFileEntry>& files = reading.contents.files;
    DefaultFolders folders;
    try {
        folders = targetFolders(*server);
        if (const std::optional<Error> problem = spaceProblem(*server, files, folders))
            return failed(std::move(result), *problem);
    } catch (const ServerError& error) {
        return failed(std::move(result), error.error());
    }
    if (stop.stop_requested()) {
        result.outcome = Outcome::stoppedBeforeEnd();
        return result;
    }

    const QDateTime now = QDateTime::currentDateTime();
    result.tempDatabase =
        proveDatabaseName(QSysInfo::machineHostName(), QCoreApplication::applicationPid(), now);
    RestoreRequest restore;
    restore.database = result.tempDatabase;
    restore.backupFile = request.backupFile;
    restore.fileNumber = result.set->value();
    for (const BackupFileEntry& file : files) {
        const bool isLog = file.type == QLatin1Char('L');
        restore.relocations.push_back(
            {file.logicalName,
             (isLog ? folders.log : folders.data)
                 .followedBy(result.tempDatabase + QLatin1Char('_') +
                             fileNamePart(file.logicalName) +
                             (isLog ? QStringLiteral(".ldf") : QStringLiteral(".mdf")))});
    }

    std::optional<Error> failure;
    QElapsedTimer timer;
    timer.start();
    try {
        const ManagementServer::CancelOnStop cancel(*server, stop);
        server->backups().restoreDatabase(restore, progress);
        result.restored = true;
    } catch (const ServerError& error) {
        failure = error.error();
    }
    result.restoreSeconds = static_cast<double>(timer.elapsed()) / 1000.0;

    if (result.restored && !stop.stop_requested()) {
        timer.restart();
        try {
            const ManagementServer::CancelOnStop cancel(*server, stop);
            server->maintenance().checkDatabase(result.tempDatabase, progress);
            result.consistent = true;
        } catch (const ServerError& error) {
            // What CHECKDB finds comes as its errors: they are the finding.
            result.checkFindings = error.messages().empty()
                                       ? errorText(error.error())
                                       : joinMessageTexts(error.messages(), true);
            failure = error.error();
        }
        result.checkSeconds = static_cast<double>(timer.elapsed()) / 1000.0;
    }

    // The drop must run after a stop too: the stop has ended only the statement in flight.
    dropIfThere(session, result);

    if (stop.stop_requested()) {
        result.outcome = Outcome::stoppedBeforeEnd();
        return result;
    }
    if (!result.restored || !result.consistent)
        return failed(std::move(result),
                      failure.value_or(Error{QStringLiteral("测试恢复失败"), 0}));
    result.outcome = Outcome::success();
    return result;
}

QStringList dropStaleProveDatabases(ServerSession& session, const QString& host, qint64 processId,
                                    const QDateTime& now)
{
    QStringList dropped;
    ManagementServer* server = session.server();
    if (!server)
        return dropped;
    const QString ours = kProvePrefix + fileNamePart(host) + QLatin1Char('_');
    for (const QString& name : server->catalog().listDatabases()) {
        if (!name.startsWith(ours, Qt::CaseInsensitive))
            continue;
        const QStringList rest = name.mid(ours.size()).split(QLatin1Char('_'));
        if (rest.size() != 2)
            continue;
        bool ok = false;
        const qint64 pid = rest[0].toLongLong(&ok);
        const QDateTime made = QDateTime::fromString(rest[1], timeFormat);
        if (!ok || !made.isValid() || pid == processId)
            continue;
        if (made.secsTo(now) <= 24 * 3600 && processRunning(pid))
            continue;
        try {
            server->databases().dropDatabase(name);
            dropped.append(name);
        } catch (const ServerError&) {
            // Another run may be dropping it at this moment; the next run tries again.
        }
    }
    return dropped;
}

} // namespace corvane
