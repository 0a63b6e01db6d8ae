// prove-backup: restore a backup set under a temporary name, check it with DBCC CHECKDB, drop it.

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/outcome_report.h"
#include "core/backup/prove_backups.h"
#include "core/session/server_session.h"

#include <QJsonArray>

namespace corvane::cli {

namespace {

QString seconds(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" 秒");
}

QString describe(const ProveTarget& target, const ProveOutcome& outcome)
{
    QString text = QStringLiteral("测试恢复 ") + CliOutput::field(target.request.backupFile.text());
    if (outcome.set)
        text += QStringLiteral(" 第 %1 个备份集").arg(outcome.set->value());
    if (!outcome.databaseName.isEmpty())
        text += QStringLiteral(" (数据库 ") + CliOutput::field(outcome.databaseName) +
                QStringLiteral(", 备份于 ") +
                outcome.backupDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                QLatin1Char(')');
    return text;
}

QJsonObject outcomeObject(const ProveTarget& target, const ProveOutcome& outcome)
{
    QJsonObject object{{QStringLiteral("file"), target.request.backupFile.text()},
                       {QStringLiteral("set"), outcome.set ? outcome.set->value() : 0},
                       {QStringLiteral("database"), outcome.databaseName},
                       {QStringLiteral("backupDate"), outcome.backupDate.toString(Qt::ISODate)},
                       {QStringLiteral("tempDatabase"), outcome.tempDatabase},
                       {QStringLiteral("restored"), outcome.restored},
                       {QStringLiteral("consistent"), outcome.consistent},
                       {QStringLiteral("restoreSeconds"), outcome.restoreSeconds},
                       {QStringLiteral("checkSeconds"), outcome.checkSeconds},
                       {QStringLiteral("dropped"), outcome.dropped},
                       {QStringLiteral("ok"), outcome.outcome.succeeded()}};
    if (!target.accountSetName.isEmpty())
        object.insert(QStringLiteral("accountSet"), target.accountSetName);
    if (!outcome.outcome.succeeded())
        object.insert(QStringLiteral("error"), errorText(outcome.outcome));
    if (!outcome.checkFindings.isEmpty())
        object.insert(QStringLiteral("checkFindings"), outcome.checkFindings);
    if (outcome.outcome.stopped())
        object.insert(QStringLiteral("stopped"), true);
    return object;
}

void report(CliContext& context, const ProveTarget& target, const ProveOutcome& outcome)
{
    const QString head = describe(target, outcome);
    if (outcome.outcome.succeeded()) {
        context.out().line(head + QStringLiteral(": 已恢复 (用时 ") +
                           seconds(outcome.restoreSeconds) +
                           QStringLiteral("), DBCC CHECKDB 没有发现问题 (用时 ") +
                           seconds(outcome.checkSeconds) + QStringLiteral(")"));
    } else if (outcome.outcome.stopped()) {
        context.out().message(head + QStringLiteral(": 已中止"));
    } else if (outcome.restored) {
        context.out().message(head + QStringLiteral(": 已恢复 (用时 ") +
                              seconds(outcome.restoreSeconds) +
                              QStringLiteral("), 但 DBCC CHECKDB 发现问题: ") +
                              CliOutput::oneLine(outcome.checkFindings));
    } else {
        context.out().message(head + QStringLiteral(": 恢复失败: ") +
                              CliOutput::oneLine(errorText(outcome.outcome)));
    }
    if (!outcome.tempDatabase.isEmpty() && !outcome.dropped)
        context.out().message(QStringLiteral("注意: 临时数据库 ") +
                              CliOutput::field(outcome.tempDatabase) +
                              QStringLiteral(" 没能删除, 下次测试恢复时会再删除"));
}

// The command line's reports, printed as they come.
class CliProveDecisions final : public ProveBackupsDecisions
{
public:
    explicit CliProveDecisions(CliContext& context) : m_context(context) {}

    void connectionCheckFailed(const QString& serverName) override
    {
        m_context.out().message(connectionCheckFailedText(CliOutput::field(serverName)));
    }
    void staleDropped(const QString& databaseName) override
    {
        m_context.out().message(QStringLiteral("已删除以前的测试恢复遗留的临时数据库 ") +
                                CliOutput::field(databaseName));
        m_stale.append(databaseName);
    }
    void withoutLoggedBackup(const QString& accountSetName) override
    {
        m_context.out().message(QStringLiteral("账套 ") + CliOutput::field(accountSetName) +
                                QStringLiteral(" 没有记入备份日志的备份"));
        m_missing.append(accountSetName);
    }
    void proved(const ProveTarget& target, const ProveOutcome& result) override
    {
        report(m_context, target, result);
        m_results.append(outcomeObject(target, result));
    }

    const QJsonArray& stale() const { return m_stale; }
    const QJsonArray& missing() const { return m_missing; }
    const QJsonArray& results() const { return m_results; }

private:
    CliContext& m_context;
    QJsonArray m_stale;
    QJsonArray m_missing;
    QJsonArray m_results;
};

} // namespace

int runProveBackup(CliContext& context)
{
    const bool latest = context.arguments().takeFlag(QStringLiteral("--latest"));
    const std::optional<QString> setText = context.arguments().takeValue(QStringLiteral("--set"));
    const QString synopsis = QStringLiteral("prove-backup FILE [--set N] | prove-backup --latest");
    ProveBackupsRequest request;
    request.latest = latest;
    request.backupLogPath = context.places().backupLog();
    if (latest) {
        context.arguments().positional(0, synopsis);
        if (setText)
            throw UsageError{QStringLiteral("--latest 不能和 --set 一起用\n用法: corvane-cli ") +
                             synopsis};
    } else {
        request.target.request.backupFile =
            ServerPath(context.arguments().positional(1, synopsis).front());
        if (setText) {
            bool ok = false;
            const int set = setText->toInt(&ok);
            if (!ok || set < 1)
                throw UsageError{QStringLiteral("--set 要给出备份集的序号 (1, 2, ...)")};
            request.target.request.set = BackupSetNumber::fromStored(set);
        }
    }
    if (!context.connect())
        return context.failureStatus();

    CliProveDecisions decisions(context);
    const ProveBackupsSummary summary =
        proveBackups(context.session(), request, decisions, context.progress(), systemClock(),
                     context.stopToken());
    if (summary.outcome.failed()) {
        if (context.stopToken().stop_requested())
            return reportOutcome(context, Outcome::stoppedBeforeEnd());
        return reportServerError(context, summary.outcome.message,
                                 summary.outcome.error.value_or(Error{}));
    }
    const bool ok = summary.failures == 0 && !summary.outcome.stopped();
    context.out().document({{QStringLiteral("results"), decisions.results()},
                            {QStringLiteral("failed"), summary.failures},
                            {QStringLiteral("withoutBackup"), decisions.missing()},
                            {QStringLiteral("staleDropped"), decisions.stale()}},
                           ok);
    return ok ? exitSuccess : exitFailure;
}

} // namespace corvane::cli
