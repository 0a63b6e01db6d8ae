#pragma once
// Which ODBC driver a connection uses when corvane.ini names none: the first installed of
// Microsoft's SQL Server drivers, newest first, down to the "SQL Server" driver every Windows
// has. Windows has no driver one could compile in as the default.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

// In order of preference.
const QStringList& knownSqlServerDrivers();

// The first of knownSqlServerDrivers() that `installed` holds (names compared without regard to
// case), as `installed` spells it.
std::optional<QString> chooseDriver(const QStringList& installed);

// `configured` when not empty, else chooseDriver(listInstalled()). Throws ServerError saying, in
// Chinese, that no driver was found and what to install or set.
QString driverToUse(const QString& configured, const std::function<QStringList()>& listInstalled);

} // namespace corvane
