#pragma once
// The backup path setting: TarnelConfig.ini in the program directory (ProgramPlaces), two lines
// ended by CR LF in GB18030: the marker "[BackupFilePath:]" and the backup folder.

#include "core/outcome/outcome.h"

#include <QString>

namespace corvane {

inline const QString kBackupPathMarker = QStringLiteral("[BackupFilePath:]");

struct BackupPathLoad
{
    QString folder; // empty when the file is missing or on error
    // Failed for a file that cannot be read, or a marker on its last line.
    Outcome outcome;
};

// The line after the first line equal to the marker (letter case ignored, no trimming); without
// a marker, the file's last line. A missing file gives an empty folder.
BackupPathLoad loadBackupPath(const QString& iniFile);

// Replaces the file with the marker line and the folder line. The new content is written to a
// temporary file beside it and renamed over the old one, so a failure leaves the old setting.
Outcome saveBackupPath(const QString& folder, const QString& iniFile);

} // namespace corvane
