#pragma once

#include <QString>

#include <memory>

namespace corvane {

class OdbcConnection;

// Logs on with `connectionString` (wiped here once used), the driver's login time-out
// `loginTimeoutSeconds` bounding each wait and `deadlineSeconds` the whole logon: a server that
// answers a byte at a time keeps the driver's time-out going. Throws ServerError.
std::unique_ptr<OdbcConnection> connectWithinDeadline(QString connectionString,
                                                      int loginTimeoutSeconds, int deadlineSeconds);

} // namespace corvane
