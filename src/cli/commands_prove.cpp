// prove-backup: restore a backup set under a temporary name, check it with DBCC CHECKDB, drop it.

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/outcome_report.h"
#include "core/backup/prove_backup.h"
#include "core/backuplog/backup_log_store.h"
#include "core/registry/account_set_registry.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSysInfo>

namespace corvane::cli {

namespace {

struct Target
{
    QString file;
    int position = 0;
    QString accountSet; // --latest: whose newest backup this is
};

QString seconds(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" 秒");
}

QString describe(const Target& target, const ProveOutcome& outcome)
{
    QString text = QStringLiteral("测试恢复 ") + CliOutput::field(target.file);
    if (outcome.position > 0)
        text += QStringLiteral(" 第 %1 个备份集").arg(outcome.position);
    if (!outcome.databaseName.isEmpty())
        text += QStringLiteral(" (数据库 ") + CliOutput::field(outcome.databaseName) +
                QStringLiteral(", 备份于 ") +
                outcome.backupDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                QLatin1Char(')');
    return text;
}

QJsonObject outcomeObject(const Target& target, const ProveOutcome& outcome)
{
    QJsonObject object{{QStringLiteral("file"), target.file},
                       {QStringLiteral("set"), outcome.position},
                       {QStringLiteral("database"), outcome.databaseName},
                       {QStringLiteral("backupDate"), outcome.backupDate.toString(Qt::ISODate)},
                       {QStringLiteral("tempDatabase"), outcome.tempDatabase},
                       {QStringLiteral("restored"), outcome.restored},
                       {QStringLiteral("consistent"), outcome.consistent},
                       {QStringLiteral("restoreSeconds"), outcome.restoreSeconds},
                       {QStringLiteral("checkSeconds"), outcome.checkSeconds},
                       {QStringLiteral("dropped"), outcome.dropped},
                       {QStringLiteral("ok"), outcome.succeeded()}};
    if (!target.accountSet.isEmpty())
        object.insert(QStringLiteral("accountSet"), target.accountSet);
    if (!outcome.succeeded())
        object.insert(QStringLiteral("error"), errorText(outcome));
    if (!outcome.checkFindings.isEmpty())
        object.insert(QStringLiteral("checkFindings"), outcome.checkFindings);
    if (outcome.stopped())
        object.insert(QStringLiteral("stopped"), true);
    return object;
}

void report(CliContext& context, const Target& target, const ProveOutcome& outcome)
{
    const QString head = describe(target, outcome);
    if (outcome.succeeded()) {
        context.out().line(head + QStringLiteral(": 已恢复 (用时 ") +
                           seconds(outcome.restoreSeconds) +
                           QStringLiteral("), DBCC CHECKDB 没有发现问题 (用时 ") +
                           seconds(outcome.checkSeconds) + QStringLiteral(")"));
    } else if (outcome.stopped()) {
        context.out().message(head + QStringLiteral(": 已中止"));
    } else if (outcome.restored) {
        context.out().message(head + QStringLiteral(": 已恢复 (用时 ") +
                              seconds(outcome.restoreSeconds) +
                              QStringLiteral("), 但 DBCC CHECKDB 发现问题: ") +
                              CliOutput::oneLine(outcome.checkFindings));
    } else {
        context.out().message(head + QStringLiteral(": 恢复失败: ") +
                              CliOutput::oneLine(errorText(outcome)));
    }
    if (!outcome.tempDatabase.isEmpty() && !outcome.dropped)
        context.out().message(QStringLiteral("注意: 临时数据库 ") +
                              CliOutput::field(outcome.tempDatabase) +
                              QStringLiteral(" 没能删除, 下次测试恢复时会再删除"));
}

// The newest logged backup of each registered account set, in the registry's order; `failure`
// when the registry or the log cannot be read.
std::vector<Target> latestBackups(CliContext& context, QStringList& missing,
                                  std::optional<Error>& failure)
{
    const AccountSetList listed = listUsableAccountSets(context.session());
    if (!listed.outcome.succeeded()) {
        failure = listed.outcome.error.value_or(Error{});
        return {};
    }
    const BackupLogListing listing =
        BackupLogStore(context.places().backupLog()).listBackupLogEntries();
    if (listing.error) {
        failure = Error{QStringLiteral("无法读取备份日志: ") + listing.error->description, 0};
        return {};
    }
    std::vector<Target> targets;
    for (const AccountSet& set : listed.sets) {
        const auto newest = std::find_if(
            listing.entries.begin(), listing.entries.end(), [&](const BackupLogEntry& e) {
                return e.databaseName.compare(set.databaseName, Qt::CaseInsensitive) == 0;
            });
        if (newest == listing.entries.end())
            missing.append(set.accountSetName);
        else
            targets.push_back({newest->filePath, newest->position, set.accountSetName});
    }
    return targets;
}

} // namespace

int runProveBackup(CliContext& context)
{
    const bool latest = context.arguments().takeFlag(QStringLiteral("--latest"));
    const std::optional<QString> setText = context.arguments().takeValue(QStringLiteral("--set"));
    const QString synopsis = QStringLiteral("prove-backup FILE [--set N] | prove-backup --latest");
    std::vector<Target> targets;
    if (latest) {
        context.arguments().positional(0, synopsis);
        if (setText)
            throw UsageError{QStringLiteral("--latest 不能和 --set 一起用\n用法: corvane-cli ") +
                             synopsis};
    } else {
        Target target;
        target.file = context.arguments().positional(1, synopsis).front();
        if (setText) {
            bool ok = false;
            target.position = setText->toInt(&ok);
            if (!ok || target.position < 1)
                throw UsageError{QStringLiteral("--set 要给出备份集的序号 (1, 2, ...)")};
        }
        targets.push_back(target);
    }
    if (!context.connect())
        return context.failureStatus();

    const QString host = QSysInfo::machineHostName();
    const qint64 pid = QCoreApplication::applicationPid();
    QJsonArray stale;
    for (const QString& name :
         dropStaleProveDatabases(context.session(), host, pid, QDateTime::currentDateTime())) {
        context.out().message(QStringLiteral("已删除以前的测试恢复遗留的临时数据库 ") +
                              CliOutput::field(name));
        stale.append(name);
    }

    int failures = 0;
    QJsonArray missingSets;
    if (latest) {
        QStringList missing;
        std::optional<Error> failure;
        targets = latestBackups(context, missing, failure);
        if (failure)
            return reportServerError(context, QStringLiteral("读取账套或备份日志失败"), *failure);
        for (const QString& name : missing) {
            ++failures;
            context.out().message(QStringLiteral("账套 ") + CliOutput::field(name) +
                                  QStringLiteral(" 没有记入备份日志的备份"));
            missingSets.append(name);
        }
    }

    QJsonArray results;
    for (const Target& target : targets) {
        if (context.stopToken().stop_requested())
            break;
        const ProveOutcome outcome = proveBackup(context.session(), {target.file, target.position},
                                                 context.progress(), context.stopToken());
        report(context, target, outcome);
        results.append(outcomeObject(target, outcome));
        if (!outcome.succeeded()) {
            ++failures;
            context.session().checkConnection();
        }
    }
    const bool stopped = context.stopToken().stop_requested();
    context.out().document({{QStringLiteral("results"), results},
                            {QStringLiteral("failed"), failures},
                            {QStringLiteral("withoutBackup"), missingSets},
                            {QStringLiteral("staleDropped"), stale}},
                           failures == 0 && !stopped);
    return failures == 0 && !stopped ? exitSuccess : exitFailure;
}

} // namespace corvane::cli
