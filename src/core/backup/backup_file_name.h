#pragma once

#include <QDateTime>
#include <QString>

namespace corvane {

// 5 March 08:07:09 -> "0305080709" (month, day, hour, minute, second; no year): the stamp in
// the names of the backup files the tool makes.
QString backupFileStamp(const QDateTime& when);

// "ZT001" at 5 March 08:07:09 -> "ZT001_0305080709.bak". The database name goes through
// fileNamePart().
QString makeBackupFileName(const QString& databaseName, const QDateTime& now);

} // namespace corvane
