// create, attach and restore: the account-set sequences of the core.

#include "cli/account_set_choice.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/outcome_report.h"
#include "cli/terminal.h"
#include "core/accountsets/attach_account_set.h"
#include "core/accountsets/create_account_set.h"
#include "core/backuplog/backup_log_store.h"
#include "core/restore/restore_account_set.h"
#include "core/restore/safety_backup.h"
#include "core/settings/backup_path_setting.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"

#include <QJsonArray>

namespace corvane::cli {

namespace {

QJsonArray relocationArray(const std::vector<FileRelocation>& relocations)
{
    QJsonArray array;
    for (const FileRelocation& r : relocations)
        array.append(QJsonObject{{QStringLiteral("logicalName"), r.logicalName},
                                 {QStringLiteral("physicalName"), r.physicalName}});
    return array;
}

// A destructive restore goes ahead with --yes, or with "y" typed on a terminal.
bool confirmRestoreOver(bool yes, const AccountSet& set, const QString& file)
{
    if (yes)
        return true;
    if (!standardInputIsTerminal())
        throw UsageError{QStringLiteral("在原账套上恢复会覆盖数据库 %1; 不在终端上运行时请加 --yes")
                             .arg(set.databaseName)};
    const QString answer =
        askOnTerminal(QStringLiteral("你确定用备份文件 %1 覆盖账套 %2 (数据库 %3) 吗? [y/N] ")
                          .arg(file, set.accountSetName, set.databaseName));
    return answer.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ||
           answer.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

struct RestoreOverOptions
{
    QString name;
    QString file;
    int set = 1;
    bool yes = false;
    bool fromOtherDatabase = false;
    bool closeOtherConnections = false;
    bool noSafetyBackup = false;
    std::optional<QString> safetyFolder;
};

int restoreOver(CliContext& context, const RestoreOverOptions& options)
{
    if (!context.connect())
        return context.failureStatus();
    QJsonObject details{{QStringLiteral("file"), options.file},
                        {QStringLiteral("set"), options.set}};
    // Only a registered account set may be restored over: its name (exact), else its database
    // name (letter case ignored). Anything else is refused before a restore statement is sent.
    const AccountSetList listed = listAccountSets(context.session());
    if (!listed.outcome.succeeded())
        return reportServerError(context, QStringLiteral("读取账套列表失败"),
                                 listed.outcome.error.value_or(Error{}));
    const std::optional<AccountSet> chosen = findRegisteredAccountSet(listed.sets, options.name);
    if (!chosen)
        return reportOutcome(
            context,
            Outcome::refusedWith(Refusal::NotAnAccountSet, texts::notAnAccountSet(options.name)),
            details);
    details.insert(QStringLiteral("accountSet"), chosen->accountSetName);
    details.insert(QStringLiteral("database"), chosen->databaseName);

    RestoreOverRequest request;
    request.databaseName = chosen->databaseName;
    request.accountSetName = chosen->accountSetName;
    request.backupFile = options.file;
    request.fileNumber = options.set;
    request.allowOtherDatabase = options.fromOtherDatabase;
    const RestoreOverCheck check = checkRestoreOver(context.session(), request);
    if (!check.outcome.succeeded())
        return reportOutcome(context, check.outcome, details);
    if (!confirmRestoreOver(options.yes, *chosen, options.file)) {
        context.out().message(QStringLiteral("没有恢复"));
        context.out().document({{QStringLiteral("cancelled"), true}}, false);
        return exitFailure;
    }
    if (check.otherDatabase && !options.fromOtherDatabase) {
        context.out().message(QStringLiteral("要照样恢复, 请加 --from-other-database"));
        return reportOutcome(context,
                             Outcome::refusedWith(Refusal::OtherDatabase,
                                                  texts::backupSetOfOtherDatabase(
                                                      check.set.databaseName, check.database)),
                             details);
    }

    QString safetyFile;
    if (!options.noSafetyBackup && context.session().settings().restoreSafetyBackup) {
        const QString folder = options.safetyFolder.value_or(
            loadBackupPath(context.places().backupPathSetting()).folder);
        if (trimSpaces(folder).isEmpty())
            throw UsageError{QStringLiteral("恢复前的安全备份需要一个文件夹: 请用 --safety-folder "
                                            "给出, 或加 --no-safety-backup")};
        const BackupLogStore log(context.places().backupLog());
        const BackupOutcome safety =
            makeSafetyBackup(context.session(), check.database, chosen->accountSetName, folder, log,
                             systemClock(), context.progress(), context.stopToken());
        if (!safety.succeeded() && !safety.serverChanged) {
            context.out().message(QStringLiteral("恢复前的安全备份失败, 没有恢复; 不做安全备份也要"
                                                 "恢复时请加 --no-safety-backup"));
            return reportOutcome(context, safety, details);
        }
        // A backup made but not logged still undoes the overwrite: go on and name it.
        safetyFile = safety.entry.filePath;
        details.insert(QStringLiteral("safetyBackup"), safetyFile);
    }

    RestoreOverOutcome result =
        runRestoreOver(context.session(), check, request, context.progress(), context.stopToken());
    if (isDatabaseInUse(result.outcome)) {
        const SessionsInTheWay found = sessionsInTheWay(context.session(), check.database);
        context.out().message(QStringLiteral("数据库 %1 正被其他连接使用:\n").arg(check.database) +
                              QStringLiteral("  ") +
                              sessionsInTheWayLines(found).join(QStringLiteral("\n  ")));
        if (!options.closeOtherConnections) {
            context.out().message(QStringLiteral("要关闭这些连接 (它们未完成的工作将被回滚) "
                                                 "再恢复, 请加 --close-connections"));
        } else {
            request.closeOtherConnections = true;
            result = runRestoreOver(context.session(), check, request, context.progress(),
                                    context.stopToken());
        }
    }
    if (result.outcome.succeeded() && !safetyFile.isEmpty())
        result.outcome.message += QLatin1Char('\n') + texts::safetyBackupMade(safetyFile);
    details.insert(QStringLiteral("set"), check.set.position);
    details.insert(QStringLiteral("relocations"), relocationArray(result.relocations));
    return reportOutcome(
        context, result.outcome, details,
        QStringLiteral("在账套 %1 (数据库 %2) 上恢复失败")
            .arg(CliOutput::field(chosen->accountSetName), CliOutput::field(chosen->databaseName)));
}

int restoreAsNew(CliContext& context, const QString& database, const QString& name,
                 const QString& file, int set)
{
    if (!context.connect())
        return context.failureStatus();
    RestoreAsNewRequest request;
    request.databaseName = database;
    request.accountSetName = name;
    request.backupFile = file;
    request.fileNumber = set;
    request.dataFolder = context.places().dataFolder();
    const Outcome outcome =
        restoreAsNewAccountSet(context.session(), request, context.progress(), context.stopToken());
    return reportOutcome(
        context, outcome,
        {{QStringLiteral("accountSet"), trimSpaces(name)},
         {QStringLiteral("database"), trimSpaces(database)},
         {QStringLiteral("file"), file},
         {QStringLiteral("set"), set}},
        QStringLiteral("恢复为新账套 %1 (数据库 %2) 失败")
            .arg(CliOutput::field(trimSpaces(name)), CliOutput::field(trimSpaces(database))));
}

} // namespace

int runRestore(CliContext& context)
{
    const QString synopsis = QStringLiteral(
        "restore --over ACCOUNT_SET FILE [--set N] [--yes] [--from-other-database]\n"
        "           [--close-connections] [--safety-folder DIR | --no-safety-backup]\n"
        "       corvane-cli restore --new-db DB --new-name NAME FILE [--set N]");
    CommandArguments& args = context.arguments();
    const std::optional<QString> over = args.takeValue(QStringLiteral("--over"));
    const std::optional<QString> newDb = args.takeValue(QStringLiteral("--new-db"));
    const std::optional<QString> newName = args.takeValue(QStringLiteral("--new-name"));
    const int set = args.takeInt(QStringLiteral("--set"), 1, 32767).value_or(1);
    RestoreOverOptions options;
    options.yes = args.takeFlag(QStringLiteral("--yes"));
    options.fromOtherDatabase = args.takeFlag(QStringLiteral("--from-other-database"));
    options.closeOtherConnections = args.takeFlag(QStringLiteral("--close-connections"));
    options.noSafetyBackup = args.takeFlag(QStringLiteral("--no-safety-backup"));
    options.safetyFolder = args.takeValue(QStringLiteral("--safety-folder"));
    const QString file = args.positional(1, synopsis).front();
    const bool overOptions = options.yes || options.fromOtherDatabase ||
                             options.closeOtherConnections || options.noSafetyBackup ||
                             options.safetyFolder.has_value();
    if (options.noSafetyBackup && options.safetyFolder)
        throw UsageError{QStringLiteral("--safety-folder 和 --no-safety-backup 不能同时给出")};
    if (over && !newDb && !newName) {
        options.name = *over;
        options.file = file;
        options.set = set;
        return restoreOver(context, options);
    }
    if (!over && newDb && newName && !overOptions)
        return restoreAsNew(context, *newDb, *newName, file, set);
    throw UsageError{QStringLiteral("请给出 --over, 或同时给出 --new-db 和 "
                                    "--new-name\n用法: corvane-cli ") +
                     synopsis};
}

int runCreate(CliContext& context)
{
    const QStringList words = context.arguments().positional(2, QStringLiteral("create DB NAME"));
    if (!context.connect())
        return context.failureStatus();
    CreateAccountSetRequest request;
    request.databaseName = words.at(0);
    request.accountSetName = words.at(1);
    request.templateFile = context.places().templateBackup();
    request.dataFolder = context.places().dataFolder();
    const Outcome outcome =
        createAccountSet(context.session(), request, context.progress(), context.stopToken());
    return reportOutcome(context, outcome,
                         {{QStringLiteral("database"), trimSpaces(request.databaseName)},
                          {QStringLiteral("accountSet"), trimSpaces(request.accountSetName)}},
                         QStringLiteral("新建账套 %1 (数据库 %2) 失败")
                             .arg(CliOutput::field(trimSpaces(request.accountSetName)),
                                  CliOutput::field(trimSpaces(request.databaseName))));
}

int runAttach(CliContext& context)
{
    CommandArguments& args = context.arguments();
    const bool rebuildLog = args.takeFlag(QStringLiteral("--rebuild-log"));
    const QStringList words =
        args.positional(4, QStringLiteral("attach MDF LDF DB NAME [--rebuild-log]"));
    if (!context.connect())
        return context.failureStatus();
    AttachAccountSetRequest request;
    request.dataFile = words.at(0);
    request.logFile = words.at(1);
    request.databaseName = words.at(2);
    request.accountSetName = words.at(3);
    request.rebuildLog = rebuildLog;
    const AttachOutcome result = attachAccountSet(context.session(), request, systemClock(),
                                                  context.progress(), context.stopToken());
    QJsonObject details{{QStringLiteral("database"), trimSpaces(request.databaseName)},
                        {QStringLiteral("accountSet"), trimSpaces(request.accountSetName)}};
    if (result.logReplaced)
        details.insert(QStringLiteral("executionLog"), result.executionLog);
    if (rebuildLog)
        details.insert(QStringLiteral("rebuildLog"), true);
    if (result.logFileUnopenable)
        details.insert(QStringLiteral("logFileUnopenable"), true);
    // On success the execution log below starts with the success line itself.
    const int status = reportOutcome(context, result.outcome, details, {}, false);
    // The execution log follows the outcome, as the dialog fills its log box
    // after the message. (On failure the error has been told already; the log is in the JSON
    // document.) A log file the server could not open gets the hint of --rebuild-log.
    if (result.outcome.succeeded())
        context.out().line(result.executionLog);
    else if (result.logFileUnopenable)
        context.out().message(
            QStringLiteral("服务器打不开日志文件 %1。可以加 --rebuild-log 只绑定数据文件, "
                           "由服务器新建日志文件 "
                           "(原日志不再使用; 新日志中断日志备份链, 绑定后请做一次完整备份)。")
                .arg(trimSpaces(request.logFile)));
    return status;
}

} // namespace corvane::cli
