#pragma once
// A restore whose connection failed after it was sent may still have replaced the database:
// the server is asked again what it did, and only its own records count.

#include "core/outcome/error.h"

#include <QString>

namespace corvane {

class ServerSession;

enum class RestoreVerdict
{
    Restored,
    NotRestored, // the server refused before it began
    Unknown,     // the connection failed and the server could not say
};

struct RestoreFinding
{
    RestoreVerdict verdict = RestoreVerdict::Unknown;
    QString found; // one line: what the second look found
};

// The failure came from the connection, not from the server's answer.
bool isLostConnection(const Error& error);

// Connects again and reads the database's state_desc and msdb's restore history for it since
// `serverClock` (the server's clock just before the restore was sent). A history row means
// restored; RESTORING, no row or no right to read msdb means unknown. The session's LastError
// stays the restore's.
RestoreFinding lookAfterLostRestore(ServerSession& session, const QString& database,
                                    const QString& serverClock);

// A restore the server answered with an error may have stopped half-way, and then the server
// leaves the database RESTORING: its old content is gone and nothing new is usable. Reads
// state_desc: RESTORING (or no answer) means unknown, anything else that nothing was restored.
// The session's LastError stays the restore's.
RestoreFinding lookAfterFailedRestore(ServerSession& session, const QString& database);

} // namespace corvane
