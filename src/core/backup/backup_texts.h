#pragma once
// What a finished backup says, the same in the dialog and on the command line.

#include <QString>

namespace corvane {

inline QString backupSucceededText(const QString& accountSetName)
{
    return QStringLiteral("备份账套 ") + accountSetName + QStringLiteral(" 成功!");
}

} // namespace corvane
