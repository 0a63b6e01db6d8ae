#pragma once

#include "core/outcome/backup_set_number.h"

#include <QDateTime>
#include <QString>

namespace corvane {

// One row of the backup log.
struct BackupLogEntry
{
    qint64 id = 0; // assigned by the store on append; ignored when appending
    // Local date and time of the backup, kept as the wall-clock fields stored in the row (a
    // local QDateTime per row would cost more than the rest of listing a long log).
    QDate date;
    QTime time;
    QString filePath;       // folder text immediately followed by the file name text
    QString accountSetName; // account-set name as shown in the dialog
    QString databaseName;   // the account set's database
    QString operatorName;   // login name of the session that made the backup
    int position = 0;       // the backup set's number inside the file (1 = first) as stored

    // The set the row names: a row from before positions were kept (0) names the first.
    BackupSetNumber setNumber() const { return BackupSetNumber::fromStored(position); }

    QDateTime dateTime() const { return QDateTime(date, time); }
    void setDateTime(const QDateTime& when)
    {
        date = when.date();
        time = when.time();
    }
};

} // namespace corvane
