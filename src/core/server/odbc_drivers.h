#pragma once

#include <QStringList>

namespace corvane {

// The names of the ODBC drivers the driver manager knows (SQLDrivers): the Windows registry's
// list, or odbcinst.ini with unixODBC (and so under Wine, whose odbc32 hands calls on to it).
// Empty when the driver manager cannot be asked.
QStringList installedOdbcDrivers();

} // namespace corvane
