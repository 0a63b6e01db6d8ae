#pragma once

#include <QString>

namespace corvane {

// A failure reading or writing a small local file, shown as description, CR LF, number.
struct LocalFileError
{
    QString description;
    int number = 0; // QFileDevice::FileError

    QString lastErrorText() const
    {
        return description + QStringLiteral("\r\n") + QString::number(number);
    }
};

} // namespace corvane
