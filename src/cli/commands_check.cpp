// check: the check wizard's run from the command line, its report on standard
// output and, with --report, in a GB18030 text file with CR LF line ends like
// the wizard saves it.

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/outcome_report.h"
#include "cli/terminal.h"
#include "core/check/check_run.h"
#include "core/session/server_listings.h"
#include "core/text/gb18030_text.h"
#include "core/text/trim_spaces.h"

#include <QJsonArray>

namespace corvane::cli {

namespace {

// Every table name of the database once (two schemas may hold one name; the run
// rebuilds both).
QStringList allTableNames(const std::vector<TableInfo>& tables)
{
    QStringList names;
    for (const TableInfo& table : tables) {
        if (!table.isSystem && !names.contains(table.name))
            names.append(table.name);
    }
    return names;
}

} // namespace

int runCheck(CliContext& context)
{
    const QString synopsis = QStringLiteral("check DB [--reindex TABLE...|--reindex-all] [--shrink "
                                            "PERCENT] [--catalog] [--report FILE]");
    CommandArguments& args = context.arguments();
    const std::optional<QStringList> tables = args.takeList(QStringLiteral("--reindex"));
    const bool reindexAll = args.takeFlag(QStringLiteral("--reindex-all"));
    const std::optional<int> shrink = args.takeInt(QStringLiteral("--shrink"), 0, 99);
    const bool catalog = args.takeFlag(QStringLiteral("--catalog"));
    const std::optional<QString> reportFile = args.takeValue(QStringLiteral("--report"));
    const QString typed = trimSpaces(args.positional(1, synopsis).front());
    if (tables && reindexAll)
        throw UsageError{QStringLiteral("--reindex 和 --reindex-all 只能选一个")};
    if (reportFile && trimSpaces(*reportFile).isEmpty())
        throw UsageError{QStringLiteral("--report 需要文件名")};
    if (!context.connect())
        return context.failureStatus();
    // The wizard finds its database by the exact name it listed; a typed name is looked up
    // with the server's own comparison and then used as the server spells it.
    const DatabaseLookup lookup = lookUpDatabase(context.session(), typed);
    if (!lookup.outcome.succeeded())
        return reportServerError(context, QStringLiteral("读取数据库列表失败"),
                                 lookup.outcome.error.value_or(Error{}));
    const QString database = lookup.databaseName.value_or(typed);

    CheckRunRequest request;
    request.databaseName = database;
    request.rebuildIndexes = tables || reindexAll;
    request.shrinkDatabase = shrink.has_value();
    request.targetFreePercent = shrink.value_or(0);
    request.checkIntegrity = catalog;
    if (tables) {
        request.tableNames = *tables;
    } else if (reindexAll) {
        const TableList listed = listTables(context.session(), database);
        if (!listed.outcome.succeeded())
            return reportServerError(
                context, QStringLiteral("读取数据库 %1 的表失败").arg(CliOutput::field(database)),
                listed.outcome.error.value_or(Error{}));
        request.tableNames = allTableNames(listed.tables);
    }

    CheckReportListener listener;
    if (standardErrorIsTerminal() && !context.out().json()) {
        listener = [&context](const QString& piece, const QString&) {
            context.out().message(piece.trimmed());
        };
    }
    const CheckRunResult result = runChecks(context.session(), request, systemClock(), listener,
                                            context.progress(), context.stopToken());
    context.out().line(result.report);

    bool saved = true;
    if (reportFile) {
        QString writeError;
        saved = writeTextFileLines(*reportFile, splitTextLines(result.report), &writeError);
        if (!saved)
            context.out().message(
                QStringLiteral("保存报告 %1 失败: ").arg(CliOutput::field(*reportFile)) +
                writeError);
    }
    QJsonObject document{
        {QStringLiteral("database"), database},
        {QStringLiteral("report"), result.report},
        {QStringLiteral("databaseFound"), result.databaseFound},
        {QStringLiteral("tablesRebuilt"), result.tablesRebuilt},
        {QStringLiteral("tablesFailed"), result.tablesFailed},
        {QStringLiteral("tablesUnknown"), result.tablesUnknown},
        {QStringLiteral("stepErrors"), QJsonArray::fromStringList(result.stepErrors)},
        {QStringLiteral("stopped"), result.stopped}};
    if (result.integrityClean)
        document.insert(QStringLiteral("integrityClean"), *result.integrityClean);
    if (reportFile)
        document.insert(QStringLiteral("reportSaved"), saved);
    const bool ok = result.allSucceeded() && saved;
    context.out().document(document, ok);
    return ok ? exitSuccess : exitFailure;
}

} // namespace corvane::cli
