// create, attach and restore: the account-set sequences of the core.

#include "cli/account_set_choice.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/outcome_report.h"
#include "cli/terminal.h"
#include "core/accountsets/attach_account_set.h"
#include "core/accountsets/create_account_set.h"
#include "core/restore/restore_sequences.h"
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
                                 {QStringLiteral("physicalName"), r.physicalName.text()}});
    return array;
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
    bool safetyUnlogged = false; // a safety backup the backup log cannot take is made all the same
    bool repairUserAccess = false; // a target left single-user is set back to MULTI_USER first
    std::optional<QString> safetyFolder;
};

// The restore's questions answered from the flags, or for the overwrite itself from a terminal.
// A question that needs a flag the invocation lacks ends the restore as wrong usage.
class FlagDecisions final : public RestoreDecisions
{
public:
    FlagDecisions(CliContext& context, const RestoreOverOptions& options, const AccountSet& target)
        : m_context(context), m_options(options), m_target(target)
    {
    }

    // Said once the sequence has ended: the flag that was missing.
    const std::optional<UsageError>& usageError() const { return m_usageError; }

    void connectionCheckFailed(const QString& serverName) override
    {
        m_context.out().message(connectionCheckFailedText(CliOutput::field(serverName)));
    }

    bool repairLeftSingleUser(const QString& databaseName, const TargetAccess& found) override
    {
        m_context.out().message(
            leftSingleUserLines(CliOutput::field(databaseName), found).join(QLatin1Char('\n')));
        if (m_options.repairUserAccess)
            m_context.out().message(QStringLiteral("改回多用户模式 (MULTI_USER) 再恢复"));
        else
            m_context.out().message(QStringLiteral("要把它改回多用户模式 (MULTI_USER) 再恢复, "
                                                   "请加 --repair-user-access"));
        return m_options.repairUserAccess;
    }

    void targetRestoring(const QString& databaseName) override
    {
        m_context.out().message(targetRestoringText(CliOutput::field(databaseName)));
    }

    // A destructive restore goes ahead with --yes, or with "y" typed on a terminal.
    bool confirmRestore(const BackupSetHeader&) override
    {
        if (m_options.yes)
            return true;
        if (!standardInputIsTerminal()) {
            m_usageError = UsageError{
                QStringLiteral("在原账套上恢复会覆盖数据库 %1; 不在终端上运行时请加 --yes")
                    .arg(CliOutput::field(m_target.databaseName))};
            return false;
        }
        const QString answer = askOnTerminal(
            QStringLiteral("你确定用备份文件 %1 覆盖账套 %2 (数据库 %3) 吗? [y/N] ")
                .arg(CliOutput::field(m_options.file), CliOutput::field(m_target.accountSetName),
                     CliOutput::field(m_target.databaseName)));
        return answer.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ||
               answer.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    }

    bool restoreFromOtherDatabase(const BackupSetHeader&, const QString&) override
    {
        if (!m_options.fromOtherDatabase)
            m_context.out().message(QStringLiteral("要照样恢复, 请加 --from-other-database"));
        return m_options.fromOtherDatabase;
    }

    std::optional<ServerPath> safetyFolder() override
    {
        const QString folder = m_options.safetyFolder.value_or(
            loadBackupPath(m_context.places().backupPathSetting()).folder);
        if (!trimSpaces(folder).isEmpty())
            return ServerPath(folder);
        m_usageError = UsageError{QStringLiteral("恢复前的安全备份需要一个文件夹: 请用 "
                                                 "--safety-folder 给出, 或加 --no-safety-backup")};
        return std::nullopt;
    }

    std::optional<ServerPath> safetyFolderUnusable(const ServerPath& folder,
                                                   const Outcome&) override
    {
        m_context.out().message(
            QStringLiteral("恢复前的安全备份不能写入数据库服务器上的文件夹 %1 (文件夹不存在, 或者"
                           "数据库服务器没有写入它的权限); 请用 --safety-folder 给出另一个文件夹")
                .arg(CliOutput::field(folder.text())));
        return std::nullopt;
    }

    bool safetyBackupUnlogged(const Error& reason) override
    {
        if (m_options.safetyUnlogged) {
            m_context.out().message(
                QStringLiteral("注意: 备份日志无法写入, 恢复前的安全备份不会记入备份日志: ") +
                CliOutput::oneLine(reason.description));
            return true;
        }
        m_usageError =
            UsageError{QStringLiteral("备份日志无法写入, 恢复前的安全备份不能记入备份日志: %1\n"
                                      "照样做安全备份请加 --safety-unlogged, 不做安全备份请加 "
                                      "--no-safety-backup")
                           .arg(CliOutput::oneLine(reason.description))};
        return false;
    }

    bool restoreWithoutSafetyBackup(const QString&, const Outcome&) override
    {
        if (m_usageError)
            return false; // the missing flag is what is said
        m_context.out().message(QStringLiteral("恢复前的安全备份失败, 没有恢复; 不做安全备份也要"
                                               "恢复时请加 --no-safety-backup"));
        return false;
    }

    bool closeSessionsInTheWay(const QString& databaseName, const SessionsInTheWay& found) override
    {
        m_context.out().message(
            QStringLiteral("数据库 %1 正被其他连接使用:\n").arg(CliOutput::field(databaseName)) +
            QStringLiteral("  ") + sessionsInTheWayLines(found).join(QStringLiteral("\n  ")));
        if (!m_options.closeOtherConnections)
            m_context.out().message(QStringLiteral("要关闭这些连接 (它们未完成的工作将被回滚) "
                                                   "再恢复, 请加 --close-connections"));
        return m_options.closeOtherConnections;
    }

private:
    CliContext& m_context;
    const RestoreOverOptions& m_options;
    const AccountSet& m_target;
    std::optional<UsageError> m_usageError;
};

// "restored" under --json: true, false, or null when the server could not say.
QJsonValue restoredValue(RestoreVerdict verdict)
{
    switch (verdict) {
    case RestoreVerdict::Restored:
        return true;
    case RestoreVerdict::NotRestored:
        return false;
    case RestoreVerdict::Unknown:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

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
    request.backupFile = ServerPath(options.file);
    request.setNumber = BackupSetNumber::fromStored(options.set);
    request.safetyBackup =
        !options.noSafetyBackup && context.session().settings().restoreSafetyBackup;
    request.backupLog = context.places().backupLog();
    FlagDecisions decisions(context, options, *chosen);
    RestoreOverResult result =
        restoreOverAccountSet(context.session(), request, decisions, systemClock(),
                              context.progress(), context.stopToken());
    if (decisions.usageError())
        throw *decisions.usageError();
    if (result.declined == RestoreDeclined::Confirmation) {
        context.out().message(QStringLiteral("没有恢复"));
        context.out().document({{QStringLiteral("cancelled"), true}}, false);
        return exitFailure;
    }
    details.insert(QStringLiteral("restored"), restoredValue(result.restored));
    if (!result.found.isEmpty()) {
        details.insert(QStringLiteral("found"), result.found);
        context.out().message(result.found);
    }
    if (!result.safetyBackupFile.isEmpty()) {
        details.insert(QStringLiteral("safetyBackup"), result.safetyBackupFile);
        const Outcome& logging = result.safetyBackupLogging;
        details.insert(QStringLiteral("safetyBackupLogged"), !logging.failed());
        if (logging.failed())
            details.insert(QStringLiteral("safetyBackupLogError"),
                           logging.error.value_or(Error{}).description);
    }
    if (result.declined == RestoreDeclined::LeftSingleUser ||
        result.declined == RestoreDeclined::OtherDatabase ||
        result.declined == RestoreDeclined::SafetyBackupFailed || !result.checked)
        return reportOutcome(context, result.outcome, details);
    if (result.outcome.succeeded() && !result.safetyBackupFile.isEmpty())
        result.outcome.message += QLatin1Char('\n') + safetyBackupLine(result);
    details.insert(QStringLiteral("set"), result.set.position);
    details.insert(QStringLiteral("relocations"), relocationArray(result.relocations));
    return reportOutcome(
        context, result.outcome, details,
        QStringLiteral("在账套 %1 (数据库 %2) 上恢复失败")
            .arg(CliOutput::field(chosen->accountSetName), CliOutput::field(chosen->databaseName)));
}

// A restore into a new account set overwrites nothing: it asks nothing.
class NoQuestions final : public RestoreDecisions
{
public:
    explicit NoQuestions(CliContext& context) : m_context(context) {}
    void connectionCheckFailed(const QString& serverName) override
    {
        m_context.out().message(connectionCheckFailedText(CliOutput::field(serverName)));
    }
    // Nothing of the new database's exists before the restore.
    bool repairLeftSingleUser(const QString&, const TargetAccess&) override { return false; }
    void targetRestoring(const QString&) override {}
    bool confirmRestore(const BackupSetHeader&) override { return true; }
    bool restoreFromOtherDatabase(const BackupSetHeader&, const QString&) override { return true; }
    std::optional<ServerPath> safetyFolder() override { return std::nullopt; }
    std::optional<ServerPath> safetyFolderUnusable(const ServerPath&, const Outcome&) override
    {
        return std::nullopt;
    }
    bool safetyBackupUnlogged(const Error&) override { return false; }
    bool restoreWithoutSafetyBackup(const QString&, const Outcome&) override { return false; }
    bool closeSessionsInTheWay(const QString&, const SessionsInTheWay&) override { return false; }

private:
    CliContext& m_context;
};

int restoreAsNew(CliContext& context, const QString& database, const QString& name,
                 const QString& file, int set)
{
    if (!context.connect())
        return context.failureStatus();
    RestoreAsNewRequest request;
    request.databaseName = database;
    request.accountSetName = name;
    request.backupFile = ServerPath(file);
    request.setNumber = BackupSetNumber::fromStored(set);
    // The new files go to this program directory's data folder, by the same name on the server.
    request.dataFolder = ServerPath::asWrittenHere(context.places().dataFolder());
    NoQuestions decisions(context);
    const RestoreAsNewResult result = restoreAsNewAccountSet(
        context.session(), request, decisions, context.progress(), context.stopToken());
    return reportOutcome(
        context, result.outcome,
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
        "           [--close-connections] [--safety-folder DIR] [--safety-unlogged]\n"
        "           [--no-safety-backup] [--repair-user-access]\n"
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
    options.safetyUnlogged = args.takeFlag(QStringLiteral("--safety-unlogged"));
    options.repairUserAccess = args.takeFlag(QStringLiteral("--repair-user-access"));
    const QString file = args.positional(1, synopsis).front();
    const bool overOptions = options.yes || options.fromOtherDatabase ||
                             options.closeOtherConnections || options.noSafetyBackup ||
                             options.safetyFolder.has_value() || options.safetyUnlogged ||
                             options.repairUserAccess;
    if (options.noSafetyBackup && options.safetyFolder)
        throw UsageError{QStringLiteral("--safety-folder 和 --no-safety-backup 不能同时给出")};
    if (options.noSafetyBackup && options.safetyUnlogged)
        throw UsageError{QStringLiteral("--safety-unlogged 和 --no-safety-backup 不能同时给出")};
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

} // namespace corvane::cli
