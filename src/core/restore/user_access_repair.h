#pragma once
// A restore target as an earlier run may have left it. The server keeps a database SINGLE_USER
// after the session that set it has gone, so a run ended between the SINGLE_USER and the
// MULTI_USER of its restore batch leaves the database closed to all but one client; a restore
// interrupted half-way leaves it RESTORING. RESTRICTED_USER is never set by this program and is
// left as it is.

#include "core/outcome/outcome.h"
#include "core/server/server_records.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

class ServerSession;

struct TargetAccess
{
    DatabaseAccess access; // empty fields: not read, or not on the server
    // The other sessions in it, read for a single-user target only.
    std::vector<DatabaseSession> sessions;
    // The login sees every session (VIEW SERVER STATE): an empty list means none is in it.
    bool allVisible = false;
    Outcome reading; // failed when the server could not say
};

// sys.databases' user_access_desc and state_desc of `database`, and for a single-user one the
// sessions in it.
TargetAccess readTargetAccess(ServerSession& session, const QString& database);

// Online, SINGLE_USER and no other session seen in it.
bool isLeftSingleUser(const TargetAccess& found);
// state_desc RESTORING: not usable until a restore finishes.
bool isRestoring(const TargetAccess& found);

// What the operator is told of a target isLeftSingleUser says was left so, the question's
// lines before its last.
QStringList leftSingleUserLines(const QString& database, const TargetAccess& found);
// The question's last line: set it back to MULTI_USER, then restore?
QString repairUserAccessQuestion();
// The target is RESTORING; the restore goes on over it.
QString targetRestoringText(const QString& database);
// The refusal after a No: the database stays single-user and nothing was restored.
QString leftSingleUserRefusal(const QString& database);

// ALTER DATABASE ... SET MULTI_USER without ending anyone: a session that has entered the
// database meanwhile makes it fail (succeeded, or the server's error).
Outcome setBackToMultiUser(ServerSession& session, const QString& database);

} // namespace corvane
