#pragma once
// A restore that failed once it was sent may still have replaced the database, or stopped
// half-way and left it RESTORING: the server is asked again what it did, and only its own
// records count.

#include "core/outcome/error.h"

#include <QString>

namespace corvane {

class ServerSession;

enum class RestoreVerdict
{
    Restored,
    NotRestored, // the server refused before it began
    Unknown,     // the connection failed and the server could not say, or it stopped half-way
};

struct RestoreFinding
{
    RestoreVerdict verdict = RestoreVerdict::Unknown;
    QString found; // one line: what the second look found
};

// The failure came from the connection, not from the server's answer.
bool isLostConnection(const Error& error);

// Connects again if need be and reads the database's state_desc; RESTORING (or no answer)
// means unknown. After a lost connection (`failure` as isLostConnection() tells) it also reads
// msdb's restore history for the database since `serverClock` (the server's clock just before
// the restore was sent): a row means restored, no row or no right to read msdb unknown. After an
// error the server answered, a database not RESTORING was not restored. The session's
// LastError stays the restore's.
RestoreFinding lookAfterFailedRestore(ServerSession& session, const QString& database,
                                      const QString& serverClock, const Error& failure);

} // namespace corvane
