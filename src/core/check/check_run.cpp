#include "core/check/check_run.h"

#include "core/server/progress_sink.h"
#include "core/session/server_session.h"
#include "core/session/try_procedures.h"
#include "core/text/local_date_time_text.h"
#include "core/text/product_texts.h"

#include <QHash>

#include <algorithm>

namespace corvane {

namespace {

constexpr qsizetype kTablesAskedByName = 200;

// A failed catalog check that never got to look at the catalog: the connection was lost (or
// was not there), or the server refused to start it (database gone, offline or restoring, no
// permission). Anything else the server answered is what the check found.
bool keptCatalogCheckFromRunning(const Error& error)
{
    // No record from the server: the program's own failure (no connection) or the driver's.
    if (error.messages.empty())
        return true;
    if (std::any_of(error.messages.begin(), error.messages.end(),
                    [](const ServerMessage& m) { return m.isConnectionFailure(); }))
        return true;
    switch (error.number) {
    case 911:  // database does not exist
    case 927:  // in the middle of a restore
    case 942:  // offline
    case 945:  // files inaccessible
    case 2520: // could not find database (dropped meanwhile)
    case 2571: // no permission to run DBCC
        return true;
    default:
        return false;
    }
}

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

class CheckRun
{
public:
    CheckRun(ServerSession& session, const CheckRunRequest& request,
             const CheckRunObserver& observer, std::stop_token stop)
        : m_session(session), m_request(request), m_observer(observer), m_stop(std::move(stop)),
          m_report(m_result, observer.report)
    {
    }

    CheckRunResult run(const Clock& clock);

private:
    bool findDatabase();
    // False when a stop ended the rebuilds before the last one.
    bool rebuildChosenTables();
    void shrink();
    void checkCatalog();
    void checkpoint();
    void tell(const CheckRunStep& step) const
    {
        if (m_observer.steps)
            m_observer.steps(step);
    }
    void stepFailed(const ServerError& error, QString (*piece)(const QString&),
                    const QString& stepName = {})
    {
        const QString lastError = errorText(error.error());
        m_result.stepErrors.append(lastError);
        m_report.prepend(piece(lastError));
        if (connectionBroke() && !stepName.isEmpty())
            m_report.prepend(texts::connectionLostDuring(stepName));
    }
    // After a step's failure: the connection the step started on broke during it, so the
    // server may have completed the step and only its answer was lost. The next step connects
    // again.
    bool connectionBroke()
    {
        if (!m_connectedAtStep || server()->isConnected())
            return false;
        m_reconnect = true;
        return true;
    }
    // Before each step: after a broken connection it connects again, so that one lost answer
    // does not fail every later step. LastError stays the failure that broke it. A session that
    // was not connected to begin with is left so.
    void beforeStep()
    {
        if (m_reconnect) {
            const Error first = m_session.lastFailure();
            m_reconnect = !m_session.checkConnection();
            m_session.setLastFailure(first);
        }
        m_connectedAtStep = server()->isConnected();
    }
    ManagementServer* server() const { return m_session.server(); }

    ServerSession& m_session;
    const CheckRunRequest& m_request;
    const CheckRunObserver& m_observer;
    std::stop_token m_stop;
    CheckRunResult m_result;
    ReportBuilder m_report;
    bool m_reconnect = false;
    bool m_connectedAtStep = false;
};

CheckRunResult CheckRun::run(const Clock& clock)
{
    m_report.replaceWith(
        checkReportHeader(m_session.serverName(), m_request.databaseName, clock()));
    if (!findDatabase())
        return std::move(m_result);

    bool stopped = m_request.rebuildIndexes && !rebuildChosenTables();
    if (m_request.shrinkDatabase && !stopped) {
        stopped = m_stop.stop_requested();
        if (!stopped)
            shrink();
    }
    if (m_request.checkIntegrity && !stopped) {
        stopped = m_stop.stop_requested();
        if (!stopped)
            checkCatalog();
    }
    if (stopped) {
        m_result.stopped = true;
        m_report.prepend(texts::runStopped);
    }
    // Whatever was chosen or stopped: what the run changed is written to the files now.
    checkpoint();
    return std::move(m_result);
}

bool CheckRun::findDatabase()
{
    beforeStep();
    try {
        m_result.databaseFound = server()->catalog().hasDatabase(m_request.databaseName);
    } catch (const ServerError& error) {
        stepFailed(error, texts::databaseListFailed);
        return false;
    }
    if (!m_result.databaseFound)
        m_report.prepend(texts::checkDatabaseMissing(m_request.databaseName));
    return m_result.databaseFound;
}

bool CheckRun::rebuildChosenTables()
{
    beforeStep();
    // Counted once, so a long list of names costs no more per table than a short one.
    QHash<QString, int> timesChosen;
    timesChosen.reserve(m_request.tableNames.size());
    for (const QString& name : m_request.tableNames)
        ++timesChosen[name];
    std::vector<TableInfo> tables;
    try {
        // A few names are asked for by name, so that their cost does not grow with the
        // database; for many (every table) one listing of all is the shorter statement.
        tables = timesChosen.size() <= kTablesAskedByName
                     ? server()->catalog().tablesNamed(m_request.databaseName, timesChosen.keys())
                     : server()->catalog().databaseTables(m_request.databaseName);
    } catch (const ServerError& error) {
        stepFailed(error, texts::tableListFailed);
        connectionBroke();
    }
    // The server's table order, and within it the chosen names in order: a name
    // chosen twice rebuilds its table twice, a name under two schemas rebuilds
    // both. Only names equal letter for letter count, whatever the server's comparison.
    std::vector<const TableInfo*> rebuilds;
    for (const TableInfo& table : tables) {
        for (int i = timesChosen.value(table.name); i > 0; --i)
            rebuilds.push_back(&table);
    }

    bool completed = true;
    const int count = int(rebuilds.size());
    for (int i = 0; i < count; ++i) {
        if (m_stop.stop_requested()) {
            completed = false;
            break;
        }
        const TableInfo& table = *rebuilds[size_t(i)];
        beforeStep();
        tell({CheckRunStep::Kind::Rebuild, i + 1, count, table.name});
        if (tryRebuildIndexes(m_session, m_request.databaseName, table.schema, table.name)) {
            ++m_result.tablesRebuilt;
            m_report.prepend(texts::tableRebuilt(table.name));
        } else {
            // A rebuild whose answer was lost may have completed; it counts as failed all the
            // same (the totals have no third count), and a line under its piece says so.
            ++m_result.tablesFailed;
            m_report.prepend(texts::tableRebuildFailed(table.name, m_session.lastError()));
            if (connectionBroke()) {
                ++m_result.tablesUnknown;
                m_report.prepend(texts::connectionLostDuring(QStringLiteral("重建 ") + table.name +
                                                             QStringLiteral(" 表索引")));
            }
        }
    }
    m_report.prepend(texts::rebuildTotals(m_result.tablesRebuilt, m_result.tablesFailed));
    return completed;
}

void CheckRun::shrink()
{
    beforeStep();
    tell({CheckRunStep::Kind::Shrink});
    if (m_observer.progress != nullptr)
        m_observer.progress->reset();
    try {
        server()->maintenance().shrinkDatabase(m_request.databaseName, m_request.targetFreePercent,
                                               m_observer.progress);
        m_report.prepend(texts::databaseShrunk);
    } catch (const ServerError& error) {
        stepFailed(error, texts::shrinkFailed, QStringLiteral("收缩数据库文件"));
    }
}

void CheckRun::checkCatalog()
{
    beforeStep();
    tell({CheckRunStep::Kind::CatalogCheck});
    if (m_observer.progress != nullptr)
        m_observer.progress->reset();
    try {
        const ServerMessages messages =
            server()->maintenance().checkCatalog(m_request.databaseName, m_observer.progress);
        m_result.integrityClean = isCatalogCheckClean(messages);
        m_report.prepend(*m_result.integrityClean
                             ? texts::integrityNormal
                             : texts::integrityAbnormal(joinMessageTexts(messages, true)));
    } catch (const ServerError& error) {
        if (keptCatalogCheckFromRunning(error.error())) {
            stepFailed(error, texts::integrityNotChecked);
            connectionBroke();
            return;
        }
        // The check raises what it finds (8930, 3853 ...) as errors: that is its answer.
        m_result.integrityClean = false;
        m_report.prepend(texts::integrityAbnormal(joinMessageTexts(error.messages(), true)));
    }
}

void CheckRun::checkpoint()
{
    beforeStep();
    tell({CheckRunStep::Kind::Checkpoint});
    try {
        server()->maintenance().checkpointDatabase(m_request.databaseName);
    } catch (const ServerError& error) {
        stepFailed(error, texts::checkpointFailed, QStringLiteral("写入检查点"));
    }
}

} // namespace

bool isCatalogCheckClean(const ServerMessages& messages)
{
    constexpr int catalogCheckCompleted = 2528;
    return std::all_of(messages.begin(), messages.end(),
                       [](const ServerMessage& m) { return m.number == catalogCheckCompleted; });
}

QString checkReportHeader(const QString& serverName, const QString& databaseName,
                          const QDateTime& when)
{
    return texts::reportStart + texts::crLf + QStringLiteral("服务器:") + serverName +
           QStringLiteral("     数据库:") + databaseName + texts::crLf +
           QStringLiteral("当前时间:") + localDateTimeText(when) + texts::crLf;
}

CheckRunResult runChecks(ServerSession& session, const CheckRunRequest& request, const Clock& clock,
                         const CheckRunObserver& observer, std::stop_token stop)
{
    return CheckRun(session, request, observer, std::move(stop)).run(clock);
}

CheckRunResult runChecks(ServerSession& session, const CheckRunRequest& request, const Clock& clock,
                         const CheckReportListener& listener, ProgressSink* progress,
                         std::stop_token stop)
{
    const CheckRunObserver observer{.report = listener, .progress = progress};
    return runChecks(session, request, clock, observer, std::move(stop));
}

} // namespace corvane
