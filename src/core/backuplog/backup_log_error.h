#pragma once

#include <QString>

namespace corvane {

// A failure of the backup log store: a Chinese description naming the file, and SQLite's
// extended result code as the number.
struct BackupLogError
{
    QString description;
    int number = 0;

    // Description, CR LF, number: the form every error message of the program shows.
    QString lastErrorText() const
    {
        return description + QStringLiteral("\r\n") + QString::number(number);
    }
};

} // namespace corvane
