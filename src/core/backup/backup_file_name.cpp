#include "core/backup/backup_file_name.h"

#include "core/text/file_name_part.h"

namespace corvane {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString backupFileStamp(const QDateTime& when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    return twoDigits(date.month()) + twoDigits(date.day()) + twoDigits(time.hour()) +
           twoDigits(time.minute()) + twoDigits(time.second());
}

QString makeBackupFileName(const QString& databaseName, const QDateTime& now)
{
    return fileNamePart(databaseName) + QLatin1Char('_') + backupFileStamp(now) +
           QStringLiteral(".bak");
}

} // namespace corvane
