#pragma once
// Answers a use case's questions from a queue and records every question and message, in order.

#include "core/backup/backup_all.h"
#include "core/backup/prove_backups.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace corvane::testing {

class ScriptedBackupDecisions final : public BackupAllDecisions
{
public:
    // The answers to backUpWithUnusableLog, first asked first; an unexpected question is No.
    std::deque<bool> answers;
    QStringList
        calls; // "log: <reason>", "connection: <server>", "skipped: <row>", "backedUp: <db>"
    std::vector<BackupOutcome> results;

    bool backUpWithUnusableLog(const Error& reason) override
    {
        calls << QStringLiteral("log: ") + reason.description;
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void connectionCheckFailed(const QString& serverName) override
    {
        calls << QStringLiteral("connection: ") + serverName;
    }
    void skippedRegistryRow(int row) override
    {
        calls << QStringLiteral("skipped: ") + QString::number(row);
    }
    void backedUp(const BackupRequest& request, const BackupOutcome& result) override
    {
        calls << QStringLiteral("backedUp: ") + request.databaseName;
        results.push_back(result);
    }
};

class ScriptedProveDecisions final : public ProveBackupsDecisions
{
public:
    QStringList calls; // "connection: ", "stale: ", "without: ", "proved: <file>"
    std::vector<ProveTarget> targets;
    std::vector<ProveOutcome> results;

    void connectionCheckFailed(const QString& serverName) override
    {
        calls << QStringLiteral("connection: ") + serverName;
    }
    void staleDropped(const QString& databaseName) override
    {
        calls << QStringLiteral("stale: ") + databaseName;
    }
    void withoutLoggedBackup(const QString& accountSetName) override
    {
        calls << QStringLiteral("without: ") + accountSetName;
    }
    void proved(const ProveTarget& target, const ProveOutcome& result) override
    {
        calls << QStringLiteral("proved: ") + target.request.backupFile.text();
        targets.push_back(target);
        results.push_back(result);
    }
};

} // namespace corvane::testing
