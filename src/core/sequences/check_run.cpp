#include "core/sequences/check_run.h"

#include "core/procedures/shared_procedures.h"
#include "core/sequences/account_set_texts.h"
#include "core/sequences/sequence_clock_text.h"
#include "core/server/blocking_runner.h"
#include "core/session/server_session.h"

namespace corvane {

namespace {

class ReportBuilder
{
public:
    ReportBuilder(CheckRunResult& result, const CheckReportListener& listener)
        : m_result(result), m_listener(listener)
    {
    }

    void prepend(const QString& piece)
    {
        m_result.report.prepend(piece);
        if (m_listener)
            m_listener(piece, m_result.report);
    }

    void replaceWith(const QString& header)
    {
        m_result.report = header;
        if (m_listener)
            m_listener(header, m_result.report);
    }

private:
    CheckRunResult& m_result;
    const CheckReportListener& m_listener;
};

void rebuildChosenTables(ServerSession& session, const CheckRunRequest& request,
                         CheckRunResult& result, ReportBuilder& report)
{
    ManagementServer* server = session.server();
    std::vector<TableInfo> tables;
    try {
        tables = runBlocking([&] { return server->databaseTables(request.databaseName); });
    } catch (const ServerError& error) {
        result.stepErrors.append(error.lastErrorText());
        report.prepend(texts::tableListFailed(error.lastErrorText()));
    }
    // The server's table order, and within it the chosen names in order: a name
    // chosen twice rebuilds its table twice, a name under two schemas rebuilds
    // both.
    for (const TableInfo& table : tables) {
        for (const QString& chosen : request.tableNames) {
            if (chosen != table.name)
                continue;
            const bool rebuilt = runBlocking([&] {
                return tryRebuildIndexes(session, request.databaseName, table.schema, table.name);
            });
            if (rebuilt) {
                ++result.tablesRebuilt;
                report.prepend(texts::tableRebuilt(table.name));
            } else {
                ++result.tablesFailed;
                report.prepend(texts::tableRebuildFailed(table.name, session.lastError()));
            }
        }
    }
    report.prepend(texts::rebuildTotals(result.tablesRebuilt, result.tablesFailed));
}

} // namespace

QString checkReportHeader(const QString& serverName, const QString& databaseName,
                          const QDateTime& when)
{
    return texts::reportStart + texts::crLf + QStringLiteral("服务器:") + serverName +
           QStringLiteral("     数据库:") + databaseName + texts::crLf +
           QStringLiteral("当前时间:") + localDateTimeText(when) + texts::crLf;
}

CheckRunResult runChecks(ServerSession& session, const CheckRunRequest& request,
                         const SequenceClock& clock, const CheckReportListener& listener,
                         ProgressSink* progress)
{
    CheckRunResult result;
    ReportBuilder report(result, listener);
    report.replaceWith(checkReportHeader(session.serverName(), request.databaseName, clock()));

    ManagementServer* server = session.server();
    try {
        result.databaseFound = server->listDatabases().contains(request.databaseName);
    } catch (const ServerError& error) {
        result.stepErrors.append(error.lastErrorText());
        report.prepend(texts::databaseListFailed(error.lastErrorText()));
        return result;
    }
    if (!result.databaseFound) {
        report.prepend(texts::checkDatabaseMissing(request.databaseName));
        return result;
    }

    if (request.rebuildIndexes)
        rebuildChosenTables(session, request, result, report);

    if (request.shrinkDatabase) {
        try {
            runBlocking([&] {
                server->shrinkDatabase(request.databaseName, request.targetFreePercent, progress);
            });
            report.prepend(texts::databaseShrunk);
        } catch (const ServerError& error) {
            result.stepErrors.append(error.lastErrorText());
            report.prepend(texts::shrinkFailed(error.lastErrorText()));
        }
    }

    if (request.checkIntegrity) {
        try {
            const ServerMessages messages =
                runBlocking([&] { return server->checkCatalog(request.databaseName, progress); });
            result.integrityClean = isCatalogCheckClean(messages);
            report.prepend(*result.integrityClean
                               ? texts::integrityNormal
                               : texts::integrityAbnormal(joinMessageTexts(messages, true)));
        } catch (const ServerError& error) {
            // The check raises what it finds as errors: that is its text, and abnormal.
            result.integrityClean = false;
            const QString text = error.messages().empty()
                                     ? error.lastErrorText()
                                     : joinMessageTexts(error.messages(), true);
            report.prepend(texts::integrityAbnormal(text));
        }
    }

    try {
        runBlocking([&] { server->checkpointDatabase(request.databaseName); });
    } catch (const ServerError& error) {
        result.stepErrors.append(error.lastErrorText());
        report.prepend(texts::checkpointFailed(error.lastErrorText()));
    }
    return result;
}

} // namespace corvane
