#pragma once

#include <QString>

namespace corvane::bench {

// Appending one durably committed log row, and listing a log of 100 000 rows newest first;
// both against copies of the shipped empty store in workDir.
void benchBackupLogStore(const QString& workDir);

} // namespace corvane::bench
