// corvane-cli: the account-set operations from the command line, for scheduled
// backups and support scripts, on the same core sequences as the dialogs.

#include "cli/cli_arguments.h"
#include "cli/cli_context.h"
#include "cli/command_guard.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "core/outcome/program_places.h"
#include "core/session/process_protection.h"

#include <QCoreApplication>

#include <csignal>
#include <map>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using corvane::cli::CliContext;
using Command = int (*)(CliContext&);

const std::map<QString, Command>& commands()
{
    using namespace corvane::cli;
    static const std::map<QString, Command> table{
        {QStringLiteral("servers"), &runServers},
        {QStringLiteral("databases"), &runDatabases},
        {QStringLiteral("tables"), &runTables},
        {QStringLiteral("account-sets"), &runAccountSets},
        {QStringLiteral("backup"), &runBackup},
        {QStringLiteral("backup-all"), &runBackupAll},
        {QStringLiteral("backup-log"), &runBackupLog},
        {QStringLiteral("backup-contents"), &runBackupContents},
        {QStringLiteral("restore"), &runRestore},
        {QStringLiteral("create"), &runCreate},
        {QStringLiteral("attach"), &runAttach},
        {QStringLiteral("check"), &runCheck},
        {QStringLiteral("register"), &runRegister},
        {QStringLiteral("prove-backup"), &runProveBackup},
    };
    return table;
}

int usageError(const corvane::cli::CliOutput& out, const QString& message)
{
    out.message(QStringLiteral("corvane-cli: ") + message +
                QStringLiteral("\n(corvane-cli --help 给出用法)"));
    out.document({{QStringLiteral("usageError"), message}}, false);
    return corvane::cli::exitUsage;
}

int runCommand(const QStringList& arguments, bool jsonWanted)
{
    using namespace corvane::cli;
    try {
        const Invocation invocation = parseInvocation(arguments);
        CliOutput out(invocation.json);
        if (invocation.help) {
            const corvane::ProgramPlaces places = corvane::ProgramPlaces::ofThisProgram();
            out.line(helpText(places.describe()));
            out.document({{QStringLiteral("help"), helpText(places.describe())},
                          {QStringLiteral("dataFolder"), places.directory()}},
                         true);
            return exitSuccess;
        }
        const auto command = commands().find(invocation.command);
        if (command == commands().end())
            return usageError(out, QStringLiteral("未知的命令 %1")
                                       .arg(corvane::cli::CliOutput::field(invocation.command)));
        CliContext context(invocation);
        try {
            return command->second(context);
        } catch (const UsageError& error) {
            return usageError(out, error.message);
        }
    } catch (const UsageError& error) {
        return usageError(CliOutput(jsonWanted), error.message);
    } catch (const OutputClosed&) {
        return exitSuccess; // main tells the closed pipe from a failed write
    }
}

int run()
{
    using namespace corvane::cli;
    const QStringList arguments = QCoreApplication::arguments();
    const bool jsonWanted = arguments.contains(QStringLiteral("--json"));
    return runGuarded(jsonWanted, [&] { return runCommand(arguments, jsonWanted); });
}

} // namespace

int main(int argc, char* argv[])
{
    corvane::protectProcessMemory();
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#else
    // A closed pipe is seen as a failed write, which ends the listing quietly.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    // The GUI's name: both keep their files in the same per-user folder.
    QCoreApplication::setApplicationName(corvane::ProgramPlaces::applicationName());
    using corvane::cli::CliOutput;
    const int status = run();
    CliOutput::flush();
    if (CliOutput::failed()) {
        std::fputs("corvane-cli: 无法写入标准输出\n", stderr);
        return corvane::cli::exitFailure;
    }
    // The reader took what it wanted (`| head`): an ordinary end, as for other tools.
    return CliOutput::closed() ? corvane::cli::exitSuccess : status;
}
