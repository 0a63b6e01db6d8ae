// backup and backup-all: the backup sequence (server backup and log row) per
// account set.

#include "cli/account_set_choice.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/outcome_report.h"
#include "core/backup/backup_account_set.h"
#include "core/backup/backup_file_name.h"
#include "core/backup/backup_texts.h"
#include "core/backuplog/backup_log_store.h"
#include "core/text/server_path.h"
#include "core/text/trim_spaces.h"

#include <QJsonArray>

namespace corvane::cli {

namespace {

// The folder as the server is handed it, ending in a separator (the dialog's
// folder picker adds one too), so the file lands inside it. A folder of spaces
// stays as it is, for the input check to refuse.
QString folderWithSeparator(const QString& typed)
{
    const QString folder = trimSpaces(typed);
    return folder.isEmpty() ? typed : withTrailingSeparator(folder);
}

// The file name stands in until the account set is known; the input checks run
// before the connection.
const QString kNameToBeMade = QStringLiteral("*");

QJsonObject outcomeObject(const BackupOutcome& outcome)
{
    QJsonObject object{{QStringLiteral("accountSet"), outcome.entry.accountSetName},
                       {QStringLiteral("database"), outcome.entry.databaseName},
                       {QStringLiteral("file"), outcome.entry.filePath},
                       {QStringLiteral("ok"), outcome.succeeded()}};
    if (outcome.verification) {
        object.insert(QStringLiteral("verified"), outcome.verification->verified);
        object.insert(QStringLiteral("verifiedWithChecksums"),
                      outcome.verification->verified && outcome.verification->withChecksums);
    }
    if (outcome.succeeded() || outcome.verification) {
        object.insert(QStringLiteral("set"), outcome.entry.position);
        object.insert(QStringLiteral("logId"), outcome.entry.id);
    }
    if (!outcome.succeeded()) {
        object.insert(QStringLiteral("error"), errorText(outcome));
        object.insert(QStringLiteral("backupMade"), outcome.serverChanged);
        if (outcome.stopped())
            object.insert(QStringLiteral("stopped"), true);
    }
    return object;
}

QString failureLine(const BackupOutcome& outcome)
{
    if (outcome.verification)
        return QStringLiteral("备份账套 ") + CliOutput::field(outcome.entry.accountSetName) +
               QStringLiteral(" (数据库 ") + CliOutput::field(outcome.entry.databaseName) +
               QStringLiteral(") 已完成并记入备份日志, 但备份文件没有通过校验: ") +
               CliOutput::oneLine(outcome.verification->failure);
    const QString what = outcome.stopped() ? QStringLiteral("已中止")
                         : outcome.serverChanged ? QStringLiteral("备份已完成但未写入备份日志")
                                                 : QStringLiteral("失败");
    const QString head = QStringLiteral("备份账套 ") +
                         CliOutput::field(outcome.entry.accountSetName) +
                         QStringLiteral(" (数据库 ") +
                         CliOutput::field(outcome.entry.databaseName) + QStringLiteral(") ") + what;
    return outcome.stopped() ? head
                             : head + QStringLiteral(": ") + CliOutput::oneLine(errorText(outcome));
}

// Found before the server's work: the backups still run (a scheduled job should protect the
// data), their rows cannot be written, and the exit status says so.
void warnWhenTheLogIsUnusable(CliContext& context, const BackupLogStore& log)
{
    if (const std::optional<Error> error = log.checkCanTakeRows())
        context.out().message(
            QStringLiteral("注意: 备份日志无法写入, 备份照常进行但不会记入备份日志: ") +
            CliOutput::oneLine(error->description));
}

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
    const BackupLogStore log(context.places().backupLog());
    warnWhenTheLogIsUnusable(context, log);
    const BackupOutcome outcome = backupAccountSet(
        context.session(), request, log, context.progress(), systemClock(), context.stopToken());
    if (outcome.succeeded()) {
        for (const QString& line : outcome.message.split(QStringLiteral("\r\n")))
            context.out().line(CliOutput::field(line));
        context.out().line(CliOutput::field(request.backupFile()));
    } else {
        context.out().message(failureLine(outcome));
    }
    context.out().document(outcomeObject(outcome), outcome.succeeded());
    return outcome.succeeded() ? exitSuccess : exitFailure;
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
    const QString folderText = folderWithSeparator(*folder);
    if (trimSpaces(folderText).isEmpty())
        return reportOutcome(
            context, Outcome::refusedWith(Refusal::BackupFolderEmpty, texts::chooseBackupFolder));
    if (!context.connect())
        return context.failureStatus();

    const AccountSetList listed = listUsableAccountSets(context.session());
    if (!listed.outcome.succeeded())
        return reportServerError(context, QStringLiteral("读取账套列表失败"),
                                 listed.outcome.error.value_or(Error{}));
    const std::vector<AccountSet>& sets = listed.sets;
    const std::vector<int>& unusableRows = listed.unusableRows;
    const BackupLogStore log(context.places().backupLog());
    warnWhenTheLogIsUnusable(context, log);
    QJsonArray results;
    // A row without a name protects nothing, but must not keep the others from their backup.
    int failures = static_cast<int>(unusableRows.size());
    QJsonArray skipped;
    for (int row : unusableRows) {
        context.out().message(
            QStringLiteral("跳过账套登记表 ZTDB 的第 %1 行: 没有数据库名或账套名").arg(row));
        skipped.append(row);
    }
    // One after the other; a failure does not stop the others.
    for (const AccountSet& set : sets) {
        if (context.stopToken().stop_requested())
            break;
        BackupRequest request;
        request.databaseName = set.databaseName;
        request.accountSetName = set.accountSetName;
        request.folder = folderText;
        request.fileName = makeBackupFileName(set.databaseName, QDateTime::currentDateTime());
        request.verify = verify;
        request.copyOnly = copyOnly;
        const BackupOutcome outcome =
            backupAccountSet(context.session(), request, log, context.progress(), systemClock(),
                             context.stopToken());
        if (outcome.succeeded()) {
            context.out().line(
                CliOutput::field(
                    outcome.message.split(QStringLiteral("\r\n")).join(QLatin1Char(' '))) +
                QLatin1Char('\t') + CliOutput::field(request.backupFile()));
        } else {
            ++failures;
            context.out().message(failureLine(outcome));
            // A fatal server error can close the connection: the next set starts on a
            // fresh one.
            context.session().checkConnection();
        }
        results.append(outcomeObject(outcome));
    }
    if (sets.empty())
        context.out().message(QStringLiteral("服务器上没有登记的账套"));
    context.out().document({{QStringLiteral("results"), results},
                            {QStringLiteral("failed"), failures},
                            {QStringLiteral("skippedRows"), skipped}},
                           failures == 0);
    return failures == 0 ? exitSuccess : exitFailure;
}

} // namespace corvane::cli
