#pragma once
// The check wizard's run: rebuild the chosen tables' indexes, shrink, check the
// catalog, checkpoint, in that fixed order, building the report newest piece
// first.

#include "core/outcome/clock.h"
#include "core/outcome/error.h"
#include "core/outcome/server_message.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

namespace corvane {

class ProgressSink;
class ServerSession;

struct CheckRunRequest
{
    QString databaseName; // found by its exact, case-sensitive name
    bool rebuildIndexes = false;
    QStringList tableNames; // table names without schema; every table of a listed
                            // name counts
    bool shrinkDatabase = false;
    int targetFreePercent = 0;
    bool checkIntegrity = false;
};

struct CheckRunResult
{
    // The whole report: CR LF lines, the newest piece at the top, the header at
    // the bottom.
    QString report;
    bool databaseFound = false;
    int tablesRebuilt = 0;
    int tablesFailed = 0;
    // Of tablesFailed: rebuilds during which the connection broke, so that the server may have
    // completed them; the report says so under each one's piece.
    int tablesUnknown = 0;
    // Set when the catalog check ran: true when the server found nothing, false when it
    // reported something (its whole text is in the report). Unset when it was not chosen,
    // not reached, or kept from running (connection lost, database gone).
    std::optional<bool> integrityClean;
    // LastError texts of the steps other than a table's rebuild that failed (the
    // database listing, the table listing, the shrink, a catalog check that could not
    // run, the checkpoint).
    QStringList stepErrors;
    // A stop ended the run between two steps; the report says so at the top.
    bool stopped = false;

    // Every step ran and succeeded, and the catalog (when checked) was clean.
    bool allSucceeded() const
    {
        return databaseFound && !stopped && tablesFailed == 0 && stepErrors.isEmpty() &&
               integrityClean.value_or(true);
    }
};

// The step the run is starting, for a display of its progress.
struct CheckRunStep
{
    enum class Kind
    {
        Rebuild,
        Shrink,
        CatalogCheck,
        Checkpoint
    };
    Kind kind = Kind::Rebuild;
    int number = 0; // Rebuild: which rebuild of the run this is, from 1
    int count = 0;  // Rebuild: how many the run makes (a name chosen twice counts twice)
    QString table;  // Rebuild
};

// Sees every piece as it is put in front of the report, with the report as it
// then stands.
using CheckReportListener = std::function<void(const QString& piece, const QString& report)>;
using CheckStepListener = std::function<void(const CheckRunStep& step)>;

// Who follows a run; every part may be left empty. The listeners are called on the run's
// thread.
struct CheckRunObserver
{
    CheckReportListener report;
    CheckStepListener steps;
    ProgressSink* progress = nullptr; // the server's percent of the shrink, its messages
};

// Never throws: every failure ends in the report. Runs on the calling thread. A stop is
// honoured between steps, never inside a statement: before each table's rebuild, before the
// shrink and before the catalog check. A step during which the connection broke is reported
// failed with a line saying its result is unknown, and the next step connects again with the
// stored logon. A stopped run says so at the top of the report (after
// the totals when it stopped among the rebuilds) and still sends the checkpoint, as every run
// that found its database does.
CheckRunResult runChecks(ServerSession& session, const CheckRunRequest& request, const Clock& clock,
                         const CheckRunObserver& observer, std::stop_token stop = {});
CheckRunResult runChecks(ServerSession& session, const CheckRunRequest& request,
                         const Clock& clock = systemClock(),
                         const CheckReportListener& listener = {}, ProgressSink* progress = nullptr,
                         std::stop_token stop = {});

// A catalog check is clean when it returned no messages, or only the completion message 2528.
bool isCatalogCheckClean(const ServerMessages& messages);

// "开始执行操作......", "服务器:<server>     数据库:<db>", "当前时间:<date>
// <time>", each ended by CR LF.
QString checkReportHeader(const QString& serverName, const QString& databaseName,
                          const QDateTime& when);

} // namespace corvane
