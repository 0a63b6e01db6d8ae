#pragma once
// A restore's questions answered as a test scripts them, each one recorded in the order asked.

#include "core/restore/restore_account_set.h"
#include "core/restore/restore_decisions.h"
#include "core/restore/user_access_repair.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace corvane {

class ScriptedRestoreDecisions final : public RestoreDecisions
{
public:
    // The answers; by default the restore goes ahead where nothing is at stake and stops
    // everywhere else.
    bool repairSingleUser = false;
    bool confirm = true;
    bool fromOtherDatabase = false;
    std::optional<ServerPath> folder;
    // The folders given, one each time the server says the folder cannot be used; then none.
    std::deque<ServerPath> otherFolders;
    bool unlogged = false;
    bool withoutSafetyBackup = false;
    bool closeSessions = false;

    // What was asked, in order: "connection", "restoring", "repairSingleUser", "confirm",
    // "otherDatabase", "safetyFolder", "folderUnusable", "unlogged", "withoutSafetyBackup",
    // "closeSessions".
    QStringList asked;
    QStringList unusableFolders; // the folders the server could not use, as said
    Error logReason;
    SessionsInTheWay sessionsShown;
    Outcome safetyFailure;
    TargetAccess accessShown;

    void connectionCheckFailed(const QString&) override
    {
        asked.append(QStringLiteral("connection"));
    }
    bool repairLeftSingleUser(const QString&, const TargetAccess& found) override
    {
        asked.append(QStringLiteral("repairSingleUser"));
        accessShown = found;
        return repairSingleUser;
    }
    void targetRestoring(const QString&) override { asked.append(QStringLiteral("restoring")); }
    bool confirmRestore(const BackupSetHeader&) override
    {
        asked.append(QStringLiteral("confirm"));
        return confirm;
    }
    bool restoreFromOtherDatabase(const BackupSetHeader&, const QString&) override
    {
        asked.append(QStringLiteral("otherDatabase"));
        return fromOtherDatabase;
    }
    std::optional<ServerPath> safetyFolder() override
    {
        asked.append(QStringLiteral("safetyFolder"));
        return folder;
    }
    std::optional<ServerPath> safetyFolderUnusable(const ServerPath& folder,
                                                   const Outcome&) override
    {
        asked.append(QStringLiteral("folderUnusable"));
        unusableFolders.append(folder.text());
        if (otherFolders.empty())
            return std::nullopt;
        ServerPath next = otherFolders.front();
        otherFolders.pop_front();
        return next;
    }
    bool safetyBackupUnlogged(const Error& reason) override
    {
        asked.append(QStringLiteral("unlogged"));
        logReason = reason;
        return unlogged;
    }
    bool restoreWithoutSafetyBackup(const QString&, const Outcome& failure) override
    {
        asked.append(QStringLiteral("withoutSafetyBackup"));
        safetyFailure = failure;
        return withoutSafetyBackup;
    }
    bool closeSessionsInTheWay(const QString&, const SessionsInTheWay& found) override
    {
        asked.append(QStringLiteral("closeSessions"));
        sessionsShown = found;
        return closeSessions;
    }
};

inline RestoreOverRequest overRequest(const QString& database, const QString& accountSet,
                                      const QString& file, int set)
{
    RestoreOverRequest request;
    request.databaseName = database;
    request.accountSetName = accountSet;
    request.backupFile = ServerPath(file);
    request.setNumber = BackupSetNumber::fromStored(set);
    return request;
}

inline RestoreOverRequest closingOthers(RestoreOverRequest request)
{
    request.closeOtherConnections = true;
    return request;
}

inline RestoreAsNewRequest asNewRequest(const QString& database, const QString& accountSet,
                                        const QString& file, int set,
                                        const QString& dataFolder = {})
{
    RestoreAsNewRequest request;
    request.databaseName = database;
    request.accountSetName = accountSet;
    request.backupFile = ServerPath(file);
    request.setNumber = BackupSetNumber::fromStored(set);
    request.dataFolder = ServerPath(dataFolder);
    return request;
}

} // namespace corvane
