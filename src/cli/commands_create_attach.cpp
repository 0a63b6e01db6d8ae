// create and attach: the core's sequences, answered from the command line's flags.

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/outcome_report.h"
#include "core/accountsets/attach_account_set.h"
#include "core/accountsets/create_account_set.h"
#include "core/session/server_session.h"
#include "core/text/trim_spaces.h"

namespace corvane::cli {

namespace {

// The connection check failed: said on standard error like a failed logon; the sequence goes on.
void tellConnectionCheckFailed(CliContext& context, const QString& serverName)
{
    context.out().error(connectionCheckFailedText(CliOutput::field(serverName)),
                        context.session().lastFailure());
}

class CreateAnswers final : public Decisions
{
public:
    explicit CreateAnswers(CliContext& context) : m_context(context) {}
    void connectionCheckFailed(const QString& serverName) override
    {
        tellConnectionCheckFailed(m_context, serverName);
    }

private:
    CliContext& m_context;
};

class AttachAnswers final : public AttachDecisions
{
public:
    AttachAnswers(CliContext& context, bool rebuildLog)
        : m_context(context), m_rebuildLog(rebuildLog)
    {
    }
    void connectionCheckFailed(const QString& serverName) override
    {
        tellConnectionCheckFailed(m_context, serverName);
    }
    // --rebuild-log answers it. With the flag the request takes the data file alone from the
    // start, so the question comes only without it: no, and the failure names the flag.
    bool rebuildLog(const ServerPath&, const AttachOutcome&) override { return m_rebuildLog; }

private:
    CliContext& m_context;
    bool m_rebuildLog = false;
};

} // namespace

int runCreate(CliContext& context)
{
    const QStringList words = context.arguments().positional(2, QStringLiteral("create DB NAME"));
    if (!context.connect())
        return context.failureStatus();
    CreateAccountSetRequest request;
    request.databaseName = words.at(0);
    request.accountSetName = words.at(1);
    // The program directory's template and data folder, opened by the server by the same names.
    request.templateFile = ServerPath::asWrittenHere(context.places().templateBackup());
    request.dataFolder = ServerPath::asWrittenHere(context.places().dataFolder());
    // Just connected: no second, fresh connection.
    request.checkConnection = false;
    CreateAnswers answers(context);
    const Outcome outcome = createAccountSet(context.session(), request, answers,
                                             context.progress(), context.stopToken());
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
    request.dataFile = ServerPath(words.at(0));
    request.logFile = ServerPath(words.at(1));
    request.databaseName = words.at(2);
    request.accountSetName = words.at(3);
    request.rebuildLog = rebuildLog;
    AttachAnswers answers(context, rebuildLog);
    const AttachOutcome result =
        attachAccountSet(context.session(), request, answers, systemClock(), context.progress(),
                         context.stopToken());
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
                .arg(CliOutput::field(request.logFile.spacesTrimmed().text())));
    return status;
}

} // namespace corvane::cli
