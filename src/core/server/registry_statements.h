#pragma once
// The statements on the registry table ZTDB in master.

#include <QString>

namespace corvane {

inline const QString registryTableName = QStringLiteral("ZTDB");

// INSERT INTO ZTDB ([dbname],[ztname]) VALUES(N'...',N'...'): the names as N'...' literals with
// apostrophes doubled, so that Chinese names survive a server collation without a Chinese code
// page.
QString registryInsertStatement(const QString& databaseName, const QString& accountSetName);
// Every row in ztid order.
QString registryListStatement();

} // namespace corvane
