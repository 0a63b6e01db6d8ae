#pragma once
// The backup dialog's "verify after the backup" choice: corvane.ini, [Backup] VerifyAfterBackup,
// true when the file or the key is missing. The rest of corvane.ini is left as it is.

#include "core/outcome/outcome.h"

#include <QString>

namespace corvane {

bool loadVerifyAfterBackup(const QString& iniFile);
Outcome saveVerifyAfterBackup(bool verify, const QString& iniFile);

} // namespace corvane
