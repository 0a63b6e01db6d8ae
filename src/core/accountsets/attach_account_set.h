#pragma once
// An existing pair of data and log files attached as a new database and
// registered, with the execution log the attach dialog shows and saves.

#include "core/accountsets/attach_log.h"
#include "core/outcome/clock.h"
#include "core/outcome/decisions.h"
#include "core/outcome/outcome.h"
#include "core/text/server_path.h"

#include <QString>

#include <stop_token>

namespace corvane {

class ProgressSink;
class ServerSession;

struct AttachAccountSetRequest
{
    ServerPath dataFile;    // as typed; trimmed here
    ServerPath logFile;     // as typed; trimmed here
    QString accountSetName; // as typed; trimmed here
    QString databaseName;   // as typed; trimmed for every use but the failure message
    // The data file alone from the start, with a new log made by the server
    // (FOR ATTACH_REBUILD_LOG); the log file is still required by the checks but not sent.
    bool rebuildLog = false;
};

struct AttachOutcome
{
    Outcome outcome;
    // The execution log after this attach (CR LF lines, newest line first);
    // meaningful only when logReplaced. On failure `outcome.message` is "数据库
    // <as typed> 绑定失败!".
    QString executionLog;
    // False for a refusal: the log keeps what it held.
    bool logReplaced = false;
    // The attach failed because the server could not open the log file (its answer names it):
    // the data file alone might be attached with a new log.
    bool logFileUnopenable = false;
};

class AttachDecisions : public Decisions
{
public:
    // The attach `failed` because the server could not open `logFile` (trimmed). True: attach
    // the data file alone, with a new log the server makes. The failed attempt comes along so
    // that it can be told first.
    virtual bool rebuildLog(const ServerPath& logFile, const AttachOutcome& failed) = 0;
};

// The whole click, in this order: the refusals DataFileEmpty, LogFileEmpty,
// AccountSetNameEmpty, DatabaseNameEmpty, DatabaseExists, RegistryScriptMissing; the log
// header (it names the session's server name as stored); the attach; the registration. When
// the attach failed for a log file the server could not open, `decisions.rebuildLog` is asked;
// on yes the same click runs again with the data file alone, and its outcome is the result
// (its log is that attempt's own; the first went to the question). A failure after the attach
// (serverChanged) says so on a line of the log. A stop is honoured before an attach only.
// The attach runs without a connection check of its own.
AttachOutcome attachAccountSet(ServerSession& session, const AttachAccountSetRequest& request,
                               AttachDecisions& decisions, const Clock& clock = systemClock(),
                               ProgressSink* progress = nullptr, std::stop_token stop = {});

} // namespace corvane
