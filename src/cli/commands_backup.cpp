// backup and backup-all: the core's backup sequences, answered from the flags and
// printed.

#include "cli/account_set_choice.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/outcome_report.h"
#include "core/backup/backup_account_set.h"
#include "core/backup/backup_all.h"
#include "core/backup/backup_file_name.h"
#include "core/backuplog/backup_log_store.h"
#include "core/session/server_session.h"
#include "core/text/server_path.h"
#include "core/text/trim_spaces.h"

#include <QJsonArray>

namespace corvane::cli {

namespace {

// The folder as the server is handed it, ending in a separator (the dialog's
// folder picker adds one too), so the file lands inside it. A folder of spaces
// stays as it is, for the input check to refuse.
ServerPath folderWithSeparator(const QString& typed)
{
    const ServerPath folder = ServerPath(typed).spacesTrimmed();
    return folder.isEmpty() ? ServerPath(typed) : folder.withTrailingSeparator();
}

// The file name stands in until the account set is known; the input checks run
// before the connection.
const QString kNameToBeMade = QStringLiteral("*");

QJsonObject outcomeObject(const BackupOutcome& result)
{
    const Outcome& outcome = result.outcome;
    QJsonObject object{{QStringLiteral("accountSet"), result.entry.accountSetName},
                       {QStringLiteral("database"), result.entry.databaseName},
                       {QStringLiteral("file"), result.entry.filePath},
                       {QStringLiteral("ok"), outcome.succeeded()}};
    if (result.verification) {
        object.insert(QStringLiteral("verified"), result.verification->verified);
        object.insert(QStringLiteral("verifiedWithChecksums"),
                      result.verification->verified && result.verification->withChecksums);
    }
    if (outcome.succeeded() || result.verification) {
        object.insert(QStringLiteral("set"), result.entry.position);
        object.insert(QStringLiteral("logId"), result.entry.id);
    }
    if (!outcome.succeeded()) {
        object.insert(QStringLiteral("error"), errorText(outcome));
        // null: the connection broke before the answer and the set was not found afterwards.
        object.insert(QStringLiteral("backupMade"), result.madeUnknown
                                                        ? QJsonValue(QJsonValue::Null)
                                                        : QJsonValue(outcome.serverChanged));
        if (outcome.stopped())
            object.insert(QStringLiteral("stopped"), true);
    }
    if (result.answerLost)
        object.insert(QStringLiteral("answerLost"), true);
    return object;
}

QString failureLine(const BackupOutcome& result)
{
    const Outcome& outcome = result.outcome;
    if (result.verification)
        return QStringLiteral("备份账套 ") + CliOutput::field(result.entry.accountSetName) +
               QStringLiteral(" (数据库 ") + CliOutput::field(result.entry.databaseName) +
               QStringLiteral(") 已完成并记入备份日志, 但备份文件没有通过校验: ") +
               CliOutput::oneLine(result.verification->failure);
    const QString what = outcome.stopped()    ? QStringLiteral("已中止")
                         : result.madeUnknown ? QStringLiteral("结果未知")
                         : outcome.serverChanged ? QStringLiteral("备份已完成但未写入备份日志")
                                                 : QStringLiteral("失败");
    const QString head = QStringLiteral("备份账套 ") +
                         CliOutput::field(result.entry.accountSetName) +
                         QStringLiteral(" (数据库 ") + CliOutput::field(result.entry.databaseName) +
                         QStringLiteral(") ") + what;
    return outcome.stopped() ? head
                             : head + QStringLiteral(": ") + CliOutput::oneLine(errorText(outcome));
}

// Said before the result when the backup's set was found only by looking again.
void tellAnswerLost(const CliOutput& out, const BackupOutcome& result)
{
    if (result.answerLost && !result.madeUnknown)
        out.message(QStringLiteral("注意: 与服务器的连接在备份时中断, 重新连接后在备份文件中找到了"
                                   "这次备份写入的备份集"));
}

// The command line's answers: an unusable log is said and the backups still run (a scheduled
// job should protect the data); their rows cannot be written, and the exit status says so.
class CliBackupDecisions final : public BackupAllDecisions
{
public:
    explicit CliBackupDecisions(CliContext& context) : m_context(context) {}

    bool backUpWithUnusableLog(const Error& reason) override
    {
        m_context.out().message(
            QStringLiteral("注意: 备份日志无法写入, 备份照常进行但不会记入备份日志: ") +
            CliOutput::oneLine(reason.description));
        return true;
    }
    void connectionCheckFailed(const QString& serverName) override
    {
        m_context.out().message(connectionCheckFailedText(CliOutput::field(serverName)));
    }
    void skippedRegistryRow(int row) override
    {
        m_context.out().message(
            QStringLiteral("跳过账套登记表 ZTDB 的第 %1 行: 没有数据库名或账套名").arg(row));
        m_skipped.append(row);
    }
    void backedUp(const BackupRequest& request, const BackupOutcome& result) override
    {
        tellAnswerLost(m_context.out(), result);
        if (result.outcome.succeeded())
            m_context.out().line(
                CliOutput::field(
                    result.outcome.message.split(QStringLiteral("\r\n")).join(QLatin1Char(' '))) +
                QLatin1Char('\t') + CliOutput::field(request.backupFile().text()));
        else
            m_context.out().message(failureLine(result));
        m_results.append(outcomeObject(result));
    }

    const QJsonArray& results() const { return m_results; }
    const QJsonArray& skipped() const { return m_skipped; }

private:
    CliContext& m_context;
    QJsonArray m_results;
    QJsonArray m_skipped;
};

} // namespace

int runBackup(CliContext& context)
{
    const std::optional<QString> folder = context.arguments().takeValue(QStringLiteral("--folder"));
    const std::optional<QString> fileName = context.arguments().takeValue(QStringLiteral("--file"));
    const bool verify = context.arguments().takeFlag(QStringLiteral("--verify"));
    const bool copyOnly = context.arguments().takeFlag(QStringLiteral("--copy-only"));
    const QString synopsis = QStringLiteral(
        "backup ACCOUNT_SET_OR_DB --folder DIR [--file NAME] [--verify] [--copy-only]");
    const QString name = context.arguments().positional(1, synopsis).front();
    if (!folder)
        throw UsageError{QStringLiteral("请用 --folder 给出存放路径\n用法: corvane-cli ") +
                         synopsis};
    BackupRequest request;
    request.accountSetName = name;
    request.folder = folderWithSeparator(*folder);
    request.fileName = fileName.value_or(kNameToBeMade);
    request.verify = verify;
    request.copyOnly = copyOnly;
    if (const std::optional<Outcome> refusal = checkBackupRequest(request))
        return reportOutcome(context, *refusal);
    if (!context.connect())
        return context.failureStatus();

    const AccountSetList listed = listAccountSets(context.session());
    if (!listed.outcome.succeeded())
        return reportServerError(context, QStringLiteral("读取账套列表失败"),
                                 listed.outcome.error.value_or(Error{}));
    QStringList otherNames;
    const AccountSet set = chooseAccountSet(listed.sets, trimSpaces(name), &otherNames);
    if (!otherNames.isEmpty())
        context.out().message(
            QStringLiteral("注意: 数据库 %1 登记为多个账套 (%2, %3), 备份日志记为 %2")
                .arg(CliOutput::field(set.databaseName), CliOutput::field(set.accountSetName),
                     CliOutput::field(otherNames.join(QStringLiteral(", ")))));
    request.databaseName = set.databaseName;
    request.accountSetName = set.accountSetName;
    if (!fileName)
        request.fileName = makeBackupFileName(set.databaseName, QDateTime::currentDateTime());
    // Connected a moment ago for this command: no second fresh connection.
    request.checkConnection = false;
    const BackupLogStore log(context.places().backupLog());
    CliBackupDecisions decisions(context);
    const BackupOutcome result =
        backupAccountSet(context.session(), request, log, decisions, context.progress(),
                         systemClock(), context.stopToken());
    const bool succeeded = result.outcome.succeeded();
    tellAnswerLost(context.out(), result);
    if (succeeded) {
        for (const QString& line : result.outcome.message.split(QStringLiteral("\r\n")))
            context.out().line(CliOutput::field(line));
        context.out().line(CliOutput::field(request.backupFile().text()));
    } else {
        context.out().message(failureLine(result));
    }
    context.out().document(outcomeObject(result), succeeded);
    return succeeded ? exitSuccess : exitFailure;
}

int runBackupAll(CliContext& context)
{
    const std::optional<QString> folder = context.arguments().takeValue(QStringLiteral("--folder"));
    const bool verify = context.arguments().takeFlag(QStringLiteral("--verify"));
    const bool copyOnly = context.arguments().takeFlag(QStringLiteral("--copy-only"));
    const QString synopsis = QStringLiteral("backup-all --folder DIR [--verify] [--copy-only]");
    context.arguments().positional(0, synopsis);
    if (!folder)
        throw UsageError{QStringLiteral("请用 --folder 给出存放路径\n用法: corvane-cli ") +
                         synopsis};
    BackupAllRequest request;
    request.folder = folderWithSeparator(*folder);
    request.verify = verify;
    request.copyOnly = copyOnly;
    // The input check comes before the connection, so that a wrong command line needs no server.
    if (const std::optional<Outcome> refusal = checkBackupAllRequest(request))
        return reportOutcome(context, *refusal);
    if (!context.connect())
        return context.failureStatus();

    const BackupLogStore log(context.places().backupLog());
    CliBackupDecisions decisions(context);
    const BackupAllSummary summary =
        backupAllAccountSets(context.session(), request, log, decisions, context.progress(),
                             systemClock(), context.stopToken());
    if (summary.outcome.failed()) {
        if (context.stopToken().stop_requested())
            return reportOutcome(context, Outcome::stoppedBeforeEnd());
        return reportServerError(context, summary.outcome.message,
                                 summary.outcome.error.value_or(Error{}));
    }
    if (summary.accountSets == 0)
        context.out().message(QStringLiteral("服务器上没有登记的账套"));
    context.out().document({{QStringLiteral("results"), decisions.results()},
                            {QStringLiteral("failed"), summary.failures},
                            {QStringLiteral("skippedRows"), decisions.skipped()}},
                           summary.failures == 0);
    return summary.failures == 0 ? exitSuccess : exitFailure;
}

} // namespace corvane::cli
