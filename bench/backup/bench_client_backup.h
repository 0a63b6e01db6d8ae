#pragma once

#include <QString>

namespace corvane::bench {

// The client's share of one backup made with the dialog: from the click on cmdBackup to the
// success message, less the time the sandbox reports for the BACKUP statement itself.
void benchClientBackup(const QString& workDir);

} // namespace corvane::bench
